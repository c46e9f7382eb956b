// Where the copies go: copy targets, the choices for a copy, the saved copies, the drive question
// and the answers to the date questions.
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/plan_column.hpp"
#include "engine/core/log.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/core/safe_path.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

// "/Clips/May/" gives "Clips/May" and "///" gives "". The leading slash has to go because
// appending an absolute path to an fs::path replaces the root instead of extending it.
std::string trimmedSlashes(std::string text) {
  const auto first = text.find_first_not_of('/');
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of('/');
  return text.substr(first, last - first + 1);
}

/// Where an unplugged drive would be mounted: the first removable root.
fs::path unpluggedRoot(const std::vector<fs::path>& roots) {
  return roots.empty() ? fs::path("/media") : roots.front();
}

// Appending an empty path would add a trailing slash ("/media/A" would become "/media/A/"), so the
// root is returned as it is.
fs::path joined(const fs::path& root, const std::string& relative) {
  return relative.empty() ? root : root / relative;
}

// A saved copy's path inside its drive, as the history holds it: "" for the drive's root. A path
// that would leave the drive (absolute, "..", a hand-edited or damaged file) counts as the root.
std::string pathInsideDrive(const std::string& path) {
  // The path is tested against "/" because the drive's mount point does not matter here: the
  // question is whether the path stays below whatever root it is joined to.
  return joinInside("/", path) ? path : std::string();
}

// The empty relative path at the end means the root of the drive.
CopyTarget driveTarget(const MountedVolume& drive) {
  return CopyTarget{drive.name, drive.url, drive.uuid, drive.name, ""};
}

