#pragma once
// Fakes for the Tidier's services, and a gate that holds chosen jobs on their own thread.

#include <QDBusConnection>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Vessik/tidy/tidier.hpp"
#include "Vessik/tidy/tidy_services.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"

namespace vessik::app::test {

/// Capture dates by file name; files not listed have none.
class FakeDates : public CaptureDateProvider {
 public:
  std::map<std::string, Date> dates;
  std::optional<Date> captureDate(const std::filesystem::path& file) const override {
    auto it = dates.find(file.filename().string());
    return it == dates.end() ? std::nullopt : std::optional<Date>(it->second);
  }
  std::optional<std::string> place(const std::filesystem::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const std::filesystem::path&) const override { return {}; }
};

/// Plenty of room everywhere.
class RoomyVolumes : public VolumeInspector {
 public:
  bool isMounted(const std::filesystem::path&) const override { return true; }
  std::optional<std::string> deviceID(const std::filesystem::path&) const override {
    return "dev:1";
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path&) const override {
    return std::int64_t{1} << 40;
  }
  bool isInternal(const std::filesystem::path&) const override { return true; }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path&) const override {
    return std::int64_t{1} << 41;
  }
};

/// RoomyVolumes whose every folder lies on the drive now() names: a drive swapped for another at
/// the same folder, as the disk inspector tells them apart. Asked from job threads.
class SwappableVolumes : public RoomyVolumes {
 public:
  void now(std::string volume) {
    std::lock_guard lock(mutex_);
    volume_ = std::move(volume);
  }
  std::optional<std::string> volumeUUID(const std::filesystem::path&) const override {
    std::lock_guard lock(mutex_);
    return volume_;
  }

 private:
  mutable std::mutex mutex_;
  std::string volume_;
};

/// RoomyVolumes whose folders below drive lie on the drive now() names ("A" at first), the others
/// on this computer's disk; free(n) sets the free bytes everywhere. Asked from job threads.
class DriveVolumes : public RoomyVolumes {
 public:
  explicit DriveVolumes(const std::filesystem::path& drive)
      : drive_(std::filesystem::weakly_canonical(drive)) {}
  void now(std::string volume) {
    std::lock_guard lock(mutex_);
    volume_ = std::move(volume);
  }
  void free(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    free_ = bytes;
  }
  std::optional<std::string> volumeUUID(const std::filesystem::path& path) const override {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    const auto [end, _] = std::mismatch(drive_.begin(), drive_.end(), real.begin(), real.end());
    std::lock_guard lock(mutex_);
    return end == drive_.end() ? volume_ : "computer";
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override {
    std::lock_guard lock(mutex_);
    return free_ ? free_ : RoomyVolumes::freeBytes(path);
  }

 private:
  const std::filesystem::path drive_;
  mutable std::mutex mutex_;
  std::string volume_ = "A";
  std::optional<std::int64_t> free_;
};

/// Records notifications; answers folder dialogs with `answer`.
class FakeDesktop : public Desktop {
 public:
  bool active = false;
  std::optional<std::filesystem::path> answer;
  std::vector<Notification> posted;
  std::vector<FolderQuestion> asked;
  std::vector<std::vector<std::filesystem::path>> revealed;

  void notify(const std::string& title, const std::string& body) override {
    post({"", title, body, false});
  }
  void post(const Notification& note) override { posted.push_back(note); }
  void reveal(const std::vector<std::filesystem::path>& items) override {
    revealed.push_back(items);
  }
  void open(const std::filesystem::path&) override {}
  std::optional<std::string> eject(const std::filesystem::path&) override { return std::nullopt; }
  bool appActive() const override { return active; }
  std::optional<std::filesystem::path> askFolder(const FolderQuestion& question) override {
    asked.push_back(question);
    return answer;
  }
};

/// Holds jobs of the chosen kinds until released, lowest number (oldest) first.
class JobGate {
 public:
  std::set<std::string> kinds;

