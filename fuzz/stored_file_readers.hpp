#pragma once
// The readers of stored files (found on drives, or in the user's state folder), called the way
// the fuzz targets and the corpus test call them: any bytes either read, and write back, or are
// refused with json::DecodeError / json::JsonError. Anything else (a crash, another exception)
// is a fault of the reader.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Vessik/foundation/run_history.hpp"
#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/json.hpp"
#include "engine/mirror/drive_index.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/summaries.hpp"
#include "engine/tidy/move_log.hpp"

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

inline void readNotesCatalog(std::string_view bytes) {
  refusedOrRead([&] { LibraryNotes::catalogText(LibraryNotes::notesFromCatalogText(bytes)); });
}

inline void readRunHistory(std::string_view bytes) {
  refusedOrRead([&] { json::writePretty(toJson(app::runHistoryFromJson(json::parse(bytes)))); });
}

/// A folder of this process's own, removed at exit, for readers that only read from disk.
class StageFolder {
 public:
  StageFolder()
      : root_(std::filesystem::temp_directory_path() /
              ("vessik-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root_ / "Vessik Notes");
  }
  ~StageFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  /// Writes bytes to root/relative and gives root.
  const std::filesystem::path& with(const std::string& relative, std::string_view bytes) {
    std::ofstream(root_ / relative, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return root_;
  }

 private:
  std::filesystem::path root_;
};

inline StageFolder& stage() {
  static StageFolder folder;
  return folder;
}

// These readers never fail: a file they cannot read gives their empty value.
inline void readSummaries(std::string_view bytes) {
  auto root = stage().with("Vessik Notes/summaries.json", bytes);
  refusedOrRead([&] { LibraryNotes::summariesText(LibraryNotes::readSummaries(root)); });
}

inline void readCollections(std::string_view bytes) {
  auto root = stage().with("Vessik Notes/collections.json", bytes);
  refusedOrRead([&] {
    for (const auto& [folder, value] : ShootCollections::load(root))
      json::writePretty(json::encode(value));
  });
}

inline void readMoveLog(std::string_view bytes) {
  auto root = stage().with(std::string(MoveLog::fileName), bytes);
  refusedOrRead([&] { json::writePretty(json::encode(MoveLog::load(root))); });
}

struct StoredFileReader {
  const char* name;  // also the folder of its corpus: fuzz/corpus/<name>
  void (*read)(std::string_view bytes);
};

inline constexpr StoredFileReader storedFileReaders[] = {
    {"manifest", readManifest},          {"job_journal", readJobJournal},
    {"drive_index", readDriveIndex},     {"engine_event", readEngineEvent},
    {"notes_catalog", readNotesCatalog}, {"summaries", readSummaries},
    {"collections", readCollections},    {"move_log", readMoveLog},
    {"run_history", readRunHistory},
};

}  // namespace vessik::fuzz
