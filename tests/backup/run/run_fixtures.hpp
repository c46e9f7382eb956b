#pragma once
// A card, copies and a journal folder for runs; the outcome of a run; a phone that downloads into
// the staging folder; and a child process with mounts of its own, for tests that need a real
// second device, a full one or a read-only one.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backup/plan/plan_fixtures.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/card_snapshot.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

namespace vessik {

// Readable failure messages: records print as their JSON.
inline void PrintTo(CopyCheck check, std::ostream* os) { *os << toString(check); }
inline void PrintTo(const FileEvent& event, std::ostream* os) {
  *os << json::writeCompact(toJson(event));
}
inline void PrintTo(const RetryEvent& event, std::ostream* os) {
  *os << json::writeCompact(toJson(event));
}
inline void PrintTo(const FailedFile& file, std::ostream* os) {
  *os << json::writeCompact(toJson(file));
}
inline void PrintTo(const RunVerdict& verdict, std::ostream* os) {
  *os << json::writeCompact(toJson(verdict));
}
inline void PrintTo(const EngineEvent& event, std::ostream* os) {
  *os << json::writeCompact(toJson(event));
}

}  // namespace vessik

namespace vessik::test::run {

/// 2024-05-03 12:00 UTC: cards made here file into "2024/2024-05".
constexpr double cardDay = 1714737600;
constexpr const char* cardFolder = "2024/2024-05";

/// Bytes that differ for every name and size.
inline std::string content(const std::string& seed, std::size_t size) {
  std::string bytes;
  bytes.reserve(size + 64);
  std::string block = sha256Hex(seed);
  while (bytes.size() < size) {
    bytes += block;
    block = sha256Hex(block);
  }
  bytes.resize(size);
  return bytes;
}

/// What a run reported, and how it ended.
struct Outcome {
  std::vector<EngineEvent> events;
  std::optional<RunSummary> summary;  // returned: the run reached its end
  std::optional<EngineError> error;   // the engine's own error
  std::string otherError;             // any other error's description

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.name());
    return out;
  }
  std::vector<FileEvent> files() const {
    std::vector<FileEvent> out;
    for (const auto& event : events) {
      if (event.kind() == EngineEvent::Kind::file)
        out.push_back(event.get<EngineEvent::Kind::file>());
    }
    return out;
  }
  std::vector<FileEvent> filesOf(int copy) const {
    std::vector<FileEvent> out;
    for (const auto& f : files()) {
      if (f.copy == copy) out.push_back(f);
    }
    return out;
  }
  std::vector<RetryEvent> retries() const {
    std::vector<RetryEvent> out;
    for (const auto& event : events) {
      if (event.kind() == EngineEvent::Kind::retry) {
        out.push_back(event.get<EngineEvent::Kind::retry>());
      }
    }
    return out;
  }
  int count(EngineEvent::Kind kind) const {
    int n = 0;
    for (const auto& event : events) n += event.kind() == kind ? 1 : 0;
    return n;
  }
  bool endedWith(EngineError::Case kind) const { return error && error->kind() == kind; }
};

/// A batch's writes in the runs of RunFixture, unless a test sets hooks.batchWrites: tests that
/// cross batch boundaries (and walk the copies after every item) do it with a few hundred files.
inline constexpr std::size_t testBatchWrites = 512;

/// A card of media files dated cardDay, copies c1 ... cN on distinct (fake) disks, and a journal
/// folder, all in one temporary folder.
struct RunFixture {
  TempDir dir;
  std::filesystem::path card = dir / "card";
  std::filesystem::path journal = dir / "Journal";
  std::vector<std::filesystem::path> copies;
  std::shared_ptr<plan::FakeVolumes> volumes = std::make_shared<plan::FakeVolumes>();
  std::shared_ptr<plan::FakeDates> dates = std::make_shared<plan::FakeDates>();
  EngineHooks hooks;

  explicit RunFixture(int copyCount = 2) {
    std::filesystem::create_directories(card);
    for (int i = 1; i <= copyCount; ++i) {
      copies.push_back(dir / ("c" + std::to_string(i)));
      std::filesystem::create_directories(copies.back());
      volumes->disks[copies.back()] = "disk" + std::to_string(i);
    }
    volumes->disks[card] = "card";
  }

  /// Writes a card file of that size and returns its bytes.
  std::string add(const std::string& rel, std::size_t size) {
    std::string bytes = content(rel, size);
    writeFile(card / rel, bytes);
    setModificationTime(card / rel, cardDay);
    return bytes;
  }

  /// A request over the card and every copy, with a fresh job id and the given chunk size.
  RunRequest request(int chunkSize = 64 * 1024) const {
    RunRequest r = plan::request(card, copies);
    r.jobId = RunRequest::newJobId();
    r.chunkSize = chunkSize;
    return r;
  }

  std::shared_ptr<VessikEngine> engine() const {
    EngineHooks runHooks = hooks;
    if (runHooks.batchWrites == 0) runHooks.batchWrites = testBatchWrites;
    runHooks.checkAsOnDrives = true;
    return std::make_shared<VessikEngine>(volumes, dates, journal, std::move(runHooks));
  }

  Outcome perform(const RunRequest& r, RunControl* control = nullptr) const {
    RunControl own;
    Outcome outcome;
    try {
      outcome.summary = engine()->perform(
          r, control ? *control : own, [&](const EngineEvent& e) { outcome.events.push_back(e); });
    } catch (const EngineError& error) {
      outcome.error = error;
    } catch (const std::exception& error) {
      outcome.otherError = error.what();
    }
    return outcome;
  }
  Outcome perform() const { return perform(request()); }

