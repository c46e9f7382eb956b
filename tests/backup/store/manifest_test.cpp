#include "engine/backup/store/manifest.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

ManifestEntry entry(std::string path, std::string sha256, std::int64_t size = 1) {
  ManifestEntry e;
  e.sha256 = std::move(sha256);
  e.path = std::move(path);
  e.size = size;
  e.captureDate = Date{1714731300};
  e.camera = "Cam";
  e.runId = "20240503-101500-abcdef12";
  e.originalName = "A001.JPG";
  return e;
}

const char* goodEntry =
    R"({"sha256":"aa","path":"2024\/A.JPG","size":3,"captureDate":"2024-05-03T10:15:00Z",)"
    R"("camera":"Cam","runId":"r","originalName":"A.JPG")";

std::string manifestText(const std::string& entryBody, const std::string& version = "1") {
  return R"({"version":)" + version + R"(,"entries":[)" + entryBody + "]}";
}

/// Captures log lines for the life of the object.
struct ManifestLogCapture {
  ManifestLogCapture() {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    });
  }
  ~ManifestLogCapture() { setLogSink({}); }
  std::mutex mutex;
  std::vector<std::string> lines;
};

std::vector<fs::path> asideFiles(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& item : fs::directory_iterator(folder)) {
    if (item.path().filename().string().starts_with("vessik-manifest.json.unreadable-")) {
      out.push_back(item.path());
    }
  }
  return out;
}

class FailingManifestSyncs : public FileOps {
 public:
  int fullSync(int) override {
    errno = EIO;
    return -1;
  }
};

/// Syncs nothing, and says it did.
class NoSyncs : public FileOps {
 public:
  int fullSync(int) override { return 0; }
  int syncFileSystem(int) override { return 0; }
};

/// Fails with EIO the sync of a folder, or of a whole file system.
class FailingFolderSyncs : public FileOps {
 public:
  explicit FailingFolderSyncs(bool wholeDrive) : wholeDrive_(wholeDrive) {}
  int fullSync(int fd) override {
    struct stat st {};
    if (!wholeDrive_ && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      errno = EIO;
      return -1;
    }
    return FileOps::fullSync(fd);
  }
  int syncFileSystem(int fd) override {
    if (!wholeDrive_) return FileOps::syncFileSystem(fd);
    errno = EIO;
    return -1;
  }

 private:
  bool wholeDrive_;
};

/// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// The entries the folder's file holds as a fresh reader finds them.
std::vector<ManifestEntry> freshlyRead(const fs::path& folder) {
  return decodeManifest(test::readFile(Manifest::fileURL(folder))).entries;
}

}  // namespace

TEST(Manifest, LoadFallsBackToTheEmptyManifest) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
  };
  const std::string good = goodEntry;
  const std::vector<Case> cases = {
      {"missing", std::nullopt},
      {"empty file", ""},
      {"not JSON", "hello"},
      {"truncated", manifestText(good + "}").substr(0, 60)},
      {"a list", "[]"},
      {"no version", R"({"entries":[]})"},
      {"no entries", R"({"version":1})"},
      {"null version", R"({"version":null,"entries":[]})"},
      {"text version", R"({"version":"1","entries":[]})"},
      {"null entries", R"({"version":1,"entries":null})"},
      {"entries not a list", R"({"version":1,"entries":{}})"},
      {"entry lacks camera", manifestText(R"({"sha256":"aa","path":"A","size":3,)"
                                          R"("captureDate":"2024-05-03T10:15:00Z",)"
                                          R"("runId":"r","originalName":"A"})")},
      {"null camera", manifestText(good + R"(,"camera":null})")},
      {"size as text", manifestText(good + R"(,"size":"3"})")},
      {"size with a fraction", manifestText(good + R"(,"size":3.5})")},
      {"date with a fraction", manifestText(good + R"(,"captureDate":"2024-05-03T10:15:00.5Z"})")},
      {"date as a number", manifestText(good + R"(,"captureDate":736424100})")},
      {"fingerprint as a number", manifestText(good + R"(,"fingerprint":5})")},
      {"invalid UTF-8", manifestText(good + ",\"camera\":\"\xff\"}")},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    if (c.content) test::writeFile(Manifest::fileURL(dir.path()), *c.content);
    EXPECT_EQ(Manifest::load(dir.path()), Manifest::withEntries({})) << c.name;
  }
  test::TempDir dir;
  fs::create_directory(Manifest::fileURL(dir.path()));
  EXPECT_EQ(Manifest::load(dir.path()), Manifest::withEntries({})) << "a folder in its place";
}

TEST(Manifest, LoadKeepsVersionAndReadsOptionalAndUnknownKeysLeniently) {
  test::TempDir dir;
  const std::string good = goodEntry;
  test::writeFile(Manifest::fileURL(dir.path()),
                  manifestText(good + R"(,"fingerprint":null,"extra":[1,2]})", "7"));
  Manifest loaded = Manifest::load(dir.path());
  EXPECT_EQ(loaded.version, 7);
  ASSERT_EQ(loaded.entries.size(), 1u);
  EXPECT_EQ(loaded.entries[0].path, "2024/A.JPG");
  EXPECT_EQ(loaded.entries[0].size, 3);
  EXPECT_EQ(loaded.entries[0].fingerprint, std::nullopt);

  Manifest::appendEntries({entry("b", "bb")}, dir.path());
  EXPECT_EQ(Manifest::load(dir.path()).version, 7) << "written back as stored";
}

