/*
 * Turns parsed command-line options into a run request, builds an engine to suit it, and prints
 * what the engine reports as JSON lines. requestOptions does the checking and throws OptionError
 * at the first bad value; its result carries the request, the staged drive answers and the phone,
 * and makeEngine reads that result to choose the volume inspector and the date provider. Place
 * tables are shared through placeTable, so a phone source and a date provider naming the same
 * cities file use one table.
 */
#include "tools/vessik-engine/request_options.hpp"

#include <charconv>
#include <cstdio>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/core/json.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/devices/media_capture_dates.hpp"

namespace fs = std::filesystem;

namespace vessik::tool {

// A pointer constant set from a literal is ready before any dynamic initialisation, so command
// files can pass it to registerCommand from their own constants. The names here have to be kept in
// step with requestOptionNames and requestFlagNames, which decide what the parser accepts.
const char* const requestUsage =
    "(--source DIR | --phone-fixture DIR) --copy LABEL=DIR [--copy LABEL=DIR] [--required N] "
    "[--preset ID] [--prefix P] "
    "[--pattern PAT] [--tz ZONE] [--locale L] [--fallback-date ISO] [--journal DIR] "
    "[--free N:BYTES] [--total N:BYTES] [--internal N] [--disk N:ID] [--unmounted N] "
    "[--media-dates [--cities FILE]]";

namespace {

// The whole text must be the number: "12" passes, while "12x" stops at the x and is refused. Empty
// text, a leading space or plus sign, and a value too large for Int are refused as well. A minus
// sign is accepted for signed types.
template <class Int>
Int number(std::string_view text, const std::string& option) {
  Int value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw OptionError(option + " needs a number, not \"" + std::string(text) + "\"");
  }
  return value;
}

// "N:VALUE" -> copy number and value text.
std::pair<int, std::string> copyAndValue(const std::string& text, const std::string& option) {
  // Splits at the first colon, so "1:a:b" gives copy 1 and the value "a:b".
  auto colon = text.find(':');
  if (colon == std::string::npos) throw OptionError(option + " needs COPY:VALUE");
  return {number<int>(std::string_view(text).substr(0, colon), option), text.substr(colon + 1)};
}

}  // namespace

PlaceNames* placeTable(const fs::path& cities) {
  // Tables live as long as the tool: providers and sources keep pointers to them.
  static std::map<fs::path, std::unique_ptr<PlaceNames>> tables;
  // The first request for a path adds an empty slot, which is filled next. If the constructor
  // throws, the slot stays empty and a later call tries again. Paths are compared as written, so
  // two spellings of one file get two tables.
  auto& table = tables[cities];
  if (!table) table = std::make_unique<PlaceNames>(cities);
  return table.get();
}

std::set<std::string> requestOptionNames() {
  return {"source",   "copy",   "required",      "preset",  "prefix",       "pattern",
          "tz",       "locale", "fallback-date", "journal", "free",         "total",
          "internal", "disk",   "unmounted",     "cities",  "phone-fixture"};
}

std::set<std::string> requestFlagNames() { return {"media-dates"}; }

