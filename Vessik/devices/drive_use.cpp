/*
 * Records, by drive root, which job label writes to a drive and which drives a mirror writes to.
 * Folders pass through rootOf_ both when stored and when looked up, so two folders on one drive
 * meet at the same key. The setters compare, store and then emit, so a slot already reads the new
 * values.
 */
#include "Vessik/devices/drive_use.hpp"

#include "Vessik/foundation/gui_thread.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace vessik::app {

DriveUse::DriveUse(RootOf rootOf, QObject* parent) : QObject(parent), rootOf_(std::move(rootOf)) {
  if (!rootOf_) {
    rootOf_ = [](const std::filesystem::path& path) {
      // Built at the first lookup, then shared by the instances that were given no function of
      // their own.
      static const DiskInspector inspector;
      return inspector.volumeRootPath(path);
    };
  }
}

DriveUse& DriveUse::shared() {
  static DriveUse* use = new DriveUse;  // lives until the process ends
  return *use;
}

void DriveUse::setCarrying(std::map<std::string, std::string> carrying) {
  assertGuiThread();
  if (carrying == carrying_) return;
  carrying_ = std::move(carrying);
  Q_EMIT carryingChanged();
}

void DriveUse::mark(const std::string& label, const std::vector<std::filesystem::path>& folders) {
  std::map<std::string, std::string> next;
  // Folders with the same root collapse into one entry, and an empty list clears the record.
  for (const auto& folder : folders) next[rootOf_(folder)] = label;
  setCarrying(std::move(next));
}

std::optional<std::string> DriveUse::carrier(const std::filesystem::path& folder) const {
  auto it = carrying_.find(rootOf_(folder));
  if (it == carrying_.end()) return std::nullopt;
  return it->second;
}

void DriveUse::setMirroring(const std::vector<std::filesystem::path>& folders) {
  assertGuiThread();
  std::set<std::string> next;
  for (const auto& folder : folders) next.insert(rootOf_(folder));
  if (next == mirroring_) return;
  mirroring_ = std::move(next);
  Q_EMIT mirroringChanged();
}

bool DriveUse::mirrorWrites(const std::filesystem::path& folder) const {
  return mirroring_.contains(rootOf_(folder));
}

void DriveUse::setMirrorStopped(bool stopped) {
  assertGuiThread();
  if (stopped == mirrorStopped_) return;
  mirrorStopped_ = stopped;
  Q_EMIT mirroringChanged();
}

bool DriveUse::mirrorBusy(const std::filesystem::path& folder) const {
  // The stop flag covers the whole mirror, not one drive, and setMirroring leaves it as it was.
  return !mirrorStopped_ && mirrorWrites(folder);
}

}  // namespace vessik::app