TEST(Manifest, FileFormIsSortedPrettyJsonWithEscapedSlashesAndWholeSeconds) {
  test::TempDir dir;
  ManifestEntry e = entry("2024-05-03/A001.JPG", "ab", 3);
  e.captureDate = Date{1714731300.75};
  Manifest::appendEntries({e}, dir.path());
  EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())),
            "{\n"
            "  \"entries\" : [\n"
            "    {\n"
            "      \"camera\" : \"Cam\",\n"
            "      \"captureDate\" : \"2024-05-03T10:15:00Z\",\n"
            "      \"originalName\" : \"A001.JPG\",\n"
            "      \"path\" : \"2024-05-03\\/A001.JPG\",\n"
            "      \"runId\" : \"20240503-101500-abcdef12\",\n"
            "      \"sha256\" : \"ab\",\n"
            "      \"size\" : 3\n"
            "    }\n"
            "  ],\n"
            "  \"version\" : 1\n"
            "}");
  Manifest loaded = Manifest::load(dir.path());
  ASSERT_EQ(loaded.entries.size(), 1u);
  EXPECT_EQ(loaded.entries[0].captureDate, Date{1714731300}) << "fraction dropped";
  EXPECT_EQ(loaded.entries[0].fingerprint, std::nullopt);

  e.fingerprint = "fp-1";
  e.path = "other";
  Manifest::appendEntries({e}, dir.path());
  EXPECT_EQ(Manifest::load(dir.path()).entries.at(1).fingerprint, "fp-1");
}

