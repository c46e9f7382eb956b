#include "engine/backup/store/manifest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  EXPECT_EQ(Manifest::load(dir.path()).entries, (std::vector<ManifestEntry>{kept, ours[1], ours[2], ours[0]}));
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

TEST(Manifest, EntriesStillOnDiskTrustPathAndSize) {
  test::TempDir dir;
  test::writeFile(dir / "copy/kept.JPG", "abc");
  test::writeFile(dir / "copy/changed-same-size.JPG", "xyz");
  test::writeFile(dir / "copy/resized.JPG", "abcdef");
  test::writeFile(dir / "outside.JPG", "abc");
  std::vector<ManifestEntry> entries = {
      entry("kept.JPG", "1", 3),
      entry("deleted.JPG", "2", 3),
      entry("resized.JPG", "3", 3),
      entry("changed-same-size.JPG", "4", 3),
      entry("../outside.JPG", "5", 3),
      entry("/etc/hostname", "6", 3),
      entry("", "7", 0),
  };
  ManifestLogCapture log;
  std::vector<ManifestEntry> expected = {entries[0], entries[3]};
  EXPECT_EQ(Manifest::entriesStillOnDisk(dir / "copy", entries), expected);
  EXPECT_EQ(log.lines.size(), 1u) << "one line for the paths that lead outside";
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
  const std::vector<Manifest> manifests = {
      Manifest::withEntries({}),
      Manifest{7, {}},
      Manifest::withEntries({entry("x", "1"), odd, entry("2024/B.JPG", "2", 123456789012)}),
  };
  for (const auto& manifest : manifests) {
    EXPECT_EQ(encodeManifest(manifest), json::writePretty(toJson(manifest)));
  }
  EXPECT_THROW(encodeManifest(Manifest::withEntries({entry("\xff", "1")})), json::JsonError);
}
