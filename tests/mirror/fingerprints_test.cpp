/*
 * Each test puts files on a drive, runs fingerprints() over a list of them and judges the pass by
 * the returned map, the progress calls and the number of files and bytes read. A quick pass yields
 * sample fingerprints and a thorough one yields SHA-256 hashes of the content. The index saved on
 * the drive links one pass to the next, so several tests run twice on the same drive and compare
 * what the second pass still had to read. The manifest is the other source a thorough pass may
 * take a hash from.
 */
#include "engine/mirror/fingerprints.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/sha256.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::readFile;
using vessik::test::setModificationTime;

namespace {

struct Outcome {
  std::map<std::string, std::string> prints;
  std::vector<std::int64_t> progress;
  ContentReads reads;
};

// The read counters are running totals, so the cost of a pass is the difference between two
// snapshots. When fingerprints() throws, the Outcome is lost with it, and a test that stops a pass
// must collect what it needs through afterFile.
Outcome run(const Drive& drive, const std::vector<MirrorFile>& files, bool thorough,
            RunControl& control, const std::function<void(std::size_t)>& afterFile = {}) {
  Outcome out;
  ContentReads before = contentReadsSoFar();
  out.prints = fingerprints(files, drive.destination, thorough, control, [&](std::int64_t bytes) {
    out.progress.push_back(bytes);
    // The current report is already in the list, so afterFile receives a count that starts at 1.
    if (afterFile) afterFile(out.progress.size());
  });
  out.reads = {contentReadsSoFar().files - before.files, contentReadsSoFar().bytes - before.bytes};
  return out;
}

Outcome run(const Drive& drive, const std::vector<MirrorFile>& files, bool thorough) {
  RunControl control;
  return run(drive, files, thorough, control);
}

// Computes the expected sample straight from the file, independently of the index. The result is
// dereferenced unchecked, so the file must exist and be readable.
std::string sampleOf(const Drive& drive, const MirrorFile& file) {
  return *sampleFingerprint(drive / file.path, file.size);
}

}  // namespace

TEST(Fingerprints, ASecondQuickPassTrustsTheIndexAndReadsNothing) {
  Drive drive(1, "A");
  // Larger than the 131072 bytes a quick pass takes from a file, so sampling shows in the numbers:
  // 200000 bytes count as 131072, while the 5 bytes of a.jpg count in full.
  const std::string big(200000, 'b');
  drive.put("a.jpg", "alpha");
  drive.put("DCIM/b.mov", big);
  std::vector<MirrorFile> files{{"a.jpg", 5, {}}, {"DCIM/b.mov", 200000, {}}};

  Outcome first = run(drive, files, false);
  EXPECT_EQ(first.prints,
            (std::map<std::string, std::string>{{"a.jpg", sampleOf(drive, files[0])},
                                                {"DCIM/b.mov", sampleOf(drive, files[1])}}));
  EXPECT_EQ(first.progress, (std::vector<std::int64_t>{5, 131072}));
  EXPECT_EQ(first.reads.bytes, 5 + 131072);
  ASSERT_EQ(drive.index().entries.size(), 2u);
  EXPECT_EQ(drive.index().entries.at("DCIM/b.mov").sample, first.prints.at("DCIM/b.mov"));
  EXPECT_FALSE(drive.index().entries.at("DCIM/b.mov").sha256);

  Outcome second = run(drive, files, false);
  EXPECT_EQ(second.prints, first.prints);
  // Progress advances by the same amounts even though nothing is read, so it measures the work
  // covered and not the bytes fetched.
  EXPECT_EQ(second.progress, first.progress);
  EXPECT_EQ(second.reads.files, 0);
  EXPECT_EQ(second.reads.bytes, 0);
}