TEST(Manifest, MergeRule) {
  ManifestEntry recorded = entry("a/A.JPG", "11");
  ManifestEntry sameKeyOtherDetails = recorded;
  sameKeyOtherDetails.size = 99;
  sameKeyOtherDetails.camera = "Other";
  sameKeyOtherDetails.fingerprint = "fp";
  struct Case {
    const char* name;
    std::vector<ManifestEntry> appended;
    std::vector<ManifestEntry> expected;
  };
  const std::vector<Case> cases = {
      {"same path and hash: skipped, recorded entry kept", {sameKeyOtherDetails}, {recorded}},
      {"same path, other hash: added beside the old one",
       {entry("a/A.JPG", "22")},
       {recorded, entry("a/A.JPG", "22")}},
      {"other path, same hash: added",
       {entry("b/A.JPG", "11")},
       {recorded, entry("b/A.JPG", "11")}},
      {"new path: added", {entry("c", "33")}, {recorded, entry("c", "33")}},
      {"a key repeated in one call: the first wins",
       {entry("d", "44", 1), entry("d", "44", 2)},
       {recorded, entry("d", "44", 1)}},
      {"nothing", {}, {recorded}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    Manifest::appendEntries({recorded}, dir.path());
    Manifest::appendEntries(c.appended, dir.path());
    EXPECT_EQ(Manifest::load(dir.path()), Manifest::withEntries(c.expected)) << c.name;
  }
}

TEST(Manifest, AppendsKeepTheFileFormAndAddOnlyWhatIsNewWhoeverWroteTheFileLast) {
  test::TempDir dir;
  const fs::path file = Manifest::fileURL(dir.path());
  const auto expectFile = [&](const std::vector<ManifestEntry>& entries, int version) {
    Manifest expected = Manifest::withEntries(entries);
    expected.version = version;
    EXPECT_EQ(test::readFile(file), encodeManifest(expected));
  };
  // Appended a few files at a time, as a job does: the first entry offered again each time.
  std::vector<ManifestEntry> ours;
  for (int i = 0; i < 4; ++i) {
    ours.push_back(entry("ours/" + std::to_string(i), std::to_string(i)));
    Manifest::appendEntries({ours.front(), ours.back()}, dir.path());
    expectFile(ours, 1);
  }
  // Another writer's file, in a form of its own: read again, one of our entries gone, a new one.
  const ManifestEntry theirs = entry("2024/A.JPG", "aa", 3);
  test::writeFile(file, manifestText(std::string(goodEntry) + R"(,"fingerprint":null})", "7"));
  ManifestEntry kept = theirs;
  kept.originalName = "A.JPG";
  kept.runId = "r";
  Manifest::appendEntries({ours[1], ours[2], kept}, dir.path());
  expectFile({kept, ours[1], ours[2]}, 7);
  Manifest::appendEntries({ours[0], ours[1]}, dir.path());
  expectFile({kept, ours[1], ours[2], ours[0]}, 7);
  EXPECT_EQ(Manifest::load(dir.path()).entries,
            (std::vector<ManifestEntry>{kept, ours[1], ours[2], ours[0]}));
}

// Within one append, the first of the entries that share a key (path, "|", hash) is the one
// written, however the key's text splits between path and hash.
TEST(Manifest, AnAppendWritesTheFirstOfEntriesSharingAKey) {
  test::TempDir dir;
  const ManifestEntry first = entry("2024/A.JPG", "aa", 3);
  const ManifestEntry split = entry("2024/B|C", "bb");
  const ManifestEntry present = entry("2024/D.JPG", "dd");
  Manifest::appendEntries({present}, dir.path());
  Manifest::appendEntries({first, split, entry("2024/A.JPG", "aa", 9), entry("2024/B", "C|bb", 5),
                           present, entry("2024/A.JPG", "ab"), first},
                          dir.path());
  EXPECT_EQ(Manifest::load(dir.path()).entries,
            (std::vector<ManifestEntry>{present, first, split, entry("2024/A.JPG", "ab")}));
}

// A file this process has not written is known by its keys as the first append reads them: each
// key the file records is found wherever it lies among thousands, and only the others are added.
TEST(Manifest, AnAppendToALargeFileReadAfreshAddsOnlyTheKeysItLacks) {
  test::TempDir dir;
  std::vector<ManifestEntry> held;
  for (int i = 0; i < 3000; ++i) {
    held.push_back(entry("2024/" + std::to_string(i) + ".JPG", std::to_string(i * 7919)));
  }
  test::writeFile(Manifest::fileURL(dir.path()), encodeManifest(Manifest::withEntries(held)));
  std::vector<ManifestEntry> offered;
  std::vector<ManifestEntry> expected = held;
  for (int i = 0; i < 3000; i += 7) {
    offered.push_back(held[static_cast<std::size_t>(i)]);
    // The same path with another hash, and the same hash under another path, are new keys.
    ManifestEntry other = held[static_cast<std::size_t>(i)];
    other.sha256 += "0";
    offered.push_back(other);
    expected.push_back(other);
    other = held[static_cast<std::size_t>(i)];
    other.path += "x";
    offered.push_back(other);
    expected.push_back(other);
  }
  EXPECT_EQ(Manifest::appendEntries(offered, dir.path()), expected.size());
  EXPECT_EQ(Manifest::load(dir.path()).entries, expected);
}

TEST(Manifest, AppendingNothingCreatesAnEmptyManifest) {
  test::TempDir dir;
  Manifest::appendEntries({}, dir / "new/copy");
  ASSERT_TRUE(fs::exists(dir / "new/copy/vessik-manifest.json"));
  EXPECT_EQ(Manifest::load(dir / "new/copy"), Manifest::withEntries({}));
}

TEST(Manifest, AnUnreadableManifestIsMovedAsideNeverReplaced) {
  const std::vector<std::string> unreadable = {"", "{\"version\":1,\"entr", "not json",
                                               R"({"version":1,"entries":[{"path":"x"}]})"};
  for (const auto& content : unreadable) {
    test::TempDir dir;
    test::writeFile(Manifest::fileURL(dir.path()), content);
    ManifestLogCapture log;
    Manifest::appendEntries({entry("new", "nn")}, dir.path());
    EXPECT_EQ(Manifest::load(dir.path()), Manifest::withEntries({entry("new", "nn")}));
    auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u) << content;
    EXPECT_EQ(test::readFile(aside[0]), content);
    EXPECT_EQ(log.lines.size(), 1u);
  }
  // A missing file is not unreadable: nothing is set aside, nothing is logged.
  test::TempDir dir;
  ManifestLogCapture log;
  Manifest::appendEntries({entry("new", "nn")}, dir.path());
  EXPECT_TRUE(asideFiles(dir.path()).empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST(Manifest, AFailedWriteLeavesTheOldFileInPlace) {
  struct Case {
    const char* name;
    std::string before;  // empty: no manifest yet
    std::string badText;
    bool failSyncs;
  };
  const std::string readable = manifestText(goodEntry + std::string("}"));
  const std::vector<Case> cases = {
      {"name not UTF-8, readable manifest", readable, "bad\xff.JPG", false},
      {"name not UTF-8, unreadable manifest", "garbage", "bad\xc3.JPG", false},
      {"name not UTF-8, no manifest", "", "\xff", false},
      {"the write fails, readable manifest", readable, "", true},
      {"the write fails, unreadable manifest", "garbage", "", true},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    if (!c.before.empty()) test::writeFile(Manifest::fileURL(dir.path()), c.before);
    std::string tree = test::treeHash(dir.path());
    ManifestEntry added = entry(c.badText.empty() ? "fine.JPG" : c.badText, "ee");
    FailingManifestSyncs failing;
    std::optional<ScopedFileOps> scope;
    if (c.failSyncs) scope.emplace(failing);
    ManifestLogCapture log;
    EXPECT_THROW(Manifest::appendEntries({added}, dir.path()), fs::filesystem_error) << c.name;
    scope.reset();
    EXPECT_EQ(test::treeHash(dir.path()), tree) << c.name;
  }
}

namespace {

/// Bytes this process has handed to write calls so far (copies made by the kernel included).
std::uint64_t bytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

std::vector<ManifestEntry> numbered(const std::string& prefix, int from, int to) {
  std::vector<ManifestEntry> out;
  for (int i = from; i < to; ++i) {
    out.push_back(entry(prefix + "/IMG_" + std::to_string(i) + ".JPG", "sha" + std::to_string(i)));
  }
  return out;
}

std::vector<ManifestEntry> joined(std::vector<ManifestEntry> a, const std::vector<ManifestEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// An append to a manifest in the writer's layout writes what it adds, over the old end: the
// archive already listed is neither copied nor read again.
TEST(Manifest, AnAppendWritesWhatItAddsNotTheWholeManifest) {
  test::TempDir dir;
  const std::vector<ManifestEntry> archive = numbered("2023", 0, 3000);
  Manifest::appendEntries(archive, dir.path());
  struct stat before {};
  ASSERT_EQ(::stat(Manifest::fileURL(dir.path()).c_str(), &before), 0);
  ASSERT_GT(before.st_size, 500'000);

  const std::vector<ManifestEntry> added = numbered("2024", 0, 2);
  const std::uint64_t written = bytesWritten();
  Manifest::appendEntries(added, dir.path());
  const std::uint64_t cost = bytesWritten() - written;
  Manifest::appendEntries(added, dir.path());  // nothing new: nothing written to the file
  const std::uint64_t again = bytesWritten() - written - cost;

  struct stat after {};
  ASSERT_EQ(::stat(Manifest::fileURL(dir.path()).c_str(), &after), 0);
  const std::uint64_t grown = static_cast<std::uint64_t>(after.st_size - before.st_size);
  // The new entries with the end written again, and the note in the writers' lock file.
  EXPECT_LT(cost, grown + 512) << "an append of 2 entries wrote " << cost << " bytes";
  EXPECT_LT(again, 512u);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())),
            encodeManifest(Manifest::withEntries(joined(archive, added))));
}

// An append in place cut short at any byte (its process killed, the power cut, a page never
// written) leaves a file that reads as the entries it holds whole, and the next write, or the next
// job holding the drive, cuts the torn end: every entry before the break survives, nothing is set
// aside. A break followed by an entry's end is damage, not an append cut short: that file is kept
// aside by the next append, left by a rewrite.
TEST(Manifest, ATornEndIsCutAtTheNextWriteAndWhatPrecedesItSurvives) {
  const std::vector<ManifestEntry> old = numbered("old", 0, 3);
  const std::vector<ManifestEntry> torn = numbered("torn", 0, 2);
  const ManifestEntry next = entry("next/A.JPG", "nn");
  const std::string before = encodeManifest(Manifest::withEntries(old));
  const std::string full = encodeManifest(Manifest::withEntries(joined(old, torn)));
  // Where each entry of the full text ends.
  std::vector<std::size_t> ends;
  for (std::size_t at = full.find("\n    }"); at != std::string::npos;
       at = full.find("\n    }", at + 1)) {
    ends.push_back(at + 6);
  }
  ASSERT_EQ(ends.size(), 5u);
  const std::size_t from = ends[2];  // where the append wrote over the old end
  enum class Next { append, holdDrive, rewrite };
  struct Way {
    const char* name;
    Next next;
    bool zeros;  // the file as long as the whole append, its unwritten bytes zeros
  };
  const std::vector<Way> ways = {{"cut, then an append", Next::append, false},
                                 {"zeros after, then an append", Next::append, true},
                                 {"cut, then a job holds the drive", Next::holdDrive, false},
                                 {"zeros after, then a rewrite", Next::rewrite, true}};
  const POSIXVolumeInspector volumes;
  // What is on the drive for sure is not the question here: a thousand cuts without syncs.
  NoSyncs noSyncs;
  std::optional<ScopedFileOps> scope(noSyncs);
  test::TempDir dir;
  for (const Way& way : ways) {
    for (std::size_t cut = from; cut < full.size(); ++cut) {
      for (const auto& item : fs::directory_iterator(dir.path())) fs::remove_all(item.path());
      std::string text = full.substr(0, cut);
      if (way.zeros) text.resize(full.size(), '\0');
      if (text == full || text == before) continue;
      test::writeFile(Manifest::fileURL(dir.path()), text);
      manifest_cache::clear();
      std::vector<ManifestEntry> whole = old;
      for (std::size_t i = 0; i < torn.size(); ++i) {
        if (ends[3 + i] <= cut) whole.push_back(torn[i]);
      }
      const std::string where = std::string(way.name) + " at byte " + std::to_string(cut);
      ASSERT_EQ(Manifest::load(dir.path()).entries, whole) << where;
      ManifestLogCapture log;
      switch (way.next) {
        case Next::append:
          Manifest::appendEntries({next}, dir.path());
          whole.push_back(next);
          break;
        case Next::holdDrive:
          ASSERT_TRUE(holdDrive(dir.path(), volumes)) << where;
          break;
        case Next::rewrite:
          EXPECT_TRUE(Manifest::rewriteEntries(dir.path(), dir.path(),
                                               [](std::vector<ManifestEntry>& entries) {
                                                 entries.front().camera = "Renamed";
                                                 return true;
                                               }))
              << where;
          whole.front().camera = "Renamed";
          break;
      }
      ASSERT_EQ(test::readFile(Manifest::fileURL(dir.path())),
                encodeManifest(Manifest::withEntries(whole)))
          << where;
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"vessik-manifest.json"}) << where;
    }
  }

  scope.reset();

  // Damage: a break with whole entries after it.
  std::string damaged = full;
  std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(ends[1] + 10),
            damaged.begin() + static_cast<std::ptrdiff_t>(ends[1] + 40), '\0');
  for (const auto& item : fs::directory_iterator(dir.path())) fs::remove_all(item.path());
  test::writeFile(Manifest::fileURL(dir.path()), damaged);
  manifest_cache::clear();
  EXPECT_EQ(Manifest::load(dir.path()).entries, (std::vector<ManifestEntry>{old[0], old[1]}));
  ManifestLogCapture log;
  EXPECT_FALSE(Manifest::rewriteEntries(dir.path(), dir.path(),
                                        [](std::vector<ManifestEntry>&) { return true; }));
  const POSIXVolumeInspector inspector;
  ASSERT_TRUE(holdDrive(dir.path(), inspector));
  EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())), damaged);
  Manifest::appendEntries({next}, dir.path());
  EXPECT_EQ(freshlyRead(dir.path()), (std::vector<ManifestEntry>{old[0], old[1], next}));
  const auto aside = asideFiles(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::readFile(aside[0]), damaged);
}

