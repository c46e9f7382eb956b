// Checking cards in, the reset, the desk's other cards, copy targets, the drive question and cards
// and drives coming and going: a real history, shelf and volume watcher over a made-up mount
// table, fake engine jobs and a manual clock.
#include <QSignalSpy>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/column_lines.hpp"
#include "Vessik/runwords/copy_tiles.hpp"
#include "Vessik/runwords/plan_column.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "fake_services.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// Builds what identifying a card would report. It claims to look like a camera, so a test that
// needs a card without that look clears the flag afterwards. Without a serial the field stays
// empty, and the camera's key then rests on the model, as in "gopro:HERO9".
CardCamera cameraOf(const CameraPreset& preset, std::optional<std::string> model,
                    std::optional<std::string> serial = std::nullopt) {
  CardCamera camera;
  camera.preset = preset;
  camera.model = std::move(model);
  camera.serial = std::move(serial);
  camera.looksLikeCamera = true;
  return camera;
}

}  // namespace

// Qt's test fixture. A test writes a mount table through mount() and unmount(), lets the real
// watcher read it, and drives the model, whose plans and runs land in the fake jobs. Nothing moves
// by itself in time: a test advances the clock to reach a delay and pushes events to let a plan
// end.
class CheckInTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  // Holds the mount table, the udev records, the "media" folder of mount points and runs.json, so
  // the tests need no real drive.
  fs::path root;
  DeviceSources sources;
  // The full text of the mount table. Each change rewrites the whole file from this string, so it
  // has to stay in step with what is mounted.
  std::string table;
  std::unique_ptr<test::FakeServices> fakes;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<CardShelf> shelf;
  std::unique_ptr<DemoTrace> trace;
  // The model gets this as a raw pointer, so the watcher has to outlive it. Members are destroyed
  // in reverse order, which the declaration of the model after it relies on.
  std::unique_ptr<VolumeWatcher> watcher;
  std::unique_ptr<RunModel> model;
  // Looked up afresh at each identification, so a test can give a mounted card another camera and
  // check it in again. A card without an entry is identified as a default CardCamera.
  std::map<std::string, CardCamera> cameras;  // by mount point
  // Counts mounts and never goes back at an unmount, so a volume mounted again gets a new device
  // number, and an old udev record is not reused for it.
  int devices = 0;

  /// Mounts a volume under the test's removable root; a card gets a DCIM folder.
  MountedVolume mount(const std::string& name, const std::string& uuid, bool card) {
    // The volume's label keeps its blanks in the udev record below: "Red 1" is mounted at
    // media/Red_1 but is still named "Red 1".
    std::string folder = name;  // the mount table escapes blanks; our folders have none
    std::replace(folder.begin(), folder.end(), ' ', '_');
    const fs::path point = root / "media" / folder;
    fs::create_directories(point);
    if (card) fs::create_directories(point / "DCIM");
    // The letter uses the count before the increment, the lines below the count after it: the
    // first mount is sdb1 with number 8:1, the second sdc1 with 8:2.
    const std::string device = "sd" + std::string(1, char('b' + devices++)) + "1";
    // A line in the format of Linux's mountinfo. Its 8:N has to equal the number in the name of
    // the udev record "b8:N" written below, which is how label and UUID are found for the mount.
    table += "40 1 8:" + std::to_string(devices) + " / " + point.string() + " rw - vfat /dev/" +
             device + " rw\n";
    writeFileAtomically(sources.mountInfo, table);
    // udev's database, read afresh at every refresh of the watcher.
    writeFileAtomically(sources.udevData / ("b8:" + std::to_string(devices)),
                        "E:ID_FS_LABEL=" + name + "\nE:ID_FS_UUID=" + uuid + "\n");
    // Refreshed after both files are written. A refresh between them would meet the new mount
    // without its label and UUID.
    if (watcher) watcher->refresh();
    return volume(point);
  }
  // Takes the folder's name below "media", so a name with blanks would have to be given with "_".
  // The blanks around the path make the match whole: unmounting "Red" leaves "Red_1" in the table.
  // The folder and its contents stay on disk, as does the udev record.
  void unmount(const std::string& name) {
    std::string kept;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" " + (root / "media" / name).string() + " ") == std::string::npos)
        kept += line + "\n";
    table = kept;
    writeFileAtomically(sources.mountInfo, table);
    if (watcher) watcher->refresh();
  }
  // Finds the watcher's own entry for a mount point, or an empty volume when nothing is mounted
  // there. It reads the watcher, so makeModel has to come before the first mount.
  MountedVolume volume(const fs::path& point) const {
    for (const MountedVolume& v : watcher->volumes())
      if (v.url == point) return v;
    return {};
  }

  // Puts the history in the store, then builds a new watcher and a model over both. Replacing the
  // watcher destroys the former one, so a test that calls this twice first resets its model, which
  // still points at it.
  void makeModel(RunHistory history = {}) {
    store->setHistory(history);
    watcher = std::make_unique<VolumeWatcher>(sources, false);
    RunModel::Services services =
        fakes->services(store.get(), nullptr, shelf.get(), watcher.get(), trace.get());
    // Captures the fixture, not a copy of the map, so entries added after the model is built are
    // found too.
    services.identifyCamera = [this](const MountedVolume& card) {
      auto it = cameras.find(card.url.string());
      return it == cameras.end() ? CardCamera{} : it->second;
    };
    model = std::make_unique<RunModel>(services);
  }

 private Q_SLOTS:
  // Qt runs this before each test function and each data row, so every row starts with an empty
  // table, device numbers from 1 and its own services.
  void init() {
    folders = std::make_unique<test::TestFolders>();
    root = folders->root();
    table.clear();
    devices = 0;
    cameras.clear();
    sources = DeviceSources{};
    sources.mountInfo = root / "mountinfo";
    sources.sysfs = root / "sys";
    sources.udevData = root / "udev";
    // The folder has to exist before mount() writes the first udev record into it.
    fs::create_directories(sources.udevData);
    // The one place where volumes are looked for. It is also where a saved drive that is away is
    // expected, so target paths of absent drives can be compared exactly.
    sources.roots = std::vector<fs::path>{root / "media"};
    // The same figures for any path, so no result depends on the disk the tests run on.
    sources.capacityFixture = [](const fs::path&) { return std::optional<Capacity>({1000, 2000}); };
    writeFileAtomically(sources.mountInfo, "");
    fakes = std::make_unique<test::FakeServices>();
    store = RunStore::load(root / "runs.json");
    shelf = std::make_unique<CardShelf>(fakes->clock);
    trace = std::make_unique<DemoTrace>(false, fakes->clock);
    watcher.reset();
    model.reset();
  }
  // The model goes first, as it holds a raw pointer to the watcher.
  void cleanup() {
    model.reset();
    watcher.reset();
  }

  // An empty name stands for the detected camera's own display name, and an empty question for no
  // question at all.
  void namingFollowsTheMatch_data() {
    QTest::addColumn<QString>("match");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("fromModel");
    using L = FolderLayout;
    using M = RunMode;
    // The saved plan: "Alpha", prefix "ALP_" (one "_" dropped), day folders, autopilot.
    QTest::newRow("known") << "known" << false << "Alpha"
                           << "ALP" << int(L::day) << int(M::autopilot) << "" << false;
    // The record belongs to another volume but to the same camera model: the whole plan is taken
    // over, autopilot included, and the state notes that the name came from the model.
    QTest::newRow("byModel") << "byModel" << false << "Alpha"
                             << "ALP" << int(L::day) << int(M::autopilot) << "" << true;
    // The saved plan runs on autopilot, yet the mode expected here is askFirst: while the name is
    // still a question, the run must not go ahead by itself.
    QTest::newRow("confirm") << "confirm" << false << "Alpha"
                             << "ALP" << int(L::day) << int(M::askFirst) << "Alpha" << false;
    QTest::newRow("new") << "new" << true << ""
                         << "GPMP" << int(L::month) << int(M::askFirst) << "" << false;
  }
  void namingFollowsTheMatch() {
    QFETCH(QString, match);
    RunHistory history;
    // The folder pattern is what the layout is read from: a month and a day in the second part
    // give FolderLayout::day.
    GearRecord gear{"CARD-UUID", "Alpha", "ALP_", "{yyyy}/{yyyy}-{mm}-{dd}", RunMode::autopilot, {},
                    {},          {},      {}};
    const CardCamera camera = cameraOf(CameraPreset::gopro(), "HERO9");
    if (match == "known") history.gear.push_back(gear);
    if (match == "byModel" || match == "confirm") {
      // Moves the record away from the card's own UUID, so that the camera key is the one thing
      // left to match by.
      gear.volumeUUID = "OTHER";
      gear.modelKey = camera.cameraKey();
      history.gear.push_back(gear);
      if (match == "confirm") {
        // Two names for one model: the newest card's plan, to be confirmed.
        history.gear.back().lastSeen = Date{2.0};
        // The record pushed above is a copy, so changing this one makes a second record and leaves
        // "Alpha" as it is.
        gear.volumeUUID = "THIRD";
        gear.name = "Beta";
        gear.lastSeen = Date{1.0};
        history.gear.push_back(gear);
      }
    }
    makeModel(history);
    const MountedVolume card = mount("CARD", "CARD-UUID", true);
    // Has to be set before checkIn, which identifies the card through this map.
    cameras[card.url.string()] = camera;
    model->checkIn(card);
    const RunState& s = model->state();
    QFETCH(bool, isNew);
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QFETCH(int, layout);
    QFETCH(int, mode);
    QFETCH(QString, question);
    QFETCH(bool, fromModel);
    QCOMPARE(s.isNewCamera, isNew);
    QCOMPARE(QString::fromStdString(s.cameraName),
             name.isEmpty() ? QString::fromStdString(camera.displayName()) : name);
    QCOMPARE(QString::fromStdString(s.prefix), prefix);
    QCOMPARE(int(s.layout), layout);
    QCOMPARE(int(s.mode), mode);
    QCOMPARE(QString::fromStdString(s.nameQuestion.value_or("")), question);
    QCOMPARE(s.nameFromModel, fromModel);
    QCOMPARE(s.stage, Stage::checkIn);
    QCOMPARE(s.jumpTrigger, 1);
    QVERIFY(s.remember);
    // One plan at once, none from the naming setters on the way.
    QCOMPARE(fakes->jobs->plans.size(), 1u);
    // The check-in card stands for a moment before the plan takes over; 0.35 s is enough for that
    // move.
    fakes->clock.advance(0.35);
    QCOMPARE(model->state().stage, Stage::plan);
  }

  // "It's a different one" on the name card, pressed or typed: the naming starts over from the
  // detected camera, filed as a new camera's card is (by month, or as shot for a Fusion card and
  // one that keeps the camera's own names), one plan follows, the go card comes next, and the
  // carry leaves the other camera's remembered cards as they were, also after a rename.
  void aDifferentCameraStartsTheNamingOver_data() {
    // Whether the answer goes through the reply field or through the option on the card. Both ways
    // have to end in the same state.
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("card");  // plain, fusion or ownNames
    QTest::addColumn<int>("layout");
    QTest::newRow("pressed") << false << "plain" << int(FolderLayout::month);
    QTest::newRow("typed") << true << "plain" << int(FolderLayout::month);
    QTest::newRow("a Fusion card") << false << "fusion" << int(FolderLayout::asShot);
    QTest::newRow("a card keeping its names") << false << "ownNames" << int(FolderLayout::asShot);
  }
  void aDifferentCameraStartsTheNamingOver() {
    QFETCH(bool, typed);
    QFETCH(QString, card);
    QFETCH(int, layout);
    CardCamera camera = cameraOf(CameraPreset::gopro(), "HERO9");
    // Set before the history is built, since the key for both records below is taken from this
    // camera.
    camera.isFusion = card == "fusion";
    camera.keepsNames = card == "ownNames";
    RunHistory history;
    // Two remembered cards of one camera model under different names. Neither has the UUID of the
    // card to come, so the model can't tell which name is meant and has to ask.
    history.gear.push_back({"OTHER",
                            "Alpha",
                            "ALP_",
                            "{yyyy}/{yyyy}-{mm}-{dd}",
                            RunMode::autopilot,
                            {},
                            {},
                            camera.cameraKey(),
                            Date{2.0}});
    history.gear.push_back({"THIRD",
                            "Beta",
                            "BET_",
                            "{yyyy}/{yyyy}-{mm}-{dd}",
                            RunMode::askFirst,
                            {},
                            {},
                            camera.cameraKey(),
                            Date{1.0}});
    makeModel(history);
    const MountedVolume volume = mount("CARD", "CARD-UUID", true);
    cameras[volume.url.string()] = camera;
    model->checkIn(volume);
    fakes->clock.advance(0.35);
    PlanReport report;
    report.media = 3;
    report.wouldCopy = 3;
    // A plan's result reaches the model when its event is pushed and the job is finished. The
    // state follows through the event loop, hence the wait instead of a plain check.
    fakes->jobs->plans.back().push(EngineEvent::plan(report));
    fakes->jobs->plans.back().finish();
    QVERIFY(test::waitUntil([&] { return model->state().report && !model->state().planning; }));
    // Works the question out anew at each call, so the same lambda shows the name question now and
    // the go question after the second plan.
    const auto current = [&] { return currentQuestion(model->wordsView()); };
    QVERIFY(current() && current()->kind == PlanApproval::Kind::name);
    // Pins the label to its place: choose(1) below counts options from 0 and would silently give
    // another answer if the order changed.
    QCOMPARE(current()->options.at(1).label, std::string("It's a different one"));

    if (typed) {
      // Read by the assistant's rules, as without a model brain.
      model->sendReply("it's a different one");
      // A typed reply is read asynchronously, while a pressed option takes effect within the call.
      // The checks below are valid for both after this wait.
      QVERIFY(test::waitUntil([&] { return !model->state().readingReply; }));
    } else {
      model->choose(1);
    }
    const RunState& s = model->state();
    QVERIFY(!s.nameQuestion);
    QCOMPARE(s.cameraName, camera.displayName());
    QCOMPARE(s.prefix, std::string("GPMP"));
    // The remembered cards are filed by day, so month or asShot shows that nothing of their plan
    // was kept.
    QCOMPARE(int(s.layout), layout);
    QCOMPARE(s.mode, RunMode::askFirst);
    QVERIFY(s.isNewCamera);
    QVERIFY(!s.nameFromModel);
    QCOMPARE(s.openPlanRow, std::optional<PlanRow>{PlanRow::camera});
    QCOMPARE(model->planChatValue().back().toMap()["text"].toString(),
             QString("Answered: It's a different one"));
    // One plan after the pause for all the changed fields.
    const std::size_t plans = fakes->jobs->plans.size();
    fakes->clock.advance(RunModel::planPauseSeconds);
    QCOMPARE(fakes->jobs->plans.size(), plans + 1);
    fakes->jobs->plans.back().push(EngineEvent::plan(report));
    fakes->jobs->plans.back().finish();
    QVERIFY(test::waitUntil([&] { return !model->state().planning; }));
    QVERIFY(current() && current()->kind == PlanApproval::Kind::go);

    // The hard case for the carry: a name changed by hand must be filed for this card, not spread
    // to the others that share its camera key.
    model->setCameraName("Helmet");  // a rename in NAMES before the carry
    model->carry();
    QCOMPARE(model->state().stage, Stage::carry);
    const RunHistory& after = store->history();
    // Compares whole records with the local history. makeModel took a copy of it, so it still
    // holds what was saved before the check-in.
    for (const char* uuid : {"OTHER", "THIRD"}) {
      const auto other = std::find_if(after.gear.begin(), after.gear.end(),
                                      [&](const GearRecord& g) { return g.volumeUUID == uuid; });
      QVERIFY(other != after.gear.end());
      const GearRecord& before =
          *std::find_if(history.gear.begin(), history.gear.end(),
                        [&](const GearRecord& g) { return g.volumeUUID == uuid; });
      QVERIFY(*other == before);
    }
    const auto mine = store->gear("CARD-UUID");
    QVERIFY(mine);
    QCOMPARE(mine->name, std::string("Helmet"));
  }

  void prefixesAndLayoutsOfSpecialCards() {
    RunHistory history;
    // A pattern ending in {month} is read as the month layout. One "_" is dropped from the saved
    // prefix, as "ALP_" becomes "ALP" elsewhere, so "KEEP__" becomes "KEEP_".
    history.gear.push_back({"U-KEEP",
                            "Kept",
                            "KEEP__",
                            "{yyyy}/{yyyy}-{mm}-{month}",
                            RunMode::askFirst,
                            {},
                            {},
                            {},
                            {}});
    makeModel(history);
    // A remembered prefix ending in two "_" keeps one; its card keeps its remembered layout.
    const MountedVolume kept = mount("KEPT", "U-KEEP", true);
    CardCamera keeps = cameraOf(CameraPreset::sony(), "ILCE");
    // This flag alone would file a new card as shot. The first card is remembered, and its saved
    // layout goes before the flag.
    keeps.keepsNames = true;
    cameras[kept.url.string()] = keeps;
    model->checkIn(kept);
    QCOMPARE(model->state().prefix, std::string("KEEP_"));
    QCOMPARE(model->state().layout, FolderLayout::month);
    // A new camera that keeps its names is filed as shot; so is any dual-lens card.
    const MountedVolume fresh = mount("FRESH", "U-FRESH", true);
    cameras[fresh.url.string()] = keeps;
    model->checkIn(fresh);
    QCOMPARE(model->state().layout, FolderLayout::asShot);
    CardCamera fusion = cameraOf(CameraPreset::gopro(), "Fusion");
    fusion.isFusion = true;
    // The same remembered card, now identified as dual-lens. Its saved month layout gives way
    // here, unlike with the flag above.
    cameras[kept.url.string()] = fusion;
    model->checkIn(kept);
    QCOMPARE(model->state().layout, FolderLayout::asShot);
    // A remembered autopilot plan of a card that does not look like a camera asks first.
    CardCamera odd = cameraOf(CameraPreset::other(), std::nullopt);
    odd.looksLikeCamera = false;
    history.gear[0].mode = RunMode::autopilot;
    // The store is changed under a living model: the next check-in reads the history as it is
    // then.
    store->setHistory(history);
    cameras[kept.url.string()] = odd;
    model->checkIn(kept);
    QCOMPARE(model->state().mode, RunMode::askFirst);
  }

  // A check-in during the carry stage must leave the card in place, or the copy under way would
  // belong to another card than the state shows. Once the stage is done, the same call goes
  // through.
  void checkInIsRefusedWhileCopying() {
    makeModel();
    const MountedVolume card = mount("CARD", "U1", true);
    model->checkIn(card);
    model->setStage(Stage::carry);
    const MountedVolume other = mount("OTHER", "U2", true);
    model->checkIn(other);
    QCOMPARE(model->state().card->url, card.url);
    model->setStage(Stage::done);
    model->checkIn(other);
    QCOMPARE(model->state().card->url, other.url);
    QCOMPARE(model->state().stage, Stage::checkIn);
  }

  void traceLineOnlyWhileOn() {
    makeModel();
    const MountedVolume card = mount("CARD", "U1", true);
    cameras[card.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9");
    model->checkIn(card);
    // The first check-in ran with the trace off and left nothing, so the moment found at the front
    // below comes from the second one.
    QVERIFY(trace->moments().empty());
    trace->setOn(true);
    model->checkIn(card);
    QVERIFY(!trace->moments().empty());
    // Still a new camera at the second check-in: checking in alone does not file the card in the
    // history.
    QCOMPARE(trace->moments().front().text, "Checked in CARD. Code matched it to a new camera: " +
                                                cameras[card.url.string()].displayName() + ".");
  }

  // One copy is saved but two are wished for. The saved one keeps its place, drive B is proposed
  // for the second, and the editor opens because that proposal is not saved yet.
  void secondCopyWishOpensTheEditor() {
    RunHistory history;
    history.copies.push_back({"A", "UA", "A", ""});
    history.wantsSecondCopy = true;
    makeModel(history);
    mount("A", "UA", false);
    mount("B", "UB", false);
    model->checkIn(mount("CARD", "U1", true));
    const RunState& s = model->state();
    QCOMPARE(s.copyCount, 2);
    QVERIFY(s.editingCopies && !s.copiesSaved);
    QCOMPARE(s.openPlanRow, std::optional<PlanRow>{PlanRow::to});
    QCOMPARE(s.targets.size(), 2u);
    QCOMPARE(s.targets[1].label, std::string("B"));
  }

  void watchdogMarksOnlyTheLatestCheckIn() {
    makeModel();
    const MountedVolume card = mount("CARD", "U1", true);
    // By itself a check-in has moved on to the plan after 0.35 s, so the stage is put back to make
    // it look stuck.
    auto holdInCheckIn = [&] {
      model->set(RunModel::Field::stage, &RunState::stage, Stage::checkIn);
    };
    model->checkIn(card);
    // The times from here: check-ins at 0 s and 3 s, the stage held at 3.5 s, the first look at
    // 5.1 s and the second at 8.1 s. The first check-in's 5 s have then passed without a mark, and
    // the mark comes after the second's, due at 8 s.
    fakes->clock.advance(3);
    model->checkIn(card);  // 3 s later
    fakes->clock.advance(0.5);
    holdInCheckIn();
    fakes->clock.advance(1.6);  // the first check-in's 5 s
    QVERIFY(!model->state().checkInStuck);
    fakes->clock.advance(3);  // the second's
    QVERIFY(model->state().checkInStuck);
    // Fired while in plan: nothing.
    model->checkIn(card);
    // The stage reached the plan long before the 5 s were over, so the watchdog finds nothing to
    // mark. The mark of the previous check-in is gone too.
    fakes->clock.advance(5);
    QCOMPARE(model->state().stage, Stage::plan);
    QVERIFY(!model->state().checkInStuck);
  }

  void resetTouchesItsTableOnly() {
    makeModel();
    model->checkIn(mount("CARD", "U1", true));
    // A copy on purpose. state() gives a reference to the living state, which would change along
    // with the reset and make the comparisons below meaningless.
    RunState before = model->state();
    model->set(RunModel::Field::toast, &RunState::toast, std::optional<std::string>{"hi"});
    model->set(RunModel::Field::copyCount, &RunState::copyCount, 2);
    model->setShootTag("trip");
    model->addChecked(1, 3);
    model->set(RunModel::Field::blockedError, &RunState::blockedError,
               std::optional<RunProblem>{RunProblem{"x", "y"}});
    // Read just before the reset, which has to raise it by exactly one.
    const int token = model->state().shareRunToken;
    model->resetRun();
    const RunState& s = model->state();
    QCOMPARE(s.stage, Stage::idle);
    QVERIFY(!s.card && !s.camera && !s.blockedError && s.shootTag.empty() && s.checked.empty());
    QCOMPARE(s.shareRunToken, token + 1);
    // Kept: the choices, the toast, the jump counter.
    QCOMPARE(s.copyCount, 2);
    QCOMPARE(s.toast, std::optional<std::string>{"hi"});
    QCOMPARE(s.jumpTrigger, before.jumpTrigger);
    QCOMPARE(s.cameraName, before.cameraName);
    // At idle already: no stage signal.
    QSignalSpy stage(model.get(), &RunModel::stageChanged);
    model->resetRun();
    QCOMPARE(stage.count(), 0);
  }

  void resetWithdrawsAnOpenAutopilotOfferAsADecline() {
    makeModel();
    const MountedVolume card = mount("CARD", "U1", true);
    // With a serial the camera's key is built from it, which is why the decline is found under
    // "gopro:S1" and not under the model.
    cameras[card.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9", "S1");
    model->checkIn(card);
    model->set(RunModel::Field::autopilotOffered, &RunState::autopilotOffered, true);
    // Checking in again resets the run first, and that reset is what turns the open offer into one
    // counted decline.
    model->checkIn(card);
    QVERIFY(!model->state().autopilotOffered);
    QCOMPARE(store->history().autopilotDeclines.at("gopro:S1"), 1);
  }

  // The expected order: a remembered autopilot card, a card whose new files are not counted yet,
  // one counted with nothing new, and last one already carried. The card that is checked in is not
  // listed.
  void otherCardsByReadiness() {
    makeModel();
    const MountedVolume in = mount("IN", "U0", true);
    const MountedVolume done = mount("DONE", "U1", true);
    const MountedVolume nothing = mount("NOTHING", "U2", true);
    const MountedVolume uncounted = mount("UNCOUNTED", "U3", true);
    const MountedVolume pilot = mount("PILOT", "U4", true);
    RunHistory history;
    history.gear.push_back({"U4", "Pilot", "P_", "{yyyy}", RunMode::autopilot, {}, {}, {}, {}});
    store->setHistory(history);
    for (const MountedVolume* v : {&in, &done, &nothing, &uncounted, &pilot})
      cameras[v->url.string()] = cameraOf(CameraPreset::gopro(), "HERO9");
    RunSummary summary;
    summary.verdict.value = RunVerdict::ClearCard{1};
    // The shelf keeps results and counts by mount point. This one marks the card as carried, the
    // next line marks another as having 0 new files, and "UNCOUNTED" gets neither.
    shelf->record(done.url, summary);
    shelf->setNewCount(0, nothing.url);
    model->checkIn(in);
    std::vector<std::string> order;
    for (const DeskCard& card : model->otherCards()) order.push_back(card.volume.name);
    QCOMPARE(order, (std::vector<std::string>{"PILOT", "UNCOUNTED", "NOTHING", "DONE"}));
    QCOMPARE(model->nextCard()->volume.name, std::string("PILOT"));
    // Switching: the card already in, or one gone, changes nothing.
    const int jumps = model->state().jumpTrigger;
    model->switchCard(in);
    // The variable still describes the card after it is gone, so switchCard has to look at what is
    // mounted now rather than believe its argument.
    unmount("NOTHING");
    model->switchCard(nothing);
    QCOMPARE(model->state().jumpTrigger, jumps);
    model->switchCard(pilot);
    QCOMPARE(model->state().card->url, pilot.url);
    // Switching brings the card in but does not order a carry, even for a card on autopilot.
    QVERIFY(!model->state().thenCarry);
  }

  // "Copy it again" carries 0.4 s later, "Add … as a second copy" 0.45 s later: a card switched
  // in meanwhile, its plan standing first, waits for its own go.
  void aDelayedCarryCarriesOnlyItsOwnCheckIn_data() {
    QTest::addColumn<QString>("carry");
    QTest::addColumn<bool>("switched");
    for (const char* carry : {"copy it again", "second copy"}) {
      // Each way of carrying is run with and without a switch. The unswitched row proves that the
      // delayed carry does come, without which the switched row would pass for the wrong reason.
      QTest::addRow("%s", carry) << QString(carry) << false;
      QTest::addRow("%s, another card inside the delay", carry) << QString(carry) << true;
    }
  }
  void aDelayedCarryCarriesOnlyItsOwnCheckIn() {
    QFETCH(QString, carry);
    QFETCH(bool, switched);
    makeModel();
    // Two drives, so that T9 is free to become the second copy.
    mount("T7", "U7", false);
    const MountedVolume spare = mount("T9", "U9", false);
    const MountedVolume first = mount("FIRST", "UF", true);
    const MountedVolume second = mount("SECOND", "US", true);
    cameras[first.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9", "S1");
    cameras[second.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9", "S2");
    // Ends the newest plan with three files to copy and checks that the model has taken it in.
    // Called after each step that starts a plan, since a carry needs a standing plan.
    auto planStands = [&] {
      PlanReport report;
      report.media = 3;
      report.wouldCopy = 3;
      fakes->jobs->plans.back().push(EngineEvent::plan(report));
      fakes->jobs->plans.back().finish();
      QVERIFY(fakes->jobs->plans.back().handled());
    };
    model->checkIn(first);
    fakes->clock.advance(0.35);
    planStands();
    QCOMPARE(model->state().stage, Stage::plan);
    if (carry == "copy it again") {
      // As if the first copy were over, which is where "copy it again" is offered. carryAgain
      // starts its new plan at once and leaves the carry itself to the clock.
      model->setStage(Stage::done);
      model->carryAgain();
      planStands();
    } else {
      CopyTarget target;
      target.label = "T9";
      target.url = spare.url;
      const PlanApproval::Action action = PlanApproval::CarryWithSecond{target};
      // The approval is made by hand with the action as its one option, so the test does not
      // depend on which question the model would show.
      model->choose(action, PlanApproval{PlanApproval::Kind::go, "", "", {}, {{"Add", action}}});
      // Long enough for the pause before the new plan, but short of the 0.45 s after which the
      // carry comes.
      fakes->clock.advance(0.3);  // the second copy's plan
      planStands();
    }
    if (switched) {
      model->switchCard(second);
      planStands();
      QCOMPARE(model->state().card->url, second.url);
    }
    // Passes both delays: 0.5 s in all for the first way, 0.8 s for the second. It is also enough
    // to bring the switched-in card from check-in to plan.
    fakes->clock.advance(0.5);
    // No run at all after a switch: neither the old card's carry nor one for the new card, which
    // nobody has approved.
    QCOMPARE(fakes->jobs->runs.size(), switched ? 0u : 1u);
    QCOMPARE(model->state().stage, switched ? Stage::plan : Stage::carry);
    if (!switched) QCOMPARE(fakes->jobs->runs[0].request.source, first.url);
  }

  void presentCardTitles() {
    RunHistory history;
    history.gear.push_back({"U1", "Helmet", "H_", "{yyyy}", RunMode::autopilot, {}, {}, {}, {}});
    makeModel(history);
    const MountedVolume known = mount("NO NAME", "U1", true);
    const std::string title = cameraOf(CameraPreset::gopro(), "HERO9").displayName();
    // The label of the second card is its camera's own name in lower case, to show that the
    // comparison of title and volume name ignores case.
    QString lower = QString::fromStdString(title).toLower();
    const MountedVolume fresh = mount(lower.toStdString(), "U2", true);
    for (const MountedVolume* v : {&known, &fresh})
      cameras[v->url.string()] = cameraOf(CameraPreset::gopro(), "HERO9");
    model->refreshPresentCards();
    const auto& cards = model->state().presentCards;
    QCOMPARE(cards.size(), 2u);
    QCOMPARE(cards[0].title, std::string("Helmet"));
    QVERIFY(cards[0].autopilot);
    QVERIFY(!cards[0].volumeName);  // "NO NAME" says nothing
    QCOMPARE(cards[1].title, cameras[fresh.url.string()].displayName());
    QVERIFY(!cards[1].volumeName);  // the title again, but for letter case
    QCOMPARE(cards[1].make, std::string("GoPro"));
  }

  // One saved camera and two mounted cards with its key. While both are in, the key can't tell
  // whose name it is, so the match has to be confirmed. With one left, it is accepted by model.
  void lookAlikeCardsAskToConfirm() {
    RunHistory history;
    CameraRecord record{"gopro:HERO9", "gopro", "Helmet", "H_", "{yyyy}", RunMode::askFirst, 0};
    history.cameras.push_back(record);
    makeModel(history);
    const MountedVolume a = mount("A", "UA", true);
    const MountedVolume b = mount("B", "UB", true);
    cameras[a.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9");
    cameras[b.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9");
    QCOMPARE(model->planMatch(a, cameras[a.url.string()]).kind, PlanMatch::Kind::confirm);
    unmount("B");
    QCOMPARE(model->planMatch(a, cameras[a.url.string()]).kind, PlanMatch::Kind::byModel);
  }

  void targetsFromSavedCopiesDrivesOrThisComputer() {
    RunHistory history;
    // The fields are label, drive UUID, drive name and path on the drive. An empty path means the
    // drive's root, and that decides whether the label follows the drive's name.
    history.copies = {{"Backup A", "UA", "Old name", ""}, {"Photos", "UB", "Bee", "Archive/2024"}};
    makeModel(history);
    // Mounted under a name that is neither the saved label nor the saved drive name, so the UUID
    // is what finds it.
    mount("Renamed", "UA", false);
    model->loadTargets();
    // Points at the living state, so each loadTargets below shows through it without asking the
    // model again.
    auto s = &model->state();
    QVERIFY(s->copiesSaved);
    QCOMPARE(s->copyCount, 2);
    QCOMPARE(s->targets[0].label, std::string("Renamed"));  // a drive root follows its name
    QCOMPARE(s->targets[0].url, root / "media" / "Renamed");
    // Unplugged: where it would be mounted under its saved name, below the watcher's first root.
    QCOMPARE(s->targets[1].label, std::string("Photos"));
    QCOMPARE(s->targets[1].url, root / "media" / "Bee" / "Archive/2024");
    // Editing: the saved copies give way to the drives.
    model->startEditingCopies();
    model->loadTargets();
    QVERIFY(!s->copiesSaved);
    // One drive is plugged in, so one target is proposed and the count falls from 2 to 1 with it.
    QCOMPARE(s->targets.size(), 1u);
    QCOMPARE(s->copyCount, 1);

    store->setHistory({});
    unmount("Renamed");
    // Asks for two copies, but this computer is listed once, so the count has to come back to 1.
    model->setCopyCount(2);
    model->loadTargets();
    QCOMPARE(s->targets, std::vector<CopyTarget>{CopyTarget::thisComputer()});
    QCOMPARE(s->copyCount, 1);
    // Three drives give two targets: the proposal stops at two however many drives there are here.
    for (const char* name : {"D1", "D2", "D3"}) mount(name, std::string("U") + name, false);
    model->loadTargets();
    QCOMPARE(s->targets.size(), 2u);
    QCOMPARE(s->targets[1].label, std::string("D2"));
  }

  void userTargetsFollowTheirVolume() {
    makeModel();
    const MountedVolume drive = mount("Red", "UR", false);
    fs::create_directories(drive.url / "Photos" / "Cards");
    // Splits the folder into the volume's UUID and the path on it, "Photos/Cards". These two are
    // what lets the target move with the drive later.
    const CopyTarget picked =
        CopyTarget::forFolder(drive.url / "Photos" / "Cards", watcher->volumes());
    QCOMPARE(picked.relative, std::string("Photos/Cards"));
    QCOMPARE(picked.volumeUUID, std::optional<std::string>{"UR"});
    model->setTarget(1, picked);
    unmount("Red");
    // The same UUID at a new mount point, media/Red_1. The target's folder and drive name follow,
    // while its label stays the name of the picked folder.
    const MountedVolume again = mount("Red 1", "UR", false);
    model->loadTargets();
    QCOMPARE(model->state().targets[0].url, again.url / "Photos/Cards");
    QCOMPARE(model->state().targets[0].volumeName, std::optional<std::string>{"Red 1"});
    QCOMPARE(model->state().targets[0].label, std::string("Cards"));
  }

  void settingTargets() {
    makeModel();
    const CopyTarget t{"T", "/t"};
    // Copy 2 is set while copy 1 has not been chosen: both places hold the target and the count is
    // 2.
    model->setTarget(2, t);
    QCOMPARE(model->state().targets, (std::vector<CopyTarget>{t, t}));
    QCOMPARE(model->state().copyCount, 2);
    QVERIFY(model->state().userChoseTargets);
    const CopyTarget u{"U", "/u"};
    model->setTarget(1, u);
    // Before this call the targets are U and T. Putting T in the first place would list it twice,
    // so the two become one.
    model->setTarget(1, t);  // the place copy 2 has: one target left
    QCOMPARE(model->state().targets, std::vector<CopyTarget>{t});
    // Choices: a folder picked twice is listed once, also with a trailing "/".
    fakes->desktop->chosenFolder = "/picked";
    model->chooseFolder(1);
    model->chooseFolder(1);
    QCOMPARE(model->state().pickedFolders.size(), 1u);
    QCOMPARE(fakes->desktop->prompts.front(), std::string("Use this folder"));
    // The same folder as a target, written with a trailing "/", next to the one in the picked
    // folders. copyChoices has to see them as one place.
    model->set(RunModel::Field::targets, &RunState::targets,
               std::vector<CopyTarget>{{"again", "/picked/"}});
    int picked = 0;
    for (const CopyTarget& choice : model->copyChoices()) picked += choice.id() == "/picked";
    QCOMPARE(picked, 1);
    // A place's id is its normal form without a trailing "/", however it was written.
    for (const char* url : {"/a/b", "/a/b/", "/a//b", "/a/./b", "/a/c/../b", "//a/b", "/", "a/b/",
                            "/a/b/.", "/a/b/.."}) {
      // Worked out with the standard library: "/a/c/../b" becomes "/a/b", and "/a/b/.." becomes
      // "/a/", then "/a". The check on the size keeps "/" itself from becoming empty.
      std::string expected = fs::path(url).lexically_normal().string();
      if (expected.size() > 1 && expected.back() == '/') expected.pop_back();
      QCOMPARE(CopyTarget({"x", url}).id(), expected);
    }
    fakes->desktop->chosenFolder.reset();
    // No folder was chosen, so the second place stays unset and the one target is kept.
    model->chooseFolder(2);  // cancelled
    QCOMPARE(model->state().targets.size(), 1u);
  }

  void drivesForSavedCopies() {
    RunHistory history;
    history.copies = {{"Root", "UA", "Alpha", ""}, {"Deep", "UB", "Bravo", "a/b"}};
    makeModel(history);
    const MountedVolume spare = mount("Spare", "US", false);
    // Copies are counted from 1, so this is copies[1]. Its label and path stay, the drive's UUID
    // and name are replaced, and the folder a/b is made on the new drive.
    model->useDrive(2, spare);
    QCOMPARE(store->history().copies[1], (SavedCopy{"Deep", "US", "Spare", "a/b"}));
    QVERIFY(fs::is_directory(spare.url / "a" / "b"));
    model->useDrive(1, spare);
    // This copy sits at the drive's root, so its label changes to the new drive's name, unlike the
    // one in a subfolder above.
    QCOMPARE(store->history().copies[0].label, std::string("Spare"));
    model->useDrive(3, spare);  // out of range
    model->declineDrive(spare, false);
    // Declining the same drive again does not list it twice. With true the call also opens the
    // editor for the copies.
    model->declineDrive(spare, true);
    QCOMPARE(store->history().declinedDrives, std::vector<std::string>{"US"});
    QVERIFY(model->state().editingCopies);
  }

  // A saved path that would leave its drive (a hand-edited or damaged runs.json) never does: the
  // copy's target is the drive's root, and moving the copy to another drive makes no folder
  // outside it.
  void savedPathsStayInsideTheirDrive() {
    const fs::path outside = root / "outside";
    // Seen from media/Bravo each of these ends at root/outside: the first because joining an
    // absolute path drops what stands before it, the second by climbing two folders, the third by
    // entering "a" first, so that a look at the first part alone would miss it.
    const std::string escapes[] = {outside.string(), "../../outside", "a/../../../outside"};
    for (const std::string& path : escapes) {
      RunHistory history;
      history.copies = {{"Deep", "UB", "Bravo", path}};
      makeModel(history);
      const MountedVolume spare = mount("Spare", "US", false);
      // No volumes are given, so the target is placed where the drive would be mounted, below the
      // first root and under its saved name.
      const CopyTarget away = savedCopyTarget(history.copies[0], {}, {root / "media"});
      QCOMPARE(away.url, root / "media" / "Bravo");
      QCOMPARE(away.relative, std::string());
      model->useDrive(1, spare);
      // With the path dropped, the copy counts as one at the drive's root, so it also takes the
      // drive's name as its label.
      QCOMPARE(store->history().copies[0], (SavedCopy{"Spare", "US", "Spare", ""}));
      QCOMPARE(model->state().targets.at(0).url, spare.url);
      QVERIFY2(!fs::exists(outside), path.c_str());
      // The same rule for a drive that is plugged in, where the target starts from the real mount
      // point instead of the expected one.
      QCOMPARE(savedCopyTarget({"Deep", "US", "Spare", path}, watcher->volumes(), {}).url,
               spare.url);
      // The model goes before the next round's makeModel replaces the watcher it points at. The
      // unmount leaves the table empty for the next "Spare".
      model.reset();
      unmount("Spare");
    }
    // A drive's saved name is one folder under the root where it would be mounted.
    const CopyTarget named = savedCopyTarget({"Up", "UU", "..", "x"}, {}, {root / "media"});
    QCOMPARE(named.url, root / "media" / "_" / "x");
  }

  void driveQuestionProposesALookAlike() {
    RunHistory history;
    history.copies = {{"Copy A", "UA", "Alpha", ""}, {"Copy B", "UB", "Bravo", "backup"}};
    makeModel(history);
    model->checkIn(mount("CARD", "UC", true));
    fakes->clock.advance(0.35);
    QCOMPARE(model->state().stage, Stage::plan);
    // Both saved drives are away, but nothing plugged in resembles them, so there is nothing to
    // ask.
    QVERIFY(!model->driveQuestion());
    // A drive named like copy A, and one holding copy B's backup folder.
    const MountedVolume holder = mount("Holder", "UH", false);
    fs::create_directories(holder.url / "backup");
    // The drive's name matches neither copy. The saved path with a manifest in it is what makes it
    // a candidate for copy B.
    writeFileAtomically(holder.url / "backup" / "vessik-manifest.json", "{}");
    model->loadTargets();
    auto question = model->driveQuestion();
    QVERIFY(question);
    QCOMPARE(question->copy, 2);
    QCOMPARE(question->old, std::string("Copy B"));
    const MountedVolume named = mount("Alpha", "UN", false);
    model->loadTargets();
    // Two candidates now, and the question for the first copy goes before the one for the second.
    QCOMPARE(model->driveQuestion()->copy, 1);
    // Declining settles this drive alone, so the question for copy 2, still open, comes back.
    model->declineDrive(named, false);
    QCOMPARE(model->driveQuestion()->copy, 2);
    // The same drive under a new name: no question for it.
    mount("Renamed", "UB", false);
    model->loadTargets();
    QVERIFY(!model->driveQuestion());
  }

  // Another drive with the saved copy's name, mounted at its folder while the saved one is away, is
  // never taken for it: not by the copy's tile, the chooser's tick nor the hand back's fill offer.
  void aStrangerAtASavedCopysFolderIsNotThatCopy() {
    RunHistory history;
    history.copies = {{"T7", "U7", "T7", ""}, {"T9", "U9", "T9", ""}};
    makeModel(history);
    mount("T9", "U9", false);
    // Same name and same mount point as the saved T7, but another UUID.
    const MountedVolume stranger = mount("T7", "UX", false);
    model->checkIn(mount("CARD", "UC", true));
    fakes->clock.advance(0.35);
    QCOMPARE(model->state().stage, Stage::plan);
    model->loadTargets();
    // The path can't tell the two drives apart, since the saved copy would be mounted at this very
    // folder. What follows therefore has to go by the UUID.
    QCOMPARE(model->state().targets.at(0).url, stranger.url);
    const auto note = [this](int copy) { return copyTile(model->wordsView(), copy).value().note; };
    QCOMPARE(note(1), std::string("Not plugged in"));
    QCOMPARE(note(2), std::string("Ready"));
    std::vector<std::optional<std::string>> ticked;
    // The ticked row has to carry the saved drive's UUID; a tick on "UX" would mean that the
    // chooser went by the path.
    for (const ChooserRow& row : copyChooser(1, model->state().targets, model->copyChoices()))
      if (row.selected) ticked.push_back(row.target->volumeUUID);
    QCOMPARE(ticked, (std::vector<std::optional<std::string>>{"U7"}));

    // The hand back after carrying to T9 alone compares nothing with the stranger.
    fakes->jobs->parityReport = ParityReport{19, 190, 0, 0};
    model->set(RunModel::Field::stage, &RunState::stage, Stage::done);
    model->recheckParity();
    // Nothing was even started, so no result can arrive later and fill parityFill.
    QVERIFY(fakes->jobs->compared.empty());
    QVERIFY(!model->state().parityFill);
    // The saved T7 back at its folder is compared again.
    unmount("T7");
    mount("T7", "U7", false);
    model->loadTargets();
    model->recheckParity();
    // The comparison runs as a job and its result comes through the event loop. The fill is aimed
    // at T9, known by its UUID.
    QVERIFY(waitUntil([&] { return model->state().parityFill.has_value(); }));
    QCOMPARE(model->state().parityFill->to.volume, std::optional<std::string>{"U9"});
  }

  void theNotchSeesEachChangeOfWhatItReadsAtItsNextRead() {
    // The notch keeps the words it worked out until something they read changes.
    RunHistory history;
    history.copies = {{"Copy A", "UA", "Alpha", ""}};
    history.gear.push_back({"UC", "Pilot", "P_", "{yyyy}", RunMode::askFirst, {}, {}, {}, {}});
    makeModel(history);
    const MountedVolume card = mount("CARD", "UC", true);
    cameras[card.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9");
    model->checkIn(card);
    fakes->clock.advance(0.35);
    QCOMPARE(model->state().stage, Stage::plan);
    PlanReport report;
    report.media = 3;
    report.wouldCopy = 3;
    // Put straight into the state, without a plan job, since the title depends on the report and
    // not on how it came.
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    // Reads the notch at each call. Each change below is followed by one read, so words kept too
    // long would show at once.
    const auto title = [this] { return model->notchState().value().title; };
    QCOMPARE(title(), std::string("Hey, it's Pilot"));
    // The drives: one named like copy A's missing drive asks to use it.
    mount("Alpha", "UN", false);
    QCOMPARE(title(), std::string("Pilot needs you"));
    // The history: that drive declined, the question goes.
    history.declinedDrives = {"UN"};
    store->setHistory(history);
    QCOMPARE(title(), std::string("Hey, it's Pilot"));
    // The run's own state.
    model->setCameraName("Zed");
    QCOMPARE(title(), std::string("Hey, it's Zed"));
  }

  void clockAnswers() {
    makeModel();
    model->checkIn(mount("CARD", "U1", true));
    PlanReport report;
    ClockConflict conflict;
    // One file in conflict and no date for the batch, so filing with the batch has no date to give
    // and must not start a plan.
    conflict.files = {"a.mp4"};
    report.clockConflict = conflict;
    model->set(RunModel::Field::report, &RunState::report, std::optional<PlanReport>{report});
    const std::size_t plans = fakes->jobs->plans.size();
    model->fileClockFilesWithBatch();  // no batch date: nothing
    QCOMPARE(fakes->jobs->plans.size(), plans);
    model->fileClockFilesToday();
    // The clock stands still between the call and this line, so the dates can be compared exactly.
    QCOMPARE(model->state().clockDate, std::optional<Date>{fakes->clock.now()});
    QCOMPARE(fakes->jobs->plans.size(), plans + 1);  // at once, no pause
    QVERIFY(!model->clockConflict());
  }

  void cardsComingAndGoing() {
    makeModel();
    // Connects the model to the watcher's changes. From here on mount() and unmount() reach it by
    // themselves, without refreshPresentCards being called.
    model->start();
    const MountedVolume card = mount("CARD", "U1", true);
    QCOMPARE(model->state().presentCards.size(), 1u);  // the watcher's callback
    model->checkIn(card);
    unmount("CARD");
    // Pulled before any copy, the card takes its run with it.
    QCOMPARE(model->state().stage, Stage::idle);
    QVERIFY(!model->state().card);
    // After a run the card counts as taken out; a blocked run keeps a "cardRemoved" problem.
    model->checkIn(mount("CARD", "U1", true));
    model->setStage(Stage::done);
    unmount("CARD");
    // A finished run is kept instead of being reset, so its result stays on show after the card
    // has gone.
    QVERIFY(model->state().ejected);
    model->checkIn(mount("CARD", "U1", true));
    model->setStage(Stage::blocked);
    // This problem says itself that the card is gone, so taking the card out must not wipe the
    // message.
    model->set(RunModel::Field::blockedError, &RunState::blockedError,
               std::optional<RunProblem>{RunProblem{"cardRemoved", "gone"}});
    unmount("CARD");
    QCOMPARE(model->state().stage, Stage::blocked);
    // During the copy: nothing here.
    model->checkIn(mount("CARD", "U1", true));
    model->setStage(Stage::carry);
    unmount("CARD");
    // The copy notices a lost card itself and ends the run. A reset here would take the state away
    // from under it.
    QCOMPARE(model->state().stage, Stage::carry);
  }

  void aCardPulledDuringTheCopyFollowsTheMountTableAfterTheRun() {
    // A card folder bound onto a mount point: no udev record, no UUID; only the mount table
    // says it is there.
    const fs::path point = root / "media" / "Canon";
    // On disk, the folder and its DCIM remain after the unbind, so looking for them would still
    // find a card.
    fs::create_directories(point / "DCIM");
    // The fourth field names a folder instead of "/", which is how mountinfo shows a bind mount.
    // No udev record is written for 8:1, so the volume has no UUID.
    const std::string line =
        "41 1 8:1 /cards/Canon " + point.string() + " rw - ext4 /dev/sdz1 rw\n";
    const auto bind = [&](bool in) {
      // Taking the card out cuts the table where the line begins. That is enough because the line
      // is the last one.
      table = in ? table + line : table.substr(0, table.find(line));
      writeFileAtomically(sources.mountInfo, table);
      watcher->refresh();
    };
    cameras[point.string()] = cameraOf(CameraPreset::canon(), std::nullopt);
    makeModel();
    model->start();
    bind(true);
    const MountedVolume card = volume(point);
    QVERIFY(card.isCard && !card.uuid);
    model->checkIn(card);
    model->setStage(Stage::carry);
    bind(false);  // pulled mid-copy: the copy's own failure, nothing here
    QVERIFY(!model->state().ejected);

    model->finishRun(RunSummary{}, false, 0);
    // Lets work that is due now run without moving the time on.
    fakes->clock.advance(0);
    QCOMPARE(model->state().stage, Stage::done);
    // The card went during the copy, when its going was ignored. The end of the run has to look at
    // the mount table again, or the card would still count as in.
    QVERIFY(model->state().ejected);
    QCOMPARE(checkInStatus(model->state()), std::string("Canon is out."));

    bind(true);  // put back
    // Without a UUID the card is known again by its place, and the mark is taken back as soon as
    // the mount shows up.
    QVERIFY(!model->state().ejected);
    QVERIFY(checkInStatus(model->state()).starts_with("A Canon."));
    bind(false);
    QVERIFY(model->state().ejected);
  }

  void archiveOfTheFirstCopyIsAdoptedOnce() {
    makeModel();
    // The result that the fake scan will give for the first copy's drive: 12 files, filed by day.
    fakes->jobs->archive = ArchiveScan{12, ArchiveScan::Layout::byDay};
    mount("Backup", "UB", false);
    const MountedVolume card = mount("CARD", "U1", true);
    cameras[card.url.string()] = cameraOf(CameraPreset::gopro(), "HERO9");
    model->checkIn(card);
    QTRY_VERIFY_WITH_TIMEOUT(model->state().archive.has_value(), test::eventWaitMs);
    QCOMPARE(model->state().archive->scan.files, 12);
    // A new camera's card starts with the month layout, so day shows that the scan was adopted.
    QCOMPARE(model->state().layout, FolderLayout::day);
    // A dual-lens camera: the note shows, the layout stays.
    CardCamera fusion = cameraOf(CameraPreset::gopro(), "Fusion");
    fusion.isFusion = true;
    cameras[card.url.string()] = fusion;
    // A different number of files than before, so the wait below can't be satisfied by the earlier
    // result.
    fakes->jobs->archive = ArchiveScan{3, ArchiveScan::Layout::byCamera};
    model->checkIn(card);
    QTRY_VERIFY_WITH_TIMEOUT(model->state().archive && model->state().archive->scan.files == 3,
                             test::eventWaitMs);
    // The scan found folders by camera, but a dual-lens card has to stay as shot.
    QCOMPARE(model->state().layout, FolderLayout::asShot);
    // With saved copies: no scan.
    RunHistory history;
    history.copies = {{"Backup", "UB", "Backup", ""}};
    store->setHistory(history);
    model->checkIn(card);
    // Checked right after the check-in: the earlier scan is already cleared.
    QVERIFY(!model->state().archive);
  }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output has to be included below, after the
// class. Without it the test's meta object would be missing and the program would not link.
VESSIK_APP_TEST_MAIN(CheckInTest)
#include "check_in_test.moc"
