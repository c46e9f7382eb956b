/*
 * Runs tidies against real temporary folders and checks what is left on disk. A tidy in place
 * moves files within one folder and writes a move log there, which undo reads to send each logged
 * file from its "to" back to its "from". A tidy by copy leaves the source alone, writes no move
 * log, and records what it placed in the target's manifest. Plans are either built by hand, to
 * force a mismatch or a refusal, or made by a scan followed by a plan. Several tests write a
 * crafted log or end a child process midway, then check that the next undo or apply copes with
 * what was left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/sha256.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/planning.hpp"
#include "engine/tidy/tidy_file_ops.hpp"
#include "engine/tidy/tidy_scan.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::may3;
using test::readFile;
using test::TempDir;
using test::writeFile;

// One test's world. The context is built from the control, volumes and mounts declared above it,
// so the member order matters: it must come last. Its progress callback captures this, so a Folder
// has to stay where it was made; a copy would report into the old one. Tests change control and
// volumes after construction and the next apply sees the change.
struct Folder {
  TempDir dir;
  RunControl control;
  test::FakeVolumes volumes;
  MountRoots mounts{{}, "/nonexistent"};
  std::vector<TidyProgress> reports;
  Tidy::TidyContext context{control, volumes, mounts, std::nullopt,
                            [this](const TidyProgress& p) { reports.push_back(p); }};
  // Not created here: it exists once a test writes a file below it or makes it. The name shows up
  // in failure texts such as "away on Photos is a link".
  fs::path root() const { return dir / "Photos"; }
};

// The size is what the plan believes the file holds. Apply compares it with the disk, so a wrong
// size here is how a test plays a file changed since the plan.
TidyMove step(std::string from, std::string to, std::int64_t size) {
  TidyMove m;
  m.from = std::move(from);
  m.to = std::move(to);
  m.size = size;
  return m;
}

// Source and target are the same root, as a tidy in place needs. The new folders are logged with
// the run, and undo removes them again once they are empty, so a test that expects its folder gone
// must list it here.
TidyPlan inPlacePlan(const fs::path& root, std::vector<TidyMove> moves,
                     std::vector<std::string> newFolders = {}) {
  TidyPlan plan;
  plan.source = root;
  plan.target = root;
  plan.mode = TidyMode::inPlace;
  plan.moves = std::move(moves);
  plan.newFolders = std::move(newFolders);
  return plan;
}

TEST(MoveLog, LoadsEmptyForMissingOrBadFilesAndRoundTrips) {
  TempDir dir;
  // A missing log is not an error: it loads as empty, and loading must not create the file, which
  // the next check confirms.
  EXPECT_EQ(MoveLog::load(dir.path()), MoveLog::empty());
  EXPECT_TRUE(fs::is_empty(dir.path()));

  MoveLog log;
  MoveRun run;
  run.id = "20240503-101500-abcdef01";
  run.date = may3();
  run.moves = {step("a/x.jpg", "2024/x.jpg", 3)};
  run.moves[0].date = may3();
  run.newFolders = {"2024"};
  run.removedFolders = {"a"};
  run.finished = true;
  // Two copies of one run, the later one undone. The last open run is therefore the first: the
  // search has to skip undone runs rather than take the newest.
  log.runs = {run, run};
  log.runs[1].undone = true;
  MoveLog::save(log, dir.path());
  EXPECT_EQ(MoveLog::load(dir.path()), log);
  // The saved JSON writes a slash as \/, so the search looks for the escaped bytes and not for the
  // plain path.
  EXPECT_NE(readFile(MoveLog::fileURL(dir.path())).find("\"2024\\/x.jpg\""), std::string::npos);
  ASSERT_TRUE(log.lastOpenRun());
  // Compares addresses, not values: the result points into the log's own runs, so it holds only
  // while that vector is left unchanged.
  EXPECT_EQ(log.lastOpenRun(), &log.runs[0]);

  json::Value broken = json::encode(log);
  // Drops one required key from one run. The load then gives up the whole log instead of filling
  // in a default, since a guessed "undone" could make undo act on the wrong run.
  broken["runs"][0].erase("undone");
  writeFile(MoveLog::fileURL(dir.path()), json::writePretty(broken));
  EXPECT_EQ(MoveLog::load(dir.path()), MoveLog::empty());
}

TEST(TidySummary, CountsEveryFileAndLeavesOutAnAbsentRun) {
  TidySummary summary;
  summary.placed = 3;
  summary.alreadyThere = 2;
  summary.skipped = {TidySkip{"a", TidySkipReason::empty, 0, {}}};
  summary.failed = {{"b", "not there any more"}};
  summary.target = "/data/x";
  // 3 placed + 2 already there + 1 skipped + 1 failed = 7, so no file drops out of the total.
  EXPECT_EQ(summary.fileCount(), 7);
  json::Value encoded = json::encode(summary);
  // A tidy without a move log has no run id. The key is left out altogether, and decoding must
  // accept its absence, as the round trip below shows.
  EXPECT_FALSE(encoded.contains("runId"));
  EXPECT_EQ(json::decode<TidySummary>(encoded), summary);
}

TEST(ApplyInPlace, LogsFirstMovesRemovesEmptyFoldersAndRewritesTheManifest) {
  Folder s;
  writeFile(s.root() / "A/x.jpg", "xxx");
  writeFile(s.root() / "A/y.jpg", "yy");
  // Lists x.jpg in the manifest before the tidy, so the test can see the entry's path follow the
  // file to B and return to A on undo.
  ManifestEntry entry;
  entry.sha256 = std::string(64, '0');
  entry.path = "A/x.jpg";
  entry.size = 3;
  Manifest::appendEntries({entry}, s.root());
  // x.jpg really holds 3 bytes, but y.jpg holds 2 where the plan says 5. The first move goes
  // through and the second is refused, without ending the run.
  auto plan =
      inPlacePlan(s.root(), {step("A/x.jpg", "B/x.jpg", 3), step("A/y.jpg", "B/y.jpg", 5)}, {"B"});
  auto summary = Tidy::apply(plan, s.context);
  EXPECT_EQ(summary.placed, 1);
  EXPECT_EQ(summary.failed,
            (std::map<std::string, std::string>{{"A/y.jpg", "changed since the plan"}}));
  EXPECT_TRUE(summary.removedFolders.empty());  // A still holds y.jpg
  EXPECT_EQ(readFile(s.root() / "B/x.jpg"), "xxx");
  EXPECT_EQ(Manifest::load(s.root()).entries.at(0).path, "B/x.jpg");
  auto log = MoveLog::load(s.root());
  ASSERT_EQ(log.runs.size(), 1u);
  EXPECT_TRUE(log.runs[0].finished);
  // The log keeps all planned moves, the failed one included, because it is written before the
  // files move. Undo must therefore work out from the disk which moves really happened.
  EXPECT_EQ(log.runs[0].moves, plan.moves);
  EXPECT_EQ(log.runs[0].id, summary.runId);
  ASSERT_EQ(s.reports.size(), 2u);
  // A move that fails still reports, so progress reaches 2 of 2 even though only one file was
  // placed.
  EXPECT_EQ(s.reports[1],
            (TidyProgress{TidyProgress::Phase::placing, 2, 2, 0, 0, "A/y.jpg", "B/y.jpg"}));

  auto back = Tidy::undo(s.root(), s.context);
  EXPECT_EQ(back.placed, 2);  // y.jpg never left, so it counts as back
  EXPECT_TRUE(back.failed.empty());
  EXPECT_EQ(back.removedFolders, (std::vector<std::string>{"B"}));
  EXPECT_EQ(readFile(s.root() / "A/x.jpg"), "xxx");
  EXPECT_EQ(Manifest::load(s.root()).entries.at(0).path, "A/x.jpg");
  EXPECT_TRUE(MoveLog::load(s.root()).runs[0].undone);
  // The only run is now marked undone, so there is nothing open to take back and a second undo is
  // an error, not a quiet success.
  EXPECT_THROW(Tidy::undo(s.root(), s.context), TidyError);
}

TEST(ApplyInPlace, ARealTidyAndItsUndoRestoreTheFolderExactly) {
  Folder s;
  writeFile(s.root() / "loose.jpg", "1");
  writeFile(s.root() / "old/IMG_0001.HEIC", "22");
  writeFile(s.root() / "old/IMG_0001.MOV", "333");
  writeFile(s.root() / "old/deep/GX010001.MP4", "4444");
  writeFile(s.root() / "old/deep/.DS_Store", "x");
  writeFile(s.root() / "keep/notes.txt", "");
  // Already holds the name that the top-level loose.jpg will want, with other bytes. The incoming
  // file must become loose_2.jpg and this one must stay untouched.
  writeFile(s.root() / "2024/2024-05-May/loose.jpg", "other");
  std::string before = test::treeHash(s.root());

  test::FakeCaptureDates dates;
  // IMG_0001.MOV is given no date on purpose: it ends up in Undated, apart from the HEIC of the
  // same name.
  dates.dates = {{"loose.jpg", may3()}, {"IMG_0001.HEIC", may3(1)}, {"GX010001.MP4", may3(40)}};
  auto scan = Tidy::scan(s.root(), dates, s.control, {});
  TidyOptions options;
  options.pattern = "{yyyy}/{yyyy}-{mm}-{month}";
  options.mode = TidyMode::inPlace;
  options.keepNames = true;
  options.timeZone = "UTC";
  options.monthLocale = "en_US_POSIX";
  auto plan = Tidy::plan(scan, std::nullopt, options, s.mounts, s.dir / "Pictures");
  auto summary = Tidy::apply(plan, s.context);
  EXPECT_TRUE(summary.failed.empty());
  EXPECT_EQ(summary.placed, static_cast<int>(plan.moves.size()));
  EXPECT_EQ(readFile(s.root() / "2024/2024-05-May/loose_2.jpg"), "1");
  EXPECT_EQ(readFile(s.root() / "Undated/IMG_0001.MOV"), "333");
  // Both folders go although old/deep still held a .DS_Store: that file does not keep a folder
  // from counting as empty. The folder "keep" is not listed, as its notes.txt stays.
  EXPECT_EQ(summary.removedFolders, (std::vector<std::string>{"old", "old/deep"}));
  EXPECT_NE(test::treeHash(s.root()), before);

  auto back = Tidy::undo(s.root(), s.context);
  EXPECT_TRUE(back.failed.empty());
  EXPECT_EQ(back.placed, summary.placed);
  // Undo leaves the log in place with its run marked undone. The first hash was taken without a
  // log, so it has to go before the two can match.
  fs::remove(MoveLog::fileURL(s.root()));
  writeFile(s.root() / "old/deep/.DS_Store", "x");  // removed with its emptied folder
  EXPECT_EQ(test::treeHash(s.root()), before);
}

// A subfolder tidied in place, then the folder above it: the subfolder's move log stays where
// it is, and its tidy can still be undone afterwards.
TEST(ApplyInPlace, ATidyOfTheFolderAboveLeavesASubfoldersLogAndItsUndo) {
  Folder s;
  writeFile(s.root() / "2026/a.jpg", "1");
  writeFile(s.root() / "2026/b.jpg", "22");
  test::FakeCaptureDates dates;
  dates.dates = {{"a.jpg", may3()}, {"b.jpg", may3(40)}};
  TidyOptions options;
  options.pattern = "{yyyy}-{mm}";
  options.mode = TidyMode::inPlace;
  options.keepNames = true;
  options.timeZone = "UTC";
  options.monthLocale = "en_US_POSIX";
  // Scans afresh on every call, so the second tidy plans from where the first one left the files.
  const auto tidy = [&](const fs::path& folder) {
    const auto scan = Tidy::scan(folder, dates, s.control, {});
    return Tidy::apply(Tidy::plan(scan, std::nullopt, options, s.mounts, s.dir / "Pictures"),
                       s.context);
  };
  const fs::path sub = s.root() / "2026";
  tidy(sub);
  const std::string subLog = readFile(MoveLog::fileURL(sub));
  tidy(s.root());
  EXPECT_EQ(readFile(MoveLog::fileURL(sub)), subLog);

  // The top's tidy taken back, then the subfolder's: every file where it began.
  Tidy::undo(s.root(), s.context);
  // Works only after the undo of the folder above. The subfolder's log names paths inside the
  // subfolder, and the outer tidy had moved those files; they must be back there first.
  const TidySummary back = Tidy::undo(sub, s.context);
  EXPECT_TRUE(back.failed.empty());
  EXPECT_EQ(back.placed, 2);
  EXPECT_EQ(readFile(sub / "a.jpg"), "1");
  EXPECT_EQ(readFile(sub / "b.jpg"), "22");
}

TEST(ApplyInPlace, AStopLeavesAnUnfinishedRunThatUndoTakesBack) {
  Folder s;
  std::vector<TidyMove> moves;
  for (int i = 0; i < 10; ++i) {
    std::string name = "f" + std::to_string(i) + ".jpg";
    writeFile(s.root() / name, "abc");
    moves.push_back(step(name, "D/" + name, 3));
  }
  auto plan = inPlacePlan(s.root(), moves, {"D"});
  std::vector<TidyMove> firstThree(moves.begin(), moves.begin() + 3);
  // What a crash after three moves leaves: the whole run logged, three files moved.
  MoveLog log;
  MoveRun run;
  run.id = "run";
  run.moves = moves;
  run.newFolders = {"D"};
  log.runs = {run};
  MoveLog::save(log, s.root());
  // Moves the files directly, without apply, so the log written above stays unfinished. A false
  // result means the move succeeded.
  for (const auto& m : firstThree) ASSERT_FALSE(Tidy::moveFile(s.root(), m.from, m.to, 3));

  auto back = Tidy::undo(s.root(), s.context);
  // 3 files are moved back and 7 never left; both kinds count as placed, 10 in all, because each
  // one is where the log says it began.
  EXPECT_EQ(back.placed, 10);
  EXPECT_TRUE(back.failed.empty());
  EXPECT_FALSE(fs::exists(s.root() / "D"));
  for (const auto& m : moves) EXPECT_TRUE(fs::exists(s.root() / m.from));

  s.control.stop();
  // The stop is asked for before apply starts, yet a run is logged: the log is saved first, so
  // whatever a stop interrupts can be undone.
  EXPECT_THROW(Tidy::apply(plan, s.context), EngineError);
  auto stopped = MoveLog::load(s.root());
  // The first run is the crafted one, undone above and kept as history. The second is the stopped
  // one, unfinished and therefore the one that the next undo would take.
  ASSERT_EQ(stopped.runs.size(), 2u);
  EXPECT_FALSE(stopped.runs[1].finished);
  EXPECT_EQ(stopped.lastOpenRun(), &stopped.runs[1]);
}

TEST(ApplyInPlace, RefusesCardsMissingFoldersAndTooLittleRoom) {
  Folder s;
  writeFile(s.root() / "DCIM/100GOPRO/GX010001.MP4", "x");
  // A thousand blank moves. Only their number matters here: it sets the room asked for in the
  // space check further down.
  auto plan = inPlacePlan(s.root() / "DCIM", std::vector<TidyMove>(1000));
  test::TempDir mountDir;
  auto mounts = test::fakeMounts(mountDir, {s.root()});
  // Same control and volumes, but with mounts that list the root as a mounted drive. With its DCIM
  // folder, that root is then taken for a camera card.
  Tidy::TidyContext onCard{s.control, s.volumes, mounts, std::nullopt, {}};
  try {
    Tidy::apply(plan, onCard);
    FAIL();
  } catch (const TidyError& error) {
    EXPECT_EQ(error, TidyError::cameraCard());
  }
  // The other direction: an ordinary source with a target on the card. It is refused too, before
  // the target folder is made.
  TidyPlan copyOnto;
  copyOnto.source = s.dir.path();
  copyOnto.target = s.root() / "Tidied";
  EXPECT_THROW(Tidy::apply(copyOnto, onCard), TidyError);
  EXPECT_FALSE(fs::exists(copyOnto.target));
  s.volumes.free = 1000;
  try {
    Tidy::apply(plan, s.context);
    FAIL();
  } catch (const TidyError& error) {
    // A tidy in place needs little room as it copies no photos: 1000 moves at 400 bytes each give
    // 400,000, on top of a fixed reserve of 67,108,864 bytes (64 MiB).
    EXPECT_EQ(error, TidyError::notEnoughSpace(400'000 + 67'108'864, 1000));
  }
  plan.source = s.dir / "gone";
  EXPECT_THROW(Tidy::apply(plan, s.context), TidyError);
  EXPECT_FALSE(fs::exists(MoveLog::fileURL(s.root() / "DCIM")));
}

TEST(ApplyInPlace, AnUnreadableLogIsSetAsideAndUndoFindsNothing) {
  Folder s;
  writeFile(MoveLog::fileURL(s.root()), "not json");
  // A log that can't be parsed loads as empty, so undo has no run to take back and throws.
  EXPECT_THROW(Tidy::undo(s.root(), s.context), TidyError);
  // Even a plan without moves logs a run. The bad log is renamed rather than overwritten, so its
  // bytes are still there for someone to look at.
  auto summary = Tidy::apply(inPlacePlan(s.root(), {}), s.context);
  EXPECT_EQ(summary.placed, 0);
  int asides = 0;
  for (const auto& e : fs::directory_iterator(s.root())) {
    // rfind with position 0 matches only at the start, so this is a prefix test; the rest of the
    // name varies.
    if (e.path().filename().string().rfind("vessik-moves.json.unreadable-", 0) == 0) ++asides;
  }
  EXPECT_EQ(asides, 1);
  auto log = MoveLog::load(s.root());
  ASSERT_EQ(log.runs.size(), 1u);
  EXPECT_TRUE(log.runs[0].finished);
}

// A tidy killed while it saved its log left that save's temporary at the folder's top: the next
// save of the log takes it away, but never the temporary of a save still under way, nor another
// file's.
TEST(ApplyInPlace, SavingTheLogRemovesTheTemporariesOfSavesThatDied) {
  Folder s;
  fs::create_directories(s.root());
  const fs::path log = MoveLog::fileURL(s.root());
  // The temporary comes with two descriptors, one for the data and one holding a lock. The lock is
  // what tells a live save from a dead one: closing it, as below, is what the end of the process
  // would do.
  const TemporaryFile dead = createTemporaryBeside(log);
  ::close(dead.fd);
  ::close(dead.lock);  // its writer is gone
  const TemporaryFile live = createTemporaryBeside(log);
  ::close(live.fd);  // its writer still holds the lock
  const TemporaryFile manifest = createTemporaryBeside(s.root() / "vessik-manifest.json");
  ::close(manifest.fd);
  ::close(manifest.lock);
  // An empty plan is enough, because apply saves the log even when there is nothing to move.
  Tidy::apply(inPlacePlan(s.root(), {}), s.context);
  EXPECT_FALSE(fs::exists(dead.path)) << "a dead save's temporary goes";
  EXPECT_TRUE(fs::exists(live.path)) << "a live save's temporary stays";
  EXPECT_TRUE(fs::exists(manifest.path)) << "another file's temporary is not the log's to take";
  ::close(live.lock);
  EXPECT_EQ(MoveLog::load(s.root()).runs.size(), 1u);
}

namespace {

// Undo of a move log written by hand (one open run of these moves and folders).
TidySummary undoCraftedLog(Folder& s, std::vector<TidyMove> moves,
                           std::vector<std::string> removedFolders,
                           std::vector<std::string> newFolders) {
  // The run is left neither finished nor undone, so undo picks it up as the last open run and
  // treats its contents as if a tidy had logged them.
  MoveLog log;
  MoveRun run;
  run.id = "crafted";
  run.moves = std::move(moves);
  run.removedFolders = std::move(removedFolders);
  run.newFolders = std::move(newFolders);
  log.runs = {run};
  MoveLog::save(log, s.root());
  return Tidy::undo(s.root(), s.context);
}

}  // namespace

TEST(Undo, MovesFromAnEditedLogNeverLeaveTheFolder) {
  Folder s;
  writeFile(s.dir / "outside.jpg", "o");
  writeFile(s.root() / "in.jpg", "i");
  // Undo runs a move backwards, so the first step would send in.jpg out to ../outside2.jpg, and
  // the second would fetch ../outside.jpg to /tmp/x.jpg. It also remakes removed folders and
  // removes new ones, so "../made-outside" would be created and ".." deleted. Each path has to be
  // checked, whichever side it is on.
  auto summary = undoCraftedLog(
      s, {step("../outside2.jpg", "in.jpg", 1), step("/tmp/x.jpg", "../outside.jpg", 1)},
      {"../made-outside"}, {".."});
  EXPECT_EQ(summary.placed, 0);
  EXPECT_EQ(summary.failed.size(), 2u);
  EXPECT_EQ(readFile(s.dir / "outside.jpg"), "o");
  EXPECT_EQ(readFile(s.root() / "in.jpg"), "i");
  EXPECT_FALSE(fs::exists(s.dir / "made-outside"));
  EXPECT_FALSE(fs::exists(s.dir / "outside2.jpg"));
}

TEST(Undo, NothingMovesMakesOrRemovesThroughALinkedFolderOfTheTidiedFolder) {
  // "Photos/away" is a link to a canary folder of the user's beside it. A crafted log takes a file
  // from there into the folder, sends one there, makes a folder there and removes one there; a
  // tidy in place sends one there. Each file stays, named with the link.
  Folder s;
  const fs::path canary = s.dir / "canary";
  writeFile(canary / "photo.jpg", "p");
  fs::create_directories(canary / "empty");
  writeFile(s.root() / "keep.jpg", "k");
  writeFile(s.root() / "a.jpg", "a");
  fs::create_directory_symlink(canary, s.root() / "away");
  const std::string before = test::treeHash(canary);
  const std::string words =
      "away on Photos is a link; Vessik writes only into real folders on a drive";

  // The tidy fails this one file rather than the whole run. Failures are keyed by the "from" path,
  // so a.jpg is the key while the text names the link.
  const TidySummary tidied =
      Tidy::apply(inPlacePlan(s.root(), {step("a.jpg", "away/a.jpg", 1)}), s.context);
  EXPECT_EQ(tidied.failed, (std::map<std::string, std::string>{{"a.jpg", words}}));

  // Backwards again: photo.jpg would be taken out of the linked folder and keep.jpg sent into it.
  // The keys below are still the "from" paths, so the second failure is listed as away/keep.jpg.
  const TidySummary back = undoCraftedLog(
      s, {step("photo.jpg", "away/photo.jpg", 1), step("away/keep.jpg", "keep.jpg", 1)},
      {"away/made"}, {"away/empty"});
  EXPECT_EQ(back.placed, 0);
  EXPECT_EQ(back.failed,
            (std::map<std::string, std::string>{{"photo.jpg", words}, {"away/keep.jpg", words}}));
  EXPECT_TRUE(back.removedFolders.empty());
  EXPECT_EQ(test::treeHash(canary), before);
  EXPECT_EQ(readFile(s.root() / "keep.jpg"), "k");
  EXPECT_EQ(readFile(s.root() / "a.jpg"), "a");
  EXPECT_FALSE(fs::exists(s.root() / "photo.jpg"));
}

TEST(ApplyCopy, CopiesVerifiedRecordsTheManifestAndLeavesTheSourceAlone) {
  Folder s;
  writeFile(s.root() / "a.jpg", "aaaa");
  writeFile(s.root() / "b.jpg", "bbbb");
  writeFile(s.root() / "c.jpg", "cccc");
  writeFile(s.root() / "d.jpg", "dd");
  fs::path target = s.dir / "Out";
  writeFile(target / "x/b.jpg", "bbbb");
  writeFile(target / "x/c.jpg", "zzzz");
  std::string sourceBefore = test::treeHash(s.root());
  TidyPlan plan;
  plan.source = s.root();
  plan.target = target;
  // One move for each outcome: a.jpg is copied, b.jpg finds its own bytes in place, c.jpg finds
  // other bytes under its name, d.jpg holds 2 bytes against a planned 3, and gone.jpg doesn't
  // exist.
  plan.moves = {step("a.jpg", "x/a.jpg", 4), step("b.jpg", "x/b.jpg", 4),
                step("c.jpg", "x/c.jpg", 4), step("d.jpg", "x/d.jpg", 3),
                step("gone.jpg", "x/gone.jpg", 1)};
  plan.moves[0].camera = "GoPro";
  plan.moves[0].date = may3();
  plan.alreadyThere = {"e.jpg"};
  auto summary = Tidy::apply(plan, s.context);
  // Counts a.jpg and b.jpg: a file whose bytes already stand at its destination is as good as
  // copied. The one already there comes from the plan's own list, e.jpg.
  EXPECT_EQ(summary.placed, 2);
  EXPECT_EQ(summary.alreadyThere, 1);
  EXPECT_EQ(summary.failed,
            (std::map<std::string, std::string>{{"c.jpg", "a different file took the name c.jpg"},
                                                {"d.jpg", "changed since the plan"},
                                                {"gone.jpg", "changed since the plan"}}));
  // No run id, as a copy writes no move log: the source is untouched, so there is nothing to undo.
  EXPECT_FALSE(summary.runId);
  EXPECT_EQ(readFile(target / "x/a.jpg"), "aaaa");
  EXPECT_EQ(readFile(target / "x/c.jpg"), "zzzz");
  auto manifest = Manifest::load(target);
  // b.jpg was there already with the same bytes and unlisted: it is recorded too.
  ASSERT_EQ(manifest.entries.size(), 2u);
  EXPECT_EQ(manifest.entries[1].path, "x/b.jpg");
  EXPECT_EQ(manifest.entries[1].sha256, sha256Hex("bbbb"));
  EXPECT_EQ(manifest.entries[0].path, "x/a.jpg");
  EXPECT_EQ(manifest.entries[0].camera, "GoPro");
  EXPECT_EQ(manifest.entries[0].originalName, "a.jpg");
  EXPECT_EQ(manifest.entries[0].captureDate, may3());
  EXPECT_EQ(test::treeHash(s.root()), sourceBefore);
  EXPECT_FALSE(fs::exists(MoveLog::fileURL(s.root())));
  EXPECT_FALSE(fs::exists(MoveLog::fileURL(target)));
  EXPECT_EQ(s.reports.size(), 1u);  // only copy attempts report
  s.volumes.free = 100;
  try {
    Tidy::apply(plan, s.context);
    FAIL();
  } catch (const TidyError& error) {
    // A copy asks for the planned sizes plus the same fixed reserve: 4 + 4 + 4 + 3 + 1 = 16. Files
    // already in the target from the first run are not taken off.
    EXPECT_EQ(error, TidyError::notEnoughSpace(67'108'864 + 16, 100));
  }
}

// A tidy by copy that is refused makes nothing on the drive: no empty folder is left where the
// copy would have gone.
TEST(ApplyCopy, ARefusedCopyLeavesNoFolderBehind) {
  Folder s;
  writeFile(s.root() / "a.jpg", "aaaa");
  // Neither Pictures nor the folder below it exists yet, so a refusal that came after making
  // folders would leave one of them behind.
  const fs::path target = s.dir / "Pictures/Shoot tidied";
  TidyPlan plan;
  plan.source = s.root();
  plan.target = target;
  plan.moves = {step("a.jpg", "2024/a.jpg", 4)};
  s.volumes.free = 100;
  EXPECT_THROW(Tidy::apply(plan, s.context), TidyError);
  EXPECT_FALSE(fs::exists(s.dir / "Pictures"));
  // A folder that stood before the tidy stays.
  fs::create_directories(s.dir / "Pictures");
  EXPECT_THROW(Tidy::apply(plan, s.context), TidyError);
  EXPECT_TRUE(fs::exists(s.dir / "Pictures"));
  EXPECT_FALSE(fs::exists(target));
}

TEST(ApplyCopy, AStopInsideACopyWritesWhatWasCopiedAndEnds) {
  Folder s;
  writeFile(s.root() / "a.jpg", "aaaa");
  writeFile(s.root() / "b.jpg", "bbbb");
  TidyPlan plan;
  plan.source = s.root();
  plan.target = s.dir / "Out";
  plan.moves = {step("a.jpg", "a.jpg", 4), step("b.jpg", "b.jpg", 4)};
  // The first report comes once a.jpg is placed, so the stop lands before b.jpg is finished.
  s.context.progress = [&](const TidyProgress&) { s.control.stop(); };
  try {
    Tidy::apply(plan, s.context);
    FAIL();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.kind(), EngineError::Case::stopped);
  }
  // The stop surfaces as an exception, but the manifest is written on the way out; otherwise a.jpg
  // would sit in the target unrecorded.
  EXPECT_EQ(Manifest::load(plan.target).entries.size(), 1u);
  EXPECT_FALSE(fs::exists(plan.target / "b.jpg"));
}

// A copy tidy that dies (between files, or inside a copy) leaves files placed and unrecorded;
// the tidy run again, with the same plan or a new one that finds them already there, ends with
// every file once in the target, recorded once with its hash, and no working file left.
TEST(ApplyCopy, ATidyCutShortIsRecordedWholeByTheNextOne) {
  struct Case {
    const char* name;
    bool insideACopy;  // the process dies with the next file's working copy begun
    bool newPlan;      // run again from a new plan rather than the same one
  };
  const Case cases[] = {{"between files, same plan", false, false},
                        {"between files, new plan", false, true},
                        {"inside a copy, same plan", true, false},
                        {"inside a copy, new plan", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder s;
    for (int i = 0; i < 6; ++i) {
      // Each file has its own length and letter, from 100 times 'a' to 105 times 'f', so a mix-up
      // of two files would show in the hashes.
      writeFile(s.root() / ("IMG_000" + std::to_string(i) + ".JPG"), std::string(100 + i, 'a' + i));
    }
    const fs::path target = s.dir / "Out";
    const auto planNow = [&] {
      test::FakeCaptureDates dates;
      auto scan = Tidy::scan(s.root(), dates, s.control, {});
      TidyOptions options;
      options.pattern = "{yyyy}";
      options.keepNames = true;
      options.timeZone = "UTC";
      options.monthLocale = "en_US_POSIX";
      return Tidy::plan(scan, target, options, s.mounts, s.dir / "Pictures");
    };
    const TidyPlan first = planNow();
    ASSERT_EQ(first.moves.size(), 6u);

    // The tidy runs in a child so that it can really die. An empty result means it ended inside
    // the callback; had apply returned, its text would come back here and fail the check.
    auto died = test::inChildProcess(
        [] { return true; },
        [&] {
          int placed = 0;
          s.context.progress = [&](const TidyProgress& p) {
            // Lets two files pass and dies on the third report. By then p.done is 3, so moves[3]
            // is the fourth file, the one whose working copy would have been begun. Leaving
            // through _exit runs no destructors and unwinds nothing, so the manifest is not
            // written.
            if (++placed < 3) return;
            if (c.insideACopy) {
              writeFile(partialPathFor(target / first.moves[static_cast<std::size_t>(p.done)].to),
                        "half a copy");
            }
            ::_exit(0);
          };
          Tidy::apply(first, s.context);
          return std::string("the tidy never died");
        });
    ASSERT_EQ(died, std::string());
    ASSERT_TRUE(Manifest::load(target).entries.empty()) << "a dead tidy wrote no record";

    const TidyPlan again = c.newPlan ? planNow() : first;
    if (c.newPlan) {
      EXPECT_EQ(again.alreadyThere.size(), 3u);
    }
    s.context.progress = {};
    auto summary = Tidy::apply(again, s.context);
    EXPECT_TRUE(summary.failed.empty());
    // The same plan counts all 6 as placed, three of them found with the right bytes. A new plan
    // splits them into 3 already there and 3 to place.
    EXPECT_EQ(summary.placed + summary.alreadyThere, 6);

    std::map<std::string, std::string> files;  // path -> hash
    for (const auto& item : fs::recursive_directory_iterator(target)) {
      const std::string rel = fs::relative(item.path(), target).generic_string();
      // Leaves out only the manifest, so a leftover working copy would turn up in the map and
      // break the comparison with the records.
      if (item.is_regular_file() && rel != Manifest::fileName) {
        files[rel] = sha256OfFile(item.path(), 4096);
      }
    }
    std::map<std::string, std::string> recorded;
    for (const auto& entry : Manifest::load(target).entries) {
      // emplace reports false when the path is already in the map, which is how a file recorded
      // twice is caught.
      EXPECT_TRUE(recorded.emplace(entry.path, entry.sha256).second) << entry.path << " twice";
    }
    EXPECT_EQ(recorded, files) << "every file once, recorded once, no working file left";
    EXPECT_EQ(files.size(), 6u);
  }
}

// A tidy by copy killed between the two files of a group numbered for a clash: the next tidy
// keeps the group whole under its number, records the file already placed there, and leaves no
// working copy behind.
TEST(ApplyCopy, AGroupCutShortBetweenItsFilesStaysWholeUnderItsNumber) {
  Folder s;
  writeFile(s.root() / "X.CR3", "the raw of this card");
  writeFile(s.root() / "X.JPG", "the jpeg of this card");
  const fs::path target = s.dir / "Out";
  // Both names are taken by files with other bytes, so the pair from this card must be numbered,
  // and both halves must get the same number.
  writeFile(target / "2024/X.CR3", "another raw");
  writeFile(target / "2024/X.JPG", "another jpeg");
  const auto planNow = [&] {
    test::FakeCaptureDates dates;
    dates.dates = {{"X.CR3", may3()}, {"X.JPG", may3()}};
    auto scan = Tidy::scan(s.root(), dates, s.control, {});
    TidyOptions options;
    options.pattern = "{yyyy}";
    options.keepNames = true;
    options.timeZone = "UTC";
    options.monthLocale = "en_US_POSIX";
    return Tidy::plan(scan, target, options, s.mounts, s.dir / "Pictures");
  };
  const TidyPlan first = planNow();
  ASSERT_EQ(first.moves.size(), 2u);
  // The order matters to the rest of the test: the raw goes first, so a death at the first report
  // leaves X_2.CR3 whole and X_2.JPG only begun.
  ASSERT_EQ(first.moves[0].to, "2024/X_2.CR3");
  ASSERT_EQ(first.moves[1].to, "2024/X_2.JPG");

  auto died =
      test::inChildProcess([] { return true; },
                           [&] {
                             s.context.progress = [&](const TidyProgress&) {
                               writeFile(partialPathFor(target / first.moves[1].to), "half a copy");
                               ::_exit(0);
                             };
                             Tidy::apply(first, s.context);
                             return std::string("the tidy never died");
                           });
  ASSERT_EQ(died, std::string());

  s.context.progress = {};
  // The new plan meets X_2.CR3 already in place. It must see it as this card's own file and keep
  // the JPG at _2; taking it for another clash would split the pair or copy the raw again as _3.
  const TidySummary summary = Tidy::apply(planNow(), s.context);
  EXPECT_TRUE(summary.failed.empty());
  std::map<std::string, std::string> files;  // path -> hash
  for (const auto& item : fs::recursive_directory_iterator(target)) {
    const std::string rel = fs::relative(item.path(), target).generic_string();
    if (item.is_regular_file() && rel != Manifest::fileName) {
      files[rel] = sha256OfFile(item.path(), 4096);
    }
  }
  const std::map<std::string, std::string> expected = {
      {"2024/X.CR3", sha256Hex("another raw")},
      {"2024/X.JPG", sha256Hex("another jpeg")},
      {"2024/X_2.CR3", sha256Hex("the raw of this card")},
      {"2024/X_2.JPG", sha256Hex("the jpeg of this card")}};
  EXPECT_EQ(files, expected) << "the group whole under _2, no working copy left";
  std::map<std::string, std::string> recorded;
  for (const auto& entry : Manifest::load(target).entries) recorded[entry.path] = entry.sha256;
  // Only this card's pair is recorded. The two files that stood there before stay out of the
  // manifest, since the tidy did not place them or match them to a source file.
  EXPECT_EQ(recorded, (std::map<std::string, std::string>{
                          {"2024/X_2.CR3", sha256Hex("the raw of this card")},
                          {"2024/X_2.JPG", sha256Hex("the jpeg of this card")}}));
}

}  // namespace
}  // namespace vessik