// An append in place that fails half-way (the drive full, the file's sync refused) puts the old
// end back: the file is the one before, byte for byte, and the next append goes on from it.
TEST(Manifest, AnAppendInPlaceThatFailsLeavesTheLastGoodManifest) {
  struct Case {
    const char* name;
    bool sizeLimit;  // writes past the file's size plus a few bytes fail (EFBIG)
  };
  const std::vector<ManifestEntry> old = numbered("old", 0, 20);
  const std::vector<ManifestEntry> added = numbered("new", 0, 30);
  for (const Case& c : {Case{"the write runs out of room", true},
                        Case{"the file's sync fails", false}}) {
    test::TempDir dir;
    Manifest::appendEntries(old, dir.path());
    const std::string before = test::readFile(Manifest::fileURL(dir.path()));
    FailingManifestSyncs failing;
    std::optional<ScopedFileOps> scope;
    if (!c.sizeLimit) scope.emplace(failing);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit saved = limit;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    if (c.sizeLimit) {
      limit.rlim_cur = before.size() + 100;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ManifestLogCapture log;
    EXPECT_THROW(Manifest::appendEntries(added, dir.path()), fs::filesystem_error) << c.name;
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    scope.reset();
    EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())), before) << c.name;
    EXPECT_EQ(Manifest::load(dir.path()).entries, old) << c.name;
    Manifest::appendEntries(added, dir.path());
    EXPECT_EQ(freshlyRead(dir.path()), joined(old, added)) << c.name;
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"vessik-manifest.json"}) << c.name;
  }
}