  /// Where a card file lands on copy n (1-based) under its own name.
  std::filesystem::path landed(int copy, const std::string& name) const {
    return copies[copy - 1] / cardFolder / name;
  }
  /// Every file below copy n, relative paths in order, the manifest included.
  std::vector<std::string> filesOn(int copy) const {
    std::vector<std::string> out;
    const auto& root = copies[copy - 1];
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) out.push_back(entry.path().lexically_relative(root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  /// Copy n holds each card file (rels, bytes: same order) exactly once under its own name and
  /// nothing else but its manifest, which records each of them once.
  void expectComplete(int copy, const std::vector<std::string>& rels,
                      const std::vector<std::string>& bytes) const {
    SCOPED_TRACE("copy " + std::to_string(copy));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < rels.size(); ++i) {
      const std::string name = std::filesystem::path(rels[i]).filename().string();
      expected.push_back(std::string(cardFolder) + "/" + name);
      EXPECT_EQ(test::readFile(landed(copy, name)), bytes[i]) << name;
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> recorded;
    for (const auto& entry : Manifest::load(copies[copy - 1]).entries) {
      recorded.push_back(entry.path);
    }
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, expected);
    expected.push_back(std::string(Manifest::fileName));
    EXPECT_EQ(filesOn(copy), expected);
  }
  /// The names of the journal folder's entries, sorted.
  std::vector<std::string> journalEntries() const {
    std::vector<std::string> out;
    if (!std::filesystem::exists(journal)) return out;
    for (auto& entry : std::filesystem::directory_iterator(journal)) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::optional<JobJournal> journalOf(const std::string& jobId) const {
    auto bytes = readWholeFile(JobJournal::fileURL(journal, jobId));
    if (!bytes) return std::nullopt;
    return decodeJobJournal(*bytes);
  }
};

/// A phone: lists the files of a backing folder (with fingerprints when asked) and downloads each
/// asked-for file into a new folder inside the staging folder.
struct FakePhone : MediaSource {
  std::filesystem::path backing;
  bool fingerprints = false;
  std::set<std::string> unavailable;  // fetching these fails
  std::set<std::string> truncated;    // these arrive one byte short
  mutable int downloads = 0;
  mutable std::set<std::filesystem::path> stagingSeen;

  std::string name() const override { return "Test Phone"; }
  bool isAvailable() const override { return std::filesystem::is_directory(backing); }
  std::optional<std::string> volumeKey(const VolumeInspector&) const override { return {}; }
  SourceListing listFiles() const override {
    SourceListing listing;
    std::vector<std::string> rels;
    collectRelativePaths(backing, "", rels);
    std::sort(rels.begin(), rels.end());
    for (const auto& rel : rels) {
      SourceFile file(rel, std::nullopt, fileSize(backing / rel), Date{cardDay}, Date{cardDay});
      if (fingerprints) file.fingerprint = "fp-" + rel;
      listing.files.push_back(file);
    }
    listing.total = static_cast<int>(listing.files.size());
    return listing;
  }
  CardSnapshot snapshot() const override { return CardSnapshot::take(backing); }
  std::filesystem::path fileURL(const SourceFile& file,
                                const std::filesystem::path& staging) const override {
    stagingSeen.insert(staging);
    if (unavailable.contains(file.rel)) throw std::runtime_error("the phone is locked");
    ++downloads;
    std::filesystem::path folder = staging / ("dl-" + std::to_string(downloads));
    std::filesystem::create_directories(folder);
    std::filesystem::path local = folder / std::filesystem::path(file.rel).filename();
    std::string bytes = readFile(backing / file.rel);
    if (truncated.contains(file.rel)) bytes.pop_back();
    writeFile(local, bytes);
    return local;
  }
  bool isPhone() const override { return true; }
};

/// How a child process with mounts of its own ended.
enum class Isolated { passed, failed, refused };

/// Runs body in a child process that has a private mount namespace, so that it may mount tmpfs
/// folders that vanish with it. The child's test failures are printed by the child and make the
/// result failed; refused when the system gives no such namespace.
inline Isolated withPrivateMounts(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = ::fork();
  if (child < 0) return Isolated::refused;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ::_exit(77);
    }
    body();
    std::fflush(stdout);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return Isolated::refused;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Isolated::passed : Isolated::failed;
}

/// Mounts a tmpfs on folder with the given options ("size=512k", "ro"...); false when refused.
inline bool mountTmpfs(const std::filesystem::path& folder, const std::string& options,
                       unsigned long flags = 0) {
  std::filesystem::create_directories(folder);
  return ::mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

/// Runs the lambda given with withPrivateMounts; skips the test where that is refused.
#define VESSIK_EXPECT_ISOLATED(...)                                                               \
  do {                                                                                            \
    auto isolated = ::vessik::test::run::withPrivateMounts(__VA_ARGS__);                          \
    if (isolated == ::vessik::test::run::Isolated::refused)                                       \
      GTEST_SKIP() << "no private mount namespace here";                                          \
    EXPECT_EQ(isolated, ::vessik::test::run::Isolated::passed) << "see the child's output above"; \
  } while (false)

}  // namespace vessik::test::run
