#include <algorithm>

#include "engine/backup/sources/held_drive.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/stored_paths.hpp"
#include "engine/tidy/tidy_drive.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

TidySummary undo(const fs::path& root, TidyContext& context) {
  // Its waits for another writer's lock end at its stop.
  const ListeningToLockWaits listening(context.control);
  // Held before anything is read: every step reaches the folder's own drive, and a folder left
  // where a drive was gets nothing.
  AnchoredFolder held;
  try {
    held = AnchoredFolder(root);
  } catch (const fs::filesystem_error&) {
    throw TidyError::nothingToUndo();  // no folder, no log
  }
  // Checked once held: a folder its drive has left is no longer the folder to take back.
  if (!isHeldDriveThere(held, context.volumes)) throw TidyError::sourceMissing();
  // The drive undo begins on is the only one it moves files on: another brought up at the folder
  // (with the same numbers for its top folder) ends it.
  const TidyDrive drive(held, context.volumes, std::nullopt);
  const fs::path folderAt = held.handlePath();
  MoveLog log = MoveLog::load(folderAt);
  MoveRun* run = log.lastOpenRun();
  if (!run) throw TidyError::nothingToUndo();

  for (const auto& folder : run->removedFolders) {
    // The log is a file people can edit: folders outside the root, or through a link on the
    // drive, are never made.
    if (!joinInside(folderAt, folder)) continue;
    try {
      makeFoldersBelow(folderAt, folder);
    } catch (const std::exception&) {
      // The moves into it say why each file stays.
    }
  }
  const std::string place = root.filename().string();

  TidySummary summary;
  summary.mode = TidyMode::inPlace;
  summary.target = root;
  summary.runId = run->id;
  const int total = static_cast<int>(run->moves.size());
  for (int k = 0; k < total; ++k) {
    const TidyMove& move = run->moves[total - 1 - k];
    context.control.checkpoint();
    drive.check();
    if (auto reason = moveFile(folderAt, move.to, move.from, move.size, place)) {
      summary.failed[move.from] = *reason;
    } else {
      ++summary.placed;
    }
    if (k % 50 == 0 || k + 1 == total) {
      if (context.progress) {
        context.progress(
            TidyProgress{TidyProgress::Phase::undoing, k + 1, total, 0, 0, move.to, move.from});
      }
    }
  }

  std::vector<std::string> made = run->newFolders;
  std::stable_sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
    return graphemeCount(a) > graphemeCount(b);
  });
  for (const auto& folder : made) {
    auto path = joinInside(folderAt, folder);
    // Never an empty folder a link on the way leads to.
    if (!path || !linkOnTheWay(held.fd(), folder).empty()) continue;
    if (removeIfEmpty(*path)) summary.removedFolders.push_back(folder);
  }

  std::map<std::string, std::string> back;
  for (const auto& move : run->moves) {
    // A hand-edited log may name a path twice: the first mapping wins.
    if (!summary.failed.count(move.from)) back.emplace(move.to, move.from);
  }
  rewritePaths(held.path(), back, throughHeld(held, context.notesFolder), log, folderAt);

  run->undone = true;
  drive.check();
  MoveLog::save(log, folderAt);
  return summary;
}

}  // namespace vessik::Tidy