TEST(Manifest, EntriesStillOnDiskTrustPathAndSize) {
  test::TempDir dir;
  test::writeFile(dir / "copy/kept.JPG", "abc");
  test::writeFile(dir / "copy/changed-same-size.JPG", "xyz");
  test::writeFile(dir / "copy/resized.JPG", "abcdef");
  test::writeFile(dir / "outside.JPG", "abc");
  // Of the entry's size, but not the file it names: a link (its text is 8 bytes) and a folder.
  fs::create_symlink("kept.JPG", dir / "copy/linked.JPG");
  fs::create_directory(dir / "copy/folder.JPG");
  std::vector<ManifestEntry> entries = {
      entry("kept.JPG", "1", 3),
      entry("deleted.JPG", "2", 3),
      entry("resized.JPG", "3", 3),
      entry("changed-same-size.JPG", "4", 3),
      entry("../outside.JPG", "5", 3),
      entry("/etc/hostname", "6", 3),
      entry("", "7", 0),
      entry("linked.JPG", "8", 8),
      entry("folder.JPG", "9", 0),
  };
  struct stat folder {};
  ASSERT_EQ(::lstat((dir / "copy/folder.JPG").c_str(), &folder), 0);
  entries.back().size = static_cast<std::int64_t>(folder.st_size);
  ManifestLogCapture log;
  std::vector<ManifestEntry> expected = {entries[0], entries[3]};
  EXPECT_EQ(Manifest::entriesStillOnDisk(dir / "copy", entries), expected);
  EXPECT_EQ(log.lines.size(), 1u) << "one line for the paths that lead outside";
  // The same through a handle held on the copy.
  const AnchoredFolder held(dir / "copy");
  EXPECT_EQ(Manifest::entriesStillOnDisk(held.handlePath(), entries), expected);
}

