// Names at the edges of what a drive takes: long names, taken names, and copies that overlap.

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/text.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::run::Outcome;
using test::run::RunFixture;

// Repeats whole pieces, so a two-byte character is not split and the byte length is exact: "é" 123
// times is 246 bytes.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Every name below the folder: none longer than a drive takes, none a partial.
void expectNoPartialAndShortNames(const fs::path& root) {
  for (auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // The size of a string counts bytes, not characters, which is what the limit is about. The
    // UTF-8 check catches a name cut in the middle of a character.
    EXPECT_LE(name.size(), nameByteLimit) << name;
    EXPECT_TRUE(isValidUtf8(name)) << name;
    EXPECT_FALSE(endsWith(name, ".vessik-partial")) << name;
  }
}

TEST(RunNames, ANameWhosePartialWouldNotFitIsCarriedUnderItsOwnName) {
  // 246 bytes of two-byte characters: the name fits, its partial name does not.
  for (const std::string& stem : {std::string(246, 'L'), repeated("é", 123)}) {
    RunFixture f(1);
    const std::string name = stem + ".JPG";
    // The two short names around the long one show that it does not keep its neighbours from being
    // copied.
    f.add("DCIM/A.JPG", 100);
    const std::string bytes = f.add("DCIM/" + name, 300);
    f.add("DCIM/Z.JPG", 200);

    Outcome outcome = f.perform();
    ASSERT_TRUE(outcome.summary) << outcome.otherError;
    EXPECT_EQ(outcome.summary->verdict, RunVerdict::clearCard(1));
    EXPECT_TRUE(outcome.summary->failed.empty());
    EXPECT_EQ(outcome.summary->copied, 3);
    EXPECT_EQ(test::readFile(f.landed(1, name)), bytes);
    EXPECT_TRUE(fs::exists(f.landed(1, "A.JPG")));
    EXPECT_TRUE(fs::exists(f.landed(1, "Z.JPG")));
    expectNoPartialAndShortNames(f.copies[0]);
  }
}

TEST(RunNames, ANameThatNoLongerFitsWithItsSuffixIsCutBeforeItsExtension) {
  RunFixture f(1);
  const std::string stem = repeated("é", 125);  // 250 bytes: "_2" would pass the limit
  const std::string name = stem + ".JPG";
  const std::string bytes = f.add("DCIM/" + name, 300);
  // Other bytes already hold the exact name on the copy, so the run has to add a suffix and may
  // not overwrite them.
  test::writeFile(f.landed(1, name), "someone else's file");

  Outcome outcome = f.perform();
  ASSERT_TRUE(outcome.summary) << outcome.otherError;
  EXPECT_EQ(outcome.summary->verdict, RunVerdict::clearCard(1));
  // The full name is 254 bytes and "_2" would make it 256. Dropping one "é" frees two bytes, so
  // the placed name is 248 + 2 + 4 = 254 again.
  const std::string placed = repeated("é", 124) + "_2.JPG";  // whole characters only
  EXPECT_EQ(test::readFile(f.landed(1, placed)), bytes);
  EXPECT_EQ(test::readFile(f.landed(1, name)), "someone else's file");
  Manifest manifest = Manifest::load(f.copies[0]);
  // The file that was there before the run is not taken into the manifest; the one entry is the
  // card's file under its shortened name.
  ASSERT_EQ(manifest.entries.size(), 1u);
  EXPECT_EQ(manifest.entries[0].path, std::string(test::run::cardFolder) + "/" + placed);
  expectNoPartialAndShortNames(f.copies[0]);
}

