/*
 * Keeps a list of the mounted volumes, read anew and compared at each refresh. The constructor
 * lists once; watch then ties two event sources, the mount table and udev, to refresh. If one of
 * them cannot be opened, the other still works. The queries answer with copies taken from the last
 * listing.
 */
#include "Vessik/devices/volume_watcher.hpp"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstring>

#include "Vessik/foundation/gui_thread.hpp"
#include "engine/devices/volume_listing.hpp"

namespace vessik::app {

struct VolumeWatcher::Udev {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  QSocketNotifier* notifier = nullptr;
  // The monitor is released before the context it was made from. The notifier is not deleted here;
  // the watcher's destructor does that first.
  ~Udev() {
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

VolumeWatcher::VolumeWatcher(DeviceSources sources, bool watchEvents, const FolderReader& reader,
                             QObject* parent)
    : QObject(parent), sources_(std::move(sources)), reader_(reader) {
  // Runs before the caller can set copyVolumeUUIDs or onChange, so this listing uses the default
  // empty set and calls nothing back.
  refresh();
  if (watchEvents) watch();
}

VolumeWatcher::~VolumeWatcher() {
  // Each notifier goes before its descriptor closes, or it would watch a closed number. The udev
  // descriptor belongs to the monitor, which is released with udev_ after this body.
  delete mountNotifier_;
  if (mountInfoFd_ >= 0) ::close(mountInfoFd_);
  if (udev_) delete udev_->notifier;
}

void VolumeWatcher::watch() {
  // The kernel marks mountinfo with POLLPRI whenever the mount table changes.
  mountInfoFd_ = ::open(sources_.mountInfo.c_str(), O_RDONLY | O_CLOEXEC);
  if (mountInfoFd_ >= 0) {
    mountNotifier_ = new QSocketNotifier(mountInfoFd_, QSocketNotifier::Exception);
    connect(mountNotifier_, &QSocketNotifier::activated, this, [this] { refresh(); });
  }
  // udev reports label changes of block devices as "change"; without udev there are none.
  udev_ = std::make_unique<Udev>();
  udev_->context = udev_new();
  if (!udev_->context) return;
  udev_->monitor = udev_monitor_new_from_netlink(udev_->context, "udev");
  if (!udev_->monitor) return;
  // The filter has to be in place before receiving is enabled. A null device type lets through
  // both whole disks and partitions.
  udev_monitor_filter_add_match_subsystem_devtype(udev_->monitor, "block", nullptr);
  if (udev_monitor_enable_receiving(udev_->monitor) < 0) return;
  int fd = udev_monitor_get_fd(udev_->monitor);
  udev_->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
  connect(udev_->notifier, &QSocketNotifier::activated, this, [this] {
    // Received whatever the action is, because a message left on the socket would make the
    // notifier fire again at once.
    udev_device* device = udev_monitor_receive_device(udev_->monitor);
    if (!device) return;
    const char* action = udev_device_get_action(device);
    // The action text belongs to the device, so it is compared before the device is released.
    bool changed = action && std::strcmp(action, "change") == 0;
    udev_device_unref(device);
    if (changed) refresh();
  });
}

void VolumeWatcher::refresh() {
  assertGuiThread();
  auto listed = listVolumes(sources_, copyVolumeUUIDs, reader_);
  if (listed == volumes_) return;
  volumes_ = std::move(listed);
  Q_EMIT volumesChanged();
  if (onChange) onChange();
}

std::vector<MountedVolume> VolumeWatcher::drives() const {
  std::vector<MountedVolume> out;
  for (const auto& v : volumes_)
    if (!v.isCard && !v.isReadOnly && !v.isRoot) out.push_back(v);
  return out;
}

std::vector<MountedVolume> VolumeWatcher::cards() const {
  std::vector<MountedVolume> out;
  for (const auto& v : volumes_)
    if (v.isCard) out.push_back(v);
  return out;
}

std::optional<MountedVolume> VolumeWatcher::volume(const std::string& uuid) const {
  for (const auto& v : volumes_)
    if (v.uuid && *v.uuid == uuid) return v;
  return std::nullopt;
}

}  // namespace vessik::app
