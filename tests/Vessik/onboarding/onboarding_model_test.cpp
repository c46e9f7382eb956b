// The first-run flow's model over a real setup store, a manual clock, a recording bell and
// opener: the bell and its timers, moving between steps, settling the brain, the look rows, the
// cameras, the name, and the two access probes.

#include "Vessik/onboarding/onboarding_model.hpp"

#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <functional>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/onboarding/swipe_tracker.hpp"
#include "app_test.hpp"
#include "brain_state_metatype.hpp"

using namespace vessik;
using namespace vessik::app;
using State = BrainSetup::State;
using Kind = State::Kind;

namespace vessik::app::test {
namespace {

// Most tests here drive an OnboardingModel through Flow, which stands in for the outside services
// with things a test can hold: a clock that moves only on advance, lists of rings and opened
// addresses, and a queue of background work that waits for runListings. Because nothing happens on
// its own, the state between a request and its answer can be checked too. The setup store is real
// and sits in a temporary folder, so tests read back what the model wrote. The volume choice, the
// folder listing and the swipe tracker are tested directly, without a model.
MountedVolume volumeAt(const std::filesystem::path& url, bool ejectable, bool internal,
                       bool root = false) {
  MountedVolume v;
  v.url = url;
  v.name = url.filename().string();
  v.isEjectable = ejectable;
  v.isInternal = internal;
  v.isRoot = root;
  return v;
}

// The model holds on to the store, the brain and the clock, so it is declared last and destroyed
// first. The service lambdas capture this, so a Flow has to stay where it was built.
struct Flow {
  TestFolders folders;
  ManualClock clock;
  std::unique_ptr<SetupStore> store = SetupStore::load(folders.path("setup.json"));
  BrainSetup brain;
  std::vector<std::pair<bool, int>> rings;
  std::vector<QString> opened;
  // Returned by the volumes service at the time of the call, so a test can fill it after
  // construction, as long as it does so before the listing looks.
  std::vector<MountedVolume> volumes;
  std::vector<std::function<void()>> queued;  // listings waiting to run
  // Both answers are read when the model asks. A test can change them midway to play a desktop
  // whose settings changed.
  AccessState busStatus = AccessState::unknown;
  AccessState busRequest = AccessState::denied;
  std::unique_ptr<OnboardingModel> model;

  Flow() {
    OnboardingServices s;
    s.clock = &clock;
    s.ring = [this](bool stamp, int strikes) { rings.emplace_back(stamp, strikes); };
    s.openSettings = [this](const QString& address) { opened.push_back(address); };
    s.volumes = [this] { return volumes; };
    // Only queues the work. Until runListings is called the model is left waiting, which is what
    // lets a test press the button twice during one listing.
    s.background = [this](std::function<void()> work) { queued.push_back(std::move(work)); };
    s.notificationStatus = [this](auto done) { done(busStatus); };
    s.requestNotifications = [this](auto done) { done(busRequest); };
    model = std::make_unique<OnboardingModel>(*store, brain, s);
  }

  /// Runs the waiting listings and delivers their answers.
  void runListings() {
    // The queue is emptied before any work runs, so work that queues more fills a fresh list
    // instead of growing the one being looped over. The clear is needed because a moved-from
    // vector is not guaranteed to be empty.
    auto work = std::move(queued);
    queued.clear();
    for (auto& w : work) w();
    // A failure here marks the test as failed but returns only from this helper, so the caller
    // goes on.
    QVERIFY(
        waitUntil([&] { return queued.empty() && model->volumeAccess() != AccessState::unknown; }));
    // On a second listing volumeAccess is no longer unknown, so the wait above can be satisfied
    // before the new answer has arrived. This delivers what is still posted.
    QCoreApplication::processEvents();
  }