RequestOptions requestOptions(const Options& options) {
  RequestOptions out;
  auto source = options.value("source");
  const auto phoneFixture = options.value("phone-fixture");
  if (source && phoneFixture) throw OptionError("--source and --phone-fixture exclude each other");
  // A phone run has no source folder, so the temporary folder fills the request's path; the phone
  // itself is attached as request.device further down.
  if (phoneFixture) source = fs::temp_directory_path().string();
  if (!source) throw OptionError("--source is required");
  source = absoluteArgument(*source).string();

  std::vector<Destination> destinations;
  for (const std::string& text : options.values("copy")) {
    auto equals = text.find('=');
    // Splits at the first equals sign, so a folder name may contain one. "A=" is refused for its
    // missing folder, but an empty label is let through.
    if (equals == std::string::npos || equals + 1 == text.size()) {
      throw OptionError("--copy needs LABEL=DIR");
    }
    // Copies are numbered from 1 in the order given, and --free, --total, --internal, --disk and
    // --unmounted refer to these numbers.
    int copy = static_cast<int>(destinations.size()) + 1;
    destinations.push_back(
        Destination{copy, text.substr(0, equals), absoluteArgument(text.substr(equals + 1))});
  }

  // Stays empty when the option is absent, which leaves the request to tell "not given" from a
  // number.
  std::optional<int> required;
  if (auto text = options.value("required")) required = number<int>(*text, "--required");
  const std::string presetId = options.valueOr("preset", "other");
  const CameraPreset* preset = CameraPreset::withId(presetId);
  if (!preset) throw OptionError("unknown preset \"" + presetId + "\"");
  std::optional<Date> fallbackDate;
  if (auto text = options.value("fallback-date")) {
    fallbackDate = parseIso8601(*text);
    if (!fallbackDate) throw OptionError("--fallback-date needs an ISO 8601 date");
  }

  // The destinations are moved into the request here, so later code must read them from
  // out.request.
  out.request = RunRequest(
      *source, std::move(destinations), required,
      CameraProfile(preset->make, options.value("prefix"),
                    options.valueOr("pattern", "{yyyy}/{yyyy}-{mm}-{month}"), "", *preset),
      RunRequest::newJobId(), 8 * 1024 * 1024, options.valueOr("tz", ""), fallbackDate);
  out.request.monthLocale = options.valueOr("locale", "en_US_POSIX");
  if (auto journal = options.value("journal")) out.journal = absoluteArgument(*journal);

  InspectorOverrides& overrides = out.overrides;
  // Repeating an option for the same copy keeps the last value. Copy numbers are not checked
  // against the --copy list; one without a folder matches no path in the inspector.
  for (const auto& text : options.values("free")) {
    auto [copy, bytes] = copyAndValue(text, "--free");
    overrides.freeBytes[copy] = number<std::int64_t>(bytes, "--free");
  }
  for (const auto& text : options.values("total")) {
    auto [copy, bytes] = copyAndValue(text, "--total");
    overrides.totalBytes[copy] = number<std::int64_t>(bytes, "--total");
  }
  for (const auto& text : options.values("internal")) {
    overrides.internal.insert(number<int>(text, "--internal"));
  }
  for (const auto& text : options.values("disk")) {
    auto [copy, disk] = copyAndValue(text, "--disk");
    overrides.disks[copy] = disk;
  }
  for (const auto& text : options.values("unmounted")) {
    overrides.unmounted.insert(number<int>(text, "--unmounted"));
  }
  out.mediaDates = options.flag("media-dates");
  out.cities = options.valueOr("cities", PlaceNames::defaultTable());
  if (phoneFixture) {
    // Rethrown as OptionError, so that a phone folder that cannot be opened is reported like any
    // other bad option.
    try {
      out.phone = openFolderPhone(absoluteArgument(*phoneFixture));
    } catch (const std::runtime_error& error) {
      throw OptionError("--phone-fixture: " + std::string(error.what()));
    }
    out.phoneSource = std::make_shared<PhoneSource>(out.phone.device, PhoneClock::system(),
                                                    placeTable(out.cities));
    // Listing and places are finished before the source is handed to the request. The empty
    // callback means no progress is printed.
    out.phoneSource->list();
    out.phoneSource->loadPlaces({});
    out.request.device = out.phoneSource;
  }
  return out;
}

std::shared_ptr<VessikEngine> makeEngine(const RequestOptions& options, EngineHooks hooks) {
  std::shared_ptr<const VolumeInspector> volumes = std::make_shared<DiskInspector>();
  // The real inspector is wrapped only when something is overridden; the wrapper keeps it for the
  // remaining questions. The folders come from the request, already absolute.
  if (!options.overrides.empty()) {
    std::map<int, fs::path> copies;
    for (const auto& destination : options.request.destinations) {
      copies[destination.copy] = destination.url;
    }
    volumes = std::make_shared<OverridingInspector>(volumes, copies, options.overrides);
  }
  std::shared_ptr<const CaptureDateProvider> dates = std::make_shared<NoEmbeddedDates>();
  if (options.mediaDates) dates = std::make_shared<MediaCaptureDates>(placeTable(options.cities));
  return std::make_shared<VessikEngine>(volumes, dates, options.journal, std::move(hooks));
}

// Leaves the line in the stdio buffer; printEvent is the variant that flushes. Each thread has its
// own buffer, and clearing it normally keeps its capacity for the next line.
void writeEvent(const EngineEvent& event) {
  // One buffer for every line: a run writes two lines a file, and a line must cost no allocation.
  // Written only once whole, so a line the writer refuses leaves nothing behind.
  static thread_local std::string line;
  line.clear();
  appendJson(line, event);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void printEvent(const EngineEvent& event) {
  writeEvent(event);
  std::fflush(stdout);
}

void printStreamError(const std::exception& error) {
  json::Value inner = json::Value::object();
  // The cast finds the engine's own errors behind the base reference, so their code is kept; other
  // exceptions get the general code "error".
  if (const auto* engineError = dynamic_cast<const EngineError*>(&error)) {
    inner["code"] = engineError->code();
    inner["message"] = replacingInvalidUtf8(engineError->message());
  } else {
    inner["code"] = "error";
    inner["message"] = replacingInvalidUtf8(error.what());
  }
  json::Value line = json::Value::object();
  line["streamError"] = std::move(inner);
  std::printf("%s\n", json::writeCompact(line).c_str());
  std::fflush(stdout);
}

}  // namespace vessik::tool
