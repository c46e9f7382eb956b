/*
 * Compares two temporary drives through the engine's mirrorPlan and checks both what each side is
 * found to lack and how much had to be read to find out. A test puts files straight onto the
 * drives, runs the comparison, and examines the plan, the progress reports and the read counts
 * that come back together. Each test gets fresh drives, but within one test the index files saved
 * on them carry fingerprints from one comparison to the next. The run control is shared in the
 * same way, so a stop asked for once still holds for later comparisons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/sha256.hpp"
#include "engine/mirror/fingerprints.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "engine/mirror/mirror_progress.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

class Compare : public testing::Test {
 protected:
  struct Result {
    MirrorPlan plan;
    std::vector<MirrorProgress> progress;
    ContentReads reads;
  };

  // The read counters are running totals, so the result holds the difference between two
  // snapshots. The extra callback runs inside the comparison, after the report is stored, which
  // lets a test remove a file or ask for a stop midway. If the comparison throws, no result comes
  // back, and tests look at the drives instead.
  Result compare(bool thorough, const std::function<void(const MirrorProgress&)>& also = {}) {
    Result result;
    ContentReads before = contentReadsSoFar();
    result.plan = engine->mirrorPlan(a.destination, b.destination, thorough, control,
                                     [&](const MirrorProgress& p) {
                                       result.progress.push_back(p);
                                       if (also) also(p);
                                     });
    ContentReads after = contentReadsSoFar();
    result.reads = {after.files - before.files, after.bytes - before.bytes};
    return result;
  }

  static std::vector<std::string> paths(const std::vector<MirrorFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
  }

  // The engine's initialiser uses store and volumes, so both must stay declared above it.
  TempDir store;
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  std::shared_ptr<VessikEngine> engine = test::makeEngine(volumes, store / "Journal");
  RunControl control;
  Drive a{1, "Red"};
  Drive b{2, "Blue"};
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(Compare, SameNamesAndSizesAreInStepWithoutReadingAnything) {
  for (const Drive* d : {&a, &b}) {
    d->put("DCIM/100/IMG_0001.JPG", "one");
    d->put("clip.mov", "clip");
  }
  b.put("Moved/Elsewhere/song.wav", "tune");  // moved on B, name kept
  a.put("song.wav", "tune");
  Result r = compare(false);
  EXPECT_TRUE(r.plan.isInStep());
  EXPECT_TRUE(r.progress.empty());
  EXPECT_EQ(r.reads.files, 0);
  EXPECT_EQ(r.plan.filesOnA, 3);
  // 3 bytes for "one", 4 for "clip" and 4 for "tune" make 11.
  EXPECT_EQ(r.plan.bytesOnB, 11);
  EXPECT_EQ(r.plan.a, a.destination);
  EXPECT_FALSE(a.hasIndexFile());  // nothing new, nothing written
}

TEST_F(Compare, ARenamedFileIsReadOnBothDrivesAndFoundPresent) {
  a.put("IMG_0001.JPG", "same bytes");
  b.put("Holiday/beach.jpg", "same bytes");
  a.put("only-a.jpg", "unique size on A");
  Result r = compare(false);
  EXPECT_TRUE(r.plan.missingOnA.empty());
  // The hash is empty because the file was never read: no file on B has its 16 bytes.
  EXPECT_EQ(r.plan.missingOnB, (std::vector<MirrorFile>{{"only-a.jpg", 16, {}}}));
  ASSERT_EQ(r.progress.size(), 2u);
  // The total of 20 covers the 10 bytes on each drive and is already known at the first report;
  // the counts run on from A to B rather than starting again.
  EXPECT_EQ(r.progress[0], (MirrorProgress{"Red", 10, 20, 1, 2}));
  EXPECT_EQ(r.progress[1], (MirrorProgress{"Blue", 20, 20, 2, 2}));
  EXPECT_EQ(r.reads.files, 2);  // the file of a size B lacks is never read

  Result second = compare(false);
  EXPECT_EQ(second.plan, r.plan);
  EXPECT_EQ(second.reads.files, 0);
  EXPECT_EQ(second.reads.bytes, 0);
  // Files settled from a stored fingerprint are reported as well, so progress is the same although
  // nothing was read.
  EXPECT_EQ(second.progress, r.progress);
}

// A save of a drive's index cut short by a power cut leaves its temporary at the drive's top; a
// mirror with nothing to carry there saves no index, so the comparison holding the drive takes it.
TEST_F(Compare, AComparisonTakesTheTemporaryOfAnIndexSaveCutShort) {
  a.put("IMG_0001.JPG", "same bytes");
  b.put("Holiday/beach.jpg", "same bytes");
  ASSERT_TRUE(compare(false).plan.isInStep());
  // Then the same comparison again, which reads nothing new and saves no index.
  const fs::path dead = b / "..vessik-index.json.tmp-Ab12Cd";
  test::writeFile(dead, R"({"entries":{"half)");
  test::writeFile(b / ".other.json.tmp-Ab12Cd", "not the index's");
  Result r = compare(false);
  EXPECT_TRUE(r.plan.isInStep());
  EXPECT_EQ(r.reads.files, 0);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(b / ".other.json.tmp-Ab12Cd"));
}

TEST_F(Compare, SameNameAndSizeIsOneFileUnlessThoroughReadsThem) {
  a.put("2023/IMG_0001.JPG", "photo one");
  b.put("2024/IMG_0001.JPG", "photo two");
  // Both files are called IMG_0001.JPG and hold 9 bytes, which is enough for a match here even
  // though folder and content differ.
  EXPECT_TRUE(compare(false).plan.isInStep());

  Result r = compare(true);
  EXPECT_EQ(r.plan.missingOnA,
            (std::vector<MirrorFile>{{"2024/IMG_0001.JPG", 9, sha256Hex("photo two")}}));
  EXPECT_EQ(r.plan.missingOnB,
            (std::vector<MirrorFile>{{"2023/IMG_0001.JPG", 9, sha256Hex("photo one")}}));
  // The folders differ, so neither file would land on a path that is already taken.
  EXPECT_TRUE(r.plan.clashesOnA.empty());
  EXPECT_EQ(r.progress.back(), (MirrorProgress{"Blue", 18, 18, 2, 2}));
}

// A name is matched whatever its letter case and composition, and every file of one drive that
// bears it is settled, however many there are.
TEST_F(Compare, EveryFileOfAMatchedNameAndSizeIsSettledUnread) {
  // All three files hold 3 bytes under one name, so the single file on B settles them together,
  // including those whose content differs from it.
  a.put("one/IMG_0001.JPG", "abc");
  a.put("two/IMG_0001.JPG", "xyz");
  a.put("three/img_0001.jpg", "def");
  a.put("Caf\xc3\xa9.jpg", "cafe1");
  a.put("z.jpg", "zz");
  b.put("IMG_0001.jpg", "abc");
  b.put("cafe\xcc\x81.JPG", "cafe1");
  b.put("y.jpg", "yy");
  Result r = compare(false);
  EXPECT_EQ(r.reads.files, 2);  // z.jpg and y.jpg, of one size
  EXPECT_EQ(paths(r.plan.missingOnA), Strings{"y.jpg"});
  EXPECT_EQ(paths(r.plan.missingOnB), Strings{"z.jpg"});
}

TEST_F(Compare, ADuplicateOnOneDriveIsReadThereOnly) {
  a.put("photo.jpg", "content");
  a.put("copy.jpg", "content");
  b.put("photo.jpg", "content");
  Result r = compare(false);
  EXPECT_EQ(r.reads.files, 1);
  // B does hold these bytes as photo.jpg, but that file was settled by name and left unread, so
  // the copy finds no fingerprint to match and counts as missing.
  EXPECT_EQ(paths(r.plan.missingOnB), Strings{"copy.jpg"});
  EXPECT_TRUE(r.plan.missingOnA.empty());
  EXPECT_TRUE(b.index().entries.empty());
  EXPECT_EQ(a.index().entries.count("copy.jpg"), 1u);
}

TEST_F(Compare, OneFileUnderTwoSizesClashesBothWays) {
  a.put("2024/a.jpg", "short");
  b.put("2024/a.jpg", "much longer");
  Result r = compare(false);
  EXPECT_EQ(r.plan.missingOnA, (std::vector<MirrorFile>{{"2024/a.jpg", 11, {}}}));
  EXPECT_EQ(r.plan.missingOnB, (std::vector<MirrorFile>{{"2024/a.jpg", 5, {}}}));
  // Each drive lacks the other's version yet has its own file at that very path, so the path is a
  // clash on both sides. The sizes, 5 and 11, match nothing across the drives, so nothing is read.
  EXPECT_EQ(r.plan.clashesOnA, Strings{"2024/a.jpg"});
  EXPECT_EQ(r.plan.clashesOnB, Strings{"2024/a.jpg"});
  EXPECT_EQ(r.reads.files, 0);
}

TEST_F(Compare, FilesThatVanishOrCannotBeReadCountAsMissing) {
  a.put("first.jpg", "12345");
  a.put("second.jpg", "123456");
  b.put("other-first.jpg", "12345");
  b.put("other-second.jpg", "abcdef");
  // A file swapped for a pipe cannot be read (and must not hang the comparison).
  ASSERT_EQ(::mkfifo((a / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", a / "piped.jpg");
  // The link's size is the length of its target, 4 for "pipe". A file of 4 bytes on B gives the
  // link a partner of equal size, without which it would never be opened.
  b.put("four.jpg", std::string(fs::read_symlink(a / "piped.jpg").string().size(), 's'));

  Result r = compare(false, [&](const MirrorProgress& p) {
    // This removes the file after the first read and before its own turn, when its size has
    // already been noted.
    if (p.filesRead == 1) fs::remove(a / "second.jpg");
  });
  EXPECT_EQ(paths(r.plan.missingOnB), (Strings{"piped.jpg", "second.jpg"}));
  EXPECT_EQ(paths(r.plan.missingOnA), (Strings{"four.jpg", "other-second.jpg"}));
  // Three files on each drive are reported, the vanished and the unreadable ones included, so
  // progress still reaches its total.
  EXPECT_EQ(r.progress.size(), 6u);
}

TEST_F(Compare, AMissingDriveFailsBeforeAnythingIsReadOrWritten) {
  // The two files share a size under different names, so a comparison that went ahead would read
  // them and save an index, changing the hash taken below.
  a.put("x.jpg", "x");
  b.put("y.jpg", "y");
  const std::string before = test::treeHash(a.dir.path()) + test::treeHash(b.dir.path());
  struct Case {
    std::set<fs::path> unmounted;
    fs::path named;
  };
  // With both drives gone, the error names A.
  const Case cases[] = {
      {{a.dir.path(), b.dir.path()}, a.dir.path()},
      {{b.dir.path()}, b.dir.path()},
      {{a.dir.path()}, a.dir.path()},
  };
  for (const auto& c : cases) {
    volumes->unmounted = c.unmounted;
    try {
      compare(false);
      ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
      EXPECT_EQ(e, EngineError::sourceMissing(c.named.string()));
      const std::string label = c.named == a.dir.path() ? "Red" : "Blue";
      EXPECT_EQ(e.message(),
                label + " isn't plugged in. Plug it back in and compare again; nothing was lost.");
    }
  }
  EXPECT_EQ(test::treeHash(a.dir.path()) + test::treeHash(b.dir.path()), before);
}

// All six files hold 9 bytes under unmatched names, so each needs reading. A's three come first,
// which makes the fourth read the first on B; the stop there leaves 3 fingerprints saved for A and
// 1 for B, although the comparison throws.
TEST_F(Compare, AStopWhileBIsReadKeepsTheFingerprintsMadeBeforeIt) {
  for (int i = 0; i < 3; ++i) {
    a.put("a" + std::to_string(i) + ".jpg", "content " + std::to_string(i));
    b.put("b" + std::to_string(i) + ".jpg", "content " + std::to_string(i));
  }
  EXPECT_THROW(compare(false,
                       [&](const MirrorProgress& p) {
                         if (p.label == "Blue" && p.filesRead == 4) control.stop();
                       }),
               EngineError);
  EXPECT_EQ(a.index().entries.size(), 3u);
  EXPECT_EQ(b.index().entries.size(), 1u);
}

TEST_F(Compare, AStopAskedForBeforehandIsNoticedAtTheFirstFileToRead) {
  a.put("same.jpg", "s");
  b.put("same.jpg", "s");
  control.stop();
  EXPECT_TRUE(compare(false).plan.isInStep());  // nothing to read: the plan comes back

  // Equal sizes under different names now force a read, and that is where the earlier stop takes
  // effect, before A has any fingerprint to save.
  a.put("renamed.jpg", "rr");
  b.put("other.jpg", "rr");
  try {
    compare(false);
    ADD_FAILURE() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), EngineError::Case::stopped);
  }
  EXPECT_FALSE(a.hasIndexFile());
}

TEST_F(Compare, ThoroughCheckingTrustsTheDrivesManifests) {
  a.put("DCIM/a.jpg", "alpha");
  b.put("Backup/a-renamed.jpg", "alpha");
  // Neither folder nor name agrees, so only the recorded hash can pair the two files without a
  // read.
  const std::string hash = sha256Hex("alpha");
  Manifest::appendEntries({{hash, "DCIM/a.jpg", 5, Date{0}, "Cam", "run", "a.jpg", {}}},
                          a.dir.path());
  Manifest::appendEntries({{hash, "Backup/a-renamed.jpg", 5, Date{0}, "Cam", "run", "a.jpg", {}}},
                          b.dir.path());
  Result r = compare(true);
  EXPECT_TRUE(r.plan.isInStep());
  EXPECT_EQ(r.reads.files, 0);
  EXPECT_EQ(r.progress.back(), (MirrorProgress{"Blue", 10, 10, 2, 2}));
}

TEST_F(Compare, HiddenAndUnreadableNamesStayOutAndOnlyTheIndexIsWritten) {
  // The byte 0xff cannot occur in UTF-8, so this file is left out of the count even though its
  // content would match.
  a.put("bad\xff.jpg", "abc");
  a.put("good.jpg", "abc");
  b.put("renamed.jpg", "abc");
  b.put("Trip.photoslibrary/db", "1234");
  // An index that cannot be parsed does not fail the comparison; it is replaced by one with a
  // single entry for good.jpg.
  a.put(".vessik-index.json", "corrupt");
  Result r = compare(false);
  EXPECT_TRUE(r.plan.isInStep());
  EXPECT_EQ(r.plan.filesOnA, 1);
  // The library folder is skipped as one item, its 4 bytes being those of the file inside.
  EXPECT_EQ(r.plan.skippedOnB, (std::vector<MirrorSkip>{{"Trip.photoslibrary", 4}}));
  EXPECT_EQ(a.index().entries.size(), 1u);
  EXPECT_EQ(b.index().entries.size(), 1u);
}

// The index is a drive's own cache: a drive found gone once its folder is held (pulled since the
// comparison first looked) leaves the folder its path leads to untouched.
TEST_F(Compare, TheIndexIsSavedOnlyOntoADriveFoundThereOnceHeld) {
  // The first question about the chosen drive is answered truthfully and later ones with false.
  // Questions about other folders do not advance the counter, since the path is compared first.
  struct GoneAfterFirstLook : FakeVolumes {
    fs::path drive;
    mutable int looks = 0;
    bool isMounted(const fs::path& folder) const override {
      if (folder == drive && looks++ > 0) return false;
      return FakeVolumes::isMounted(folder);
    }
  };
  auto gone = std::make_shared<GoneAfterFirstLook>();
  gone->drive = b.dir.path();
  a.put("one.jpg", "abc");
  b.put("renamed.jpg", "abc");
  const MirrorPlan plan = test::makeEngine(gone, store / "Journal")
                              ->mirrorPlan(a.destination, b.destination, false, control, {});
  // The comparison still returns a full plan; losing the drive costs it just the saved index.
  EXPECT_EQ(plan.filesOnB, 1);
  EXPECT_EQ(a.index().entries.size(), 1u);
  EXPECT_FALSE(b.hasIndexFile());
}
