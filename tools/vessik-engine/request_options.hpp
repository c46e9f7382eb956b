#pragma once
// The options of the commands that build a run request (plan, run), the engine they run on, and
// how they print events:
//   --source DIR --copy LABEL=DIR [--copy LABEL=DIR ...] [--required N] [--preset ID]
//   [--prefix P] [--pattern PAT] [--tz ZONE] [--locale L] [--fallback-date ISO] [--journal DIR]
// and, to stage drives in tests, answers of the volume inspector for copy number N:
//   --free N:BYTES --total N:BYTES --internal N --disk N:ID --unmounted N
// and --media-dates [--cities FILE]: capture dates, places and makes read from the files.
// --phone-fixture DIR in place of --source: a phone over libgphoto2's Directory Browse driver on
// DIR, listed and given places before the request is made.

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/devices/phone_layer.hpp"
#include "engine/devices/phone_source.hpp"
#include "engine/vessik_engine.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"
#include "tools/vessik-engine/overriding_inspector.hpp"

namespace vessik::tool {

/// The sentence of an option that cannot be used.
struct OptionError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

struct RequestOptions {
  RunRequest request;
  std::filesystem::path journal;  // empty without --journal: no journals are read or kept
  InspectorOverrides overrides;
  bool mediaDates = false;       // --media-dates: MediaCaptureDates, not NoEmbeddedDates
  std::filesystem::path cities;  // --cities: the place table for --media-dates
  OpenedPhone phone;             // --phone-fixture: the folder's phone, kept open
  std::shared_ptr<PhoneSource> phoneSource;  // and the source the request reads
};

/// The usage text of the options above.
extern const char* const requestUsage;

/// The place table at this path, loaded once for the tool's life.
PlaceNames* placeTable(const std::filesystem::path& cities);

/// The names (without "--") of the value options above; a command parses them together with its
/// own through Options::parse.
std::set<std::string> requestOptionNames();
/// The flags (without "--") of the options above.
std::set<std::string> requestFlagNames();

/// The request the parsed options describe; copies are numbered from 1 in the order given. It has
/// a fresh job id, chunks of 8 MiB, the preset "other" unless --preset, the preset's prefix unless
/// --prefix, the pattern "{yyyy}/{yyyy}-{mm}-{month}" unless --pattern and the local zone unless
/// --tz. Throws OptionError for a missing --source, a malformed value, an unknown preset or a
/// phone fixture that does not open.
RequestOptions requestOptions(const Options& options);

/// An engine over the system's inspector (wrapped with the overrides when there are any), a
/// provider that reads no embedded dates, the journal folder and the hooks.
std::shared_ptr<VessikEngine> makeEngine(const RequestOptions& options,
                                         EngineHooks hooks = EngineHooks::none());

/// One event as a compact JSON line on standard output, flushed.
void printEvent(const EngineEvent& event);
/// The same line, left in standard output's buffer for the caller to flush.
void writeEvent(const EngineEvent& event);

/// The last line of a stream that ended with an error:
/// {"streamError":{"code":"...","message":"..."}}. EngineError gives its code; any other error
/// the code "error" and its description.
void printStreamError(const std::exception& error);

}  // namespace vessik::tool