  // Jumps straight to a step with the bell already rung and the other shown values left empty.
  void moveTo(OnboardingStep step) { model->show({step, true, {}, {}, {}, {}}); }
};

}  // namespace

class OnboardingModelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each counted ring starts two timers: the hat tips after 0.9 s and the dinging ends after 1.9
  // s. The advances stop just before and just after those moments.
  void ringingOnWelcomeWakesHimOnceAndElsewhereEveryRingCounts() {
    Flow f;
    OnboardingModel& m = *f.model;
    QVERIFY(m.asleep());
    m.ringBell();
    QVERIFY(m.rung() && !m.asleep() && m.dinging());
    QCOMPARE(f.rings, (std::vector<std::pair<bool, int>>{{false, 1}}));
    QCOMPARE(m.bellTrigger(), 1);
    QCOMPARE(m.jumpTrigger(), 1);
    m.ringBell();  // the second ring on welcome: nothing at all
    QCOMPARE(f.rings.size(), 1u);
    QCOMPARE(m.jumpTrigger(), 1);
    // The tip and the end of the dinging, both from the first ring. The second ring on welcome
    // added no timer.
    QCOMPARE(f.clock.pending(), 2u);
    // 0.89 s is just short of the tip; the 0.02 s that follow bring it to 0.91 s, just past it.
    f.clock.advance(0.89);
    QCOMPARE(m.tipTrigger(), 0);
    f.clock.advance(0.02);
    QCOMPARE(m.tipTrigger(), 1);

    // On access two rings 1 s apart: dinging ends 1.9 s after the first and stays off.
    f.clock.advance(5);
    m.forward();
    QCOMPARE(m.step(), OnboardingStep::access);
    m.ringBell();
    f.clock.advance(1);
    m.ringBell();
    // The ring on welcome plus these two.
    QCOMPARE(f.rings.size(), 3u);
    QCOMPARE(m.bellTrigger(), 3);
    QCOMPARE(m.jumpTrigger(), 3);
    QCOMPARE(m.tipTrigger(), 2);  // 0.9 s after the first
    // Counted from the first ring on access, the clock now stands at 1.91 s. The second ring came
    // at 1 s, so its tip is due at 1.9 s, the same moment at which the first ring's dinging ends.
    f.clock.advance(0.91);
    QCOMPARE(m.tipTrigger(), 3);
    QVERIFY(!m.dinging());  // the first ring's 1.9 s
    // Now at 2.91 s, past the second ring's own end at 2.9 s, so no timer is left.
    f.clock.advance(1);
    QVERIFY(!m.dinging());
    QCOMPARE(m.pendingTimers(), 0);
  }

  // Tells two things apart: stepChanged fires only when the step really changes, while the hat
  // tips on each skip or forward that ends at meet, even from meet itself. A plain forward at meet
  // does neither.
  void movesBetweenStepsStopAtTheEndsAndEveryArrivalAtMeetTipsTheHat() {
    Flow f;
    OnboardingModel& m = *f.model;
    QSignalSpy steps(&m, &OnboardingModel::stepChanged);
    m.back();
    QCOMPARE(m.step(), OnboardingStep::welcome);
    QCOMPARE(steps.count(), 0);
    m.skip();
    QCOMPARE(m.step(), OnboardingStep::meet);
    QCOMPARE(m.tipTrigger(), 1);
    m.forward();  // past meet: nothing
    QCOMPARE(m.tipTrigger(), 1);
    m.skip();  // already there: only the hat
    QCOMPARE(m.tipTrigger(), 2);
    // Of the four moves so far only the first skip changed the step.
    QCOMPARE(steps.count(), 1);
    // Index 4 is the step just before meet, where the forward title names the character.
    m.goIndex(4);
    QCOMPARE(m.forwardTitle(), QString("Meet Vessik"));
    // The title trims the name; the stored name keeps its spaces.
    m.setName("  Jo ");
    QCOMPARE(m.forwardTitle(), QString("Meet Jo"));
    m.forward();
    QCOMPARE(m.step(), OnboardingStep::meet);
    QCOMPARE(m.tipTrigger(), 3);
    QCOMPARE(m.forwardTitle(), QString("Continue"));
    // An index past the last step is ignored rather than clamped or wrapped.
    m.goIndex(9);
    QCOMPARE(m.step(), OnboardingStep::meet);
  }