TEST(RunNames, ACrashWhileAShortenedPartialExistsIsFinishedByTheNextRun) {
  RunFixture f(1);
  const std::string name = repeated("é", 123) + ".JPG";
  const std::string bytes = f.add("DCIM/" + name, 300);
  f.add("DCIM/Z.JPG", 200);
  // Dies while the long-named file is being written.
  f.hooks.afterChunk = [&](const std::string& rel) {
    // Other files pass through this hook untouched, so the crash comes with the long-named file's
    // partial on the copy and its final name not yet given.
    if (rel == "DCIM/" + name) throw EngineError::simulatedCrash();
  };
  RunRequest request = f.request();
  ASSERT_TRUE(f.perform(request).endedWith(EngineError::Case::simulatedCrash));

  // The journal names the shortened partial (beside Z.JPG's, waiting for its batch), and that is
  // the file on the copy.
  std::optional<JobJournal> journal = f.journalOf(request.jobId);
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->partials.size(), 2u);
  const fs::path partial = journal->partials[1];
  EXPECT_TRUE(fs::exists(partial));
  // The partial's stem is cut to make room for its ending, but at least 200 bytes of the original
  // name must remain at its start.
  EXPECT_TRUE(partial.filename().string().starts_with(repeated("é", 100)));
  EXPECT_LE(partial.filename().string().size(), nameByteLimit);
  EXPECT_TRUE(isValidUtf8(partial.filename().string()));
  EXPECT_TRUE(endsWith(partial.filename().string(), ".vessik-partial"));

  // Without this the next run would crash at the same file.
  f.hooks.afterChunk = nullptr;
  // This run is not handed the crashed run's request, so it has to deal with the leftover partial
  // by itself.
  Outcome again = f.perform();
  ASSERT_TRUE(again.summary) << again.otherError;
  EXPECT_EQ(again.summary->verdict, RunVerdict::clearCard(1));
  EXPECT_EQ(test::readFile(f.landed(1, name)), bytes);
  std::vector<std::string> expected = {std::string(test::run::cardFolder) + "/" + name,
                                       std::string(test::run::cardFolder) + "/Z.JPG",
                                       "vessik-manifest.json"};
  // The lists are compared position by position, and "é" sorts after "Z" by its bytes, so the
  // expected names are sorted rather than written in order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(f.filesOn(1), expected) << "no _2, no partial";
  expectNoPartialAndShortNames(f.copies[0]);
}

TEST(RunNames, CopiesThatOverlapAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> copies;  // relative to the fixture's folder
    EngineError error;
  };
  // The errors number copies from 1 and name the offending copy first: with "c1/inner" listed
  // before "c1", copy 1 is inside copy 2. The link case has two different paths to one folder, so
  // comparing the paths as text would miss it.
  const std::vector<Case> cases = {
      {{"c1", "c1"}, EngineError::sameFolder(2, 1)},
      {{"c1", "link-to-c1"}, EngineError::sameFolder(2, 1)},
      {{"c1", "c1/inner"}, EngineError::copyInsideCopy(2, 1)},
      {{"c1/inner", "c1"}, EngineError::copyInsideCopy(1, 2)},
      {{"c1", "card/backup"}, EngineError::destinationOnCard(2)},
  };
  for (const Case& c : cases) {
    RunFixture f(1);
    f.add("DCIM/A.JPG", 100);
    fs::create_symlink(f.copies[0], f.dir / "link-to-c1");
    std::vector<fs::path> copies;
    for (const auto& rel : c.copies) {
      copies.push_back(f.dir / rel);
      fs::create_directories(copies.back());
      // Different paths get different disk names, so the expected refusal has to come from where
      // the folders lie and not from a shared disk name.
      f.volumes->disks[copies.back()] = "disk-" + rel;
    }
    RunRequest request = test::plan::request(f.card, copies);
    request.jobId = RunRequest::newJobId();
    Outcome outcome = f.perform(request);
    ASSERT_TRUE(outcome.error) << c.copies[1] << " " << outcome.otherError;
    EXPECT_EQ(*outcome.error, c.error) << outcome.error->message();
    EXPECT_EQ(outcome.names().back(), "error");
    // The folders themselves exist, made by the test, but neither a file nor a journal entry may
    // have been added by the refused run.
    EXPECT_TRUE(f.filesOn(1).empty());
    EXPECT_TRUE(f.journalEntries().empty());
  }
  EXPECT_EQ(EngineError::sameFolder(2, 1).message(), "Copy 2 is the same folder as copy 1.");
  EXPECT_EQ(EngineError::copyInsideCopy(1, 2).message(), "Copy 1 is inside copy 2.");
}

