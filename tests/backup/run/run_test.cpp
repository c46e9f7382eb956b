// The run's main road: a clean run, a re-run of the same card, names and suffixes, the space and
// write checks, batching, and files that cannot be carried.

#include "engine/backup/run/run.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/file_ops.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;
using Kind = EngineEvent::Kind;

namespace {

// The card a wedding photographer brings back, small: a photo with its raw file, a larger clip
// read in several chunks, and a photo in a second folder.
struct ThreeFiles : RunFixture {
  std::string jpg = add("DCIM/100CAM/IMG_0001.JPG", 1000);
  std::string nef = add("DCIM/100CAM/IMG_0001.NEF", 3000);
  std::string mov = add("DCIM/100CAM/CLIP_0002.MOV", 200'000);
};

}  // namespace

TEST(Run, CleanRunCopiesVerifiesAndRecordsEveryFileOnEveryCopy) {
  ThreeFiles f;
  const std::string cardBefore = test::treeHash(f.card);
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;

  EXPECT_EQ(run.names(),
            (std::vector<std::string>{"preflight", "cardSnapshot", "inventory", "progress",
                                      "progress", "progress", "file", "file", "file", "file",
                                      "file", "file", "copyDone", "cardCheck", "summary"}));
  // Batch order: item by item, and within an item copy by copy.
  std::vector<std::pair<int, std::string>> order;
  for (const auto& file : run.files()) {
    EXPECT_EQ(file.check, CopyCheck::ok);
    order.emplace_back(file.copy, file.sourcePath);
  }
  EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{1, "DCIM/100CAM/CLIP_0002.MOV"},
                                                             {2, "DCIM/100CAM/CLIP_0002.MOV"},
                                                             {1, "DCIM/100CAM/IMG_0001.JPG"},
                                                             {2, "DCIM/100CAM/IMG_0001.JPG"},
                                                             {1, "DCIM/100CAM/IMG_0001.NEF"},
                                                             {2, "DCIM/100CAM/IMG_0001.NEF"}}));
  EXPECT_EQ(run.files()[2].destPath, "2024/2024-05/IMG_0001.JPG");
  EXPECT_EQ(run.files()[2].sha256, sha256Hex(f.jpg));

  for (int copy : {1, 2}) {
    EXPECT_EQ(f.filesOn(copy),
              (std::vector<std::string>{"2024/2024-05/CLIP_0002.MOV", "2024/2024-05/IMG_0001.JPG",
                                        "2024/2024-05/IMG_0001.NEF", "vessik-manifest.json"}));
    EXPECT_EQ(test::readFile(f.landed(copy, "IMG_0001.JPG")), f.jpg);
    EXPECT_EQ(test::readFile(f.landed(copy, "IMG_0001.NEF")), f.nef);
    EXPECT_EQ(test::readFile(f.landed(copy, "CLIP_0002.MOV")), f.mov);
    Manifest manifest = Manifest::load(f.copies[copy - 1]);
    ASSERT_EQ(manifest.entries.size(), 3u);
    const ManifestEntry& clip = manifest.entries[0];
    EXPECT_EQ(clip.path, "2024/2024-05/CLIP_0002.MOV");
    EXPECT_EQ(clip.sha256, sha256Hex(f.mov));
    EXPECT_EQ(clip.size, 200'000);
    EXPECT_EQ(clip.originalName, "CLIP_0002.MOV");
    EXPECT_EQ(clip.runId, run.summary->jobId);
    EXPECT_EQ(clip.camera, "Camera");
    EXPECT_EQ(clip.captureDate.secondsSince1970, cardDay);
  }

  const RunSummary& s = *run.summary;
  EXPECT_EQ(s.verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(s.media, 3);
  EXPECT_EQ(s.copied, 3);
  EXPECT_EQ(s.bytes, 204'000);
  EXPECT_EQ(s.bytesCopied, 204'000);
  EXPECT_EQ(s.alreadyPresent, 0);
  EXPECT_EQ(s.verifiedCopies, (std::vector<int>{1, 2}));
  EXPECT_TRUE(s.cardUntouched);
  EXPECT_EQ(s.cardCountBefore, 3);
  EXPECT_EQ(s.cardCountAfter, 3);
  EXPECT_EQ(s.dateFallbacks.size(), 3u);
  EXPECT_EQ(run.events.back(), EngineEvent::summary(s));
  const auto& progress = run.events[5].get<Kind::progress>();
  EXPECT_EQ(progress.bytesDone, 204'000);
  EXPECT_EQ(progress.bytesTotal, 204'000);
  EXPECT_EQ(progress.secondsLeft, 0);

  // A run that ends with everything placed leaves no journal, no lock and no partial file.
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  EXPECT_EQ(test::treeHash(f.card), cardBefore);
}

TEST(Run, RerunOfTheSameCardFindsEverythingAndCopiesNothing) {
  ThreeFiles f;
  ASSERT_TRUE(f.perform().summary);
  const std::string copiesBefore = test::treeHash(f.copies[0]) + test::treeHash(f.copies[1]);

  Outcome again = f.perform();
  ASSERT_TRUE(again.summary) << again.otherError;
  EXPECT_EQ(again.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(again.summary->copied, 0);
  EXPECT_EQ(again.summary->alreadyPresent, 3);
  EXPECT_EQ(again.summary->bytesCopied, 0);
  EXPECT_EQ(again.summary->verifiedCopies, (std::vector<int>{1, 2}));
  ASSERT_EQ(again.files().size(), 6u);
  for (const auto& file : again.files()) {
    EXPECT_EQ(file.check, CopyCheck::alreadyPresent);
    EXPECT_EQ(file.destPath, "2024/2024-05/" + fs::path(file.sourcePath).filename().string());
  }
  // Nothing written: no _2 names, and the manifests are as they were.
  EXPECT_EQ(test::treeHash(f.copies[0]) + test::treeHash(f.copies[1]), copiesBefore);
}

// A process killed in the middle of an atomic save leaves its temporary file: the next job that
// writes that folder removes it. Files of other names are not the engine's to remove.
TEST(Run, TemporaryFilesOfSavesThatNeverFinishedGoWhenTheirFolderIsNextWritten) {
  ThreeFiles f;
  const struct {
    fs::path file;
    bool stays;
  } files[] = {
      {f.journal / ".20240101-000000-deadbeef.json.tmp-k3Xw9q", false},
      {f.copies[0] / ".vessik-manifest.json.tmp-Qz81aB", false},
      {f.copies[1] / ".vessik-manifest.json.tmp-Qz81aC", false},
      {f.copies[0] / ".notes.txt.tmp-Qz81aD", true},
      {f.copies[0] / ".vessik-manifest.json.tmp-short", true},
  };
  for (const auto& [file, stays] : files) test::writeFile(file, "half of a file");
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  for (const auto& [file, stays] : files) EXPECT_EQ(fs::exists(file), stays) << file;
}

TEST(Run, PhoneFilesRecordedWithFingerprintsAreFoundWithoutDownloading) {
  RunFixture f;
  auto phone = std::make_shared<FakePhone>();
  phone->backing = f.card;
  phone->fingerprints = true;
  f.add("DCIM/IMG_0001.HEIC", 5000);
  f.add("DCIM/IMG_0002.HEIC", 7000);
  RunRequest request = f.request();
  request.device = phone;

  Outcome first = f.perform(request);
  ASSERT_TRUE(first.summary) << first.otherError;
  EXPECT_EQ(first.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(phone->downloads, 2);

  request.jobId = RunRequest::newJobId();
  Outcome second = f.perform(request);
  ASSERT_TRUE(second.summary);
  EXPECT_EQ(phone->downloads, 2) << "the second run downloaded again";
  EXPECT_EQ(second.summary->alreadyPresent, 2);
  EXPECT_EQ(second.summary->verdict, RunVerdict::clearCard(2));
  // The staging folder was made for each phone run and is gone after it.
  EXPECT_EQ(phone->stagingSeen.size(), 1u);
  for (const auto& staging : phone->stagingSeen) EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
}

TEST(Run, PhoneFileThatCannotBeFetchedOrArrivesShortFailsOnEveryCopy) {
  RunFixture f;
  auto phone = std::make_shared<FakePhone>();
  phone->backing = f.card;
  f.add("A.HEIC", 100);
  f.add("B.HEIC", 100);
  f.add("C.HEIC", 100);
  phone->unavailable = {"A.HEIC"};
  phone->truncated = {"B.HEIC"};
  RunRequest request = f.request();
  request.device = phone;

  Outcome run = f.perform(request);
  ASSERT_TRUE(run.summary) << run.otherError;
  const std::string locked = "the phone is locked";
  const std::string shortOne = "it arrived with 99 bytes instead of 100";
  std::vector<FailedFile> failed = {{"A.HEIC", 1, locked},
                                    {"A.HEIC", 2, locked},
                                    {"B.HEIC", 1, shortOne},
                                    {"B.HEIC", 2, shortOne}};
  EXPECT_EQ(run.summary->failed, failed);
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::mismatch(failed)));
  EXPECT_EQ(run.summary->copied, 1);
  EXPECT_EQ(run.files()[0], (FileEvent{1, "A.HEIC", "", CopyCheck::mismatch, {}, {}}));
  EXPECT_EQ(f.filesOn(1),
            (std::vector<std::string>{"2024/2024-05/C.HEIC", "vessik-manifest.json"}));
  for (const auto& staging : phone->stagingSeen) EXPECT_FALSE(fs::exists(staging));
}

TEST(Run, CardWithoutMediaEndsWithEveryMountedCopyVerified) {
  RunFixture f(3);
  f.volumes->unplugged.insert(f.copies[2]);
  test::writeFile(f.card / "DCIM/100CAM/GL010001.LRV", "a low-resolution helper");

  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.names(),
            (std::vector<std::string>{"preflight", "waitingForDrive", "cardSnapshot", "inventory",
                                      "copyDone", "cardCheck", "summary"}));
  EXPECT_EQ(run.summary->verifiedCopies, (std::vector<int>{1, 2}));
  EXPECT_EQ(run.summary->waitingCopies, (std::vector<int>{3}));
  EXPECT_EQ(run.summary->helpersSkipped, 1);
  EXPECT_EQ(run.summary->verdict, RunVerdict::partial(2, 3));
}

namespace {

// Volumes with free and total space figures, and a set of internal disks, given by the test.
struct SpaceVolumes : test::plan::FakeVolumes {
  std::map<fs::path, std::int64_t> free, total;
  std::set<fs::path> internal;
  std::optional<std::int64_t> freeBytes(const fs::path& p) const override {
    auto found = free.find(p);
    return found == free.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<std::int64_t> totalBytes(const fs::path& p) const override {
    auto found = total.find(p);
    return found == total.end() ? std::nullopt : std::optional(found->second);
  }
  bool isInternal(const fs::path& p) const override { return internal.contains(p); }
};

}  // namespace

TEST(Run, SpaceIsCheckedForEveryCopyBeforeAnyWriteTest) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> free1, free2;
    bool internal2;
    std::optional<std::int64_t> total2;
    bool allowLow;
    std::string code;  // empty: the run goes on
    std::string message;
  };
  // 20,000 bytes of media need 21,000 with the 5 % pad.
  const std::vector<Case> cases = {
      {"exactly the padded need", 21'000, 21'000, false, {}, false, "", ""},
      {"one byte short on copy 2",
       21'000,
       20'999,
       false,
       {},
       false,
       "notEnoughSpace",
       "Copy 2 needs 21000 bytes and has 20999 free."},
      {"both short: copy 1 first",
       5,
       5,
       false,
       {},
       false,
       "notEnoughSpace",
       "Copy 1 needs 21000 bytes and has 5 free."},
      {"no figure: not checked, even internal", {}, {}, true, {}, false, "", ""},
      {"internal disk keeps a tenth", 21'000, 10'021'000, true, 200'000'000'000, false,
       "internalDiskFloor",
       "Copy 2 would leave this computer too full: needs 21000 bytes, 10021000 free."},
      {"internal floor met", 21'000, 20'000'021'000, true, 200'000'000'000, false, "", ""},
      {"low space allowed", 21'000, 21'000, true, 200'000'000'000, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    auto volumes = std::make_shared<SpaceVolumes>();
    volumes->disks = f.volumes->disks;
    if (c.free1) volumes->free[f.copies[0]] = *c.free1;
    if (c.free2) volumes->free[f.copies[1]] = *c.free2;
    if (c.total2) volumes->total[f.copies[1]] = *c.total2;
    if (c.internal2) volumes->internal.insert(f.copies[1]);
    f.volumes = volumes;
    f.add("A.JPG", 12'000);
    f.add("B.JPG", 8'000);
    RunRequest request = f.request();
    request.allowLowSpaceOnThisMac = c.allowLow;

    Outcome run = f.perform(request);
    if (c.code.empty()) {
      EXPECT_TRUE(run.summary) << (run.error ? run.error->message() : run.otherError);
      continue;
    }
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->code(), c.code);
    EXPECT_EQ(run.error->message(), c.message);
    EXPECT_EQ(run.events.back(), EngineEvent::error(ErrorEvent{c.code, c.message}));
    EXPECT_EQ(f.filesOn(1), std::vector<std::string>{});
    EXPECT_EQ(f.filesOn(2), std::vector<std::string>{});
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{})
        << "nothing is made before the checks pass";
  }
}

// A camera writing every clip at one length: copies already holding one such clip still need
// the room of every new one.
TEST(Run, NewFilesOfASizeTheCopiesHoldStillNeedTheirRoom) {
  RunFixture f;
  f.add("DCIM/OLD.MP4", 1'000);
  ASSERT_TRUE(f.perform().summary);
  for (int i = 1; i <= 14; ++i) f.add("DCIM/C" + std::to_string(i) + ".MP4", 1'000);
  auto volumes = std::make_shared<SpaceVolumes>();
  volumes->disks = f.volumes->disks;
  volumes->free[f.copies[0]] = 14'700;  // 14 new clips with the 5 % pad
  volumes->free[f.copies[1]] = 14'699;
  f.volumes = volumes;

  Outcome run = f.perform();
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->code(), "notEnoughSpace");
  EXPECT_EQ(run.error->message(), "Copy 2 needs 14700 bytes and has 14699 free.");
  EXPECT_EQ(f.filesOn(2).size(), 2u) << "the earlier clip and the manifest only";
}

TEST(Run, CopyThatCannotTakeAFileIsRefusedBeforeAnythingIsWritten) {
  RunFixture f;
  f.add("A.JPG", 100);
  fs::remove(f.copies[1]);
  test::writeFile(f.copies[1], "a file where the copy's folder should be");

  Outcome run = f.perform();
  ASSERT_TRUE(run.endedWith(EngineError::Case::notWritable));
  EXPECT_EQ(run.error->copy(), 2);
  EXPECT_EQ(run.events.back(),
            EngineEvent::error(ErrorEvent{"notWritable", "Copy 2 is not writable."}));
  EXPECT_EQ(f.filesOn(1), std::vector<std::string>{}) << "the write test file is removed";
}

TEST(Run, NamesTakenOnACopyMoveTheWholeGroupToTheNextFreeSuffix) {
  RunFixture f;
  f.add("DCIM/100CAM/DSC_0001.JPG", 100);
  f.add("DCIM/100CAM/DSC_0001.NEF", 200);
  f.add("DCIM/101CAM/DSC_0001.JPG", 300);  // a second group with the same names
  f.add("DCIM/101CAM/DSC_0002.JPG", 400);
  // Copy 1 already holds another file under the first name; copy 2 has a leftover partial file
  // of DSC_0002 that no journal knows.
  test::writeFile(f.copies[0] / cardFolder / "NIK_DSC_0001.JPG", "someone else's photo");
  test::writeFile(f.copies[1] / cardFolder / "NIK_DSC_0002.JPG.vessik-partial", "left over");
  RunRequest request = f.request();
  request.profile.prefix = "NIK_";

  Outcome run = f.perform(request);
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  std::map<std::pair<int, std::string>, std::string> landed;
  for (const auto& file : run.files()) landed[{file.copy, file.sourcePath}] = *file.destPath;
  const std::string at = std::string(cardFolder) + "/";
  EXPECT_EQ(landed[std::pair(1, std::string("DCIM/100CAM/DSC_0001.JPG"))],
            at + "NIK_DSC_0001_2.JPG");
  EXPECT_EQ(landed[std::pair(1, std::string("DCIM/100CAM/DSC_0001.NEF"))],
            at + "NIK_DSC_0001_2.NEF");
  EXPECT_EQ(landed[std::pair(1, std::string("DCIM/101CAM/DSC_0001.JPG"))],
            at + "NIK_DSC_0001_3.JPG");
  EXPECT_EQ(landed[std::pair(1, std::string("DCIM/101CAM/DSC_0002.JPG"))], at + "NIK_DSC_0002.JPG");
  EXPECT_EQ(landed[std::pair(2, std::string("DCIM/100CAM/DSC_0001.JPG"))], at + "NIK_DSC_0001.JPG");
  EXPECT_EQ(landed[std::pair(2, std::string("DCIM/100CAM/DSC_0001.NEF"))], at + "NIK_DSC_0001.NEF");
  EXPECT_EQ(landed[std::pair(2, std::string("DCIM/101CAM/DSC_0001.JPG"))],
            at + "NIK_DSC_0001_2.JPG");
  EXPECT_EQ(landed[std::pair(2, std::string("DCIM/101CAM/DSC_0002.JPG"))],
            at + "NIK_DSC_0002_2.JPG");
  EXPECT_EQ(test::readFile(f.copies[0] / cardFolder / "NIK_DSC_0001.JPG"), "someone else's photo");
}

TEST(Run, FoldersSharingTheirNamesTakeEachGroupsFirstFreeSuffixAlsoBelowAnEarlierGroups) {
  // Groups of different members: a suffix one member's name left free is still taken by a later
  // group that lacks the member whose name was taken there.
  const std::vector<std::pair<std::string, std::string>> landsAt = {
      {"DCIM/100CAM/IMG_0001.JPG", "IMG_0001.JPG"},
      {"DCIM/100CAM/IMG_0001.CR3", "IMG_0001.CR3"},
      {"DCIM/101CAM/IMG_0001.CR3", "IMG_0001_2.CR3"},
      {"DCIM/102CAM/IMG_0001.JPG", "IMG_0001_3.JPG"},  // _2 is free for its JPEG, not its raw
      {"DCIM/102CAM/IMG_0001.CR3", "IMG_0001_3.CR3"},
      {"DCIM/103CAM/IMG_0001.JPG", "IMG_0001_2.JPG"},
      {"DCIM/104CAM/IMG_0001.JPG", "IMG_0001_4.JPG"},
      {"DCIM/105CAM/IMG_0001.CR3", "IMG_0001_4.CR3"},
      {"DCIM/106CAM/IMG_0001.CR3", "IMG_0001_5.CR3"},
      {"DCIM/106CAM/IMG_0001.JPG", "IMG_0001_5.JPG"},
  };
  RunFixture f;
  std::map<std::string, std::string> bytes;
  for (std::size_t i = 0; i < landsAt.size(); ++i) {
    bytes[landsAt[i].first] = f.add(landsAt[i].first, 100 + i);
  }

  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  std::map<std::pair<int, std::string>, std::string> landed;
  for (const auto& file : run.files()) landed[{file.copy, file.sourcePath}] = *file.destPath;
  for (const int copy : {1, 2}) {
    for (const auto& [source, name] : landsAt) {
      SCOPED_TRACE(source + " on copy " + std::to_string(copy));
      EXPECT_EQ(landed[std::pair(copy, source)], std::string(cardFolder) + "/" + name);
      EXPECT_EQ(test::readFile(f.landed(copy, name)), bytes[source]);
    }
  }
}

TEST(Run, CardNameThatIsNotUtf8FailsOnEveryCopySoTheCardIsNeverClear) {
  RunFixture f;
  f.add("DCIM/GOOD.JPG", 100);
  test::writeFile(f.card / "DCIM/BAD\xff.JPG", "bytes");
  const std::string cardBefore = test::treeHash(f.card);

  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  const std::string shown = "DCIM/BAD\xef\xbf\xbd.JPG";
  std::vector<FailedFile> failed = {{shown, 1}, {shown, 2}};
  EXPECT_EQ(run.summary->failed, failed);
  EXPECT_EQ(run.summary->verdict, RunVerdict::notSafe(NotSafeReason::mismatch(failed)));
  EXPECT_EQ(run.summary->verifiedCopies, std::vector<int>{});
  EXPECT_EQ(run.summary->copied, 1);
  EXPECT_EQ(test::readFile(f.landed(1, "GOOD.JPG")), test::readFile(f.card / "DCIM/GOOD.JPG"));
  EXPECT_EQ(test::treeHash(f.card), cardBefore);
}

TEST(Run, BatchesAreCommittedAtTheirBoundOfWritesOrBytes) {
  {
    SCOPED_TRACE("one small item more than a batch takes, on two copies");
    RunFixture f;
    const int items = static_cast<int>(batchWriteLimit / 2) + 1;
    for (int i = 0; i < items; ++i) f.add(fmt::format("IMG_{:04}.JPG", i), 10 + i);
    f.hooks.batchWrites = batchWriteLimit;  // the run's own bound, not the tests'
    std::vector<int> batches;
    f.hooks.syncBatch = [&](int writes) { batches.push_back(writes); };
    Outcome run = f.perform();
    ASSERT_TRUE(run.summary);
    EXPECT_EQ(batches, (std::vector<int>{static_cast<int>(batchWriteLimit), 2}));
    EXPECT_EQ(run.summary->copied, items);
  }
  {
    // Each batch joins the room of one placed before it: none of that batch's writes is left in
    // it.
    SCOPED_TRACE("many batches of four writes, on two copies");
    RunFixture f;
    for (int i = 0; i < 13; ++i) f.add(fmt::format("IMG_{:04}.JPG", i), 10 + i);
    f.hooks.batchWrites = 4;
    std::vector<int> batches;
    f.hooks.syncBatch = [&](int writes) { batches.push_back(writes); };
    Outcome run = f.perform();
    ASSERT_TRUE(run.summary);
    EXPECT_EQ(batches, (std::vector<int>{4, 4, 4, 4, 4, 4, 2}));
    EXPECT_EQ(run.summary->copied, 13);
    EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  }
  {
    SCOPED_TRACE("16 MiB items on one copy");
    RunFixture f(1);
    // Sizes differ: a copy that already holds a file of an item's size takes another road.
    for (int i = 0; i < 3; ++i) f.add(fmt::format("CLIP_{}.MP4", i), (16 << 20) + i);
    std::vector<int> batches;
    f.hooks.syncBatch = [&](int writes) { batches.push_back(writes); };
    Outcome run = f.perform(f.request(8 << 20));
    ASSERT_TRUE(run.summary);
    EXPECT_EQ(batches, (std::vector<int>{2, 1})) << ::testing::PrintToString(run.names());
    EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(1));
  }
}

TEST(Run, OneFullSyncPerCopyAndBatchAndEveryReadBackPastTheCache) {
  // Counts the syncs and cache drops of partial files (journals and manifests sync too). Where
  // the file system's sync also writes out the drive's cache, no full sync follows it; the file
  // system both copies lie on is still synced, once for both, before their files are read back.
  struct Case {
    const char* name;
    bool syncReachesDrive;
    int partialSyncs;  // one batch, two copies
  };
  for (const Case& c : {Case{"a sync that leaves the drive's cache", false, 2},
                        Case{"a sync that writes out the drive's cache", true, 0}}) {
    SCOPED_TRACE(c.name);
    struct PartialOps : CountingFileOps {
      bool reaches = false;
      std::atomic<int> partialSyncs{0}, partialDrops{0}, partialFileSystemSyncs{0};
      static bool isPartial(int fd) {
        std::error_code error;
        auto path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
        return path.ends_with(".vessik-partial");
      }
      int fullSync(int fd) override {
        if (isPartial(fd)) ++partialSyncs;
        return CountingFileOps::fullSync(fd);
      }
      int syncFileSystem(int fd) override {
        if (isPartial(fd)) ++partialFileSystemSyncs;
        return CountingFileOps::syncFileSystem(fd);
      }
      bool syncFileSystemReachesDrive(int) override { return reaches; }
      int dropCache(int fd) override {
        if (isPartial(fd)) ++partialDrops;
        return CountingFileOps::dropCache(fd);
      }
    } ops;
    ops.reaches = c.syncReachesDrive;
    RunFixture f;
    for (int i = 1; i <= 3; ++i) f.add(fmt::format("IMG_{}.JPG", i), 5000 * i);
    ScopedFileOps scoped(ops);
    Outcome run = f.perform();
    ASSERT_TRUE(run.summary);
    EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(ops.partialSyncs.load(), c.partialSyncs);
    EXPECT_EQ(ops.partialFileSystemSyncs.load(), 1)
        << "the file system both copies lie on synced once for both";
    EXPECT_GE(ops.partialDrops.load(), 6) << "each of six partial files is read past the cache";
  }
}

TEST(Run, OneChunkFilesAreWholeAndUnrecordedWhenSyncedThenReadBackPastTheCache) {
  // Files read in one chunk are written on the run's own thread. When a copy's file system is
  // synced, each of its partial files must already be whole and none recorded as placed in the
  // saved journal; each is then read back past the cache. Five files: one batch, so every
  // partial file seen at a sync is that batch's.
  RunFixture f;
  const RunRequest request = f.request();
  std::map<std::string, std::size_t> sizes;  // final name -> card size
  for (int i = 1; i <= 5; ++i) {
    const std::string name = fmt::format("IMG_{}.JPG", i);
    f.add(name, 4096 * i + 7);
    sizes[name] = 4096 * i + 7;
  }
  const std::string partialEnd = ".vessik-partial";
  const auto pathOf = [](int fd) {
    std::error_code error;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  };
  struct Ops : CountingFileOps {
    std::function<void(const fs::path&)> synced, dropped;
    std::function<fs::path(int)> pathOf;
    int syncFileSystem(int fd) override {
      synced(pathOf(fd));
      return CountingFileOps::syncFileSystem(fd);
    }
    int dropCache(int fd) override {
      dropped(pathOf(fd));
      return CountingFileOps::dropCache(fd);
    }
  } ops;
  std::mutex mutex;
  std::map<std::string, std::size_t> wholeAtSync;  // partial path -> size at its copy's sync
  std::set<std::string> recordedBeforeSync;
  std::map<std::string, int> dropsAfterSync;  // partial path -> cache drops
  ops.pathOf = pathOf;
  // A sync of a file system covers the partial files of every copy on it (copies that share one
  // are synced once for both).
  const auto deviceOf = [](const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : dev_t{0};
  };
  ops.synced = [&](const fs::path& file) {
    if (!file.string().ends_with(partialEnd)) return;
    std::lock_guard lock(mutex);
    const std::optional<JobJournal> journal = f.journalOf(request.jobId);
    for (int copy = 1; copy <= 2; ++copy) {
      const fs::path folder =
          fs::weakly_canonical(f.landed(copy, sizes.begin()->first)).parent_path();
      if (deviceOf(folder) != deviceOf(file)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(partialEnd)) continue;
        wholeAtSync[path] = static_cast<std::size_t>(entry.file_size());
        const std::string target = entry.path().filename().string();
        const std::string name = target.substr(0, target.size() - partialEnd.size());
        for (const JournalPlaced& placed :
             journal ? journal->placed : std::vector<JournalPlaced>{}) {
          if (fs::path(placed.path).filename() == name) recordedBeforeSync.insert(path);
        }
      }
    }
  };
  ops.dropped = [&](const fs::path& file) {
    std::lock_guard lock(mutex);
    if (wholeAtSync.contains(file.string())) ++dropsAfterSync[file.string()];
  };
  ScopedFileOps scoped(ops);
  Outcome run = f.perform(request);
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  for (int copy = 1; copy <= 2; ++copy) {
    for (const auto& [name, size] : sizes) {
      const std::string partial = f.landed(copy, name).string() + partialEnd;
      SCOPED_TRACE(partial);
      auto seen = wholeAtSync.find(fs::weakly_canonical(partial).string());
      ASSERT_NE(seen, wholeAtSync.end()) << "its copy was synced while it was a partial file";
      EXPECT_EQ(seen->second, size) << "whole when synced";
      EXPECT_FALSE(recordedBeforeSync.contains(seen->first)) << "not recorded before the sync";
      EXPECT_GE(dropsAfterSync[seen->first], 1) << "read back past the cache";
    }
  }
  EXPECT_TRUE(recordedBeforeSync.empty());
}

TEST(Run, CopyAlreadyHoldingAFileOfTheSameSizeIsCheckedAndFilledAtOnce) {
  struct Case {
    const char* name;
    bool copy1HoldsTheItem;  // else it holds another file of the same size
    CopyCheck copy1;
  };
  for (const Case& c : {Case{"copy 1 holds the item", true, CopyCheck::alreadyPresent},
                        Case{"copy 1 holds another file of its size", false, CopyCheck::ok}}) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    auto phone = std::make_shared<FakePhone>();
    phone->backing = f.card;
    phone->fingerprints = true;
    const std::string bytes = f.add("IMG_0001.HEIC", 70'000);
    RunRequest request = f.request();
    request.device = phone;
    // Copy 1 got the item (or a stranger of its size) from an earlier run; copy 2 has nothing.
    RunFixture earlier(1);
    earlier.copies = {f.copies[0]};
    auto strangerCard = std::make_shared<FakePhone>();
    strangerCard->backing = earlier.card;
    test::writeFile(earlier.card / "IMG_0001.HEIC",
                    c.copy1HoldsTheItem ? bytes : std::string(70'000, 's'));
    test::setModificationTime(earlier.card / "IMG_0001.HEIC", cardDay);
    RunRequest first = earlier.request();
    first.device = c.copy1HoldsTheItem ? phone : strangerCard;
    ASSERT_TRUE(earlier.perform(first).summary);
    phone->downloads = 0;

    Outcome run = f.perform(request);
    ASSERT_TRUE(run.summary) << run.otherError;
    EXPECT_EQ(phone->downloads, 1) << "read once for both copies";
    EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
    EXPECT_EQ(run.summary->copied, 1);
    EXPECT_EQ(run.summary->alreadyPresent, 0);
    ASSERT_EQ(run.filesOf(1).size(), 1u);
    EXPECT_EQ(run.filesOf(1)[0].check, c.copy1);
    EXPECT_EQ(run.filesOf(1)[0].sha256, sha256Hex(bytes));
    EXPECT_EQ(run.filesOf(2)[0].check, CopyCheck::ok);
    // The stranger keeps its name; the item lands beside it under the next one.
    const std::string expected = c.copy1HoldsTheItem ? "IMG_0001.HEIC" : "IMG_0001_2.HEIC";
    EXPECT_EQ(run.filesOf(1)[0].destPath, std::string(cardFolder) + "/" + expected);
    EXPECT_EQ(test::readFile(f.landed(1, expected)), bytes);
    EXPECT_EQ(test::readFile(f.landed(2, "IMG_0001.HEIC")), bytes);
  }
}

TEST(Run, NameTakenWhileTheBatchWaitsIsNeverReplaced) {
  RunFixture f;
  const std::string bytes = f.add("IMG_0001.JPG", 5000);
  f.hooks.syncBatch = [&](int) {
    test::writeFile(f.landed(1, "IMG_0001.JPG"), "arrived meanwhile");
  };
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(run.filesOf(1)[0].destPath, std::string(cardFolder) + "/IMG_0001_2.JPG");
  EXPECT_EQ(Manifest::load(f.copies[0]).entries[0].path,
            std::string(cardFolder) + "/IMG_0001_2.JPG");
  EXPECT_EQ(test::readFile(f.landed(1, "IMG_0001.JPG")), "arrived meanwhile");
  EXPECT_EQ(test::readFile(f.landed(1, "IMG_0001_2.JPG")), bytes);
}

TEST(Run, PhoneStagingFolderIsGoneHoweverTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void(RunFixture&, RunControl&)> fault;
    std::optional<EngineError::Case> ends;  // none: the run reaches its summary
  };
  const std::vector<Case> cases = {
      {"finished", [](RunFixture&, RunControl&) {}, std::nullopt},
      {"stopped in a file",
       [](RunFixture& f, RunControl& control) {
         f.hooks.afterChunk = [&control](const std::string&) { control.stop(); };
       },
       EngineError::Case::stopped},
      {"crashed",
       [](RunFixture& f, RunControl&) {
         f.hooks.crashAfter = [](const std::string&) { return true; };
       },
       EngineError::Case::simulatedCrash},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    auto phone = std::make_shared<FakePhone>();
    phone->backing = f.card;
    f.add("A.HEIC", 200'000);
    f.add("B.HEIC", 300'000);
    RunRequest request = f.request();
    request.device = phone;
    RunControl control;
    c.fault(f, control);
    Outcome run = f.perform(request, &control);
    if (c.ends) {
      EXPECT_TRUE(run.endedWith(*c.ends));
    } else {
      EXPECT_TRUE(run.summary);
    }
    ASSERT_EQ(phone->stagingSeen.size(), 1u);
    EXPECT_FALSE(fs::exists(*phone->stagingSeen.begin()));
    for (const auto& name : f.journalEntries()) EXPECT_FALSE(name.starts_with("staging-")) << name;
  }
}

TEST(Run, FolderSourceNeverMakesAStagingFolder) {
  RunFixture f;
  f.add("A.JPG", 100);
  RunControl control;
  f.hooks.crashAfter = [](const std::string&) { return true; };
  RunRequest request = f.request();
  ASSERT_TRUE(f.perform(request, &control).endedWith(EngineError::Case::simulatedCrash));
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{request.jobId + ".json"});
}

TEST(Run, AFileTheBatchBeforeAlreadyCarriedIsNotCopiedAgain) {
  // The batch before is still being synced and read back while the next is copied: a later file
  // that the copies will hold once it is placed must still be found there.
  // Two copies: half a batch's writes of items to a batch, the third batch of six items and the
  // two later files, whose first copies are in the second batch.
  RunFixture f;
  const int items = static_cast<int>(testBatchWrites) + 6;
  const int original = static_cast<int>(testBatchWrites / 2) + 8;
  std::vector<std::string> bytes;
  for (int i = 0; i < items; ++i)
    bytes.push_back(f.add(fmt::format("DCIM/100CAM/IMG_{:04}.JPG", i), 3000));
  // The same bytes under the same name in another folder, and under another name.
  const fs::path sameName = f.card / fmt::format("DCIM/101CAM/IMG_{:04}.JPG", original);
  test::writeFile(sameName, bytes[original]);
  test::setModificationTime(sameName, cardDay);
  test::writeFile(f.card / "DCIM/101CAM/OTHER.JPG", bytes[original + 1]);
  test::setModificationTime(f.card / "DCIM/101CAM/OTHER.JPG", cardDay);
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(run.summary->copied, items);
  EXPECT_EQ(run.summary->alreadyPresent, 2);
  for (int copy : {1, 2}) {
    EXPECT_EQ(Manifest::load(f.copies[copy - 1]).entries.size(), static_cast<std::size_t>(items));
  }
}

TEST(Run, FilesPlacedBeforeAManifestWriteAreFoundAfterIt) {
  // Enough files for the manifests to be written while the run goes on: what the run placed is
  // then held through what the manifest took, and a later file of the same name and bytes is
  // still found on both copies.
  RunFixture f;
  const int items = 700;
  std::vector<std::string> bytes;
  for (int i = 0; i < items; ++i)
    bytes.push_back(f.add(fmt::format("DCIM/100CAM/IMG_{:04}.JPG", i), 64 + i % 7));
  const std::vector<int> again = {0, 1, 255, 511};
  for (int i : again) {
    const fs::path same = f.card / fmt::format("DCIM/101CAM/IMG_{:04}.JPG", i);
    test::writeFile(same, bytes[static_cast<std::size_t>(i)]);
    test::setModificationTime(same, cardDay);
  }
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(run.summary->copied, items);
  EXPECT_EQ(run.summary->alreadyPresent, static_cast<int>(again.size()));
  for (int copy : {1, 2}) {
    EXPECT_EQ(Manifest::load(f.copies[copy - 1]).entries.size(), static_cast<std::size_t>(items));
  }
}

TEST(Run, FilesSharingNameAndSizeAcrossFoldersAreEachPlacedOnceAndFoundAgainNextTime) {
  // A counter reset (or two bodies): every folder holds the same names, and every file one size.
  RunFixture f;
  std::set<std::string> cardBytes;
  for (const char* folder : {"100CAM", "101CAM", "102CAM"}) {
    for (int i = 1; i <= 4; ++i) {
      cardBytes.insert(f.add(fmt::format("DCIM/{}/IMG_{:04}.JPG", folder, i), 3000));
    }
  }
  const auto expectEachOnce = [&] {
    for (const fs::path& copy : f.copies) {
      SCOPED_TRACE(copy.string());
      std::set<std::string> held, recorded;
      int files = 0;
      for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file() || entry.path().filename() == Manifest::fileName) continue;
        ++files;
        held.insert(test::readFile(entry.path()));
      }
      EXPECT_EQ(files, 12);
      EXPECT_EQ(held, cardBytes);
      const Manifest manifest = Manifest::load(copy);
      for (const ManifestEntry& entry : manifest.entries) recorded.insert(entry.path);
      EXPECT_EQ(manifest.entries.size(), 12u);
      EXPECT_EQ(recorded.size(), 12u);
    }
  };

  CountingFileOps counting;
  std::optional<ScopedFileOps> scoped(std::in_place, counting);
  Outcome first = f.perform();
  ASSERT_TRUE(first.summary) << first.otherError;
  EXPECT_EQ(first.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(first.summary->copied, 12);
  // The month folder is listed once on each copy for the names' suffixes, not asked name by name.
  EXPECT_EQ(counting.listings.load(), 2);
  EXPECT_EQ(counting.existenceTests.load(), 0);
  scoped.reset();
  expectEachOnce();

  Outcome again = f.perform();
  ASSERT_TRUE(again.summary) << again.otherError;
  EXPECT_EQ(again.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(again.summary->copied, 0);
  EXPECT_EQ(again.summary->alreadyPresent, 12);
  expectEachOnce();
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
}

TEST(Run, SameNamedFileOfAnotherBodyIsWrittenFromTheOneReadOfTheCard) {
  // A second camera body's card: its raw file has the name and size of one the first body's card
  // left on copy 1. Its bytes reach the copies from the one read of the card: the card file is
  // changed once its last chunk was read, and the copies must still get what was read and hashed.
  struct Case {
    const char* name;
    std::function<std::string(const std::string& cardBytes)> onCopy1;  // of the same name and size
    CopyCheck copy1;
    const char* copy1Name;
    bool readOnce;  // else the card file is read again: it is then left unchanged
  };
  constexpr std::size_t size = 200'000;  // four chunks of 64 KiB
  const std::vector<Case> cases = {
      {"another body's file", [](const std::string&) { return std::string(size, 'o'); },
       CopyCheck::ok, "DSC_0001_2.NEF", true},
      {"the same file", [](const std::string& bytes) { return bytes; }, CopyCheck::alreadyPresent,
       "DSC_0001.NEF", true},
      // Its start alike, the rest not: the hash tells, and the copy is written after all.
      {"a file that differs past its start",
       [](const std::string& bytes) {
         return bytes.substr(0, 100'000) + std::string(100'000, 'o');
       },
       CopyCheck::ok, "DSC_0001_2.NEF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    const std::string rel = "DCIM/100CAM/DSC_0001.NEF";
    const std::string bytes = f.add(rel, size);
    RunFixture earlier(1);
    earlier.copies = {f.copies[0]};
    test::writeFile(earlier.card / rel, c.onCopy1(bytes));
    test::setModificationTime(earlier.card / rel, cardDay);
    ASSERT_TRUE(earlier.perform().summary);

    int chunks = 0;
    if (c.readOnce) {
      f.hooks.afterChunk = [&](const std::string&) {
        if (++chunks < 4) return;
        test::writeFile(f.card / rel, std::string(size, 'x'));
        test::setModificationTime(f.card / rel, cardDay);
      };
    }
    Outcome run = f.perform();
    ASSERT_TRUE(run.summary) << run.otherError;
    ASSERT_EQ(run.filesOf(1).size(), 1u);
    EXPECT_EQ(run.filesOf(1)[0].check, c.copy1);
    EXPECT_EQ(run.filesOf(1)[0].destPath, std::string(cardFolder) + "/" + c.copy1Name);
    EXPECT_EQ(run.filesOf(2)[0].check, CopyCheck::ok);
    EXPECT_TRUE(run.summary->failed.empty());
    EXPECT_EQ(test::readFile(f.landed(1, c.copy1Name)), bytes);
    EXPECT_EQ(test::readFile(f.landed(2, "DSC_0001.NEF")), bytes);
    // What copy 1 held before is untouched, and no partial file is left anywhere.
    if (c.copy1 == CopyCheck::ok) {
      EXPECT_EQ(test::readFile(f.landed(1, "DSC_0001.NEF")), c.onCopy1(bytes));
    }
    for (int copy : {1, 2}) {
      for (const std::string& file : f.filesOn(copy)) {
        EXPECT_FALSE(file.ends_with(".vessik-partial")) << file;
      }
    }
  }
}

namespace {

// A card of many small files: several batches of moves.
struct ManySmallFiles : RunFixture {
  std::vector<std::string> rels, bytes;
  explicit ManySmallFiles(int files) {
    for (int i = 0; i < files; ++i) {
      rels.push_back(fmt::format("DCIM/100CAM/IMG_{:04}.JPG", i));
      bytes.push_back(add(rels.back(), 100 + static_cast<std::size_t>(i)));
    }
  }
  /// The final files on the copy (paths below its root), what the saved journal and the saved
  /// manifest record there.
  std::set<std::string> finalFiles(const fs::path& root) const {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name.starts_with(".") || name.ends_with(".vessik-partial") ||
          name == Manifest::fileName) {
        continue;
      }
      out.insert(entry.path().lexically_relative(root).string());
    }
    return out;
  }
  std::set<std::string> recorded(const fs::path& root, const std::string& jobId) const {
    std::set<std::string> out;
    if (const std::optional<JobJournal> saved = journalOf(jobId)) {
      for (const JournalPlaced& placed : saved->placed) {
        if (placed.copyRoot == root.string()) out.insert(placed.path);
      }
    }
    for (const ManifestEntry& entry : Manifest::load(root).entries) out.insert(entry.path);
    return out;
  }
};

}  // namespace

TEST(Run, EveryFileIsRecordedBeforeItsMoveAndUntilItsManifestHoldsIt) {
  // A batch's files are moved on a thread of their own while the run copies on. Whenever one is
  // about to be moved, the saved journal must already record it, and every file already moved on
  // that copy must be recorded in the saved journal or the copy's saved manifest: that is what a
  // kill at that moment leaves. Enough files for the journal to reach the manifests' write while
  // a batch is being moved.
  ManySmallFiles f(660);
  const RunRequest request = f.request();
  std::mutex mutex;
  int moves = 0, looked = 0;
  std::vector<std::string> notRecordedBefore, notRecordedAfter;
  f.hooks.placing = [&](const std::string& rel, int copy) {
    std::lock_guard lock(mutex);
    // Reading the journal and the manifest each time would take a while: every few moves.
    if (moves++ % 11 != 0) return;
    ++looked;
    const fs::path root = f.copies[copy - 1];
    const std::set<std::string> recorded = f.recorded(root, request.jobId);
    const std::string name = fs::path(rel).filename().string();
    if (!recorded.contains(std::string(cardFolder) + "/" + name)) notRecordedBefore.push_back(rel);
    for (const std::string& file : f.finalFiles(root)) {
      if (!recorded.contains(file)) notRecordedAfter.push_back(file);
    }
  };
  Outcome run = f.perform(request);
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_GT(moves, 1000) << "the files were moved by the batch's own thread";
  EXPECT_GT(looked, 100);
  EXPECT_EQ(notRecordedBefore, std::vector<std::string>{}) << "recorded before the move";
  EXPECT_EQ(notRecordedAfter, std::vector<std::string>{}) << "recorded until the manifest is";
  f.expectComplete(1, f.rels, f.bytes);
  f.expectComplete(2, f.rels, f.bytes);
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
}

TEST(Run, AManifestWriteFailingWhileTheRunCopiesOnGivesUpItsCopyBeforeMoreIsPlacedThere) {
  // Copy 2's drive refuses the sync before each of its manifest writes, which are made while the
  // run copies on. The first gives the copy up: nothing is placed or counted there after it, and
  // every file placed there before stays recorded in the kept journal for a later run.
  ManySmallFiles f(660);
  struct RefusingManifestSyncs : CountingFileOps {
    fs::path root;
    std::atomic<int> refused{0};
    int syncFileSystem(int fd) override {
      std::error_code error;
      if (fs::read_symlink(fmt::format("/proc/self/fd/{}", fd), error) == root) {
        ++refused;
        errno = EIO;
        return -1;
      }
      return CountingFileOps::syncFileSystem(fd);
    }
  } ops;
  ops.root = fs::canonical(f.copies[1]);
  const RunRequest request = f.request();
  Outcome run;
  {
    const ScopedFileOps scoped(ops);
    run = f.perform(request);
  }
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->lostCopies, std::vector<int>{2});
  EXPECT_EQ(ops.refused.load(), 1) << "the copy was given up at its first manifest write";
  f.expectComplete(1, f.rels, f.bytes);

  // Copy 2: no manifest, and the kept journal records exactly the files placed there, all of
  // them counted before the copy was given up and none after.
  EXPECT_FALSE(fs::exists(Manifest::fileURL(f.copies[1])));
  const std::set<std::string> onTwo = f.finalFiles(f.copies[1]);
  EXPECT_EQ(f.recorded(f.copies[1], request.jobId), onTwo);
  EXPECT_FALSE(onTwo.empty());
  EXPECT_LT(onTwo.size(), f.rels.size()) << "the run went on without the copy";
  std::set<std::string> okOnTwo;
  bool lost = false;
  for (const FileEvent& file : run.filesOf(2)) {
    if (file.check != CopyCheck::ok) {
      lost = true;
      continue;
    }
    EXPECT_FALSE(lost) << file.sourcePath << " counted on the copy after it was given up";
    okOnTwo.insert(file.destPath.value_or(""));
  }
  EXPECT_EQ(okOnTwo, onTwo);

  // The next run records them and copies nothing there under a second name.
  Outcome next = f.perform();
  ASSERT_TRUE(next.summary) << next.otherError;
  EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
  f.expectComplete(1, f.rels, f.bytes);
  f.expectComplete(2, f.rels, f.bytes);
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
}

TEST(Run, ACopySwappedWhileABatchIsMovedGetsNoFileOrRecordAfterward) {
  // Another drive mounted where copy 1's was, in the middle of moving a batch's files: the file
  // about to be moved and every later one stay off both drives' names and counts; what was moved
  // before is on the drive that left, recorded in the saved journal for that drive's next run.
  ManySmallFiles f(300);
  const RunRequest request = f.request();
  const fs::path gone = f.dir / "c1-gone";
  constexpr int swapAt = 10;  // the tenth move onto copy 1
  int movesOnOne = 0;
  std::set<std::string> movedBefore;  // final paths below the copy's root
  f.hooks.placing = [&](const std::string& rel, int copy) {
    if (copy != 1) return;
    if (++movesOnOne < swapAt) {
      movedBefore.insert(std::string(cardFolder) + "/" + fs::path(rel).filename().string());
    } else if (movesOnOne == swapAt) {
      fs::rename(f.copies[0], gone);
      fs::create_directories(f.copies[0]);
    }
  };
  Outcome run = f.perform(request);
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_NE(run.summary->verdict, RunVerdict::clearCard(2));
  ASSERT_GE(movesOnOne, swapAt);

  EXPECT_EQ(f.filesOn(1), std::vector<std::string>{}) << "nothing reached the drive swapped in";
  std::set<std::string> placedOnOne;
  int lostOnOne = 0;
  for (const FileEvent& file : run.filesOf(1)) {
    if (file.check == CopyCheck::ok) placedOnOne.insert(file.destPath.value_or(""));
    if (file.check == CopyCheck::driveLost) ++lostOnOne;
  }
  EXPECT_EQ(placedOnOne, movedBefore) << "only the files moved before the swap count";
  EXPECT_GT(lostOnOne, 0);
  EXPECT_EQ(f.finalFiles(gone), movedBefore);
  EXPECT_EQ(f.recorded(f.copies[0], request.jobId), movedBefore)
      << "the saved journal records what the drive that left holds";
  f.expectComplete(2, f.rels, f.bytes);
}

TEST(Run, AFolderReplacedWhileABatchIsMovedIntoItGetsNoFileAfterward) {
  // The copy's folder a batch fills moved away and another made at its name, in the middle of
  // moving the batch's files into it: the file about to be moved and every later one stay out of
  // the folder that left, where no record would find them.
  ManySmallFiles f(300);
  const fs::path folder = f.copies[0] / cardFolder;
  const fs::path away = f.dir / "moved-away";
  constexpr int replaceAt = 10;  // the tenth move onto copy 1
  int movesOnOne = 0;
  std::set<std::string> movedBefore;
  f.hooks.placing = [&](const std::string& rel, int copy) {
    if (copy != 1) return;
    if (++movesOnOne < replaceAt) {
      movedBefore.insert(fs::path(rel).filename().string());
    } else if (movesOnOne == replaceAt) {
      fs::rename(folder, away);
      fs::create_directories(folder);
    }
  };
  Outcome run = f.perform(f.request());
  ASSERT_TRUE(run.summary) << run.otherError;
  ASSERT_GE(movesOnOne, replaceAt);
  EXPECT_EQ(f.finalFiles(away), movedBefore);
  f.expectComplete(2, f.rels, f.bytes);
}

TEST(Run, AFileSwappedUnderItsPartialNameJustBeforeItsMoveIsNeitherMovedNorRecorded) {
  // Another job's file of the same size made at a partial name of copy 1 just before it is moved
  // (the file written deleted first, so that the new one may take its inode): that file stays
  // where it is, nothing records its bytes, and the item counts as failed on that copy.
  ManySmallFiles f(300);
  constexpr int swapAt = 10;  // the tenth move onto copy 1
  int movesOnOne = 0;
  std::string swappedRel, swappedBytes;
  fs::path swapped;
  f.hooks.placing = [&](const std::string& rel, int copy) {
    if (copy != 1 || ++movesOnOne != swapAt) return;
    const std::size_t index =
        static_cast<std::size_t>(std::find(f.rels.begin(), f.rels.end(), rel) - f.rels.begin());
    swappedRel = rel;
    swappedBytes = std::string(f.bytes.at(index).size(), 'x');
    swapped = f.landed(1, fs::path(rel).filename().string() + ".vessik-partial");
    fs::remove(swapped);
    test::writeFile(swapped, swappedBytes);
  };
  Outcome run = f.perform(f.request());
  ASSERT_TRUE(run.summary) << run.otherError;
  ASSERT_FALSE(swappedRel.empty());
  EXPECT_NE(run.summary->verdict, RunVerdict::clearCard(2));
  std::vector<CopyCheck> checks;
  for (const FileEvent& file : run.filesOf(1)) {
    if (file.sourcePath == swappedRel) checks.push_back(file.check);
  }
  EXPECT_EQ(checks, std::vector<CopyCheck>{CopyCheck::mismatch});
  EXPECT_EQ(test::readFile(swapped), swappedBytes) << "another job's file is left as it is";
  const Manifest manifest = Manifest::load(f.copies[0]);
  EXPECT_EQ(manifest.entries.size(), f.rels.size() - 1);
  for (const ManifestEntry& entry : manifest.entries) {
    EXPECT_EQ(sha256Hex(test::readFile(f.copies[0] / entry.path)), entry.sha256) << entry.path;
  }
  f.expectComplete(2, f.rels, f.bytes);
}

TEST(Run, EachCardFileIsOpenedOnceWhetherReadAheadOrInChunks) {
  // More small files than the reading thread holds ahead (256), with larger files among them that
  // the run's thread reads in chunks: every small card file is opened once, and the copies hold
  // what that one read found. (A large file is also opened to ask the system to read it ahead.)
  ManySmallFiles f(600);
  for (int i = 0; i < 3; ++i) {
    f.rels.push_back(fmt::format("DCIM/100CAM/MVI_{:04}.MOV", i));
    f.bytes.push_back(f.add(f.rels.back(), 200'000));
  }
  const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  ASSERT_GE(::inotify_add_watch(watcher, (f.card / "DCIM/100CAM").c_str(), IN_OPEN), 0);
  Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));

  std::map<std::string, int> opened;
  alignas(inotify_event) char events[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(watcher, events, sizeof events);
    if (n <= 0) break;
    for (char* at = events; at < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && (event->mask & IN_ISDIR) == 0) ++opened[event->name];
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watcher);
  ASSERT_EQ(opened.size(), f.rels.size()) << "the watch lost events or a file was never read";
  for (const auto& [name, times] : opened) {
    if (name.ends_with(".JPG")) {
      EXPECT_EQ(times, 1) << name;
    }
  }
  f.expectComplete(1, f.rels, f.bytes);
  f.expectComplete(2, f.rels, f.bytes);
}