TEST(Manifest, TwoThreadsAppendingToOneFolderKeepBothSets) {
  test::TempDir dir;
  fs::create_directory(dir / "sub");
  auto writer = [&](std::string prefix) {
    for (int i = 0; i < 25; ++i) {
      Manifest::appendEntries({entry(prefix + std::to_string(i), "h")}, dir.path());
    }
  };
  std::thread first(writer, "a");
  // The second names the folder by another spelling of the same path.
  std::thread second([&] {
    for (int i = 0; i < 25; ++i) {
      Manifest::appendEntries({entry("b" + std::to_string(i), "h")}, dir / "sub/..");
    }
  });
  first.join();
  second.join();
  EXPECT_EQ(Manifest::load(dir.path()).entries.size(), 50u);
}

TEST(Manifest, FolderLockIsOnePerStandardizedPath) {
  test::TempDir dir;
  EXPECT_EQ(&Manifest::folderLock(dir / "a/b/.."), &Manifest::folderLock(dir / "a"));
  EXPECT_EQ(&Manifest::folderLock(dir / "a//./"), &Manifest::folderLock(dir / "a"));
  EXPECT_NE(&Manifest::folderLock(dir / "a"), &Manifest::folderLock(dir / "b"));
}

TEST(Manifest, FileFormReaderAgreesWithTheGeneralReader) {
  const std::string good = goodEntry;
  const std::vector<std::string> texts = {
      manifestText(good + "}"),
      manifestText(good + "}," + good + R"(,"fingerprint":"f"})", "7"),
      R"({"version":1,"entries":[]})",
      R"({"version":1.0,"entries":[]})",
      R"({"version":3000000000,"entries":[]})",
      R"({"version":-2,"entries":[]})",
      R"({"version":1,"entries":null,"entries":[]})",
      R"({"version":1,"entries":[],"entries":null})",
      R"({"entries":[],"version":{"a":1}})",
      R"({"version":1,"entries":[],"x":{"entries":5,"y":[[{}]]}})",
      R"({"version":1,"entries":[[]]})",
      R"({"version":1,"entries":[5]})",
      R"({"version":1,"entries":[null]})",
      R"({"version":1,"entries":[]} x)",
      R"({"version":1,"entries":[]}{})",
      "5",
      "\"text\"",
      manifestText(good + R"(,"camera":null,"camera":"x"})"),
      manifestText(good + R"(,"camera":5,"camera":"x"})"),
      manifestText(good + R"(,"camera":"x","camera":5})"),
      manifestText(good + R"(,"camera":{"a":[1]}})"),
      manifestText(good + R"(,"extra":{"a":[1,{"b":2}]},"size":1e3})"),
      manifestText(good + R"(,"size":-1})"),
      manifestText(good + R"(,"size":18446744073709551615})"),
      manifestText(good + R"(,"size":1.5})"),
      manifestText(good + R"(,"size":true})"),
      manifestText(good + R"(,"fingerprint":"a","fingerprint":null})"),
      manifestText(good + R"(,"fingerprint":[]})"),
      manifestText(good + R"(,"captureDate":"2024-02-30T10:15:00Z"})"),
      manifestText(good + R"(,"captureDate":"2024-05-03T12:15:00+02:00"})"),
      manifestText(good + R"(,"path":"a\u00e9\/b\"c\\d\n"})"),
  };
  int readable = 0;
  for (const auto& text : texts) {
    std::optional<Manifest> general, fileForm;
    try {
      general = manifestFromJson(json::parse(text));
    } catch (const json::DecodeError&) {
    }
    try {
      fileForm = decodeManifest(text);
    } catch (const json::DecodeError&) {
    }
    EXPECT_EQ(fileForm, general) << text;
    if (fileForm) ++readable;
  }
  EXPECT_EQ(readable, 14) << "the table holds both kinds";
}

TEST(Manifest, FileFormWriterAgreesWithThePrettyWriter) {
  ManifestEntry odd = entry("a/\"quoted\"\\back\x01\n\xc3\xa9", "cc", -4);
  odd.camera = "Cam\t/2";
  odd.fingerprint = "fp/\x1f";
  odd.captureDate = Date{-0.5};
  // Dates and sizes at the ends of their texts' forms: a year of five digits, one before year 1,
  // the last second of year 9999, sizes of every width and sign.
  std::vector<ManifestEntry> ends;
  for (const auto& [date, size] : std::vector<std::pair<double, std::int64_t>>{
           {253402300800.0, 0},
           {-62198755200.0, -1},
           {-62167219200.0, std::numeric_limits<std::int64_t>::max()},
           {253402300799.75, std::numeric_limits<std::int64_t>::min()},
           {1797163932.999999, 9},
       }) {
    ManifestEntry end = entry("2026/E.JPG", "e", size);
    end.captureDate = Date{date};
    ends.push_back(end);
  }
  const std::vector<Manifest> manifests = {
      Manifest::withEntries({}),
      Manifest{7, {}},
      Manifest::withEntries({entry("x", "1"), odd, entry("2024/B.JPG", "2", 123456789012)}),
      Manifest::withEntries(ends),
  };
  for (const auto& manifest : manifests) {
    EXPECT_EQ(encodeManifest(manifest), json::writePretty(toJson(manifest)));
  }
  EXPECT_THROW(encodeManifest(Manifest::withEntries({entry("\xff", "1")})), json::JsonError);
}

