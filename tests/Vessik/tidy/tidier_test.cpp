// The Tidier over the real tidy engine on temporary folders, with fake services: check-in, the
// plan and its options, the carry with pause and stop, undo, the recents and the guards.

#include "Vessik/tidy/tidier.hpp"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/refine.hpp"
#include "engine/tidy/tidy_scan.hpp"
#include "tidy/tidy_fakes.hpp"

namespace vessik::app::test {
namespace fs = std::filesystem;

namespace {

/// b's Tidier made again over DriveVolumes with the drive at drive (made here); those volumes.
std::shared_ptr<DriveVolumes> overDrive(Bench& b, const fs::path& drive) {
  fs::create_directories(drive);
  auto volumes = std::make_shared<DriveVolumes>(drive);
  TidyServices services = fakeServices(b.folders.path("work"), b.dates, b.desktop, b.gate);
  services.volumes = volumes;
  b.tidier = std::make_unique<Tidier>(std::move(services));
  return volumes;
}

/// Two photos of A checked in for a copy onto a drive T9 whose free room the test sets (volumes,
/// made here); false when the check-in does not settle.
bool checkInOverADrive(Bench& b, std::shared_ptr<DriveVolumes>& volumes) {
  const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
  volumes = overDrive(b, b.folders.path("T9"));
  b.tidier->checkIn(a);
  return b.settle();
}

}  // namespace

class TidierTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void checkInScansPlansAndKeepsOnlyLayoutAndMonthStyle() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    b.tidier->setLayout(TidyLayout::day);
    b.tidier->setMonthNumbers(true);
    b.tidier->setKeepNames(true);
    b.tidier->setMode(TidyMode::inPlace);
    b.tidier->setPrefix("Cam", "GP/12345678");
    QCOMPARE(b.state().prefixes.at("Cam"), std::string("GP-123"));
    QVERIFY(b.jobs.empty());  // no folder yet: options change nothing else