TEST(Fingerprints, AChangedModificationTimeMeansReadingAgain) {
  Drive drive(1, "A");
  drive.put("a.jpg", "alpha");
  std::vector<MirrorFile> files{{"a.jpg", 5, {}}};
  // Quarter and half seconds are exact in binary floating point, which lets the index entries
  // below be compared for equality.
  setModificationTime(drive / "a.jpg", 1700000000.25);
  Outcome thorough = run(drive, files, true);
  EXPECT_EQ(thorough.prints.at("a.jpg"), sha256Hex("alpha"));
  EXPECT_EQ(drive.index().entries.at("a.jpg"),
            (DriveIndex::Entry{5, 1700000000.25, sha256Hex("alpha"), std::nullopt}));

  // Quick after thorough: the full hash stays and the sample joins it.
  Outcome quick = run(drive, files, false);
  // The index already matches in size and time, but it holds only the full hash, which cannot
  // stand in for a sample.
  EXPECT_EQ(quick.reads.files, 1);
  EXPECT_EQ(drive.index().entries.at("a.jpg"),
            (DriveIndex::Entry{5, 1700000000.25, sha256Hex("alpha"), quick.prints.at("a.jpg")}));

  // Same size, new time: read again, and the old full hash is no longer vouched for.
  drive.put("a.jpg", "omega");
  // "alpha" and "omega" are both 5 bytes long, so the time is the only recorded sign of the
  // change. Setting it explicitly keeps the test independent of how fast it runs.
  setModificationTime(drive / "a.jpg", 1700000001.5);
  Outcome again = run(drive, files, false);
  EXPECT_EQ(again.reads.files, 1);
  EXPECT_NE(again.prints.at("a.jpg"), quick.prints.at("a.jpg"));
  // Keeping the old hash would pair the content of "alpha" with the time of "omega", and a later
  // thorough pass would accept it.
  EXPECT_EQ(drive.index().entries.at("a.jpg"),
            (DriveIndex::Entry{5, 1700000001.5, std::nullopt, again.prints.at("a.jpg")}));
}

TEST(Fingerprints, ThoroughTrustsTheManifestForFilesOfTheRecordedSize) {
  Drive drive(1, "A");
  drive.put("a.jpg", "changed since");
  drive.put("b.jpg", "bravo");
  // The size matches the 13 bytes of "changed since", but the hash is deliberately not the real
  // one: getting it back proves that it came from the manifest.
  ManifestEntry a{std::string(64, 'a'), "a.jpg", 13, Date{0}, "Cam", "run", "a.jpg", {}};
  ManifestEntry b{std::string(64, 'b'), "b.jpg", 999, Date{0}, "Cam", "run", "b.jpg", {}};
  ManifestEntry later{std::string(64, 'c'), "a.jpg", 13, Date{0}, "Cam", "run2", "a.jpg", {}};
  Manifest::appendEntries({a, b, later}, drive.dir.path());

  Outcome out = run(drive, {{"a.jpg", 13, {}}, {"b.jpg", 5, {}}}, true);
  EXPECT_EQ(out.prints.at("a.jpg"), std::string(64, 'a'));  // first entry wins, file unread
  EXPECT_EQ(out.prints.at("b.jpg"), sha256Hex("bravo"));    // the size differs: read in full
  EXPECT_EQ(out.reads.files, 1);
  EXPECT_EQ(out.progress, (std::vector<std::int64_t>{13, 5}));
  EXPECT_EQ(drive.index().entries.count("a.jpg"), 0u);  // vouched hashes are not copied in
}

TEST(Fingerprints, AFileThatCannotBeReadGetsNoneButStillAdvancesProgress) {
  Drive drive(1, "A");
  drive.put("here.jpg", "x");
  // Progress for an unreadable file comes from the listed size: 500000 for gone.jpg in a thorough
  // pass, 131072 in a quick one. The last path leads out of the drive and gets no fingerprint
  // either.
  std::vector<MirrorFile> files{
      {"gone.jpg", 500000, {}}, {"here.jpg", 1, {}}, {"../outside.jpg", 3, {}}};
  for (bool thorough : {false, true}) {
    Outcome out = run(drive, files, thorough);
    EXPECT_EQ(out.prints.size(), 1u);
    EXPECT_EQ(out.progress, (std::vector<std::int64_t>{thorough ? 500000 : 131072, 1, 3}));
  }
  // Both passes share one index, and the files that failed leave no entry in it.
  EXPECT_EQ(drive.index().entries.size(), 1u);
}