// A readable file that merely ends as the writer ends its own (another top-level array between
// "entries" and "version" is legal and ignored) is written whole: new entries taken after its
// last bytes would land in that array, where no reader looks.
TEST(Manifest, AppendsTakeTheOldBytesOverOnlyWhenTheFileIsInTheWritersOwnLayout) {
  const std::string entryObject =
      "    {\n      \"camera\" : \"Cam\",\n      \"captureDate\" : \"2024-05-03T10:15:00Z\",\n"
      "      \"originalName\" : \"A.JPG\",\n      \"path\" : \"2024\\/A.JPG\",\n"
      "      \"runId\" : \"r\",\n      \"sha256\" : \"aa\",\n      \"size\" : 3\n    }";
  const auto withArray = [&](const std::string& key, const std::string& element) {
    return "{\n  \"entries\" : [\n" + entryObject + "\n  ],\n  \"" + key + "\" : [\n" + element +
           "\n  ],\n  \"version\" : 1\n}";
  };
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"an array of objects", withArray("notes", "    {\n      \"seen\" : 1\n    }")},
      {"an array of entries", withArray("earlier", entryObject)},
  };
  ManifestEntry recorded = entry("2024/A.JPG", "aa", 3);
  recorded.originalName = "A.JPG";
  recorded.runId = "r";
  for (const auto& c : cases) {
    test::TempDir dir;
    test::writeFile(Manifest::fileURL(dir.path()), c.text);
    ASSERT_EQ(freshlyRead(dir.path()), std::vector<ManifestEntry>{recorded}) << c.name;
    Manifest::appendEntries({entry("new/1", "n1")}, dir.path());
    Manifest::appendEntries({entry("new/2", "n2")}, dir.path());
    const std::vector<ManifestEntry> expected = {recorded, entry("new/1", "n1"),
                                                 entry("new/2", "n2")};
    EXPECT_EQ(freshlyRead(dir.path()), expected) << c.name;
    manifest_cache::clear();
    EXPECT_EQ(Manifest::load(dir.path()).entries, expected) << c.name;
  }
}

// The file is read where it is written, through the folder held: a path that now leads elsewhere
// (the drive went, its mount point folder stayed) is not a missing file. A file that cannot be
// opened or read fails the write; only bytes that do not decode are set aside.
TEST(Manifest, AFileThatCannotBeReadIsNeverSetAside) {
  {
    test::TempDir dir;
    std::vector<ManifestEntry> recorded;
    for (int i = 0; i < 100; ++i) recorded.push_back(entry("old/" + std::to_string(i), "o"));
    test::writeFile(Manifest::fileURL(dir / "copy"),
                    encodeManifest(Manifest::withEntries(recorded)));
    AnchoredFolder held(dir / "copy");
    fs::rename(dir / "copy", dir / "drive");
    fs::create_directory(dir / "copy");  // the folder the drive was mounted on
    Manifest::appendEntries({entry("new", "n")}, dir / "copy", held.handlePath());
    recorded.push_back(entry("new", "n"));
    EXPECT_EQ(freshlyRead(dir / "drive"), recorded);
    EXPECT_EQ(namesIn(dir / "drive"), std::vector<std::string>{"vessik-manifest.json"});
    EXPECT_EQ(namesIn(dir / "copy"), std::vector<std::string>{});
  }
  {
    // Something at the manifest's name that no one can open.
    test::TempDir dir;
    const fs::path file = Manifest::fileURL(dir.path());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(file.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, file.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_THROW(Manifest::appendEntries({entry("new", "n")}, dir.path()), fs::filesystem_error);
    ::close(listener);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"vessik-manifest.json"});
    EXPECT_TRUE(asideFiles(dir.path()).empty());
  }
}

// Until the drive holds the files' names and the new manifest's, the write has not succeeded: the
// caller keeps its journal records.
TEST(Manifest, AFailedSyncOfTheDriveOrOfTheFolderFailsTheWrite) {
  struct Case {
    const char* name;
    bool wholeDrive;
    bool existing;  // a manifest is there before (else the write makes one and renames it)
  };
  for (const Case& c : {Case{"the drive's sync before the write", true, true},
                        Case{"the folder's sync after the rename", false, false}}) {
    test::TempDir dir;
    if (c.existing) Manifest::appendEntries({entry("old", "o")}, dir.path());
    const std::string tree = test::treeHash(dir.path());
    FailingFolderSyncs failing(c.wholeDrive);
    std::optional<ScopedFileOps> scope(failing);
    EXPECT_THROW(Manifest::appendEntries({entry("new", "n")}, dir.path()), fs::filesystem_error)
        << c.name;
    scope.reset();
    if (c.wholeDrive) {
      EXPECT_EQ(test::treeHash(dir.path()), tree) << c.name;
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"vessik-manifest.json"}) << c.name;
  }
}

namespace {

/// Holds a writer in another process just before it renames its new file into place, until told
/// to go on.
class HeldBeforeRename : public FileOps {
 public:
  HeldBeforeRename(int tell, int wait) : tell_(tell), wait_(wait) {}
  int fullSync(int fd) override {
    struct stat st {};
    if (!told_ && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      told_ = true;
      char byte = 'h';
      if (::write(tell_, &byte, 1) != 1 || ::read(wait_, &byte, 1) != 1) return -1;
    }
    return FileOps::fullSync(fd);
  }

