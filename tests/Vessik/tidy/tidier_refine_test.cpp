// Refining a tidied folder through the Tidier: reuse of the tidy just handed back, the refine's
// scan, apply and undo as jobs, and the guards that keep a refine from overlapping other work.

#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/sortwords/notes_location.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "app_test.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "tidy/tidy_fakes.hpp"

namespace vessik::app::test {

namespace {

/// A folder of three photos on three days, tidied in place and handed back.
fs::path threeDaysTidiedInPlace(Bench& b) {
  const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}, {"a3.jpg", 2}});
  b.tidier->checkIn(a);
  b.settle();
  // Set after the check-in, which would put the mode back to copy. The change makes a new plan,
  // and the settle below waits for it before the carry.
  b.tidier->setMode(TidyMode::inPlace);
  b.settle();
  b.tidier->carry();
  b.settle();
  return a;
}

// Keeps the scan's order, so its first entry can be set against the first move of a plan.
std::vector<std::string> rels(const TidyScan& scan) {
  std::vector<std::string> out;
  for (const TidyFile& file : scan.files) out.push_back(file.rel);
  return out;
}

/// The tidy's notes rule over a disk that is this computer's own or not.
class Disk : public RoomyVolumes {
 public:
  explicit Disk(bool internal) : internal_(internal) {}
  bool isInternal(const std::filesystem::path&) const override { return internal_; }

 private:
  bool internal_;
};

// Reads the collections back from disk, so it shows what a tidy or its undo really saved rather
// than what the Tidier holds in memory. Without notes the collections are looked for by the folder
// alone.
std::vector<std::string> collectionPaths(const fs::path& root,
                                         const std::optional<fs::path>& notes) {
  std::vector<std::string> paths;
  for (const auto& [key, sort] : ShootCollections::load(root, notes))
    for (const FootageCollection& collection : sort.collections)
      paths.insert(paths.end(), collection.paths.begin(), collection.paths.end());
  return paths;
}

// Finds the choice by its split value, not its position in the list. "none" means the sheet does
// not offer collections at all, so a comparison with the expected words fails clearly.
QString collectionsSubtitle(const Tidier& tidier) {
  for (const QVariant& choice : tidier.refineView().value("choices").toList())
    if (choice.toMap().value("split") == "collections")
      return choice.toMap().value("subtitle").toString();
  return "none";
}

}  // namespace

class TidierRefineTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The tidy keeps a folder's notes where the folder sorter does: under user data for a folder on
  // this computer's own disk or on a card, else inside the folder.
  void theNotesFolderFollowsTheSortersRule() {
    TestFolders folders;
    const fs::path userData = folders.path("data");
    const fs::path folder = folders.path("Trip");
    struct Row {
      bool internal;
      bool card;
      bool underUserData;
    };
    // The rows cover all four pairs of internal and card. The notes stay inside the folder in just
    // one case, a disk that is neither: {false, false} gives no path under user data.
    for (const Row& row : {Row{true, false, true}, Row{false, false, false}, Row{false, true, true},
                           Row{true, true, true}}) {
      const auto rule = TidyServices::sortNotesFolder(
          std::make_shared<Disk>(row.internal), [card = row.card](const fs::path&) { return card; },
          userData);
      const auto sorters = notesFolder(folder, row.internal, row.card, userData);
      QCOMPARE(rule(folder), sorters);
      // Checked against the table as well, because the comparison above would also pass if both
      // rules were wrong in the same way.
      QCOMPARE(rule(folder).has_value(), row.underUserData);
    }
    // This computer's services ask the disk inspector (a test folder is on no card).
    fs::create_directories(folder);
    // The expected value asks the real disk inspector too, so the test holds whether the temporary
    // folder is on an internal disk or not.
    QCOMPARE(TidyServices::ofThisComputer().notesFolder(folder),
             notesFolder(folder, DiskInspector().isInternal(folder), false, userDataFolder()));
  }

  // A folder sorted on this computer keeps its collections under user data: a tidy in place and
  // its undo carry them along, and the refine sheet offers them.
  void aSortsCollectionsUnderUserDataFollowTheTidyAndItsUndo() {
    // Made before the bench, whose notes rule needs the user data path when it is built.
    TestFolders data;
    const fs::path userData = data.path("data");
    Bench b(false,
            TidyServices::sortNotesFolder(
                std::make_shared<Disk>(true), [](const fs::path&) { return false; }, userData));
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}, {"a3.jpg", 2}});
    const std::optional<fs::path> notes = notesFolder(a, true, false, userData);
    // Makes sure the notes really lie under user data; otherwise the checks below would say
    // nothing about that case.
    QVERIFY(notes && notes->string().starts_with(userData.string()));
    ShootCollections sort;
    sort.folder = "";
    // Paths are relative to the sorted folder. a2.jpg is left out, so the test also shows that the
    // tidy adds no file to a collection when it moves all three.
    sort.collections = {FootageCollection("trip", "Trip", "TRP", FootageCollection::Source::files,
                                          {"a1.jpg", "a3.jpg"})};
    ShootCollections::save(sort, a, notes);

    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.tidier->setMode(TidyMode::inPlace);
    QVERIFY(b.settle());
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::handBack);
    const std::string month = "2024/2024-05-May";
    // Each path follows its file's move: "a1.jpg" becomes "2024/2024-05-May/a1.jpg". The same
    // notes path is read before and after, as the tidied folder itself stays where it is.
    QCOMPARE(collectionPaths(a, notes),
             (std::vector<std::string>{month + "/a1.jpg", month + "/a3.jpg"}));
    QVERIFY(!fs::exists(a / "Vessik Notes"));

    b.tidier->startRefining(a, std::nullopt);
    // Read without a settle: the collections are there as soon as the sheet opens.
    QCOMPARE(b.tidier->refineCollections().size(), std::size_t{1});
    QCOMPARE(collectionsSubtitle(*b.tidier), QString("Only the ones you kept in Sort"));
    b.tidier->setRefining(std::nullopt);

    b.tidier->undo();
    QVERIFY(b.settle());
    QVERIFY(b.state().undoneCount);
    QCOMPARE(collectionPaths(a, notes), (std::vector<std::string>{"a1.jpg", "a3.jpg"}));
  }

  void rightAfterAnInPlaceTidyTheRefineNeedsNoScan_thenAppliesAndUndoes() {
    Bench b;
    const fs::path a = threeDaysTidiedInPlace(b);
    QCOMPARE(b.state().stage, TidyStage::handBack);
    const std::string month = "2024/2024-05-May";
    ShootCollections sort;
    sort.folder = "";
    // Saved after the tidy, so the path already names the month folder.
    sort.collections = {FootageCollection("trip", "Trip", "TRP", FootageCollection::Source::files,
                                          {month + "/a1.jpg"})};
    ShootCollections::save(sort, a);
    // Emptied so that the list from here on holds the refine's jobs alone, without those of the
    // tidy.
    b.jobs.clear();

    b.tidier->startRefining(a, std::nullopt);
    QVERIFY(b.jobs.empty());
    const auto& r = b.state().refining;
    QVERIFY(r && r->scan && !r->working);
    // No folder was asked for, so the Tidier chose the month folder that holds the photos.
    QCOMPARE(r->folder, std::optional<std::string>(month));
    QCOMPARE(r->split, TidySplit::dayPlace);
    QCOMPARE(r->plan->moves.size(), std::size_t{3});
    QCOMPARE(b.tidier->refineCollections().size(), std::size_t{1});
    b.tidier->splittableFolders();
    b.tidier->splittableFolders();
    // Two calls, one count: the folders are worked out once and reused.
    QCOMPARE(b.tidier->splittableCounts(), 1);

    b.tidier->chooseRefineSplit(TidySplit::day);
    // A copy, taken before the apply, so the checks after it compare against the moves as they
    // were planned whatever the state holds by then.
    const TidyPlan plan = *b.state().refining->plan;
    b.tidier->applyRefining();
    QVERIFY(b.tidier->isBusy());
    QVERIFY(b.settle());
    // One job and no new scan: the scan in the state gets its new paths from the split itself, as
    // the first file's path below shows.
    QCOMPARE(b.jobs, (std::vector<QString>{"refine-apply"}));
    QCOMPARE(b.state().refining->before, 3);
    QCOMPARE(b.state().refining->done->placed, 3);
    QCOMPARE(rels(*b.state().refining->scan)[0], plan.moves[0].to);
    QVERIFY(fs::exists(a / plan.moves[0].to));
    // month has 16 characters, so the first 17 take in the slash after it. The collection's file
    // is still below the month folder, and the next check shows that it went deeper than before.
    QCOMPARE(b.state().refining->collections[0].paths[0].substr(0, month.size() + 1), month + "/");
    QVERIFY(b.state().refining->collections[0].paths[0] != month + "/a1.jpg");
    QVERIFY(!b.tidier->canUndo());  // undo would take back the refine, not the tidy

    b.tidier->undoRefining();
    QVERIFY(b.settle());
    QVERIFY(!b.state().refining->done);
    // The undo puts the scan's paths back and keeps the chosen folder and split, with a plan of
    // three moves ready to be applied again.
    QCOMPARE(rels(*b.state().refining->scan)[0], month + "/a1.jpg");
    QCOMPARE(b.state().refining->folder, std::optional<std::string>(month));
    QCOMPARE(b.state().refining->split, TidySplit::day);
    QCOMPARE(b.state().refining->plan->moves.size(), std::size_t{3});
    QCOMPARE(b.state().refining->collections[0].paths[0], month + "/a1.jpg");
    QVERIFY(b.tidier->canUndo());
  }

  void aRefineEndingAfterItsSheetClosedIsToldWithItsUndoState() {
    // The sheet closed while its split or its undo ran: the job's end is the last change told,
    // and what reads the state then sees whether the tidy can still be undone.
    for (const bool undoTheSplit : {false, true}) {
      Bench b;
      const fs::path a = threeDaysTidiedInPlace(b);
      // Starts as the opposite of the expected answer, so the test fails if no change is told at
      // all.
      bool undoAtLastChange = !undoTheSplit;
      // Each change overwrites the value, which leaves what canUndo said at the last one.
      QObject::connect(b.tidier.get(), &Tidier::stateChanged,
                       [&] { undoAtLastChange = b.tidier->canUndo(); });
      b.tidier->startRefining(a, std::nullopt);
      QVERIFY(b.settle());
      b.tidier->applyRefining();
      // In the first pass the sheet closes while the split runs, in the second while the split's
      // undo runs.
      if (undoTheSplit) {
        QVERIFY(b.settle());
        QVERIFY(!b.tidier->canUndo());
        b.tidier->undoRefining();
      }
      b.tidier->setRefining(std::nullopt);
      QVERIFY(b.settle());
      // A split left in place stands between the tidy and its undo, so canUndo is false; with the
      // split taken back it is true again.
      QCOMPARE(b.tidier->canUndo(), undoTheSplit);
      QCOMPARE(undoAtLastChange, undoTheSplit);
    }
  }

  void afterAnUndoTheRefineScans_andAFailedScanKeepsItsProblem() {
    Bench b;
    const fs::path a = threeDaysTidiedInPlace(b);
    b.tidier->undo();
    QVERIFY(b.settle());
    b.jobs.clear();
    // The undo moved the files back, so the tidy's result no longer describes the folder and the
    // refine has to scan it.
    b.tidier->startRefining(a, std::nullopt);
    QVERIFY(b.state().refining->working);
    QVERIFY(b.settle());
    QCOMPARE(b.jobs, (std::vector<QString>{"refine-scan"}));
    QVERIFY(b.state().refining->scan);
    // The photos are back at the top of the folder, so the folder chosen is the root itself, "".
    QCOMPARE(b.state().refining->folder, std::optional<std::string>(""));

    b.tidier->setRefining(std::nullopt);
    b.tidier->startRefining(b.folders.path("gone"), std::nullopt);
    QVERIFY(b.settle());
    QCOMPARE(b.state().refining->problem,
             std::optional<std::string>("The folder isn't there. Is the drive plugged in?"));
    // With no scan there is nothing to plan from, so neither this choice nor the apply starts
    // anything or clears the problem.
    b.tidier->chooseRefineSplit(TidySplit::camera);
    b.tidier->applyRefining();  // no plan: nothing
    QVERIFY(b.state().refining->problem);
  }

  void aClosedRefinesJobStaysBusyAndItsFinishIsDropped() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}});
    // The scan is held so that the sheet can close while its job is still running.
    b.gate->kinds = {"refine-scan"};
    b.tidier->startRefining(a, std::nullopt);
    QVERIFY(b.held("refine-scan", 1));
    b.tidier->setRefining(std::nullopt);  // the sheet closes mid-scan
    QVERIFY(b.tidier->isBusy());
    b.tidier->startRefining(a, std::nullopt);  // refused while the old scan runs
    QCOMPARE(b.shows, 1);
    QVERIFY(!b.state().refining);
    // Set up before the release, so the drop can't be signalled before anyone listens.
    QSignalSpy dropped(b.tidier.get(), &Tidier::jobDropped);
    b.gate->release("refine-scan");
    QVERIFY(b.settle());
    // The old scan's answer is dropped instead of reopening the closed sheet, and the Tidier is
    // free again after it.
    QCOMPARE(dropped.size(), 1);
    QVERIFY(!b.state().refining);
    QVERIFY(!b.tidier->isBusy());
  }

  void aCarryRefusesARefineAndKeepsItsPauseAndStop() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.gate->kinds = {"carry"};
    b.tidier->carry();
    QVERIFY(b.held("carry", 1));
    // The running carry's control, kept to show below that the refused refine did not put another
    // in its place. With another one, pause and stop would no longer reach the carry.
    const auto control = b.tidier->control();
    b.tidier->startRefining(b.folders.path("A tidied"), std::nullopt);
    QVERIFY(!b.state().refining);
    QCOMPARE(b.shows, 2);
    QCOMPARE(b.tidier->control(), control);
    b.tidier->pause();
    QCOMPARE(stageLine(b.state()), std::string("Paused. Nothing is half done."));
    b.tidier->stop();
    // The carry is let go after the stop was asked for, so it ends as stopped and the stage
    // returns to the plan, not to the hand back.
    b.gate->release("carry");
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QCOMPARE(b.state().problem, std::optional<std::string>("Stopped."));
  }
};

}  // namespace vessik::app::test

using vessik::app::test::TidierRefineTest;
// The test class is declared in this .cpp, so its moc output has to be included here as well,
// after the class.
VESSIK_APP_TEST_MAIN(TidierRefineTest)
#include "tidier_refine_test.moc"