// True when lexically_normal would give the path back unchanged (save a trailing "/"): no empty,
// "." or ".." part. Most places are, and normalising costs a list of parts each time.
bool plainlyNormal(const std::string& path) {
  if (path.empty()) return false;
  // The leading slash is skipped so that an absolute path does not seem to start with an empty
  // part. "/media/A/" passes, while "/media//A" and "/media/../A" do not.
  std::size_t start = path.front() == '/' ? 1 : 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if ((part.empty() && end != path.size()) || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// Gives one spelling per folder: "/media/A/", "/media/./A" and "/media/A" all yield "/media/A".
// The size test keeps "/" from becoming empty.
std::string CopyTarget::id() const {
  std::string path = plainlyNormal(url.native()) ? url.native() : url.lexically_normal().string();
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

CopyTarget CopyTarget::forFolder(const fs::path& folder,
                                 const std::vector<MountedVolume>& volumes) {
  const fs::path normal = folder.lexically_normal();
  std::string label = normal.filename().string();
  // A path ending in a slash has an empty filename, so "/media/A/Clips/" takes its label from the
  // parent path, which is "/media/A/Clips".
  if (label.empty()) label = normal.parent_path().filename().string();
  const MountedVolume* holding = nullptr;
  // Mounts can nest: "/" and "/media/A" both hold "/media/A/Clips". The longest mount path wins,
  // as that is the volume the folder really lies on.
  for (const MountedVolume& volume : volumes)
    if (isSameOrBelow(normal, volume.url) &&
        (!holding || volume.url.lexically_normal().string().size() >
                         holding->url.lexically_normal().string().size()))
      holding = &volume;
  // A folder is tied to its drive when that drive has a UUID to be found by later and is not the
  // root volume. Other folders stay plain paths without a relative part.
  if (holding && !holding->isRoot && holding->uuid) {
    std::string path = normal.string();
    const std::string root = holding->url.lexically_normal().string();
    // With the root "/media/A" and the path "/media/A/Clips", the cut leaves "/Clips" and trimming
    // gives "Clips". The min keeps substr from throwing when the mount path is spelled longer than
    // the folder's, for instance with a trailing slash.
    return CopyTarget{label, folder, holding->uuid, holding->name,
                      trimmedSlashes(path.substr(std::min(root.size(), path.size())))};
  }
  return CopyTarget{label, folder, std::nullopt, std::nullopt, ""};
}

CopyTarget CopyTarget::thisComputer() {
  // Qt parses user-dirs.dirs on every ask, and the run's words ask many times a frame. Like the
  // desktop's own libraries, the folder is read once per home and configuration folder.
  struct Cached {
    QByteArray home, config;
    bool testMode = false;
    fs::path folder;
  };
  // Each thread has its own cache, so no lock is needed.
  thread_local std::optional<Cached> cached;
  const QByteArray home = qgetenv("HOME");
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  const bool testMode = QStandardPaths::isTestModeEnabled();
  // The two variables and the test mode flag are the cache key; a change in one of them makes the
  // next call ask Qt again.
  if (!cached || cached->home != home || cached->config != config || cached->testMode != testMode) {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    cached = Cached{home, config, testMode, fs::path(movies.toStdString()) / "Vessik"};
  }
  return CopyTarget{"This computer", cached->folder, std::nullopt, std::nullopt, ""};
}

CopyTarget savedCopyTarget(const SavedCopy& saved, const std::vector<MountedVolume>& volumes,
                           const std::vector<fs::path>& roots) {
  // Without a drive UUID the saved path is the whole path to the folder. With one, it is relative
  // to the drive.
  if (!saved.volumeUUID)
    return CopyTarget{saved.label, fs::path(saved.path), std::nullopt, std::nullopt, ""};
  const std::string path = pathInsideDrive(saved.path);
  for (const MountedVolume& volume : volumes) {
    // Drives are matched by UUID, not by name or mount point, so a renamed drive or one mounted
    // elsewhere is still found.
    if (volume.uuid != saved.volumeUUID) continue;
    // A copy at the drive's root shows the drive's present name; a copy in a folder keeps its
    // saved label.
    return CopyTarget{saved.path.empty() ? volume.name : saved.label, joined(volume.url, path),
                      saved.volumeUUID, volume.name, path};
  }
  // Not plugged in: where it would be mounted under its saved name.
  const std::string name = safeComponent(saved.volumeName.value_or(saved.label));
  // With "/media" as first root, a drive saved as "A" and the path "Clips" give "/media/A/Clips".
  // The UUID stays in the target, so the copy can still be told apart from another drive mounted
  // there.
  return CopyTarget{saved.label, joined(unpluggedRoot(roots) / name, path), saved.volumeUUID,
                    saved.volumeName, path};
}

const std::vector<MountedVolume>& RunModel::mountedVolumes() const {
  // Static, because the function returns a reference that has to outlive the call.
  static const std::vector<MountedVolume> none;
  return services_.volumes ? services_.volumes->volumes() : none;
}

std::vector<fs::path> RunModel::removableRoots() const {
  return (services_.volumes ? services_.volumes->mountRoots() : MountRoots::system()).roots();
}

void RunModel::loadCheckInTargets() {
  // Has to run first: it sets copiesSaved, which decides below whether the row for the places
  // starts open.
  loadTargets();
  if (services_.store && services_.store->history().wantsSecondCopy &&
      services_.store->history().copies.size() == 1)
    prepareSecondCopy();
  set(Field::openPlanRow, &RunState::openPlanRow,
      state_.copiesSaved ? std::nullopt : std::optional<PlanRow>{PlanRow::to});
}

// Takes the targets from the first source that applies: the saved copies unless they are being
// edited, then the places the user chose, then the defaults.
void RunModel::loadTargets() {
  const RunHistory empty;
  const RunHistory& history = services_.store ? services_.store->history() : empty;
  const std::vector<MountedVolume>& volumes = mountedVolumes();
  if (!history.copies.empty() && !state_.editingCopies) {
    set(Field::copiesSaved, &RunState::copiesSaved, true);
    std::vector<CopyTarget> targets;
    for (const SavedCopy& saved : history.copies)
      targets.push_back(savedCopyTarget(saved, volumes, removableRoots()));
    // Counted before targets is moved from, since its size cannot be relied on afterwards.
    const int count = targets.size() < 2 ? 1 : 2;
    set(Field::targets, &RunState::targets, std::move(targets));
    setCopyCount(count);
    return;
  }
  set(Field::copiesSaved, &RunState::copiesSaved, false);
  std::vector<CopyTarget> candidates;
  if (services_.volumes)
    for (const MountedVolume& drive : services_.volumes->drives())
      candidates.push_back(driveTarget(drive));
  auto defaults = [&] {
    // Three drives give the first two as targets, one drive gives that one, and none gives this
    // computer, so the list is never empty.
    std::vector<CopyTarget> targets(
        candidates.begin(), candidates.begin() + std::min<std::size_t>(2, candidates.size()));
    if (targets.empty()) targets.push_back(CopyTarget::thisComputer());
    return targets;
  };
  if (state_.userChoseTargets && !state_.targets.empty()) {
    // The user's own places keep who they are; only where their drive is mounted follows.
    std::vector<CopyTarget> targets = state_.targets;
    for (CopyTarget& target : targets) {
      // A place without a UUID has no drive to follow. One whose drive is not mounted also keeps
      // its last url, as no volume below matches.
      if (!target.volumeUUID) continue;
      for (const MountedVolume& volume : volumes) {
        if (volume.uuid != target.volumeUUID) continue;
        // A drive that moves from "/media/A" to "/media/B" takes its "Clips" target along to
        // "/media/B/Clips".
        target.url = joined(volume.url, target.relative);
        target.volumeName = volume.name;
        break;
      }
    }
    set(Field::targets, &RunState::targets, std::move(targets));
    return;
  }
  set(Field::targets, &RunState::targets, defaults());
  // Reached with this flag set when the user's list was empty; the defaults have just filled it,
  // and the count goes back to one.
  if (state_.userChoseTargets) {
    setCopyCount(1);
    return;
  }
  // Never more copies than places: with this computer alone, one copy.
  setCopyCount(
      std::max(1, std::min({state_.copyCount, 2, static_cast<int>(state_.targets.size())})));
}

std::vector<CopyTarget> RunModel::copyChoices() const {
  std::vector<CopyTarget> choices;
  if (services_.volumes)
    for (const MountedVolume& drive : services_.volumes->drives())
      choices.push_back(driveTarget(drive));
  choices.push_back(CopyTarget::thisComputer());
  // A place is its folder on its drive: a saved copy whose drive is away stays a choice of its own
  // while another drive is mounted at its folder.
  auto add = [&](const CopyTarget& target) {
    // The first entry for a folder stays, so the order of the calls matters: drives and this
    // computer win over picked folders, and those over the current targets.
    if (std::any_of(choices.begin(), choices.end(),
                    [&](const CopyTarget& each) { return sameFolder(each, target); }))
      return;
    choices.push_back(target);
  };
  for (const CopyTarget& picked : state_.pickedFolders) add(picked);
  // Adding the current targets keeps what is selected among the choices, even when its drive is
  // away.
  for (const CopyTarget& target : state_.targets) add(target);
  return choices;
}

void RunModel::setTarget(int copy, const CopyTarget& target) {
  // Copies are numbered from 1, so copy 1 is index 0 in the list.
  if (copy < 1) return;
  std::vector<CopyTarget> targets = state_.targets;
  while (static_cast<int>(targets.size()) < copy) targets.push_back(target);
  targets[static_cast<std::size_t>(copy - 1)] = target;
  // Giving the first copy the place the second one holds turns [A, B] into [B, B]; the second
  // entry is dropped, leaving [B].
  if (copy == 1 && targets.size() > 1 && targets[1] == target) targets.erase(targets.begin() + 1);
  set(Field::targets, &RunState::targets, std::move(targets));
  set(Field::userChoseTargets, &RunState::userChoseTargets, true);
  if (copy == 2) {
    // Choosing a place for the second copy also raises the count to two, and does so before the
    // plan starts. Choosing the first leaves the count as it was.
    setCopyCount(2);
    startPlan(false);
    return;
  }
  startPlan(false);
  if (copy == 1) scanFirstCopy();
}

void RunModel::chooseFolder(int copy) {
  if (!services_.desktop) return;
  const std::optional<fs::path> folder = services_.desktop->chooseFolder("Use this folder");
  // A cancelled dialog changes nothing, neither the picked folders nor the plan.
  if (!folder || folder->empty()) return;
  const CopyTarget target = CopyTarget::forFolder(*folder, mountedVolumes());
  // Picked folders are remembered apart from the targets, so copyChoices still offers this one
  // after another place has been chosen. Picking it twice adds it once.
  if (std::find(state_.pickedFolders.begin(), state_.pickedFolders.end(), target) ==
      state_.pickedFolders.end()) {
    std::vector<CopyTarget> picked = state_.pickedFolders;
    picked.push_back(target);
    set(Field::pickedFolders, &RunState::pickedFolders, std::move(picked));
  }
  setTarget(copy, target);
}

void RunModel::startEditingCopies() {
  set(Field::editingCopies, &RunState::editingCopies, true);
  set(Field::copiesSaved, &RunState::copiesSaved, false);
}

void RunModel::useDrive(int copy, const MountedVolume& drive) {
  // The UUID is required because the saved copy is found again by it in savedCopyTarget.
  if (!services_.store || copy < 1 || !drive.uuid) return;
  // This is a copy of the history. The edits below, made through the reference saved, take effect
  // with setHistory.
  RunHistory history = services_.store->history();
  if (static_cast<int>(history.copies.size()) < copy) return;
  SavedCopy& saved = history.copies[static_cast<std::size_t>(copy - 1)];
  const std::string path = pathInsideDrive(saved.path);
  if (path != saved.path)
    logf("a saved copy's folder leaves its drive; copy {} goes to the root of {}", copy,
         drive.name);
  saved = SavedCopy{path.empty() ? drive.name : saved.label, drive.uuid, drive.name, path};
  if (const auto folder = joinInside(drive.url, path)) {
    std::error_code ignored;  // the engine's preflight reports a copy it cannot write
    fs::create_directories(*folder, ignored);
  }
  // Stored before loadTargets, which rebuilds the targets from the store's history and would
  // otherwise still use the old drive.
  services_.store->setHistory(history);
  loadTargets();
  startPlan(true);
}

void RunModel::declineDrive(const MountedVolume& drive, bool editCopies) {
  // A drive is remembered by its UUID, so declining one without a UUID stores nothing; editing the
  // copies still starts when asked for.
  if (services_.store && drive.uuid) {
    RunHistory history = services_.store->history();
    auto& declined = history.declinedDrives;
    if (std::find(declined.begin(), declined.end(), *drive.uuid) == declined.end()) {
      declined.push_back(*drive.uuid);
      services_.store->setHistory(history);
    }
  }
  if (editCopies) startEditingCopies();
}

std::optional<DriveQuestion> RunModel::driveQuestion() const {
  if (state_.stage != Stage::plan || !state_.copiesSaved || !services_.store || !services_.volumes)
    return std::nullopt;
  const RunHistory& history = services_.store->history();
  // Drives that were declined or already belong to a saved copy are not offered as replacements.
  std::set<std::string> known(history.declinedDrives.begin(), history.declinedDrives.end());
  for (const SavedCopy& saved : history.copies)
    if (saved.volumeUUID) known.insert(*saved.volumeUUID);
  std::vector<MountedVolume> spare;
  for (const MountedVolume& drive : services_.volumes->drives())
    if (drive.uuid && !known.count(*drive.uuid)) spare.push_back(drive);
  const std::vector<MountedVolume>& volumes = mountedVolumes();
  for (std::size_t i = 0; i < history.copies.size(); ++i) {
    const SavedCopy& saved = history.copies[i];
    if (!saved.volumeUUID) continue;
    // Looks through all mounted volumes, not just the drives offered as spares, before a saved
    // copy counts as missing.
    const bool present = std::any_of(volumes.begin(), volumes.end(), [&](const MountedVolume& v) {
      return v.uuid == saved.volumeUUID;
    });
    if (present) continue;
    for (const MountedVolume& drive : spare) {
      // With an error code, a drive that cannot be read counts as holding no backup instead of
      // throwing.
      std::error_code error;
      // The saved path comes from the history file: only a relative path below the drive counts.
      const bool holdsBackup =
          pathInsideDrive(saved.path) == saved.path &&
          fs::is_regular_file(joined(drive.url, saved.path) / "vessik-manifest.json", error);
      // The same name or a manifest in the saved folder is enough. The first match ends the
      // search, so earlier copies are asked about first, one question at a time.
      if ((saved.volumeName && drive.name == *saved.volumeName) || holdsBackup)
        return DriveQuestion{static_cast<int>(i) + 1, saved.label, drive};
    }
  }
  return std::nullopt;
}

std::optional<ClockConflict> RunModel::clockConflict() const {
  // Keeping the clock's dates or setting a date answers the question, so the conflict is no longer
  // reported even though it is still in the report.
  if (state_.keepsClockDates || state_.clockDate || !state_.report) return std::nullopt;
  return state_.report->clockConflict;
}

std::optional<DateConflict> RunModel::dateConflict() const {
  // Works like clockConflict, with the file dates or a fallback date as the two answers.
  if (state_.useFileDates || state_.fallbackDate || !state_.report) return std::nullopt;
  return state_.report->dateConflict;
}

void RunModel::fileClockFilesWithBatch() {
  const std::optional<ClockConflict> conflict = clockConflict();
  // Without a batch date there is nothing to file under, so the question stays open and no plan is
  // started.
  if (!conflict || !conflict->batchDate) return;
  set(Field::clockDate, &RunState::clockDate, std::optional<Date>{*conflict->batchDate});
  startPlan(true);
}

void RunModel::fileClockFilesToday() {
  // Does nothing once the question is answered, so a second call cannot replace the chosen date or
  // start another plan.
  if (!clockConflict()) return;
  set(Field::clockDate, &RunState::clockDate, std::optional<Date>{clock_.now()});
  startPlan(true);
}

}  // namespace vessik::app