  void enter(std::string_view kind, int number) {
    std::unique_lock lock(mutex_);
    if (!kinds.contains(std::string(kind))) return;
    auto ticket = std::make_shared<bool>(false);
    queue_[std::string(kind)][number] = ticket;
    changed_.notify_all();
    changed_.wait(lock, [&] { return *ticket; });
  }
  int held(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    auto it = queue_.find(kind);
    return it == queue_.end() ? 0 : static_cast<int>(it->second.size());
  }
  void release(const std::string& kind) {
    std::lock_guard lock(mutex_);
    auto& queue = queue_[kind];
    if (queue.empty()) return;
    *queue.begin()->second = true;
    queue.erase(queue.begin());
    changed_.notify_all();
  }
  void releaseAll() {
    std::lock_guard lock(mutex_);
    kinds.clear();
    for (auto& [kind, queue] : queue_) {
      for (auto& [number, ticket] : queue) *ticket = true;
      queue.clear();
    }
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::map<int, std::shared_ptr<bool>>> queue_;
};

/// Services over fakes: a mount table with "/" only, no keep-awake bus, the store and Pictures
/// in folder.
inline TidyServices fakeServices(const std::filesystem::path& folder,
                                 std::shared_ptr<FakeDates> dates,
                                 std::shared_ptr<FakeDesktop> desktop,
                                 std::shared_ptr<JobGate> gate) {
  writeFileAtomically(folder / "mountinfo", "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
  TidyServices services;
  services.dates = std::move(dates);
  services.volumes = std::make_shared<RoomyVolumes>();
  services.mounts =
      std::make_shared<MountRoots>(std::vector<std::filesystem::path>{}, folder / "mountinfo");
  services.desktop = std::move(desktop);
  services.sleep = std::make_shared<SleepAssertion>(QDBusConnection("no-such-bus"));
  services.storeFolder = folder / "store";
  services.picturesFolder = folder / "Pictures";
  services.beforeJob = [gate = std::move(gate)](std::string_view kind, int number) {
    gate->enter(kind, number);
  };
  return services;
}

namespace fs = std::filesystem;

constexpr double may3 = 1714731300.0;  // 2024-05-03T10:15:00Z

/// A Tidier over fakes on a fresh folder, with helpers to make photos and wait for its jobs.
struct Bench {
  TestFolders folders;
  std::shared_ptr<FakeDates> dates = std::make_shared<FakeDates>();
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
  std::shared_ptr<JobGate> gate = std::make_shared<JobGate>();
  ManualClock clock;
  std::unique_ptr<Tidier> tidier;
  int shows = 0;
  std::vector<QString> jobs;

  /// lockstep: a job's thread waits at each report until the Tidier stored it. notes: where a
  /// folder's sort notes live (inside the folder when unset).
  explicit Bench(bool lockstep = false, TidyServices::NotesFolderRule notes = {}) {
    fs::create_directories(folders.path("work"));
    TidyServices services = fakeServices(folders.path("work"), dates, desktop, gate);
    services.lockstep = lockstep;
    services.notesFolder = std::move(notes);
    services.clock = &clock;
    tidier = std::make_unique<Tidier>(std::move(services));
    tidier->show = [this] { ++shows; };
    QObject::connect(tidier.get(), &Tidier::jobStarted,
                     [this](const QString& kind, int) { jobs.push_back(kind); });
  }
  ~Bench() {
    gate->releaseAll();
    waitUntil([&] { return tidier->pendingWork() == 0; });
  }

  /// A folder of photos: name -> day offset from May 3 (negative: no capture date).
  fs::path photos(const std::string& name, const std::map<std::string, int>& files) {
    const fs::path folder = folders.path(name);
    int size = 100;
    for (const auto& [file, day] : files) {
      fs::create_directories((folder / file).parent_path());
      writeFileAtomically(folder / file, std::string(static_cast<std::size_t>(size++), 'x'));
      if (day >= 0) dates->dates[fs::path(file).filename().string()] = Date{may3 + day * 86400.0};
    }
    return folder;
  }
  /// Runs the event loop until n jobs of kind are held.
  bool held(const std::string& kind, int n) {
    return waitUntil([&] { return gate->held(kind) >= n; });
  }
  bool settle() {
    return waitUntil([&] { return tidier->pendingWork() == 0; });
  }
  const TidyState& state() const { return tidier->state(); }
};

}  // namespace vessik::app::test
