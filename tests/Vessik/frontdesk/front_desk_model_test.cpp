// The front desk's model over fake engine jobs and a manual clock: the opening and the bell, the
// guests and their counts, the hand-off, volumes coming and going, copies, the comparison of two
// copies and the catch-up fill.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <atomic>
#include <semaphore>

#include "Vessik/frontdesk/guest_list.hpp"
#include "Vessik/mirror/mirror_model.hpp"
#include "desk_fixture.hpp"
#include "engine/backup/records/engine_error.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

CardCamera camera(const std::string& model, std::optional<std::string> serial = std::nullopt) {
  CardCamera c;
  c.preset = CameraPreset::gopro();
  c.model = model;
  c.serial = std::move(serial);
  c.looksLikeCamera = true;
  return c;
}

/// The gear record of card AUTO, remembered with its plan on autopilot.
GearRecord autopilotGear() {
  return GearRecord{"U-AUTO",   "Helmet cam", "HC_",        "{yyyy}",    RunMode::autopilot,
                    "gopro:S2", "gopro",      std::nullopt, std::nullopt};
}

std::vector<std::string> names(const std::vector<DeskGuest>& guests) {
  std::vector<std::string> out;
  for (const DeskGuest& g : guests) out.push_back(g.volume.name);
  return out;
}

FileEvent fileEvent(CopyCheck check) {
  FileEvent event;
  event.copy = 2;
  event.sourcePath = "a.jpg";
  event.check = check;
  return event;
}

}  // namespace

class FrontDeskModelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::DeskFixture> f;

  /// Two saved copies on drives A and B, both plugged in.
  void twoCopies() {
    f->mounts.mount("A", false);
    f->mounts.mount("B", false);
    RunHistory history;
    history.copies = {{"A", "U-A", "A", ""}, {"B", "U-B", "B", ""}};
    f->store->setHistory(history);
  }

  /// Card CARD plugged in and its run RUN-1 in the history as partial: copy 1 verified, copy 2
  /// waiting for its drive. Returns the run's summary, for the caller to put on the shelf.
  RunSummary partialRunOnCard() {
    f->mounts.mount("CARD", true);
    RunHistory history = f->store->history();
    RunRecord record;
    record.jobId = "RUN-1";
    record.verdict = RunVerdict::partial(1, 2);
    record.verifiedCopies = 1;
    history.runs.push_back(record);
    f->store->setHistory(history);
    RunSummary run;
    run.jobId = "RUN-1";
    run.requiredCopies = 2;
    run.media = 5;
    run.verifiedCopies = {1};
    run.waitingCopies = {2};
    run.verdict = RunVerdict::partial(1, 2);
    return run;
  }
  /// The run's copies: A and B at their mount points, by their identities.
  std::vector<Destination> runCopies() const {
    return {{1, "A", f->folders.path("mounts/media/A"), "U-A"},
            {2, "B", f->folders.path("mounts/media/B"), "U-B"}};
  }
  /// The desk's mirror over the run's copies, compared.
  MirrorModel& comparedRunCopies() {
    f->desk->openMirror();
    MirrorModel& mirror = *f->desk->mirror();
    for (const Destination& copy : runCopies()) {
      const CopyTarget target{copy.label, copy.url, copy.volume, copy.label, ""};
      copy.copy == 1 ? mirror.setFirst(target) : mirror.setSecond(target);
    }
    f->clock.advance(1);
    mirror.compare();
    [&] {
      QVERIFY(test::waitUntil([&] { return mirror.stage() == MirrorModel::Stage::compared; }));
    }();
    return mirror;
  }
  /// The desk's mirror of the folders A and B, B lacking one file of A, compared.
  MirrorModel& comparedOneFileForB(bool sheetShown) {
    f->jobs->comparePlan.missingOnB = {{"2024/a.jpg", 10, std::nullopt}};
    f->jobs->comparePlan.filesOnA = 1;
    f->desk->openMirror();
    MirrorModel& mirror = *f->desk->mirror();
    mirror.setFirst(CopyTarget{"A", f->folders.path("mounts/media/A")});
    mirror.setSecond(CopyTarget{"B", f->folders.path("mounts/media/B")});
    mirror.setShown(sheetShown);
    mirror.compare();
    [&] { QVERIFY(test::waitUntil([&] { return mirror.pendingWork() == 0; })); }();
    return mirror;
  }
  /// The desk's fill number `index`, started now, checks one file and ends.
  void fillOneFile(std::size_t index) {
    f->desk->fillMissing();
    f->jobs->fills.at(index).push(EngineEvent::file(fileEvent(CopyCheck::ok)));
    f->jobs->fills.at(index).finish();
    f->settle();
    QCOMPARE(*f->desk->fillResult(), std::string("B is caught up: 1 file copied and checked."));
  }
  /// The verdict on the shelf for the card of that name; the empty verdict without one.
  RunVerdict shelvedVerdict(const std::string& card) const {
    const auto& done = f->shelf->done();
    const auto it = done.find(f->folders.path("mounts/media/" + card).string());
    return it == done.end() ? RunVerdict{} : it->second.verdict;
  }

 private Q_SLOTS:
  void init() { f = std::make_unique<test::DeskFixture>(); }
  void cleanup() { f.reset(); }

  void constructionTouchesNothing() {
    f->mounts.mount("CARD", true);
    QVERIFY(f->desk->asleep());
    QVERIFY(f->desk->guests().empty());
    QVERIFY(f->jobs->plans.empty());
    QVERIFY(!f->mounts.watcher->onChange);
    QVERIFY(!fs::exists(f->folders.path("store")));
  }

  void theOpeningTakesTheCardsInOneByOne() {
    f->mounts.mount("ONE", true);
    f->mounts.mount("TWO", true);
    QSignalSpy jumps(f->desk.get(), &FrontDeskModel::jumpTriggerChanged);
    f->desk->start();
    QVERIFY(f->desk->started() && f->desk->scanning() && f->desk->asleep());
    QVERIFY(f->mounts.watcher->onChange);
    f->clock.advance(0.69);
    QVERIFY(f->desk->asleep());
    f->clock.advance(0.01);
    QVERIFY(!f->desk->asleep());
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(f->desk->line(), std::string("Good evening. Checking the lobby."));
    QCOMPARE(f->desk->sub(), std::string("Counting what's new."));
    QVERIFY(f->desk->guests().empty());
    f->clock.advance(0.12);
    QCOMPARE(names(f->desk->guests()), (std::vector<std::string>{"ONE"}));
    f->clock.advance(0.12);
    QCOMPARE(names(f->desk->guests()), (std::vector<std::string>{"ONE", "TWO"}));
    QCOMPARE(f->jobs->plans.size(), std::size_t(2));
    // A count that lands while scanning leaves the opening's lines alone.
    f->answer("ONE", 3, 0);
    QCOMPARE(f->desk->sub(), std::string("Counting what's new."));
    QVERIFY(!f->desk->copiesVisible());
    f->clock.advance(0.12);
    QVERIFY(f->desk->copiesVisible());
    QVERIFY(!f->desk->scanning());
    QCOMPARE(f->desk->line(), std::string("Good evening. Checking the lobby."));
    f->answer("TWO", 0, 4);
    QCOMPARE(f->desk->line(), std::string("Camera first, then the other Camera."));
  }

  void anEmptyDeskFallsAsleepUnlessAPhoneCame_data() {
    QTest::addColumn<bool>("phone");
    QTest::newRow("no phone") << false;
    QTest::newRow("phone") << true;
  }
  void anEmptyDeskFallsAsleepUnlessAPhoneCame() {
    QFETCH(bool, phone);
    f->desk->start();
    f->clock.advance(0.82);
    QVERIFY(f->desk->copiesVisible());
    QCOMPARE(f->desk->line(), std::string("Plug in a card, or sort a folder."));
    if (phone) f->desk->setPhone(PhoneGuest{"Ana's iPhone", false, std::nullopt});
    f->clock.advance(1.19);
    QVERIFY(!f->desk->asleep());
    f->clock.advance(0.01);
    QCOMPARE(f->desk->asleep(), !phone);
  }

  void aNewerRingSilencesTheOlderOpening() {
    f->mounts.mount("CARD", true);
    f->desk->start();
    f->clock.advance(0.3);
    QSignalSpy jumps(f->desk.get(), &FrontDeskModel::jumpTriggerChanged);
    f->desk->ringBell();
    QCOMPARE(f->desk->bellTrigger(), 1);
    QVERIFY(f->desk->dinging());
    f->clock.advance(0.69);  // the older opening's wake falls due here and does nothing
    QCOMPARE(jumps.count(), 0);
    f->clock.advance(0.01);
    QCOMPARE(jumps.count(), 1);
    f->clock.advance(0.12);
    QCOMPARE(f->desk->guests().size(), std::size_t(1));
    QCOMPARE(f->jobs->plans.size(), std::size_t(1));
    QVERIFY(f->desk->dinging());
    f->clock.advance(0.78);  // 1.6 s after the ring
    QVERIFY(!f->desk->dinging());
    QCOMPARE(f->desk->generation(), 2);
  }

  void guestsTakeTheirPlanAndOrder() {
    f->cameras["OLD"] = camera("HERO9 Black", "S1");
    f->cameras["AUTO"] = camera("HERO12 Black", "S2");
    RunHistory history;
    history.gear = {autopilotGear()};
    f->store->setHistory(history);
    f->mounts.mount("OLD", true);
    f->mounts.mount("AUTO", true);
    f->open();
    const auto* autopilot = f->guest("AUTO");
    QVERIFY(autopilot);
    QCOMPARE(autopilot->title, std::string("Helmet cam"));
    QVERIFY(autopilot->autopilot && !autopilot->isNew);
    QVERIFY(f->guest("OLD")->isNew);
    // Autopilot first, whatever the arrival order.
    QCOMPARE(names(f->desk->orderedGuests()), (std::vector<std::string>{"AUTO", "OLD"}));
    QCOMPARE(f->desk->primaryGuest(), std::nullopt);  // both still counting
    // Counted: the autopilot card goes to the run by itself, even with nothing new.
    f->answer("AUTO", 0, 10);
    QCOMPARE(f->handedOff, (std::vector<std::pair<std::string, bool>>{{"AUTO", true}}));
    f->answer("OLD", 0, 1);
    QCOMPARE(f->desk->primaryGuest(), f->guest("OLD")->id());
    QCOMPARE(f->handedOff.size(), std::size_t(1));
  }

  void lookAlikeCardsAskBeforeTakingAPlan() {
    // Two cards of one model without a serial, the model remembered: each is asked about.
    f->cameras["ONE"] = camera("HERO9 Black");
    f->cameras["TWO"] = camera("HERO9 Black");
    RunHistory history;
    history.cameras = {CameraRecord{"gopro:HERO9 Black", "gopro", "Helmet cam", "HC_", "{yyyy}",
                                    RunMode::autopilot, 3}};
    f->store->setHistory(history);
    f->mounts.mount("ONE", true);
    f->mounts.mount("TWO", true);
    f->open();
    for (const char* name : {"ONE", "TWO"}) {
      const auto* guest = f->guest(name);
      QCOMPARE(guest->maybeName, std::optional<std::string>("Helmet cam"));
      QCOMPARE(guest->title, camera("HERO9 Black").displayName());
      QVERIFY(!guest->autopilot && !guest->isNew);
    }
    // Alone, the same card takes the remembered plan by its model.
    f->mounts.unmount("TWO");
    f->desk->refresh();
    QCOMPARE(f->guest("ONE")->title, std::string("Helmet cam"));
    QVERIFY(f->guest("ONE")->autopilot);
  }

  void theGuestListMovesRowsWhenTheOrderChanges() {
    auto* list = qobject_cast<GuestList*>(f->desk->guestList());
    QVERIFY(list);
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    f->mounts.mount("ONE", true);
    f->mounts.mount("TWO", true);
    f->open();
    QCOMPARE(list->data(list->index(0), GuestList::nameRole).toString(), QString("ONE"));
    QSignalSpy moved(list, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
    f->answer("ONE", 0, 5);  // nothing new: ONE goes below TWO, which is still counting
    QCOMPARE(list->data(list->index(0), GuestList::nameRole).toString(), QString("TWO"));
    QCOMPARE(list->data(list->index(1), GuestList::nameRole).toString(), QString("ONE"));
    QCOMPARE(list->data(list->index(1), GuestList::newCountRole).toInt(), 0);
    QVERIFY(list->data(list->index(1), GuestList::doneRole).isNull());
    // The rows kept their identity: one moved, none left or came.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(removed.count() + inserted.count(), 0);
    f->mounts.unmount("TWO");
    QCOMPARE(list->count(), 1);
    QCOMPARE(removed.count(), 1);
  }

  void aCountFillsTheGuestAndTheShelf() {
    f->trace->setOn(true);
    f->mounts.mount("CARD", true);
    f->open();
    const RunRequest& request = f->jobs->plans.at(0).request;
    // No copy saved, no drive: this computer alone.
    QCOMPARE(request.destinations.size(), std::size_t(1));
    QCOMPARE(request.destinations[0].label, std::string("This computer"));
    QCOMPARE(request.requiredCopies, 1);
    QCOMPARE(request.chunkSize, 8 * 1024 * 1024);
    f->answer("CARD", 120, 30);
    const auto* guest = f->guest("CARD");
    QVERIFY(!guest->counting);
    QCOMPARE(guest->newCount, std::optional<int>(120));
    QCOMPARE(guest->alreadySafe, std::optional<int>(30));
    QCOMPARE(f->shelf->newCounts().at(guest->id()), 120);
    QCOMPARE(f->trace->moments().back().text,
             std::string("CARD: 120 new, 30 already safe. Counted by the engine."));
    QCOMPARE(f->desk->line(), std::string("A new camera. Let's set it up."));
  }

  void aFailedOrLateCountLeavesNoCounts() {
    f->mounts.mount("CARD", true);
    f->mounts.mount("GONE", true);
    f->open();
    f->shelf->setNewCount(5, f->guest("CARD")->volume.url);
    f->jobs->plans.at(0).finish(std::make_exception_ptr(std::runtime_error("no place")));
    f->settle();
    const auto* guest = f->guest("CARD");
    QVERIFY(!guest->counting);
    QVERIFY(!guest->newCount && !guest->alreadySafe);
    QVERIFY(!f->shelf->newCounts().count(guest->id()));
    // A card unplugged before its count: no guest comes back, the shelf stays as it was.
    f->mounts.unmount("GONE");
    QVERIFY(!f->guest("GONE"));
    f->answer("GONE", 9, 0);
    QVERIFY(!f->guest("GONE"));
    QCOMPARE(f->shelf->newCounts().size(), std::size_t(0));
    QCOMPARE(f->desk->pendingWork(), 0);
  }

  void volumesAfterTheOpeningComeAndGo() {
    f->mounts.mount("ONE", true);
    f->desk->start();
    f->clock.advance(0.9);  // scanning: a card mounted now is the opening's business, not taken
    f->mounts.mount("LATE", true);
    f->clock.advance(1);
    QCOMPARE(names(f->desk->guests()), (std::vector<std::string>{"ONE"}));
    QSignalSpy jumps(f->desk.get(), &FrontDeskModel::jumpTriggerChanged);
    f->mounts.mount("NEW", true);
    QCOMPARE(names(f->desk->guests()), (std::vector<std::string>{"ONE", "LATE", "NEW"}));
    QCOMPARE(jumps.count(), 2);
    f->mounts.unmount("ONE");
    f->mounts.unmount("LATE");
    QVERIFY(!f->desk->asleep());
    f->mounts.unmount("NEW");
    QVERIFY(f->desk->asleep());
    QCOMPARE(f->desk->line(), std::string("Plug in a card, or sort a folder."));
  }

  void showingTheDeskAgainCatchesUp() {
    f->cameras["AUTO"] = camera("HERO12 Black", "S2");
    RunHistory history;
    history.gear = {autopilotGear()};
    f->store->setHistory(history);
    f->mounts.mount("DONE", true);
    f->mounts.mount("AUTO", true);
    f->open();
    f->handedOff.clear();
    f->answer("DONE", 4, 0);
    // A run held the screen: the autopilot card's hand-off was refused there.
    f->answer("AUTO", 2, 0);
    f->handedOff.clear();
    RunSummary summary;
    summary.verdict = RunVerdict::clearCard(1);
    f->shelf->record(f->guest("DONE")->volume.url, summary);
    const std::size_t plans = f->jobs->plans.size();
    f->desk->start();
    QVERIFY(f->guest("DONE")->done);
    QCOMPARE(f->jobs->plans.size(), plans);  // done from the shelf, not counted again
    QVERIFY(!f->desk->asleep() && f->desk->copiesVisible());
    QCOMPARE(f->handedOff, (std::vector<std::pair<std::string, bool>>{{"AUTO", true}}));
    // The shelf forgets the result: the guest is rebuilt and counted again, in its place.
    f->shelf->prune({});
    f->desk->start();
    QCOMPARE(f->jobs->plans.size(), plans + 1);
    QVERIFY(f->guest("DONE")->counting && !f->guest("DONE")->done);
    QCOMPARE(names(f->desk->guests()), (std::vector<std::string>{"DONE", "AUTO"}));
  }

  void aFailedEjectSaysSoAndKeepsTheGuest() {
    f->mounts.mount("CARD", true);
    f->open();
    f->desktop->ejectError = "busy";
    test::LogCatcher log;
    f->desk->eject(f->guest("CARD")->volume.url);
    f->settle();
    QCOMPARE(f->desk->sub(), std::string(ejectFailedSentence));
    QVERIFY(f->guest("CARD"));
    QCOMPARE(f->desktop->ejected.size(), std::size_t(1));
    QCOMPARE(log.lines.size(), std::size_t(1));
  }

  void thePhoneComesAndGoes() {
    f->open();
    QSignalSpy jumps(f->desk.get(), &FrontDeskModel::jumpTriggerChanged);
    const PhoneGuest phone{"Ana's iPhone", true, std::nullopt};
    f->desk->setPhone(phone);
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(f->desk->line(), std::string("Unlock your iPhone and tap Trust."));
    f->desk->setPhone(phone);
    f->desk->setPhone(PhoneGuest{"Ana's iPhone", false, std::nullopt});
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(f->desk->line(), std::string("Ana's iPhone is waiting."));
    QCOMPARE(f->desk->arrivalsLabel(), std::optional<std::string>("1 ARRIVAL"));
    f->desk->setPhone(std::nullopt);
    QVERIFY(f->desk->asleep());
  }

  void copiesAddReplaceAndRecountTheUnfinished() {
    f->mounts.mount("A", false);
    f->mounts.mount("CARD", true);
    f->mounts.mount("SAFE", true);
    f->open();
    QCOMPARE(f->desk->copyRows().size(), std::size_t(1));  // the drive, before any copy
    QCOMPARE(f->desk->spareDrives().size(), std::size_t(0));
    QCOMPARE(f->jobs->plans.at(0).request.destinations.at(0).label, std::string("A"));
    f->answer("CARD", 3, 0);
    f->answer("SAFE", 0, 3);
    RunSummary summary;
    summary.verdict = RunVerdict::clearCard(1);
    f->shelf->record(f->guest("SAFE")->volume.url, summary);
    f->desk->syncDone();
    const std::size_t plans = f->jobs->plans.size();
    f->desk->addCopy(*f->mounts.watcher->volume("U-A"));
    QCOMPARE(f->store->history().copies, (std::vector<SavedCopy>{{"A", "U-A", "A", ""}}));
    QCOMPARE(f->jobs->plans.size(), plans + 1);  // the unfinished card only
    QCOMPARE(f->jobs->plans.back().request.source.filename().string(), std::string("CARD"));
    // A second drive; then the first goes away and the third stands in for it.
    f->mounts.mount("B", false);
    f->desk->addCopy(*f->mounts.watcher->volume("U-B"));
    f->desk->addCopy(*f->mounts.watcher->volume("U-B"));
    QCOMPARE(f->store->history().copies.size(), std::size_t(2));
    f->mounts.mount("C", false);
    f->mounts.unmount("A");
    const std::vector<SpareDrive> spares = f->desk->spareDrives();
    QCOMPARE(spares.size(), std::size_t(1));
    QCOMPARE(spares[0].replaces, (std::vector<SpareDrive::Replace>{{0, "A"}}));
    f->desk->replaceCopy(5, spares[0].volume);
    QCOMPARE(f->store->history().copies[0].label, std::string("A"));
    f->desk->replaceCopy(0, spares[0].volume);
    QCOMPARE(f->store->history().copies[0].label, std::string("C"));
    QCOMPARE(f->store->history().copies[1].label, std::string("B"));
    QCOMPARE(f->desk->copyRows()[0].label + f->desk->copyRows()[0].name, std::string("Copy 1C"));
  }

  void outOfStepFollowsTheLastComparison() {
    twoCopies();
    f->jobs->parityReport = ParityReport{3, 3'000'000, 1, 10};
    f->open();
    QVERIFY(f->desk->outOfStep());
    QCOMPARE(f->desk->outOfStep()->to.label, std::string("B"));
    QCOMPARE(*f->desk->outOfStepTitle(), std::string("Copy 3 missing files to B from A"));
    // Unplugging a copy clears the gap at the next check.
    f->mounts.unmount("B");
    QVERIFY(!f->desk->outOfStep());
  }

  void theFillRunsOnceAndEndsWithItsSentence_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("result");
    QTest::newRow("caught up") << "ok"
                               << "B is caught up: 2 files copied and checked.";
    QTest::newRow("all there") << "present"
                               << "B is caught up: 0 files copied and checked.";
    QTest::newRow("mismatch") << "mismatch"
                              << "1 file didn't check out on B. Nothing was lost; try again later.";
    QTest::newRow("drive lost")
        << "lost"
        << "B went missing mid-copy. Plug it back in and copy again; nothing was lost.";
    QTest::newRow("copy went")
        << "went"
        << "B went missing mid-copy. Plug it back in and copy again; nothing was lost.";
    QTest::newRow("throw") << "throw"
                           << "I couldn't finish copying the missing files to B. Nothing was lost.";
    // The system's reason, in the words a run gives a copy that refused a file.
    QTest::newRow("read-only")
        << "errno 30"
        << "I couldn't finish copying the missing files to B. B is not writable. Check it isn't "
           "locked or read-only, then copy again. Nothing was lost.";
    QTest::newRow("no permission")
        << "errno 13"
        << "I couldn't finish copying the missing files to B. B is not writable. Check it isn't "
           "locked or read-only, then copy again. Nothing was lost.";
    QTest::newRow("full") << "errno 28"
                          << "I couldn't finish copying the missing files to B. B is full. Free up "
                             "space on it, then copy again. Nothing was lost.";
    QTest::newRow("another refusal")
        << "errno 27"
        << "I couldn't finish copying the missing files to B. B wouldn't take a file. It said "
           "\u201cFile too large\u201d. Check the drive, then copy again. Nothing was lost.";
    QTest::newRow("source went")
        << "source went"
        << "A went missing mid-copy. Plug it back in and copy again; nothing was lost.";
  }
  void theFillRunsOnceAndEndsWithItsSentence() {
    QFETCH(QString, ending);
    QFETCH(QString, result);
    twoCopies();
    f->jobs->parityReport = ParityReport{2, 20, 0, 0};
    f->open();
    QVERIFY(f->desk->outOfStep());
    QSignalSpy filling(f->desk.get(), &FrontDeskModel::fillingChanged);
    f->desk->fillMissing();
    f->desk->fillMissing();
    QCOMPARE(f->jobs->fills.size(), std::size_t(1));
    QCOMPARE(f->desk->filling(), (std::optional<std::pair<int, int>>{{0, 2}}));
    QVERIFY(!f->desk->outOfStepSentence());
    QVERIFY(f->desk->outOfStepTitle());
    // A comparison finishing during the fill changes nothing.
    const auto gap = f->desk->outOfStep();
    f->jobs->parityReport = ParityReport{};
    f->desk->checkOutOfStep();
    f->settle();
    QCOMPARE(f->desk->outOfStep(), gap);

    const test::FakeJobs::Job& fill = f->jobs->fills[0];
    QCOMPARE(fill.from.label, std::string("A"));
    QCOMPARE(fill.to.label, std::string("B"));
    const std::size_t checks = f->jobs->compared.size();
    if (ending == "ok") {
      fill.push(EngineEvent::file(fileEvent(CopyCheck::ok)));
      fill.push(EngineEvent::file(fileEvent(CopyCheck::ok)));
    } else if (ending == "present") {
      fill.push(EngineEvent::file(fileEvent(CopyCheck::alreadyPresent)));
    } else if (ending == "mismatch") {
      fill.push(EngineEvent::file(fileEvent(CopyCheck::ok)));
      fill.push(EngineEvent::file(fileEvent(CopyCheck::mismatch)));
    } else if (ending == "lost") {
      fill.push(EngineEvent::file(fileEvent(CopyCheck::ok)));
      fill.push(EngineEvent::file(fileEvent(CopyCheck::driveLost)));
    }
    if (ending == "throw")
      fill.finish(std::make_exception_ptr(std::runtime_error("gone")));
    else if (ending.startsWith("errno "))  // a folder or a file the copy would not make
      fill.finish(std::make_exception_ptr(std::filesystem::filesystem_error(
          "cannot create directory",
          std::error_code(ending.mid(6).toInt(), std::generic_category()))));
    else if (ending == "source went")
      fill.finish(std::make_exception_ptr(EngineError::sourceMissing("/media/me/A")));
    else if (ending == "went")  // the engine's end of a fill whose copy went
      fill.finish(std::make_exception_ptr(EngineError::noDestinations()));
    else
      fill.finish(nullptr);
    f->settle();
    QCOMPARE(QString::fromStdString(f->desk->fillResult().value_or("")), result);
    QVERIFY(!f->desk->filling());
    QVERIFY(filling.count() >= 2);
    QCOMPARE(f->jobs->compared.size(), checks + 1);  // the closing check
    QVERIFY(!f->desk->outOfStep());
    QCOMPARE(f->desk->pendingWork(), 0);
  }

  // The desk's own fill brings up the result of a card whose run verified the fill's source and
  // wrote its target, as the hand back's fill does: on the card's tile and in the run's record.
  // A fill with a failure, or onto a drive that was not the run's copy, changes neither.
  void theDesksFillBringsUpTheCardsResult_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("secondCopy");  // the volume UUID of the run's copy 2 at B's folder
    QTest::addColumn<bool>("clear");
    QTest::newRow("every file checked") << "ok"
                                        << "U-B" << true;
    QTest::newRow("a file failed") << "mismatch"
                                   << "U-B" << false;
    QTest::newRow("a stranger at the copy's folder") << "ok"
                                                     << "U-OLD" << false;
  }
  void theDesksFillBringsUpTheCardsResult() {
    QFETCH(QString, ending);
    QFETCH(QString, secondCopy);
    QFETCH(bool, clear);
    twoCopies();
    const RunSummary run = partialRunOnCard();
    f->jobs->parityReport = ParityReport{4, 40, 0, 0};
    f->open();
    f->answer("CARD", 0, 5);
    const MountedVolume a = *f->mounts.watcher->volume("U-A");
    const MountedVolume b = *f->mounts.watcher->volume("U-B");
    f->shelf->record(f->guest("CARD")->volume.url, run,
                     {{1, "A", a.url, "U-A"}, {2, "B", b.url, secondCopy.toStdString()}});
    f->desk->start();
    f->settle();
    QCOMPARE(f->guest("CARD")->done->verdict, RunVerdict::partial(1, 2));

    QVERIFY(f->desk->outOfStep());
    f->desk->fillMissing();
    const test::FakeJobs::Job& fill = f->jobs->fills.at(0);
    RunSummary filled;
    filled.requiredCopies = 2;
    filled.verifiedCopies = {fill.from.copy, fill.to.copy};
    for (int i = 0; i < 4; ++i) {
      const bool fails = ending == "mismatch" && i == 3;
      fill.push(EngineEvent::file(fileEvent(fails ? CopyCheck::mismatch : CopyCheck::ok)));
      if (fails) {
        filled.failed.push_back(FailedFile{});
        filled.failed.back().copy = fill.to.copy;
        filled.verifiedCopies = {fill.from.copy};
      }
    }
    fill.push(EngineEvent::summary(filled));
    fill.finish();
    f->settle();
    const RunVerdict expected = clear ? RunVerdict::clearCard(2) : RunVerdict::partial(1, 2);
    QCOMPARE(f->guest("CARD")->done->verdict, expected);
    QCOMPARE(f->desk->guests().size(), std::size_t(1));
    QCOMPARE(f->store->history().runs.back().verdict, expected);
    QCOMPARE(f->store->history().runs.back().verifiedCopies, std::optional<int>(clear ? 2 : 1));
  }

  // A mirror that fills the copy a card's run waited for brings up the card's result, as the
  // desk's fill does: only a drive that received every file it lacked with none failing, and only
  // for a run that had ended when the mirror read the drives. The desk then speaks of the card by
  // its result.
  void aMirrorThatCompletesACardsCopyBringsUpItsResult_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("clear");
    QTest::newRow("both ways") << "both ways" << true;
    QTest::newRow("a file failed on B") << "failed" << false;
    QTest::newRow("only to A") << "only to A" << false;
    QTest::newRow("compared before the run ended") << "compared before" << false;
  }
  void aMirrorThatCompletesACardsCopyBringsUpItsResult() {
    QFETCH(QString, how);
    QFETCH(bool, clear);
    twoCopies();
    const RunSummary run = partialRunOnCard();
    f->jobs->parityReport = ParityReport{0, 0, 0, 0};
    f->open();
    f->answer("CARD", 0, 5);
    const auto shelve = [&] { f->shelf->record(f->guest("CARD")->volume.url, run, runCopies()); };
    if (how != "compared before") shelve();
    f->desk->start();
    f->settle();
    const std::string title = f->guest("CARD")->title;
    if (how == "compared before")
      f->answer("CARD", 0, 5);  // a card without a result is counted again
    else
      QCOMPARE(f->desk->line(), title + " has 1 of 2 copies.");

    f->jobs->comparePlan.missingOnA = {{"2026/b.jpg", 10, std::nullopt}};
    f->jobs->comparePlan.missingOnB = {{"2026/a.jpg", 10, std::nullopt}};
    f->jobs->mirrorSummary = {1, how == "only to A" ? 0 : 1, 20, {}};
    if (how == "failed") f->jobs->mirrorSummary = {1, 0, 10, {FailedFile{"2026/a.jpg", 2}}};
    MirrorModel& mirror = comparedRunCopies();
    if (how == "compared before") {
      f->clock.advance(1);
      shelve();
    }
    if (how == "only to A") mirror.setDirection(MirrorDirection::toFirst);
    mirror.copy();
    QVERIFY(test::waitUntil([&] { return mirror.stage() == MirrorModel::Stage::done; }));
    f->settle();

    const RunVerdict expected = clear ? RunVerdict::clearCard(2) : RunVerdict::partial(1, 2);
    QCOMPARE(shelvedVerdict("CARD"), expected);
    QCOMPARE(f->store->history().runs.back().verdict, expected);
    QCOMPARE(f->store->history().runs.back().verifiedCopies, std::optional<int>(clear ? 2 : 1));
    f->desk->start();
    f->settle();
    QCOMPARE(f->guest("CARD")->done->verdict, expected);
    QCOMPARE(f->desk->line(), title + (clear ? " is done." : " has 1 of 2 copies."));
  }

  // The hand back promised to finish a copy that waited for its drive: plugged in while the desk
  // shows, the drive gets the missing files by itself, once for each time it comes back, and the
  // card's result comes up. A stranger at the copy's folder gets nothing.
  void aWaitingCopysDriveBackAtTheDeskIsCaughtUp_data() {
    QTest::addColumn<QString>("uuid");
    QTest::newRow("its own drive") << "U-B";
    QTest::newRow("a stranger at its folder") << "U-OTHER";
  }
  void aWaitingCopysDriveBackAtTheDeskIsCaughtUp() {
    QFETCH(QString, uuid);
    f->mounts.mount("A", false);
    RunHistory history;
    history.copies = {{"A", "U-A", "A", ""}, {"B", "U-B", "B", ""}};
    f->store->setHistory(history);
    const RunSummary run = partialRunOnCard();
    f->jobs->parityReport = ParityReport{4, 40, 0, 0};
    f->open();
    f->answer("CARD", 0, 5);
    f->shelf->record(f->guest("CARD")->volume.url, run, runCopies());
    f->desk->start();
    f->settle();
    QVERIFY(f->jobs->fills.empty());

    f->mounts.mount("B", false, uuid.toStdString());
    f->settle();
    if (uuid != "U-B") {
      QVERIFY(f->jobs->fills.empty());
      QCOMPARE(shelvedVerdict("CARD"), RunVerdict::partial(1, 2));
      return;
    }
    QCOMPARE(f->jobs->fills.size(), std::size_t(1));
    QCOMPARE(f->jobs->fills[0].to.url, runCopies()[1].url);
    // A fill that could not finish is not tried again by itself: the desk offers it.
    f->jobs->fills[0].push(EngineEvent::file(fileEvent(CopyCheck::mismatch)));
    f->jobs->fills[0].finish();
    f->settle();
    QCOMPARE(f->jobs->fills.size(), std::size_t(1));
    QVERIFY(f->desk->outOfStepTitle());
    QCOMPARE(shelvedVerdict("CARD"), RunVerdict::partial(1, 2));

    // Back again: the catch-up goes by itself, and the card is clear.
    f->mounts.unmount("B");
    f->mounts.mount("B", false);
    f->settle();
    QCOMPARE(f->jobs->fills.size(), std::size_t(2));
    RunSummary filled;
    filled.requiredCopies = 2;
    filled.verifiedCopies = {f->jobs->fills[1].from.copy, f->jobs->fills[1].to.copy};
    for (int i = 0; i < 4; ++i) f->jobs->fills[1].push(EngineEvent::file(fileEvent(CopyCheck::ok)));
    f->jobs->fills[1].push(EngineEvent::summary(filled));
    f->jobs->fills[1].finish();
    f->settle();
    QCOMPARE(shelvedVerdict("CARD"), RunVerdict::clearCard(2));
    QCOMPARE(*f->desk->fillResult(), std::string("B is caught up: 4 files copied and checked."));
  }

  /// Gives the history's last record the card's run as a run of CARD keeps it.
  void keepCardRun(const RunSummary& run) {
    RunHistory history = f->store->history();
    history.runs.back().cardRun =
        CardRun{f->folders.path("mounts/media/CARD").string(), "U-CARD", run, runCopies()};
    f->store->setHistory(history);
  }

  // What the desk knew of a card lasts past a restart (a new desk, an empty shelf, the history
  // read back): the card shows its run's result, the copy that waited is caught up when its drive
  // comes, and the record follows the verdict. A card that holds other files than the run read
  // is counted as new.
  void aCardsResultAndItsPromiseHoldAcrossARestart_data() {
    QTest::addColumn<int>("media");
    QTest::newRow("the card the run read") << 5;
    QTest::newRow("the card with a file more") << 6;
  }
  void aCardsResultAndItsPromiseHoldAcrossARestart() {
    QFETCH(int, media);
    f->mounts.mount("A", false);
    RunHistory history;
    history.copies = {{"A", "U-A", "A", ""}, {"B", "U-B", "B", ""}};
    f->store->setHistory(history);
    keepCardRun(partialRunOnCard());
    // All the desk has is the history as the file holds it: the shelf is empty, as after a start.
    QVERIFY(RunStore::load(f->folders.path("store/runs.json"))->history() == f->store->history());
    QVERIFY(f->shelf->done().empty());

    f->jobs->parityReport = ParityReport{4, 40, 0, 0};
    f->open();
    f->answer("CARD", media - 5, 5);
    if (media != 5) {
      QVERIFY(!f->guest("CARD")->done);
      QVERIFY(f->shelf->done().empty());
      return;
    }
    QCOMPARE(f->guest("CARD")->done->verdict, RunVerdict::partial(1, 2));
    QCOMPARE(f->desk->line(), f->guest("CARD")->title + " has 1 of 2 copies.");

    f->mounts.mount("B", false);
    f->settle();
    QCOMPARE(f->jobs->fills.size(), std::size_t(1));
    RunSummary filled;
    filled.requiredCopies = 2;
    filled.verifiedCopies = {f->jobs->fills[0].from.copy, f->jobs->fills[0].to.copy};
    for (int i = 0; i < 4; ++i) f->jobs->fills[0].push(EngineEvent::file(fileEvent(CopyCheck::ok)));
    f->jobs->fills[0].push(EngineEvent::summary(filled));
    f->jobs->fills[0].finish();
    f->settle();
    QCOMPARE(shelvedVerdict("CARD"), RunVerdict::clearCard(2));
    const RunRecord& record = f->store->history().runs.back();
    QCOMPARE(record.verdict, RunVerdict::clearCard(2));
    QCOMPARE(record.verifiedCopies, std::optional<int>(2));
    QCOMPARE(record.cardRun->summary.verdict, RunVerdict::clearCard(2));
  }

  // A mirror that completes a run's waiting copy raises the run's record while its card is away.
  void aMirrorRaisesTheRecordOfACardThatIsNotPluggedIn() {
    twoCopies();
    keepCardRun(partialRunOnCard());
    f->mounts.unmount("CARD");
    f->jobs->parityReport = ParityReport{0, 0, 0, 0};
    f->open();
    QVERIFY(f->desk->guests().empty());
    f->jobs->comparePlan.missingOnB = {{"2026/a.jpg", 10, std::nullopt}};
    f->jobs->mirrorSummary = {0, 1, 10, {}};
    MirrorModel& mirror = comparedRunCopies();
    mirror.copy();
    QVERIFY(test::waitUntil([&] { return mirror.stage() == MirrorModel::Stage::done; }));
    f->settle();
    const RunRecord& record = f->store->history().runs.back();
    QCOMPARE(record.verdict, RunVerdict::clearCard(2));
    QCOMPARE(record.verifiedCopies, std::optional<int>(2));
  }

  // A line about the drives tells of them as they were: the fill's result and a finished
  // mirror's line go when a drive comes or goes, or when the desk shows again after a run may
  // have written to them; a finished mirror then makes way for a new one. A mirror whose sheet is
  // on screen, or that still works, stays.
  void linesAboutTheDrivesGoWhenTheDrivesChange_data() {
    QTest::addColumn<QString>("line");    // "fill" or "mirror"
    QTest::addColumn<QString>("change");  // "plug" or "show again"
    QTest::addColumn<bool>("sheetShown");
    QTest::addColumn<bool>("goes");
    QTest::newRow("fill, a drive plugged in") << "fill"
                                              << "plug" << false << true;
    QTest::newRow("fill, the desk again") << "fill"
                                          << "show again" << false << true;
    QTest::newRow("mirror, a drive plugged in") << "mirror"
                                                << "plug" << false << true;
    QTest::newRow("mirror, the desk again") << "mirror"
                                            << "show again" << false << true;
    QTest::newRow("mirror, its sheet on screen") << "mirror"
                                                 << "plug" << true << false;
  }
  void linesAboutTheDrivesGoWhenTheDrivesChange() {
    QFETCH(QString, line);
    QFETCH(QString, change);
    QFETCH(bool, sheetShown);
    QFETCH(bool, goes);
    twoCopies();
    f->jobs->parityReport = ParityReport{2, 20, 0, 0};
    f->open();
    if (line == "fill") {
      fillOneFile(0);
    } else {
      MirrorModel& mirror = comparedOneFileForB(sheetShown);
      mirror.copy();
      QVERIFY(test::waitUntil([&] { return mirror.pendingWork() == 0; }));
      QCOMPARE(mirror.stage(), MirrorModel::Stage::done);
    }

    if (change == "plug")
      f->mounts.mount("C", false);
    else
      f->desk->start();
    f->settle();
    if (line == "fill") {
      QCOMPARE(f->desk->fillResult().has_value(), !goes);
    } else {
      QCOMPARE(f->desk->mirror() == nullptr, goes);
      if (goes) QVERIFY(f->desk->mirrorCandidates() >= 2);  // the way into a new mirror
    }
  }

  // The copies' free space is read again once a fill or a mirror has written to them, without a
  // drive coming or going; a fill's line that told of the drives before a mirror wrote to them
  // goes, and a line of a fill that just ended stays beside the new figures.
  void figuresAndLinesFollowWhatAFillOrAMirrorWrote_data() {
    QTest::addColumn<QString>("writer");
    QTest::newRow("fill") << "fill";
    QTest::newRow("mirror") << "mirror";
  }
  void figuresAndLinesFollowWhatAFillOrAMirrorWrote() {
    QFETCH(QString, writer);
    twoCopies();
    f->jobs->parityReport = ParityReport{2, 20, 0, 0};
    f->open();
    const std::optional<std::string> before = f->desk->copyRows()[1].free;
    QVERIFY(before);
    // A fill that could not finish: its line is there when the next writer starts.
    f->desk->fillMissing();
    f->jobs->fills[0].finish(std::make_exception_ptr(std::runtime_error("cut short")));
    f->settle();
    QVERIFY(f->desk->fillResult());
    QSignalSpy copies(f->desk.get(), &FrontDeskModel::copiesChanged);

    f->mounts.free["B"] = 400;
    if (writer == "fill") {
      fillOneFile(1);
    } else {
      MirrorModel& mirror = comparedOneFileForB(true);
      QVERIFY(f->desk->fillResult());
      mirror.copy();
      QVERIFY(!f->desk->fillResult());
      QVERIFY(test::waitUntil([&] { return mirror.pendingWork() == 0; }));
      QCOMPARE(mirror.stage(), MirrorModel::Stage::done);
      f->settle();
      QVERIFY(f->desk->mirror());  // no drive came or went: the finished mirror stays
    }
    QVERIFY(copies.count() > 0);
    const std::optional<std::string> after = f->desk->copyRows()[1].free;
    QVERIFY(after);
    QVERIFY(*after != *before);
    QCOMPARE(f->desk->copyRows()[0].free, before);
  }

  // While the desk's mirror copies onto a copy's drive, no fill is offered for that drive; once
  // it is done, the copies are compared again.
  void noFillIsOfferedForADriveTheMirrorWrites() {
    twoCopies();
    f->jobs->parityReport = ParityReport{3, 3'000'000, 0, 0};
    f->open();
    QVERIFY(f->desk->outOfStep());
    f->jobs->comparePlan.missingOnA = {{"2024/a.jpg", 10, std::nullopt}};
    f->jobs->comparePlan.missingOnB = {{"2024/b.jpg", 10, std::nullopt}};
    std::binary_semaphore go(0);
    std::atomic<bool> copying = false;
    f->jobs->mirrorScript = [&](const MirrorPlan&, RunControl&, const auto&) -> MirrorSummary {
      copying = true;
      go.acquire();
      return {};
    };
    f->desk->openMirror();
    MirrorModel* mirror = f->desk->mirror();
    for (const char* uuid : {"U-A", "U-B"}) {
      const MountedVolume drive = *f->mounts.watcher->volume(uuid);
      const CopyTarget target{drive.name, drive.url, uuid, drive.name, ""};
      uuid == std::string("U-A") ? mirror->setFirst(target) : mirror->setSecond(target);
    }
    mirror->compare();
    QVERIFY(test::waitUntil([&] { return mirror->stage() == MirrorModel::Stage::compared; }));
    mirror->copy();
    QVERIFY(test::waitUntil([&] { return copying.load(); }));
    QVERIFY(!f->desk->outOfStep());
    QVERIFY(!f->desk->outOfStepTitle());
    f->desk->checkOutOfStep();
    f->settle();
    QVERIFY(!f->desk->outOfStep());

    f->jobs->parityReport = ParityReport{1, 1'000, 0, 0};
    go.release();
    QVERIFY(test::waitUntil([&] { return mirror->stage() == MirrorModel::Stage::done; }));
    f->settle();
    QCOMPARE(*f->desk->outOfStepTitle(), std::string("Copy 1 missing file to B from A"));
  }

  void theMirrorStaysWhileItMatters() {
    QSignalSpy changes(f->desk.get(), &FrontDeskModel::mirrorChanged);
    f->desk->openMirror();
    QVERIFY(f->desk->mirror());
    QCOMPARE(f->desk->mirror()->stage(), MirrorModel::Stage::pick);
    f->desk->mirrorClosed();
    QVERIFY(!f->desk->mirror());
    QCOMPARE(changes.count(), 2);
  }
};

VESSIK_APP_TEST_MAIN(FrontDeskModelTest)
#include "front_desk_model_test.moc"
