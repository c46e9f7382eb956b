#pragma once
// The readers of stored files (found on drives, or in the user's state folder), called the way
// the fuzz targets and the corpus test call them: any bytes either read, and write back, or are
// refused with json::DecodeError / json::JsonError. Anything else (a crash, another exception)
// is a fault of the reader.

#include <string_view>

#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/json.hpp"
#include "engine/mirror/drive_index.hpp"

namespace vessik::fuzz {

template <class F>
void refusedOrRead(F&& read) {
  try {
    read();
  } catch (const json::DecodeError&) {
  } catch (const json::JsonError&) {
  }
}

inline void readManifest(std::string_view bytes) {
  refusedOrRead([&] { encodeManifest(decodeManifest(bytes)); });
  refusedOrRead([&] { json::writePretty(toJson(manifestFromJson(json::parse(bytes)))); });
}

inline void readJobJournal(std::string_view bytes) {
  refusedOrRead([&] { encodeJobJournal(decodeJobJournal(bytes)); });
}

inline void readDriveIndex(std::string_view bytes) {
  refusedOrRead(
      [&] { json::writeCompact(toJson(driveIndexFromJson(json::parseUnordered(bytes)))); });
}

inline void readEngineEvent(std::string_view bytes) {
  refusedOrRead([&] { json::writeCompact(toJson(engineEventFromJson(json::parse(bytes)))); });
}

struct StoredFileReader {
  const char* name;  // also the folder of its corpus: fuzz/corpus/<name>
  void (*read)(std::string_view bytes);
};

inline constexpr StoredFileReader storedFileReaders[] = {
    {"manifest", readManifest},
    {"job_journal", readJobJournal},
    {"drive_index", readDriveIndex},
    {"engine_event", readEngineEvent},
};

}  // namespace vessik::fuzz