    b.tidier->checkIn(a);
    QCOMPARE(b.state().stage, TidyStage::checkIn);
    QCOMPARE(b.shows, 1);
    QVERIFY(b.tidier->isBusy());
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QCOMPARE(b.state().layout, TidyLayout::day);
    QVERIFY(b.state().monthNumbers);
    QVERIFY(!b.state().keepNames);
    QVERIFY(b.state().prefixes.empty());
    QCOMPARE(b.state().mode, TidyMode::copy);
    QCOMPARE(b.state().undated, std::optional(TidyOptions::Undated::folder));
    QCOMPARE(*b.state().target, b.folders.path("A tidied"));
    QVERIFY(b.state().plan);
    QCOMPARE(b.state().plan->moves.size(), std::size_t{2});
    QCOMPARE(b.state().plan->moves[0].to.substr(0, 19), std::string("2024/2024-05/2024-0"));
    QVERIFY(!b.state().planning);
    QVERIFY(b.state().reading);  // the last report stays
    QCOMPARE(b.jobs, (std::vector<QString>{"scan", "plan"}));
  }

  void theFolderDialogAsksToTidyAndACancelChangesNothing() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}});
    b.tidier->chooseFolder();
    QCOMPARE(b.desktop->asked.size(), std::size_t{1});
    QCOMPARE(b.desktop->asked[0].accept, std::string("Tidy"));
    QCOMPARE(b.desktop->asked[0].message,
             std::string("Pick a drive or folder. Vessik looks first and shows you the plan. "
                         "Nothing moves until you say so."));
    QVERIFY(b.desktop->asked[0].start);  // no removable root here: the home folder
    QCOMPARE(b.state().stage, TidyStage::idle);
    QVERIFY(!b.state().source);
    QVERIFY(b.jobs.empty());

    b.desktop->answer = a;
    b.tidier->chooseFolder();
    QCOMPARE(b.state().stage, TidyStage::checkIn);
    QCOMPARE(*b.state().source, a);
    QVERIFY(b.settle());
  }

  void theTargetDialogProposesTheTidiedFolderAndAChoiceReplans() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    b.tidier->chooseTarget();  // no folder yet: nothing to ask
    QVERIFY(b.desktop->asked.empty());
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    const auto plan = b.state().plan;
    const int generation = b.tidier->planGeneration();

    // Cancelled: the proposal was "<source> tidied" beside the source; nothing changes.
    b.tidier->chooseTarget();
    QCOMPARE(b.desktop->asked.size(), std::size_t{1});
    const Desktop::FolderQuestion& asked = b.desktop->asked[0];
    QCOMPARE(asked.accept, std::string("Use This Folder"));
    QCOMPARE(asked.message, std::string("Where should the tidy copy go? Vessik makes this folder "
                                        "and copies into it."));
    QCOMPARE(asked.name, std::string("A tidied"));
    QCOMPARE(*asked.start, a.parent_path());
    QCOMPARE(*b.state().target, b.folders.path("A tidied"));
    QCOMPARE(b.tidier->planGeneration(), generation);
    QVERIFY(b.state().plan == plan);
    QCOMPARE(b.jobs, (std::vector<QString>{"scan", "plan"}));

    // Chosen: the copy goes there and the plan is made again for it.
    const fs::path elsewhere = b.folders.path("Elsewhere");
    b.desktop->answer = elsewhere;
    b.tidier->chooseTarget();
    QCOMPARE(*b.state().target, elsewhere);
    QVERIFY(b.settle());
    QVERIFY(b.tidier->planGeneration() > generation);
    QCOMPARE(b.jobs, (std::vector<QString>{"scan", "plan", "plan"}));
    // The next question starts from the chosen folder.
    b.desktop->answer.reset();
    b.tidier->chooseTarget();
    QCOMPARE(b.desktop->asked.back().name, std::string("Elsewhere"));
  }

  void aCardIsProposedACopyInPicturesNamedAfterItAndTheCopyIsCarried() {
    Bench b;
    // A card mounted below a removable root, as a desktop mounts one.
    const fs::path card =
        b.photos("media/CARD", {{"DCIM/100GOPRO/a1.jpg", 0}, {"DCIM/100GOPRO/a2.jpg", 1}});
    // After the fake services, which write a table holding "/" alone.
    TidyServices services = fakeServices(b.folders.path("work"), b.dates, b.desktop, b.gate);
    writeFileAtomically(b.folders.path("work/mountinfo"),
                        "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 21 8:17 / " + card.string() +
                            " rw - vfat /dev/sdb1 rw\n");
    services.mounts = std::make_shared<MountRoots>(std::vector<fs::path>{b.folders.path("media")},
                                                   b.folders.path("work/mountinfo"));
    b.tidier = std::make_unique<Tidier>(std::move(services));
    const fs::path pictures = b.folders.path("work/Pictures");
    auto cardFiles = [&] {
      std::vector<std::string> files;
      for (const auto& entry : fs::recursive_directory_iterator(card))
        files.push_back(entry.path().string() + " " +
                        (entry.is_regular_file() ? std::to_string(entry.file_size()) : "/"));
      std::sort(files.begin(), files.end());
      return files;
    };
    const auto before = cardFiles();

    // A folder on the card: off the card too, named after the card and the folder.
    b.tidier->checkIn(card / "DCIM/100GOPRO");
    QVERIFY(b.settle());
    QCOMPARE(*b.state().target, pictures / "CARD 100GOPRO tidied");
    b.tidier->startOver();

    b.tidier->checkIn(card);
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QVERIFY(!b.tidier->canReorganizeInPlace());
    QCOMPARE(*b.state().target, pictures / "CARD tidied");
    QCOMPARE(b.state().plan->target, pictures / "CARD tidied");
    QCOMPARE(b.tidier->planView()["targetLocation"].toString(), QString("CARD tidied"));
    b.tidier->chooseTarget();
    QCOMPARE(b.desktop->asked.back().name, std::string("CARD tidied"));
    QCOMPARE(*b.desktop->asked.back().start, pictures);

    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::handBack);
    QCOMPARE(b.state().problem, std::optional<std::string>());
    QCOMPARE(b.state().summary->placed, 2);
    QCOMPARE(b.state().summary->target, pictures / "CARD tidied");
    QVERIFY(fs::exists(pictures / "CARD tidied/vessik-manifest.json"));
    QCOMPARE(cardFiles(), before);
  }

  void undatedFilesBlockTheCarryUntilAnswered() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"old.jpg", -1}});
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    QVERIFY(b.tidier->needsUndatedAnswer());
    QCOMPARE(b.tidier->options().undated, TidyOptions::Undated::folder);
    QCOMPARE(stageLine(b.state()), std::string("1 files don't say when they were shot."));
    b.jobs.clear();
    b.tidier->carry();
    QCOMPARE(b.state().stage, TidyStage::plan);
    QVERIFY(b.jobs.empty());
    QVERIFY(!b.tidier->sleep().held());
    b.tidier->setUndated(TidyOptions::Undated::fileDate);
    QVERIFY(b.settle());
    b.tidier->carry();
    QCOMPARE(b.state().stage, TidyStage::carry);
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::handBack);
  }

  void guardsAndPlanGenerations() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}});
    const fs::path other = b.photos("B", {{"b1.jpg", 0}});
    b.tidier->carry();  // no plan
    QCOMPARE(b.state().stage, TidyStage::idle);

    b.gate->kinds = {"scan", "plan"};
    b.tidier->checkIn(a);
    QVERIFY(b.held("scan", 1));
    b.tidier->checkIn(other);  // busy: only the window comes forward
    QCOMPARE(b.shows, 2);
    QCOMPARE(*b.state().source, a);
    b.tidier->startOver();
    QCOMPARE(b.state().stage, TidyStage::checkIn);
    b.gate->release("scan");
    QVERIFY(b.held("plan", 1));
    QVERIFY(waitUntil([&] { return b.state().stage == TidyStage::plan; }));
    QVERIFY(b.state().planning);
    b.tidier->carry();  // while planning
    QCOMPARE(b.state().stage, TidyStage::plan);

    // An equal option plans nothing; two quick changes: the first plan to come back is dropped.
    const int generation = b.tidier->planGeneration();
    b.tidier->setLayout(TidyLayout::month);
    QCOMPARE(b.tidier->planGeneration(), generation);
    b.tidier->setLayout(TidyLayout::camera);
    QCOMPARE(b.tidier->planGeneration(), generation + 1);
    b.tidier->setLayout(TidyLayout::place);
    QVERIFY(b.held("plan", 3));
    QSignalSpy dropped(b.tidier.get(), &Tidier::jobDropped);
    b.gate->release("plan");
    b.gate->release("plan");
    QVERIFY(waitUntil([&] { return dropped.size() == 2; }));
    QVERIFY(b.state().planning);
    QVERIFY(!b.state().plan);
    b.gate->release("plan");
    QVERIFY(b.settle());
    QVERIFY(!b.state().planning);
    QCOMPARE(b.state().layout, TidyLayout::place);
  }

  void anOldFoldersPlanNeverLandsOnTheNextOne() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}});
    const fs::path other = b.photos("B", {{"b1.jpg", 0}});
    b.gate->kinds = {"scan", "plan"};
    b.tidier->checkIn(a);
    QVERIFY(b.held("scan", 1));
    b.gate->release("scan");
    QVERIFY(b.held("plan", 1));
    QVERIFY(waitUntil([&] { return b.state().planning; }));
    b.tidier->startOver();
    QVERIFY(!b.state().planning);
    b.tidier->checkIn(other);
    QVERIFY(b.held("scan", 1));
    QSignalSpy dropped(b.tidier.get(), &Tidier::jobDropped);
    b.gate->release("plan");  // A's plan comes back during B's scan
    QVERIFY(waitUntil([&] { return dropped.size() == 1; }));
    QVERIFY(!b.state().plan);
    QVERIFY(!b.state().planning);
    QCOMPARE(b.state().stage, TidyStage::checkIn);
  }

  void stoppingAScanGoesBackToIdle() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}});
    b.gate->kinds = {"scan"};
    b.tidier->checkIn(a);
    QVERIFY(b.held("scan", 1));
    b.tidier->stop();
    b.gate->release("scan");
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::idle);
    QCOMPARE(b.state().problem, std::optional<std::string>("Stopped."));
    QVERIFY(!b.state().scan);

    b.tidier->checkIn(b.folders.path("gone"));
    QVERIFY(b.held("scan", 1));
    b.gate->release("scan");
    QVERIFY(b.settle());
    QCOMPARE(b.state().problem,
             std::optional<std::string>("The folder isn't there. Is the drive plugged in?"));
  }

  void stoppingAPausedCarryKeepsTheCopiesAndPlansAgain() {
    // The worker waits at each report until it is stored, so the stop lands after one file.
    Bench b(true);
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}, {"a3.jpg", 2}});
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    QObject::connect(b.tidier.get(), &Tidier::reported, [&] {
      if (b.tidier->reports() == 1 && b.state().stage == TidyStage::carry) {
        b.tidier->pause();
        QCOMPARE(stageLine(b.state()), std::string("Paused. Nothing is half done."));
        b.tidier->stop();
      }
    });
    b.jobs.clear();
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QCOMPARE(b.state().problem, std::optional<std::string>("Stopped."));
    QVERIFY(!b.state().paused);
    QCOMPARE(b.jobs, (std::vector<QString>{"carry", "plan"}));
    int copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*b.state().target))
      if (entry.path().extension() == ".jpg") ++copied;
    QVERIFY(copied >= 1 && copied < 3);
    QVERIFY(b.state().recents.empty());
  }

  void aCopyIsHandedBackRememberedAndAnnounced() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::handBack);
    QCOMPARE(b.state().summary->placed, 2);
    QCOMPARE(b.state().recents.size(), std::size_t{1});
    QCOMPARE(b.state().recents[0].target, b.folders.path("A tidied").string());
    QVERIFY(fs::exists(b.folders.path("work/store/tidies.json")));
    QCOMPARE(b.desktop->posted.size(), std::size_t{1});
    QVERIFY(b.desktop->posted[0].id.starts_with("tidy-"));
    QCOMPARE(b.desktop->posted[0].title, std::string("Tidied A"));
    QCOMPARE(b.desktop->posted[0].body, std::string("2 files are in 1 folders."));
    b.tidier->undo();  // a copy has no undo
    QVERIFY(!b.state().undoing);

    // The same target again, with the app in front: one entry, on top; no notification.
    b.desktop->active = true;
    b.tidier->startOver();
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().recents.size(), std::size_t{1});
    QCOMPARE(b.desktop->posted.size(), std::size_t{1});
    QCOMPARE(b.state().recents[0].date, b.clock.now());
    Tidier again(fakeServices(b.folders.path("work"), b.dates, b.desktop, b.gate));
    QCOMPARE(again.state().recents, b.state().recents);
  }

  void anUnwritableStoreIsLoggedAndTheEntryKept() {
    Bench b;
    writeFileAtomically(b.folders.path("work/store"), "a file where the store folder goes");
    const fs::path a = b.photos("A", {{"a1.jpg", 0}});
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    LogCatcher log;
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().recents.size(), std::size_t{1});
    QCOMPARE(log.lines.size(), std::size_t{1});
    QVERIFY(log.lines[0].starts_with("could not save the tidies: "));
  }

  void undoTakesBackTheTidyAndOnlyThatTidy() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.tidier->setMode(TidyMode::inPlace);
    QVERIFY(b.settle());
    QVERIFY(b.tidier->canReorganizeInPlace());
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::handBack);
    QVERIFY(b.tidier->canUndo());
    QVERIFY(!fs::exists(a / "a1.jpg"));

    b.tidier->undo();
    QVERIFY(b.tidier->isBusy());
    QVERIFY(!b.tidier->canUndo());
    QVERIFY(b.settle());
    QCOMPARE(b.state().undoneCount, std::optional<int>(2));
    QVERIFY(b.state().recents[0].undone);
    QVERIFY(fs::exists(a / "a1.jpg"));
    QCOMPARE(stageLine(b.state()), std::string("Everything is back where it was."));

    b.tidier->undo();  // nothing left
    QVERIFY(b.settle());
    QCOMPARE(b.state().problem, std::optional<std::string>("There's nothing to undo here."));
    QCOMPARE(b.state().undoneCount, std::optional<int>(2));
  }

  // Another drive of the same name comes up at the folder while the plan shows: its top folder
  // has the scanned one's device and inode, only the disk inspector's identity differs. Apply is
  // refused with words and the folder is left as it was.
  void anotherDriveSwappedInWhileThePlanShowsIsRefusedAndLeftAlone() {
    Bench b;
    const fs::path a = b.photos("T7", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    auto volumes = std::make_shared<SwappableVolumes>();
    volumes->now("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    TidyServices services = fakeServices(b.folders.path("work"), b.dates, b.desktop, b.gate);
    services.volumes = volumes;
    b.tidier = std::make_unique<Tidier>(std::move(services));
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.tidier->setMode(TidyMode::inPlace);
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QCOMPARE(b.state().plan->moves.size(), std::size_t{2});
    const auto tree = [&] {
      std::vector<std::string> out;
      for (const auto& entry : fs::recursive_directory_iterator(a))
        out.push_back(entry.path().string() + " " +
                      (entry.is_regular_file() ? std::to_string(entry.file_size()) : "/"));
      std::sort(out.begin(), out.end());
      return out;
    };
    const auto before = tree();

    volumes->now("f0e1d2c3-b4a5-4968-8776-655443322110");
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QCOMPARE(b.state().problem, std::optional<std::string>(TidyError::otherDrive().message()));
    QCOMPARE(tree(), before);
    QVERIFY(!fs::exists(MoveLog::fileURL(a)));
    QVERIFY(b.state().recents.empty());
  }

  // The copy goes to the drive that was at its target when the target was chosen: a drive of the
  // same name brought up there before the carry is refused with the in-place tidy's words, and
  // gets nothing, not even the target folder.
  void aCopysTargetDriveSwappedAfterItWasChosenIsRefusedAndGetsNothing() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    const fs::path drive = b.folders.path("T9");
    const auto volumes = overDrive(b, drive);
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.desktop->answer = drive / "Tidied";
    b.tidier->chooseTarget();
    QVERIFY(b.settle());
    QCOMPARE(b.state().plan->target, drive / "Tidied");

    volumes->now("B");
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QCOMPARE(b.state().problem, std::optional<std::string>(TidyError::otherDrive().message()));
    QVERIFY(fs::is_empty(drive));
    QVERIFY(b.state().recents.empty());
  }

  // The preview's room, the go button and the tidy's own refusal use one figure: the bytes to copy
  // and the tidy's reserve. Short of it, the note warns with that figure and nothing starts.
  void roomIsOneFigureForThePreviewTheButtonAndTheCarry() {
    Bench b;
    std::shared_ptr<DriveVolumes> volumes;
    QVERIFY(checkInOverADrive(b, volumes));
    const std::int64_t needed = Tidy::roomNeeded(*b.state().plan);
    QVERIFY(needed > b.state().plan->bytesToMove());

    for (const std::int64_t free : {needed, needed - 1}) {
      volumes->free(free);
      // Another layout: a new plan, its preview worked out afresh.
      b.tidier->setLayout(b.state().layout == TidyLayout::month ? TidyLayout::day
                                                                : TidyLayout::month);
      QVERIFY(b.settle());
      const bool fits = free == needed;
      const QVariantMap view = b.tidier->planView();
      const QVariantMap note = view["preview"].toMap()["notes"].toList()[0].toMap();
      QCOMPARE(note["title"].toString(), fits ? "Room on the drive" : "Not enough room");
      QCOMPARE(note["detail"].toString(),
               QString::fromStdString(fileByteCount(needed) + " needed, " + fileByteCount(free) +
                                      " free"));
      QCOMPARE(view["goEnabled"].toBool(), fits);
      if (fits) continue;
      b.tidier->carry();
      QCOMPARE(b.state().stage, TidyStage::plan);
      QVERIFY(!fs::exists(b.state().plan->target));
    }
  }

  // Room that went between the preview and the carry: the tidy refuses it, makes nothing on the
  // drive, and the preview reads the room again (the plan comes back the same) and stops the go.
  void aRefusalForRoomLeavesNothingAndThePreviewReadsTheRoomAgain() {
    Bench b;
    std::shared_ptr<DriveVolumes> volumes;
    QVERIFY(checkInOverADrive(b, volumes));
    const std::int64_t needed = Tidy::roomNeeded(*b.state().plan);
    volumes->free(needed);
    b.tidier->setLayout(TidyLayout::day);
    QVERIFY(b.settle());
    QVERIFY(b.tidier->planView()["goEnabled"].toBool());

    volumes->free(needed - 1);
    b.tidier->carry();
    QVERIFY(b.settle());
    QCOMPARE(b.state().stage, TidyStage::plan);
    QCOMPARE(b.state().problem,
             std::optional<std::string>(TidyError::notEnoughSpace(needed, needed - 1).message()));
    QVERIFY(!fs::exists(b.state().plan->target));
    const QVariantMap view = b.tidier->planView();
    const QVariantMap note = view["preview"].toMap()["notes"].toList()[0].toMap();
    QCOMPARE(note["title"].toString(), QString("Not enough room"));
    QVERIFY(!view["goEnabled"].toBool());

    // Room made on the drive meanwhile is seen when the window asks again (as it comes back in
    // front), and only a change of the figure is told.
    QSignalSpy told(b.tidier.get(), &Tidier::stateChanged);
    volumes->free(needed - 2);
    QVERIFY(QMetaObject::invokeMethod(b.tidier.get(), "readRoomAgain"));
    QCOMPARE(told.count(), 1);
    QCOMPARE(b.state().problem,  // the refusal is told with the figure now read
             std::optional<std::string>(TidyError::notEnoughSpace(needed, needed - 2).message()));
    QVERIFY(!b.tidier->planView()["goEnabled"].toBool());
    volumes->free(needed);
    QVERIFY(QMetaObject::invokeMethod(b.tidier.get(), "readRoomAgain"));
    QCOMPARE(told.count(), 2);
    QCOMPARE(b.state().problem, std::nullopt);  // and goes once the copy fits
    const QVariantMap again = b.tidier->planView();
    QCOMPARE(again["preview"].toMap()["notes"].toList()[0].toMap()["title"].toString(),
             QString("Room on the drive"));
    QVERIFY(again["goEnabled"].toBool());
    QVERIFY(QMetaObject::invokeMethod(b.tidier.get(), "readRoomAgain"));
    QCOMPARE(told.count(), 2);
  }

  void undoAfterARefineLeavesTheRefineAndMarksNothing() {
    Bench b;
    const fs::path a = b.photos("A", {{"a1.jpg", 0}, {"a2.jpg", 1}});
    b.tidier->checkIn(a);
    QVERIFY(b.settle());
    b.tidier->setMode(TidyMode::inPlace);
    QVERIFY(b.settle());
    b.tidier->carry();
    QVERIFY(b.settle());
    // A refine of the month folder, made in the same folder after the tidy.
    RunControl control;
    const TidyScan scan = Tidy::scan(a, *b.dates, control, {});
    const TidyPlan split = Tidy::refine(scan, std::string(Tidy::parentPath(scan.files[0].rel)),
                                        RefineBy{}, b.tidier->options());
    QVERIFY(!split.moves.empty());
    RoomyVolumes volumes;
    Tidy::TidyContext context{control, volumes, *b.tidier->services().mounts, std::nullopt, {}};
    Tidy::apply(split, context);

    b.tidier->undo();
    QVERIFY(b.settle());
    QCOMPARE(b.state().problem, std::optional<std::string>("There's nothing to undo here."));
    QVERIFY(!b.state().undoneCount);
    QVERIFY(!b.state().recents[0].undone);
    QVERIFY(fs::exists(a / split.moves[0].to));
  }

  void aTidierGoneMidJobDropsItsAnswers() {
    Bench b(true);
    const fs::path a = b.photos("A", {{"a1.jpg", 0}});
    b.gate->kinds = {"scan"};
    b.tidier->checkIn(a);
    QVERIFY(b.held("scan", 1));
    // The job's first report waits for a Tidier that is gone: closing it lets the job end.
    b.tidier.reset();
    b.gate->release("scan");
    // Nothing comes back; the job ends on its own (then only the bench holds the dates).
    QVERIFY(waitUntil([&] { return b.dates.use_count() == 1; }));
    b.tidier =
        std::make_unique<Tidier>(fakeServices(b.folders.path("work"), b.dates, b.desktop, b.gate));
  }
};

}  // namespace vessik::app::test

using vessik::app::test::TidierTest;
VESSIK_APP_TEST_MAIN(TidierTest)
#include "tidier_test.moc"
