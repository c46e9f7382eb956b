/*
 * Loads and saves the log as one whole document. decodeLog turns every failure into none; load
 * then settles for an empty log, while loadForWriting first makes sure that an unreadable file is
 * kept. A writer calls loadForWriting, changes the runs and hands the log to save.
 */
#include "engine/tidy/move_log.hpp"

#include <system_error>

#include "engine/backup/store/file_writing.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/file_url.hpp"
#include "engine/core/record_file.hpp"

namespace vessik {

namespace fs = std::filesystem;

namespace {

std::optional<MoveLog> decodeLog(const fs::path& file) {
  auto bytes = readRecordFile(file, MoveLog::largestFile);
  if (!bytes) return std::nullopt;
  try {
    return json::decode<MoveLog>(json::parse(*bytes));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

fs::path MoveLog::fileURL(const fs::path& folder) { return folder / std::string(fileName); }

MoveLog MoveLog::load(const fs::path& folder) {
  return decodeLog(fileURL(folder)).value_or(empty());
}

MoveLog MoveLog::loadForWriting(const fs::path& folder) {
  fs::path file = fileURL(folder);
  if (auto log = decodeLog(file)) return *log;
  // A missing file simply starts an empty log. One that exists but did not decode must be moved
  // away first, or the next save would replace it.
  if (itemExists(file) && !moveAsideUnreadable(file)) {
    throw fs::filesystem_error("cannot set the unreadable move log aside", file,
                               std::make_error_code(std::errc::io_error));
  }
  return empty();
}

void MoveLog::save(const MoveLog& log, const fs::path& folder) {
  std::string text;
  try {
    // Encoding comes before any change on disk, so text that cannot be encoded leaves the folder
    // untouched.
    text = json::writePretty(json::encode(log));
  } catch (const json::JsonError& error) {
    throw fs::filesystem_error(error.what(), fileURL(folder),
                               std::make_error_code(std::errc::illegal_byte_sequence));
  }
  // A save killed before its rename leaves its temporary at the folder's top: it goes before the
  // next one is made. A live writer's is locked and stays.
  removeStaleTemporaries(folder, [](std::string_view name) { return name == fileName; });
  writeDataAtomically(text, fileURL(folder));
}

// The pointer leads into runs, so appending a run can make it invalid.
MoveRun* MoveLog::lastOpenRun() {
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (!it->undone) return &*it;
  }
  return nullptr;
}

// The cast is sound because the search changes nothing and the result is const again.
const MoveRun* MoveLog::lastOpenRun() const { return const_cast<MoveLog*>(this)->lastOpenRun(); }

}  // namespace vessik
