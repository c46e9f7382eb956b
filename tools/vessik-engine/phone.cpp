// vessik-engine phone --fixture DIR [--places] [--cities FILE]: the phone source over
// libgphoto2's Directory Browse driver on DIR, listed as a run would list a phone. With --places,
// a {"progress":[done,total]} line per progress call; then one JSON line per record; last
// {"count":N,"pairCount":N,"phrase":"...","snapshot":{...}}.
// vessik-engine phone --fixture DIR --get REL --scratch DIR: one download; prints the local path,
// or {"error":"..."} with exit status 1.

#include <cstdio>
#include <exception>

#include "engine/core/json.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/phone_layer.hpp"
#include "engine/devices/phone_source.hpp"
#include "engine/devices/place_names.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"
#include "tools/vessik-engine/request_options.hpp"

namespace vessik::tool {
namespace {

// Flushed line by line, so that a reader on a pipe sees progress while the work is still going on.
void printPhoneLine(const json::Value& value) {
  std::printf("%s\n", json::writeCompact(value).c_str());
  std::fflush(stdout);
}

// Absent optional fields are left out of the object instead of being written as null. File names
// may hold bytes that are not valid UTF-8, so they are replaced before they reach the JSON.
json::Value recordJson(const SourceFile& file) {
  json::Value out = json::Value::object();
  out["rel"] = replacingInvalidUtf8(file.rel);
  out["name"] = replacingInvalidUtf8(file.name);
  out["size"] = file.size;
  if (file.captureDate) out["captureDate"] = iso8601(*file.captureDate);
  out["fileDate"] = iso8601(file.fileDate);
  if (file.group) out["group"] = replacingInvalidUtf8(*file.group);
  if (file.place) out["place"] = *file.place;
  return out;
}

// Returns the exit status, so a catch block can print and leave in one statement.
int printPhoneError(const std::string& message) {
  json::Value out = json::Value::object();
  out["error"] = replacingInvalidUtf8(message);
  printPhoneLine(out);
  return 1;
}

int runPhone(const Args& args) {
  auto options = Options::parse(args, {"fixture", "cities", "get", "scratch"}, {"places"});
  // The last test is true when just one of --get and --scratch is given; a download needs both, a
  // listing neither.
  if (!options || !options->value("fixture") || !options->positional().empty() ||
      options->value("get").has_value() != options->value("scratch").has_value()) {
    return usageError("phone");
  }
  // Declared outside the try because the source built below uses its device for the rest of the
  // command.
  OpenedPhone phone;
  try {
    phone = openFolderPhone(*options->value("fixture"));
  } catch (const std::exception& error) {
    return printPhoneError(error.what());
  }
  PhoneSource source(phone.device, PhoneClock::system(),
                     placeTable(options->valueOr("cities", PlaceNames::defaultTable())));
  // Runs ahead of both the download and the listing branch, so each of them asks the source for
  // its files after this call.
  source.list();

  if (auto rel = options->value("get")) {
    // Starts with the requested path alone and takes the full record when the listing has it. A
    // path that is not listed still goes to fileURL, with the other fields at their defaults.
    SourceFile wanted;
    wanted.rel = *rel;
    for (const SourceFile& file : source.listFiles().files) {
      if (file.rel == *rel) wanted = file;
    }
    try {
      std::printf("%s\n", source.fileURL(wanted, *options->value("scratch")).c_str());
    } catch (const std::exception& error) {
      return printPhoneError(error.what());
    }
    return 0;
  }

  // Places are loaded before the listing is taken, since recordJson prints the place each record
  // holds at that moment. A call with 3 of 10 done prints {"progress":[3,10]}.
  if (options->flag("places")) {
    source.loadPlaces([](int done, int total) {
      json::Value line = json::Value::object();
      line["progress"] = json::Value::array({done, total});
      printPhoneLine(line);
    });
  }
  const SourceListing listing = source.listFiles();
  for (const SourceFile& file : listing.files) printPhoneLine(recordJson(file));
  json::Value last = json::Value::object();
  // The count and the phrase both come from the listing just printed, so they agree with the
  // number of record lines.
  const int count = static_cast<int>(listing.files.size());
  last["count"] = count;
  last["pairCount"] = source.pairCount();
  last["phrase"] = PhoneSource::phoneCountPhrase(count);
  last["snapshot"] = toJson(source.snapshot());
  printPhoneLine(last);
  return 0;
}

const bool registeredPhone = registerCommand(
    "phone", "--fixture DIR [--places] [--cities FILE] | --fixture DIR --get REL --scratch DIR",
    runPhone);

}  // namespace
}  // namespace vessik::tool