  // A ready model, or a download that is running or retrying, counts as a choice and is stored.
  // States that still need something from the user leave the stored choice alone, which here is
  // the starting value "rules".
  void leavingTheBrainStepSettlesTheChoiceByState_data() {
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    const State down = State::downloading(10, 100);
    QTest::newRow("skip while downloading") << down << "skip"
                                            << "ollama";
    QTest::newRow("back while retrying") << State::retrying(1, 2) << "back"
                                         << "ollama";
    QTest::newRow("forward when ready") << State::of(Kind::ollamaReady) << "forward"
                                        << "ollama";
    QTest::newRow("skip, on-device ready") << State::of(Kind::appleReady) << "skip"
                                           << "apple";
    QTest::newRow("needs a download: kept") << State::of(Kind::needsDownload) << "forward"
                                            << "rules";
    QTest::newRow("server missing: kept") << State::missing(true) << "skip"
                                          << "rules";
    // The same state as in the first row, but the explicit choice of rules wins over the running
    // download.
    QTest::newRow("simple rules while downloading") << down << "useRules"
                                                    << "rules";
    // Finishing settles the brain even though its step was never visited.
    QTest::newRow("finish from welcome, on-device ready")
        << State::of(Kind::appleReady) << "finishFromWelcome"
        << "apple";
  }
  void leavingTheBrainStepSettlesTheChoiceByState() {
    QFETCH(State, state);
    QFETCH(QString, how);
    QFETCH(QString, stored);
    Flow f;
    // Holds the set-up at the row's state, so the outcome depends on that state alone and not on
    // what is installed on this computer.
    f.brain.hold(state, std::nullopt);
    OnboardingModel& m = *f.model;
    // Index 2 is the brain step. The last row stays on welcome.
    if (how != "finishFromWelcome") m.goIndex(2);
    QCOMPARE(f.store->brain(), QString("rules"));  // arriving settles nothing
    if (how == "skip") m.skip();
    if (how == "back") m.back();
    if (how == "forward") m.forward();
    if (how == "useRules") {
      // Unlike the other ways out, this one both stores the choice and moves on by itself.
      m.useRules();
      QCOMPARE(m.step(), OnboardingStep::cameras);
    }
    if (how == "finishFromWelcome") m.finish();
    QCOMPARE(f.store->brain(), stored);
  }

  void finishWritesBrainThenNameThenOnboarded() {
    Flow f;
    f.brain.hold(State::of(Kind::appleReady), std::nullopt);
    OnboardingModel& m = *f.model;
    m.setName(" \t ");
    std::vector<VessikSetup> seen;
    // Connected after setName, so the typed name's own write is not counted. Each signal stores a
    // full copy of the setup, which makes the order of the three writes visible.
    connect(f.store.get(), &SetupStore::setupChanged, [&] { seen.push_back(f.store->setup()); });
    m.finish();
    QCOMPARE(seen.size(), 3u);
    QCOMPARE(seen[0].brain, BrainChoice::apple);
    // The blank name is still there at the first write and is replaced by the second.
    QCOMPARE(seen[0].name, std::string(" \t "));
    QCOMPARE(seen[1].name, std::string("Vessik"));
    QVERIFY(!seen[1].onboarded);
    QVERIFY(seen[2].onboarded);
    // Loads the file afresh, so this checks what reached the disk and not the store's memory.
    QVERIFY(SetupStore::load(f.store->url())->onboarded());

    // A line break is no space here: the name stays as typed.
    Flow g;
    g.model->setName("\n");
    g.model->finish();
    QCOMPARE(g.store->setup().name, std::string("\n"));
    // displayName does treat a line break as blank and falls back, although finish left the stored
    // name alone.
    QCOMPARE(g.model->displayName(), QString("Vessik"));
  }