TEST(Fingerprints, TheIndexIsSavedEvery300AndOnAStopWithTheWorkSinceThen) {
  Drive drive(1, "A");
  std::vector<MirrorFile> files;
  for (int i = 0; i < 305; ++i) {
    std::string name = "f" + std::to_string(i) + ".jpg";
    drive.put(name, name);
    files.push_back({name, static_cast<std::int64_t>(name.size()), {}});
  }
  RunControl control;
  std::size_t savedAt300 = 0;
  EXPECT_THROW(run(drive, files, false, control,
                   [&](std::size_t done) {
                     if (done == 299) {
                       EXPECT_FALSE(drive.hasIndexFile());
                     }
                     // The save comes before the progress call of the 300th file, so the index can
                     // be read from inside the callback.
                     if (done == 300) savedAt300 = drive.index().entries.size();
                     if (done == 302) control.stop();
                   }),
               EngineError);
  EXPECT_EQ(savedAt300, 300u);
  // The 300 saved on the way plus the two finished before the stop; the 303rd file is never
  // recorded.
  EXPECT_EQ(drive.index().entries.size(), 302u);

  // A stop with nothing new since the last save writes nothing.
  fs::remove(drive / DriveIndex::fileName);
  RunControl stopped;
  stopped.stop();
  EXPECT_THROW(run(drive, files, false, stopped), EngineError);
  EXPECT_FALSE(drive.hasIndexFile());
}

TEST(Fingerprints, AnIndexThatDoesNotDecodeIsSetAsideAndRebuilt) {
  Drive drive(1, "A");
  drive.put("a.jpg", "alpha");
  // Well-formed JSON whose entry has nothing but a size, so it is the decoding of the entry that
  // fails.
  drive.put(DriveIndex::fileName, R"({"entries":{"old.jpg":{"size":3}}})");
  Outcome out = run(drive, {{"a.jpg", 5, {}}}, false);
  DriveIndex index = drive.index();
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.entries.at("a.jpg").sample, out.prints.at("a.jpg"));
  int setAside = 0;
  for (const auto& e : fs::directory_iterator(drive.dir.path())) {
    // rfind with position 0 matches only at the start of the name, which makes this a prefix test.
    if (e.path().filename().string().rfind(".vessik-index.json.unreadable-", 0) == 0) {
      ++setAside;
      // The old index is kept byte for byte under its new name.
      EXPECT_EQ(readFile(e.path()), R"({"entries":{"old.jpg":{"size":3}}})");
    }
  }
  EXPECT_EQ(setAside, 1);
}

// Only the forms this code writes are trusted from the index and the manifest: any other text
// there (a damaged file, another writer) means reading the file again, never taking it on trust.
TEST(Fingerprints, ARecordedFingerprintInAnyOtherFormIsReadAgain) {
  const std::string upper(64, 'A');
  struct Case {
    bool thorough;
    std::optional<std::string> indexSha;
    std::optional<std::string> indexSample;
    std::optional<std::string> manifestSha;
  };
  // Each case spoils one recorded value and picks the mode that would use it: upper-case digits,
  // 63 digits instead of 64, a missing or miswritten prefix, a sample where a full hash belongs,
  // or a letter outside hexadecimal.
  const Case cases[] = {
      {false, {}, "sample:" + upper, {}},
      {false, {}, "sample:" + std::string(63, 'a'), {}},
      {false, {}, std::string(64, 'a'), {}},
      {false, {}, "Sample:" + std::string(64, 'a'), {}},
      {true, upper, {}, {}},
      {true, "sample:" + std::string(64, 'a'), {}, {}},
      {true, {}, {}, upper},
      {true, {}, {}, std::string(64, 'g')},
  };
  for (const Case& c : cases) {
    Drive drive(1, "A");
    drive.put("a.jpg", "alpha");
    setModificationTime(drive / "a.jpg", 1700000000.25);
    DriveIndex index;
    // Size and time match the file, so the form of the fingerprint is the only reason left to read
    // it again.
    index.entries["a.jpg"] = {5, 1700000000.25, c.indexSha, c.indexSample};
    DriveIndex::write(drive.dir.path(), index);
    if (c.manifestSha) {
      Manifest::appendEntries({{*c.manifestSha, "a.jpg", 5, Date{0}, "Cam", "run", "a.jpg", {}}},
                              drive.dir.path());
    }
    const MirrorFile file{"a.jpg", 5, {}};
    Outcome out = run(drive, {file}, c.thorough);
    const std::string fresh = c.thorough ? sha256Hex("alpha") : sampleOf(drive, file);
    EXPECT_EQ(out.reads.files, 1) << c.indexSha.value_or("") << c.indexSample.value_or("");
    EXPECT_EQ(out.prints.at("a.jpg"), fresh);
  }
}