 private:
  int tell_;
  int wait_;
  bool told_ = false;
};

}  // namespace

// Two processes writing one drive's manifest take turns: the second reads the file only once the
// first has put its own in place, so neither loses the other's entries.
TEST(Manifest, WritersInTwoProcessesTakeTurns) {
  // The only way to see, without waiting, that the second writer waits for the first.
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system's lock table cannot be read";
  test::TempDir dir;
  Manifest::appendEntries({entry("first", "f")}, dir.path());
  int held[2];
  int go[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HeldBeforeRename hold(held[1], go[0]);
    ScopedFileOps scope(hold);
    int status = 0;
    try {
      Manifest::appendEntries({entry("a", "a1"), entry("a", "a2")}, dir.path());
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  char byte = 0;
  ASSERT_EQ(::read(held[0], &byte, 1), 1) << "the other process reached its rename";

  std::atomic<bool> done{false};
  std::thread second([&] {
    Manifest::appendEntries({entry("b", "b1"), entry("b", "b2")}, dir.path());
    done = true;
  });
  // Let the first go on once the second waits for it (or, unlocked, has written already).
  while (!done && !test::blockedInAFlock()) std::this_thread::yield();
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  second.join();
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {held[0], held[1], go[0], go[1]}) ::close(fd);

  std::vector<std::string> paths;
  for (const ManifestEntry& e : freshlyRead(dir.path())) paths.push_back(e.path + "|" + e.sha256);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"a|a1", "a|a2", "b|b1", "b|b2", "first|f"}));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"vessik-manifest.json"})
      << "the lock file goes with its last holder";
}

namespace {

/// A writer in another process held just before its rename, holding the lock of job jobId too
/// when one is given; nullopt when it could not be started.
std::optional<pid_t> heldWriter(const fs::path& folder, int held[2], int go[2],
                                const std::optional<fs::path>& journals = std::nullopt,
                                const std::string& jobId = "") {
  if (::pipe(held) != 0 || ::pipe(go) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    std::optional<JobLock> job;
    if (journals) job = JobLock::tryAcquire(*journals, jobId);
    HeldBeforeRename hold(held[1], go[0]);
    ScopedFileOps scope(hold);
    try {
      Manifest::appendEntries({entry(jobId.empty() ? "w" : jobId, "1")}, folder);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  char byte = 0;
  if (::read(held[0], &byte, 1) != 1) return std::nullopt;
  return child;
}

}  // namespace

// A writer waits for a live holder however long it holds the lock, and says which job it waits
// for. A writer killed at its very end leaves the lock file; the next job holding the drive
// removes it, and never a live holder's.
TEST(Manifest, TheLockWaitsForItsLiveHolderNamesItAndADeadHoldersFileGoes) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system's lock table cannot be read";
  test::TempDir dead;
  test::TempDir live;
  test::TempDir journals;
  const POSIXVolumeInspector volumes;
  int deadHeld[2], deadGo[2], liveHeld[2], liveGo[2];

  const std::optional<pid_t> killed = heldWriter(dead.path(), deadHeld, deadGo);
  ASSERT_TRUE(killed);
  ::kill(*killed, SIGKILL);
  ::waitpid(*killed, nullptr, 0);
  ASSERT_TRUE(fs::exists(dead / ".vessik-manifest.lock"));
  const std::optional<pid_t> holder =
      heldWriter(live.path(), liveHeld, liveGo, journals.path(), "job-live");
  ASSERT_TRUE(holder);

  EXPECT_TRUE(holdDrive(dead.path(), volumes));
  EXPECT_FALSE(fs::exists(dead / ".vessik-manifest.lock")) << "the dead writer's lock file stayed";
  EXPECT_TRUE(holdDrive(live.path(), volumes));
  EXPECT_TRUE(fs::exists(live / ".vessik-manifest.lock")) << "a live holder's lock file went";

  ManifestLogCapture log;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    Manifest::appendEntries({entry("waiter", "2")}, live.path());
    done = true;
  });
  while (!done && !test::blockedInAFlock()) std::this_thread::yield();
  EXPECT_FALSE(done) << "the second writer did not wait";
  ASSERT_EQ(::write(liveGo[1], "g", 1), 1);
  waiter.join();
  int status = -1;
  ASSERT_EQ(::waitpid(*holder, &status, 0), *holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {deadHeld[0], deadHeld[1], deadGo[0], deadGo[1], liveHeld[0], liveHeld[1],
                 liveGo[0], liveGo[1]}) {
    ::close(fd);
  }

  const std::string who = "process " + std::to_string(*holder) + " (job job-live)";
  EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
    return line.find(who) != std::string::npos;
  })) << "no line names the job holding the lock";
  std::vector<std::string> paths;
  for (const ManifestEntry& e : freshlyRead(live.path())) paths.push_back(e.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"job-live", "waiter"}));
  EXPECT_EQ(namesIn(live.path()), std::vector<std::string>{"vessik-manifest.json"});
}