  // The limit counts characters as a reader sees them, not QString units, and applies before the
  // name is stored.
  void theNameKeepsSixteenCharacters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("twenty letters") << "abcdefghijklmnopqrst"
                                    << "abcdefghijklmnop";
    QTest::newRow("short, spaces kept") << "  Jo "
                                        << "  Jo ";
    // Three emoji joined by two zero-width joiners make 8 UTF-16 units. Sixteen families are
    // therefore 128 units, and a cut by unit count would split one of them.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    QTest::newRow("emoji families count as one each") << family.repeated(20) << family.repeated(16);
    // 19 characters with the spaces; the cut takes the last three in reading order, whatever side
    // they are drawn on.
    QTest::newRow("right to left")
        << QString::fromUtf8("שלום עולם שלום עולם") << QString::fromUtf8("שלום עולם שלום ע");
    QTest::newRow("ten thousand") << QString("x").repeated(10'000) << QString("x").repeated(16);
  }
  void theNameKeepsSixteenCharacters() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Flow f;
    QSignalSpy changed(f.model.get(), &OnboardingModel::setupChanged);
    f.model->setName(typed);
    QCOMPARE(f.model->name(), kept);
    // The model and the store have to agree, so the cut cannot be just a matter of display.
    QCOMPARE(QString::fromStdString(f.store->setup().name), kept);
    QVERIFY(changed.count() >= 1);
  }

  void lookRowsWrapAndTouchOnlyTheirPart() {
    Flow f;
    OnboardingModel& m = *f.model;
    std::vector<VessikOutfit> outfits;
    for (int i = 0; i < 7; ++i) {
      // Recorded before each cycle, so the first entry is the starting outfit. Seven entries match
      // six outfits plus the first one again, which proves the wrap.
      outfits.push_back(m.look().outfit);
      m.cycle(SuitRow::outfit, +1);
    }
    std::vector<VessikOutfit> expected(allOutfits.begin(), allOutfits.end());
    expected.push_back(VessikOutfit::forest);
    QCOMPARE(outfits, expected);
    QCOMPARE(m.popTrigger(), 7);
    m.cycle(SuitRow::hat, -1);
    QCOMPARE(m.look().hat, VessikHat::none);
    m.cycle(SuitRow::hair, +5);
    QCOMPARE(m.look().hair, VessikHair::curly);
    m.cycleRow("face", -1);
    QCOMPARE(m.look().face, VessikFace::shades);
    m.setOutfit("plum");
    QCOMPARE(m.look().outfit, VessikOutfit::plum);
    // No outfit has this name, so the call is ignored.
    m.setOutfit("tweed");
    // Seven outfit steps, then hat, hair, face and plum make 11. The unknown outfit adds nothing.
    QCOMPARE(m.popTrigger(), 11);
    QCOMPARE(m.focusedRow(), SuitRow::hat);  // none of them moves the focus

    QSignalSpy focus(&m, &OnboardingModel::focusedRowChanged);
    m.moveFocus(-1);
    QCOMPARE(m.focusedRow(), SuitRow::outfit);
    m.moveFocus(+1);
    QCOMPARE(m.focusedRow(), SuitRow::hat);
    m.focusRow("hat");
    // Two moves, two signals. Focusing the row that already has the focus is silent.
    QCOMPARE(focus.count(), 2);
  }

  // Builds a second model on the Flow's store, brain and clock, because Flow sets no randomLook
  // service. With a fixed look in its place the result can be compared exactly.
  void shuffleWritesTheRandomLook() {
    Flow f;
    VessikLook random;
    random.hat = VessikHat::beanie;
    random.outfit = VessikOutfit::sky;
    OnboardingServices s;
    s.clock = &f.clock;
    s.randomLook = [&] { return random; };
    OnboardingModel m(*f.store, f.brain, s);
    m.shuffle();
    QCOMPARE(f.store->setup().look, random);
    QCOMPARE(m.popTrigger(), 1);
  }

  // An id that is present is removed at its first match, and one that is absent is added at the
  // end. So the middle row goes gopro, sony, dji to gopro, dji and then to gopro, dji, sony.
  void togglingACamera_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("toggles");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("absent twice: as before")
        << QStringList{"gopro", "sony"} << QStringList{"dji", "dji"}
        << QStringList{"gopro", "sony"};
    QTest::newRow("middle twice: to the end")
        << QStringList{"gopro", "sony", "dji"} << QStringList{"sony", "sony"}
        << QStringList{"gopro", "dji", "sony"};
    QTest::newRow("unknown ids kept")
        << QStringList{"zoom-h6"} << QStringList{"other"} << QStringList{"zoom-h6", "other"};
    QTest::newRow("first of two equal removed")
        << QStringList{"sony", "dji", "sony"} << QStringList{"sony"} << QStringList{"dji", "sony"};
  }
  void togglingACamera() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, toggles);
    QFETCH(QStringList, after);
    Flow f;
    // Written through the store, not the model, so the toggles start from a list the model did not
    // make itself.
    f.store->setCameras(before);
    for (const QString& id : toggles) f.model->toggleCamera(id);
    QCOMPARE(f.model->cameras(), after);
  }

  // An ejectable volume wins over one that is merely not internal, wherever it stands in the list;
  // among ejectable ones the first wins, even if marked internal. The root is passed over even
  // when it looks external, and with no candidate left there is no path.
  void theVolumeProbePicksEjectableThenExternal() {
    const std::filesystem::path a = "/media/u/A", b = "/media/u/B", r = "/", h = "/home";
    struct Case {
      std::vector<MountedVolume> volumes;
      std::optional<std::filesystem::path> probed;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{volumeAt(r, false, true, true), volumeAt(h, false, true)}, std::nullopt},
        {{volumeAt(r, false, false, true)}, std::nullopt},  // the root never
        {{volumeAt(h, false, true), volumeAt(a, false, false)}, a},
        {{volumeAt(a, false, false), volumeAt(b, true, false)}, b},
        {{volumeAt(a, true, true), volumeAt(b, true, false)}, a},
    };
    for (const Case& c : cases) QCOMPARE(volumeToProbe(c.volumes), c.probed);
  }

  void listingAFolder() {
    TestFolders folders;
    const auto dir = folders.path("card");
    std::filesystem::create_directories(dir / "DCIM");
    std::filesystem::create_directories(folders.path("empty"));
    std::ofstream(folders.path("file")) << "x";
    // A plain open of a FIFO for reading blocks until a writer comes. With none here, a check that
    // opened it that way would hang the test instead of failing it.
    QCOMPARE(::mkfifo(folders.path("fifo").c_str(), 0600), 0);
    QCOMPARE(canList(dir), AccessState::allowed);
    // Being able to list counts, not finding something, so an empty folder is allowed.
    QCOMPARE(canList(folders.path("empty")), AccessState::allowed);
    // A missing folder gives the same answer as a refused one; the model has no separate state for
    // it.
    QCOMPARE(canList(folders.path("gone")), AccessState::denied);
    QCOMPARE(canList(folders.path("file")), AccessState::denied);
    QCOMPARE(canList(folders.path("fifo")), AccessState::denied);
  }

  void withNothingPluggedInTheToastShowsForItsTime() {
    Flow f;
    OnboardingModel& m = *f.model;
    f.volumes = {volumeAt("/", false, true, true)};
    m.allowVolumes();
    f.runListings();  // the probe finds nothing worth listing and reads nothing
    QCOMPARE(m.volumeAccess(), AccessState::onFirstCard);
    const QString toast =
        "Nothing's plugged in yet. The system will ask when your first card goes in.";
    QCOMPARE(m.toast(), toast);
    // 2.39 s and then 0.02 s more put the end of the toast at about 2.4 s.
    f.clock.advance(2.39);
    QCOMPARE(m.toast(), toast);
    f.clock.advance(0.02);
    QCOMPARE(m.toast(), QString());

    // A toast that replaced it in the meantime stays.
    m.allowVolumes();
    f.runListings();
    // Shows the model's current values again with only the toast replaced, while the first toast's
    // timer is still running.
    m.show({m.step(), m.rung(), m.volumeAccess(), m.notifications(), "Something else", {}});
    // Past the first toast's 2.4 s, so its timer has fired and must have left the newer text
    // alone.
    f.clock.advance(3);
    QCOMPARE(m.toast(), QString("Something else"));
  }

  void aListingDecidesAndADenialOpensThePrivacySettings() {
    Flow f;
    OnboardingModel& m = *f.model;
    // The second volume is external but its folder was never made, so listing it fails and counts
    // as a denial.
    f.volumes = {volumeAt("/", false, true, true),
                 volumeAt(f.folders.path("gone-drive"), false, false)};
    m.allowVolumes();
    QCOMPARE(f.queued.size(), 1u);
    m.allowVolumes();  // one listing at a time
    QCOMPARE(f.queued.size(), 1u);
    f.runListings();
    QCOMPARE(m.volumeAccess(), AccessState::denied);
    QVERIFY(f.opened.empty());
    // After a denial the same call opens the settings instead of listing again.
    m.allowVolumes();
    QCOMPARE(f.opened, (std::vector<QString>{QString::fromUtf8(filesAndFoldersPane.data())}));
    QCOMPARE(m.volumeAccess(), AccessState::denied);  // no second look on its own

    Flow g;
    std::filesystem::create_directories(g.folders.path("drive"));
    g.volumes = {volumeAt(g.folders.path("drive"), false, false)};
    g.model->allowVolumes();
    g.runListings();
    QCOMPARE(g.model->volumeAccess(), AccessState::allowed);
    // Once access is allowed the call has nothing left to do: no listing and no settings.
    g.model->allowVolumes();
    QVERIFY(g.queued.empty() && g.opened.empty());
  }

  void notificationsFollowTheBus() {
    Flow f;
    OnboardingModel& m = *f.model;
    f.model->lookAtNotifications();
    QCOMPARE(m.notifications(), AccessState::unknown);
    // The request is answered with the Flow's default, denied. Asking again then opens the
    // settings pane, as with the volumes.
    m.allowNotifications();
    QCOMPARE(m.notifications(), AccessState::denied);
    m.allowNotifications();
    QCOMPARE(f.opened, (std::vector<QString>{QString::fromUtf8(notificationsPane.data())}));
    // Only the status answer changes. The model learns of it when lookAtNotifications asks again.
    f.busStatus = AccessState::allowed;
    m.lookAtNotifications();  // coming back to the step after the desktop changed
    QCOMPARE(m.notifications(), AccessState::allowed);
    m.allowNotifications();
    QCOMPARE(f.opened.size(), 1u);
  }

  // Leaves a ring's timers and a listing outstanding, then destroys the model. Both have to cope
  // with the model being gone.
  void aGoneModelIgnoresLateAnswersAndTimers() {
    Flow f;
    std::filesystem::create_directories(f.folders.path("drive"));
    f.volumes = {volumeAt(f.folders.path("drive"), true, false)};
    f.moveTo(OnboardingStep::access);
    f.model->ringBell();
    f.model->allowVolumes();
    f.model.reset();
    // Runs the queue by hand, because runListings asks the model for its state and there is no
    // model any more.
    for (auto& w : f.queued) w();
    QCoreApplication::processEvents();
    // Longer than the 1.9 s of the longest bell timer, so anything left on the clock would have
    // run by now.
    f.clock.advance(5);
    QCOMPARE(f.clock.pending(), 0u);
  }

  // Each case is one run of events; the steps they fire, in order (0: none).
  void aSwipeFiresOncePerGesture() {
    using P = ScrollPhase;
    // The defaults describe a touchpad event: precise, not momentum and not inverted. A case
    // spells out only what differs.
    auto ev = [](double dx, double dy, P phase, bool momentum = false, bool precise = true,
                 bool inverted = false) {
      return ScrollSample{dx, dy, phase, momentum, precise, inverted};
    };
    // steps holds one entry per event, so a case also fixes at which event the step fires.
    struct Case {
      const char* what;
      std::vector<ScrollSample> events;
      std::vector<int> steps;
    };
    // Sideways distance adds up within a gesture and fires at 40: 30 + 20 = 50 fires on the second
    // event, 39 + 0 + 2 = 41 on the third. Mostly vertical events add to the sum but cannot fire,
    // so 20 + 20 + 20 waits for the sideways 5. After firing, a gesture stays silent until it
    // ends; ending or cancelling clears the sum, so 30, cancel, 30 fires nothing. Inverted samples
    // have their sign turned first.
    const std::vector<Case> cases{
        {"a mouse wheel never swipes",
         {ev(60, 0, P::none, false, false), ev(60, 0, P::none, false, false)},
         {0, 0}},
        {"fingers left: +1 once; momentum counts for nothing",
         {ev(30, 0, P::began), ev(20, 0, P::changed), ev(30, 0, P::changed),
          ev(90, 0, P::none, true), ev(0, 0, P::ended)},
         {0, 1, 0, 0, 0}},
        {"39 points fire nothing, past 40 once",
         {ev(39, 0, P::began), ev(0, 0, P::changed), ev(2, 0, P::changed), ev(50, 0, P::changed)},
         {0, 0, 1, 0}},
        {"reversal after firing fires nothing until the end",
         {ev(45, 0, P::began), ev(-90, 0, P::changed), ev(-90, 0, P::changed), ev(0, 0, P::ended),
          ev(-45, 0, P::began)},
         {1, 0, 0, 0, -1}},
        {"mostly vertical fires nothing until an event is sideways",
         {ev(20, 30, P::began), ev(20, 30, P::changed), ev(20, 30, P::changed),
          ev(5, 1, P::changed)},
         {0, 0, 0, 1}},
        {"natural scrolling: fingers left still +1",
         {ev(-30, 0, P::began, false, true, true), ev(-30, 0, P::changed, false, true, true)},
         {0, 1}},
        {"fingers right: -1", {ev(-50, 0, P::began)}, {-1}},
        {"a cancelled gesture starts afresh",
         {ev(30, 0, P::began), ev(0, 0, P::cancelled), ev(30, 0, P::changed)},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
      // A tracker remembers its sum and whether it has fired, so each case gets a new one.
      SwipeTracker tracker;
      std::vector<int> steps;
      for (const ScrollSample& e : c.events) steps.push_back(tracker.feed(e));
      QVERIFY2(steps == c.steps, c.what);
    }
  }
};

}  // namespace vessik::app::test

VESSIK_APP_TEST_MAIN(vessik::app::test::OnboardingModelTest)
#include "onboarding_model_test.moc"
