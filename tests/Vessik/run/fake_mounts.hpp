#pragma once
// A made-up mount table and udev database under a test folder, with a volume watcher over them:
// cards and drives come and go as the test mounts and unmounts them.

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Vessik/devices/volume_watcher.hpp"
#include "engine/core/atomic_file.hpp"

namespace vessik::app::test {

class FakeMounts {
 public:
  explicit FakeMounts(const std::filesystem::path& root) : root_(root) {
    sources_.mountInfo = root / "mountinfo";
    sources_.sysfs = root / "sys";
    sources_.udevData = root / "udev";
    std::filesystem::create_directories(sources_.udevData);
    sources_.roots = std::vector<std::filesystem::path>{root / "media"};
    sources_.capacityFixture = [this](const std::filesystem::path& point) {
      const auto it = free.find(point.filename().string());
      return std::optional<Capacity>({it == free.end() ? 1000 : it->second, 2000});
    };
    writeFileAtomically(sources_.mountInfo, "");
    watcher = std::make_unique<VolumeWatcher>(sources_, false);
  }

  /// Mounts a volume labelled name (no blanks) with the volume UUID uuid, else "U-" + name; a card
  /// gets a DCIM folder. The watcher is told at once.
  MountedVolume mount(const std::string& name, bool card, const std::string& uuid = "") {
    const std::filesystem::path point = root_ / "media" / name;
    std::filesystem::create_directories(card ? point / "DCIM" : point);
    ++devices_;
    table_ += "40 1 8:" + std::to_string(devices_) + " / " + point.string() + " rw - vfat /dev/sd" +
              std::string(1, char('a' + devices_)) + "1 rw\n";
    writeFileAtomically(sources_.mountInfo, table_);
    writeFileAtomically(
        sources_.udevData / ("b8:" + std::to_string(devices_)),
        "E:ID_FS_LABEL=" + name + "\nE:ID_FS_UUID=" + (uuid.empty() ? "U-" + name : uuid) + "\n");
    watcher->refresh();
    for (const MountedVolume& volume : watcher->volumes())
      if (volume.url == point) return volume;
    return {};
  }

  void unmount(const std::string& name) {
    std::string kept;
    std::istringstream lines(table_);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" " + (root_ / "media" / name).string() + " ") == std::string::npos)
        kept += line + "\n";
    table_ = kept;
    writeFileAtomically(sources_.mountInfo, table_);
    watcher->refresh();
  }

  std::unique_ptr<VolumeWatcher> watcher;
  /// Free bytes of the volume of that name as the next listing reads them; 1000 otherwise.
  std::map<std::string, std::int64_t> free;

 private:
  std::filesystem::path root_;
  DeviceSources sources_;
  std::string table_;
  int devices_ = 0;
};

}  // namespace vessik::app::test