TEST(RunNames, ThePlanShowsTheNamesTheRunGivesWhereNamesAreTaken) {
  // Where a search that skips numbers found taken before could give another name than trying
  // each number again. Each case: files on the copy before, then the card's files (in group
  // order), each with its day and where it lands.
  const double may = test::run::cardDay, june = may + 31 * 86400;
  struct Card {
    std::string rel;
    double day;
    std::string becomes;
  };
  struct Case {
    const char* name;
    std::vector<std::string> held;
    std::vector<Card> card;
  };
  // In the first case the CR3 finds 1 and 2 taken, so its JPG goes with it to 3 although _2.JPG is
  // free; the lone JPG of 101CAM then takes that 2. In the second the CR3 is first free at 3 and
  // the JPG at 2, but _3.JPG is taken, so both get 4, leaving 2 and 3 to the later single files.
  const std::vector<Case> cases = {
      {"a number one member left free goes to a later group without that member",
       {"2024/2024-05/IMG_0001.JPG", "2024/2024-05/IMG_0001.CR3", "2024/2024-05/IMG_0001_2.CR3"},
       {{"DCIM/100CAM/IMG_0001.CR3", may, "2024/2024-05/IMG_0001_3.CR3"},
        {"DCIM/100CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_3.JPG"},
        {"DCIM/101CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_2.JPG"}}},
      {"members whose first free numbers differ take the next number free for all",
       {"2024/2024-05/IMG_0001.JPG", "2024/2024-05/IMG_0001.CR3", "2024/2024-05/IMG_0001_2.CR3",
        "2024/2024-05/IMG_0001_3.JPG"},
       {{"DCIM/100CAM/IMG_0001.CR3", may, "2024/2024-05/IMG_0001_4.CR3"},
        {"DCIM/100CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_4.JPG"},
        {"DCIM/101CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_2.JPG"},
        {"DCIM/102CAM/IMG_0001.CR3", may, "2024/2024-05/IMG_0001_3.CR3"}}},
      {"gaps among the copy's numbers are taken in order, then the numbers past them",
       {"2024/2024-05/IMG_0001.JPG", "2024/2024-05/IMG_0001_3.JPG"},
       {{"DCIM/100CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_2.JPG"},
        {"DCIM/101CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_4.JPG"},
        {"DCIM/102CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_5.JPG"}}},
      {"a partial file holds its number",
       {"2024/2024-05/IMG_0001.JPG", "2024/2024-05/IMG_0001_2.JPG.vessik-partial"},
       {{"DCIM/100CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_3.JPG"},
        {"DCIM/101CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_4.JPG"}}},
      {"each folder on the copy has numbers of its own",
       {"2024/2024-05/IMG_0001.JPG", "2024/2024-05/IMG_0001_2.JPG", "2024/2024-05/IMG_0001_3.JPG",
        "2024/2024-06/IMG_0001.JPG"},
       {{"DCIM/100CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_4.JPG"},
        {"DCIM/101CAM/IMG_0001.JPG", june, "2024/2024-06/IMG_0001_2.JPG"},
        {"DCIM/102CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_5.JPG"}}},
      {"a card name that looks suffixed is a name of its own",
       {"2024/2024-05/IMG_0001.JPG"},
       {{"DCIM/100CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_2.JPG"},
        {"DCIM/100CAM/IMG_0001_2.JPG", may, "2024/2024-05/IMG_0001_2_2.JPG"},
        {"DCIM/101CAM/IMG_0001.JPG", may, "2024/2024-05/IMG_0001_3.JPG"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f(1);
    // These bytes differ from the card's files, so a held name counts as taken and not as the same
    // file already present.
    for (const std::string& rel : c.held) test::writeFile(f.copies[0] / rel, "earlier card");
    std::map<std::string, std::string> wanted;  // source -> where it lands
    for (const Card& file : c.card) {
      f.add(file.rel, 100);
      test::setModificationTime(f.card / file.rel, file.day);
      wanted[file.rel] = file.becomes;
    }

    // The plan is asked for before the run, while the copy holds just the earlier files;
    // afterwards the run's own files would take the names.
    const PlanReport plan = f.engine()->plan(f.request(), [](const EngineEvent&) {});
    std::vector<std::string> planned;
    for (const FolderLanding& landing : plan.landing) {
      for (const std::string& name : landing.names) planned.push_back(landing.folder + "/" + name);
    }
    std::vector<std::string> expected;
    for (const auto& [source, becomes] : wanted) expected.push_back(becomes);
    // The plan lists names by folder without their sources, so it can be compared only as a sorted
    // list. Which source gets which name is checked on the run's events below.
    std::sort(planned.begin(), planned.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(planned, expected) << "the plan";

    Outcome run = f.perform();
    ASSERT_TRUE(run.summary) << run.otherError;
    std::map<std::string, std::string> landed;
    // A file without a destination becomes an empty string, so it shows up as a difference in the
    // map instead of throwing.
    for (const auto& file : run.files()) landed[file.sourcePath] = file.destPath.value_or("");
    EXPECT_EQ(landed, wanted) << "the run";
  }
}

// Lists the copy's folders for the names' suffixes only once both runs have come to it, so that
// neither has made a file yet when the other chooses its names.
class BothListFirst : public FileOps {
 public:
  std::vector<std::string> namesIn(const fs::path& folder) override {
    // The real listing is taken before the wait, so what a run goes on with was read before the
    // other was let past this point.
    std::vector<std::string> names = FileOps::namesIn(folder);
    std::unique_lock lock(mutex_);
    // The count does not go down, so only the first two arrivals meet here; later listings pass
    // without waiting.
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return arrived_ >= 2; });
    return names;
  }
  /// A run that ended holds the other back no longer.
  void ended() {
    std::lock_guard lock(mutex_);
    // Adding 2 reaches the threshold alone, even if the run ended before it listed anything;
    // otherwise the other run could wait here for ever.
    arrived_ += 2;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
};

TEST(RunNames, TwoRunsIntoOneCopyAtOnceBothPlaceEveryFileOnce) {
  // Two cards with the same names, or the same card twice: a name the other run took first gets
  // "_2" only when its file holds other bytes; the same bytes there are that file, placed once.
  for (const bool sameCard : {false, true}) {
    SCOPED_TRACE(sameCard ? "the same card twice" : "two cards");
    RunFixture f(1);
    const fs::path card2 = sameCard ? f.card : f.dir / "card2";
    f.volumes->disks[card2] = sameCard ? "card" : "card2";
    std::map<std::string, int> wanted;  // hash -> times expected
    for (int i = 0; i < 60; ++i) {
      const std::string rel = "DCIM/IMG_" + std::to_string(1000 + i) + ".JPG";
      wanted[sha256Hex(f.add(rel, 2000 + i))] = 1;
      if (sameCard) continue;
      // The second card's file has the same name and size as the first's but other bytes, so only
      // the content tells the two apart.
      const std::string other = test::run::content("second " + rel, 2000 + i);
      test::writeFile(card2 / rel, other);
      test::setModificationTime(card2 / rel, test::run::cardDay);
      wanted[sha256Hex(other)] = 1;
    }
    RunRequest first = f.request();
    RunRequest second = test::plan::request(card2, f.copies);
    second.jobId = RunRequest::newJobId();
    second.chunkSize = first.chunkSize;

    // Two runs of one card take turns (the card's lock), so only two cards can meet at the
    // listing; the same card's second run finds the first one's files there.
    BothListFirst listing;
    std::optional<ScopedFileOps> scope;
    // With one card this would deadlock: the run holding the card's lock would wait at the listing
    // for the other, which cannot get there until the lock is released.
    if (!sameCard) scope.emplace(listing);
    Outcome a, b;
    std::thread one([&] {
      a = f.perform(first);
      // Called once perform has returned, whether the run succeeded or failed, so a failure shows
      // in the checks below and not as a hang.
      listing.ended();
    });
    std::thread two([&] {
      b = f.perform(second);
      listing.ended();
    });
    one.join();
    two.join();
    for (const Outcome* outcome : {&a, &b}) {
      ASSERT_TRUE(outcome->summary) << outcome->otherError;
      EXPECT_EQ(outcome->summary->verdict, RunVerdict::clearCard(1));
      if (!sameCard) {
        EXPECT_EQ(outcome->summary->copied, 60);
      }
    }
    if (sameCard) {
      // Which thread gets the card's lock first is not fixed, so the test checks the sum: 60 from
      // one run and 0 from the other, in either order.
      EXPECT_EQ(a.summary->copied + b.summary->copied, 60);
    }

    std::map<std::string, int> found;
    for (const auto& rel : f.filesOn(1)) {
      if (rel == "vessik-manifest.json") continue;
      // Files are counted by content because which card's file ends up with "_2" depends on
      // timing. Two cards must give 120 hashes and one card 60, each found once; a file placed
      // twice would count 2.
      ++found[sha256Hex(test::readFile(f.copies[0] / rel))];
    }
    EXPECT_EQ(found, wanted);
    Manifest manifest = Manifest::load(f.copies[0]);
    std::map<std::string, int> recorded;
    for (const auto& entry : manifest.entries) ++recorded[entry.sha256];
    // Both runs write to the same manifest, so this fails if one run's write loses the other's
    // entries or records a file twice.
    EXPECT_EQ(recorded, wanted);
    expectNoPartialAndShortNames(f.copies[0]);
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vessik
