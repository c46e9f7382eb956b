/*
 * Simulates drives from a single list that feeds two views. Plugging or unplugging changes the
 * list and rewrites the mount table and udev properties that DeviceSources points at, while the
 * VolumeInspector overrides resolve a path to its drive's label and look the answer up by that
 * label. The mutex guards the list and the rewriting; the public answer maps are read without it,
 * so fill them before other threads ask.
 */
#pragma once
// Drives for the settings scene and its tests: folders under a temporary root listed in a mount
// table of their own (so the real volume watcher lists them), and the disk answers a test gives:
// free and total bytes by label, disk identities by label, unplugged labels. Any other path is this
// computer's.

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/devices/device_sources.hpp"

namespace vessik::app::test {

class FixtureDisks : public VolumeInspector {
 public:
  struct Drive {
    std::string label;
    std::filesystem::path dir;
    std::string uuid;
    bool mounted = true;
  };

  // The root should be absolute and normalized, because labelOf compares normalized absolute paths
  // with drive folders built from it as given. The capacity callback captures `this`, so the
  // fixture must outlive every copy of its sources.
  explicit FixtureDisks(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_ / "media");
    sources_.mountInfo = root_ / "mountinfo";
    sources_.sysfs = root_ / "sys";
    sources_.udevFixture = std::map<std::string, DeviceProperties>();
    sources_.roots = std::vector<std::filesystem::path>{root_ / "media"};
    sources_.capacityFixture = [this](const std::filesystem::path& point) {
      Capacity c;
      c.freeBytes = freeBytes(point).value_or(0);
      c.totalBytes = totalBytes(point).value_or(0);
      return std::optional<Capacity>(c);
    };
    rewrite();
  }

  const DeviceSources& sources() const { return sources_; }
  std::filesystem::path mediaRoot() const { return root_ / "media"; }

  void plug(const std::string& label, const std::string& uuid) {
    std::lock_guard lock(mutex_);
    const std::filesystem::path dir = root_ / "media" / label;
    std::filesystem::create_directories(dir);
    bool found = false;
    // A known label is only marked mounted again: it keeps its place in the list and its first
    // uuid, and the one passed now is ignored.
    for (Drive& d : drives_)
      if (d.label == label) d.mounted = found = true;
    if (!found) drives_.push_back({label, dir, uuid, true});
    rewriteLocked();
  }
  void unplug(const std::string& label) {
    std::lock_guard lock(mutex_);
    for (Drive& d : drives_)
      if (d.label == label) d.mounted = false;
    rewriteLocked();
  }
  void rewrite() {
    std::lock_guard lock(mutex_);
    rewriteLocked();
  }

  std::map<std::string, std::int64_t> free, total;
  std::map<std::string, std::string> disk;  // label -> identity; default "disk:" + label
  std::set<std::string> unreadable;         // labels whose space cannot be read

  std::string labelOf(const std::filesystem::path& path) const {
    std::lock_guard lock(mutex_);
    const std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
    for (const Drive& d : drives_) {
      // The comparison is by whole path parts: from media/A, "media/A/x" gives "x" and matches,
      // while "media/AB" gives "../AB" and does not. Unplugged drives still match.
      const auto rel = normal.lexically_relative(d.dir);
      if (!rel.empty() && *rel.begin() != "..") return d.label;
    }
    return "This computer";
  }

  bool isMounted(const std::filesystem::path& folder) const override {
    // labelOf takes the same non-recursive mutex, so it has to finish before the lock below.
    const std::string label = labelOf(folder);
    std::lock_guard lock(mutex_);
    for (const Drive& d : drives_)
      if (d.label == label) return d.mounted && std::filesystem::is_directory(folder);
    return std::filesystem::is_directory(folder);
  }
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override {
    const std::string label = labelOf(path);
    auto found = disk.find(label);
    return found != disk.end() ? found->second : "disk:" + label;
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override {
    const std::string label = labelOf(path);
    if (unreadable.count(label)) return std::nullopt;
    auto found = free.find(label);
    // This default is half the default total; a test that sets a smaller total should set free
    // space too.
    return found != free.end() ? found->second : std::int64_t{500'000'000'000};
  }
  bool isInternal(const std::filesystem::path& path) const override {
    return labelOf(path) == "This computer";
  }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path& path) const override {
    const std::string label = labelOf(path);
    if (unreadable.count(label)) return std::nullopt;
    auto found = total.find(label);
    return found != total.end() ? found->second : std::int64_t{1'000'000'000'000};
  }

 private:
  // The caller must hold mutex_.
  void rewriteLocked() {
    std::string table;
    auto& udev = *sources_.udevFixture;
    udev.clear();
    int n = 0;
    for (const Drive& d : drives_) {
      // Unmounted drives are counted too, so numbers stay put when another drive goes: the second
      // drive is always vessikfix2, with mount ID 42 and device 8:32.
      ++n;
      if (!d.mounted) continue;
      const std::string device = "vessikfix" + std::to_string(n);
      table += std::to_string(40 + n) + " 1 8:" + std::to_string(n * 16) + " / " + d.dir.string() +
               " rw - ext4 /dev/" + device + " rw\n";
      udev[device] = {{"ID_FS_LABEL", d.label}, {"ID_FS_UUID", d.uuid}};
    }
    writeFileAtomically(sources_.mountInfo, table);
  }

  std::filesystem::path root_;
  DeviceSources sources_;
  mutable std::mutex mutex_;
  std::vector<Drive> drives_;
};

}  // namespace vessik::app::test
