#pragma once
// Fakes and small builders shared by the tidy tests.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/tidy/tidy_scan_records.hpp"
#include "support/test_support.hpp"

namespace vessik::test {

/// Answers per file name (the last component) from tables; records every question asked.
class FakeCaptureDates : public CaptureDateProvider {
 public:
  std::map<std::string, Date> dates;
  std::map<std::string, std::string> places;
  std::map<std::string, CameraMake> makes;

  std::optional<Date> captureDate(const std::filesystem::path& file) const override {
    note("date " + file.filename().string());
    auto it = dates.find(file.filename().string());
    return it == dates.end() ? std::nullopt : std::optional<Date>(it->second);
  }
  std::optional<std::string> place(const std::filesystem::path& file) const override {
    note("place " + file.filename().string());
    auto it = places.find(file.filename().string());
    return it == places.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::optional<CameraMake> cameraMake(const std::filesystem::path& file) const override {
    note("make " + file.filename().string());
    auto it = makes.find(file.filename().string());
    return it == makes.end() ? std::nullopt : std::optional<CameraMake>(it->second);
  }

  std::vector<std::string> questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
  }

 private:
  void note(std::string q) const {
    std::lock_guard lock(mutex_);
    questions_.push_back(std::move(q));
  }
  mutable std::mutex mutex_;
  mutable std::vector<std::string> questions_;
};

/// Answers free space from a setting (nothing when unset); every folder is present.
class FakeVolumes : public VolumeInspector {
 public:
  std::optional<std::int64_t> free;
  bool isMounted(const std::filesystem::path&) const override { return true; }
  std::optional<std::string> deviceID(const std::filesystem::path&) const override {
    return "dev:1";
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path&) const override {
    return free;
  }
  bool isInternal(const std::filesystem::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path&) const override {
    return free;
  }
};

/// A tidy file with just the fields a test names.
inline TidyFile tidyFile(std::string rel, std::int64_t size = 10,
                         std::optional<Date> date = std::nullopt,
                         std::optional<std::string> camera = std::nullopt) {
  TidyFile file;
  file.rel = std::move(rel);
  file.size = size;
  file.date = date;
  file.camera = std::move(camera);
  return file;
}

/// A mount table that lists the given folders as mount points (and "/").
inline MountRoots fakeMounts(const TempDir& dir, const std::vector<std::filesystem::path>& points,
                             std::vector<std::filesystem::path> roots = {}) {
  std::string text = "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  int id = 30;
  for (const auto& point : points) {
    text += std::to_string(id++) + " 21 8:17 / " + point.string() + " rw - vfat /dev/sdb1 rw\n";
  }
  writeFile(dir / "mountinfo", text);
  return MountRoots(std::move(roots), dir / "mountinfo");
}

/// 2024-05-03T10:15:00Z and days after it.
inline Date may3(int days = 0) { return Date{1714731300.0 + days * 86400.0}; }

}  // namespace vessik::test
