#pragma once
// Fakes and builders for preparing and planning: a volume inspector answering from a table, a
// capture-date provider answering by file name, a source that lists what it is given, and an
// event recorder.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/backup/sources/media_source.hpp"
#include "engine/backup/plan/prepared.hpp"
#include "engine/backup/records/run_request.hpp"
#include "engine/vessik_engine.hpp"
#include "engine/core/dates.hpp"

namespace vessik::test::plan {

/// Every folder is mounted unless listed as unplugged; disks by folder (nullopt when absent).
struct FakeVolumes : VolumeInspector {
  std::set<std::filesystem::path> unplugged;
  std::map<std::filesystem::path, std::string> disks;

  bool isMounted(const std::filesystem::path& folder) const override {
    return !unplugged.contains(folder);
  }
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override {
    auto found = disks.find(path);
    if (found == disks.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path&) const override { return {}; }
  bool isInternal(const std::filesystem::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path&) const override { return {}; }
};

/// Capture dates and places by file name; counts the questions (from any thread: runs may plan at
/// the same time).
struct FakeDates : CaptureDateProvider {
  std::map<std::string, Date> dates;
  std::map<std::string, std::string> places;
  mutable std::atomic<int> asked = 0;

  std::optional<Date> captureDate(const std::filesystem::path& file) const override {
    ++asked;
    auto found = dates.find(file.filename().string());
    if (found == dates.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::string> place(const std::filesystem::path& file) const override {
    auto found = places.find(file.filename().string());
    if (found == places.end()) return std::nullopt;
    return found->second;
  }
  std::optional<CameraMake> cameraMake(const std::filesystem::path&) const override { return {}; }
};

/// A source that is not a folder (a phone): lists exactly the files it is given.
struct FakeSource : MediaSource {
  std::vector<SourceFile> files;
  int extra = 0;  // files it holds but does not list
  bool available = true;
  std::optional<std::string> disk;

  std::string name() const override { return "Phone"; }
  bool isAvailable() const override { return available; }
  std::optional<std::string> volumeKey(const VolumeInspector&) const override { return disk; }
  SourceListing listFiles() const override {
    return {files, static_cast<int>(files.size()) + extra};
  }
  CardSnapshot snapshot() const override {
    return CardSnapshot::fromLines({std::to_string(files.size())});
  }
  std::filesystem::path fileURL(const SourceFile& file,
                                const std::filesystem::path& staging) const override {
    return staging / file.rel;
  }
  bool isPhone() const override { return true; }
};

/// A source whose listing fails.
struct FailingSource : FakeSource {
  SourceListing listFiles() const override { throw std::runtime_error("the phone went away"); }
};

/// Records events in order.
struct Recorder {
  std::vector<EngineEvent> events;
  VessikEngine::Emit emit() {
    return [this](const EngineEvent& event) { events.push_back(event); };
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.name());
    return out;
  }
};

inline Date day(int year, int month, int dayOfMonth, int hour = 12) {
  auto date =
      parseIso8601(std::to_string(year) + "-" + (month < 10 ? "0" : "") + std::to_string(month) +
                   "-" + (dayOfMonth < 10 ? "0" : "") + std::to_string(dayOfMonth) + "T" +
                   (hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00Z");
  return *date;
}

/// A request over source with copies in the given folders (numbered from 1), the preset "other",
/// no prefix, the pattern "{yyyy}/{yyyy}-{mm}", zone UTC.
inline RunRequest request(const std::filesystem::path& source,
                          const std::vector<std::filesystem::path>& copies,
                          const std::string& pattern = "{yyyy}/{yyyy}-{mm}") {
  std::vector<Destination> destinations;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    int copy = static_cast<int>(i) + 1;
    destinations.push_back(Destination{copy, "Copy " + std::to_string(copy), copies[i]});
  }
  return RunRequest(source, destinations, std::nullopt,
                    CameraProfile("Camera", "", pattern, "", CameraPreset::other()),
                    "20240603-120000-abcdef12", 1 << 20, "UTC");
}

inline ManifestEntry entry(std::string path, std::int64_t size, std::string originalName,
                           std::optional<std::string> fingerprint = std::nullopt) {
  ManifestEntry e;
  e.sha256 = std::string(64, 'a');
  e.path = std::move(path);
  e.size = size;
  e.captureDate = Date{0};
  e.camera = "Camera";
  e.runId = "run";
  e.originalName = std::move(originalName);
  e.fingerprint = std::move(fingerprint);
  return e;
}

}  // namespace vessik::test::plan
