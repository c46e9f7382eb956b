#pragma once
// The app's list of mounted volumes, cards told apart from drives. Refreshes when the mount table
// changes (POLLPRI on mountinfo) and when udev reports a block device changed (a rename); an equal
// listing assigns nothing and calls nothing. GUI thread only.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/devices/device_sources.hpp"
#include "engine/devices/folder_reader.hpp"
#include "engine/devices/mounted_volume.hpp"

class QSocketNotifier;

namespace vessik::app {

class VolumeWatcher : public QObject {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY volumesChanged)

 public:
  /// Lists once. watchEvents: follow the system's mount and udev events (tests refresh by hand).
  explicit VolumeWatcher(DeviceSources sources = {}, bool watchEvents = true,
                         const FolderReader& reader = FolderReader::system(),
                         QObject* parent = nullptr);
  ~VolumeWatcher() override;

  /// In listing order.
  const std::vector<MountedVolume>& volumes() const { return volumes_; }
  /// Volumes that are not cards, not read-only and not the root: candidate backup drives.
  std::vector<MountedVolume> drives() const;
  std::vector<MountedVolume> cards() const;
  /// The first volume with this UUID.
  std::optional<MountedVolume> volume(const std::string& uuid) const;
  int count() const { return static_cast<int>(volumes_.size()); }

  /// Called after a refresh that changed the listing; the last one installed wins.
  std::function<void()> onChange;
  /// The UUIDs of the volumes holding saved copies (never cards). Empty until the app sets it.
  std::function<std::set<std::string>()> copyVolumeUUIDs = [] { return std::set<std::string>(); };

  /// Lists again; assigns and calls onChange only when the listing differs.
  void refresh();
  /// Reads these sources from the next refresh on (a fixture's changed table, labels and roots).
  void setSources(DeviceSources sources) { sources_ = std::move(sources); }
  /// Where removable drives are mounted, as the sources say (the system's when they name none).
  MountRoots mountRoots() const { return sources_.mountRoots(); }

 Q_SIGNALS:
  void volumesChanged();

 private:
  void watch();

  DeviceSources sources_;
  const FolderReader& reader_;
  std::vector<MountedVolume> volumes_;
  int mountInfoFd_ = -1;
  QSocketNotifier* mountNotifier_ = nullptr;
  struct Udev;
  std::unique_ptr<Udev> udev_;
};

}  // namespace vessik::app
