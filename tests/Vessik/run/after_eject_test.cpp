// What the run model does 1.4 s after the card is ejected while other cards wait at the desk, and
// the autopilot card it then checks in, carried unless a copy's drive is in question: a
// real history, shelf and volume watcher over a made-up mount table, a fake desktop whose eject
// works, fake engine jobs and a manual clock.
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "fake_mounts.hpp"
#include "fake_services.hpp"
#include "private_bus.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

class AfterEjectTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::unique_ptr<test::FakeMounts> mounts;
  std::unique_ptr<test::FakeServices> fakes;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<CardShelf> shelf;
  std::unique_ptr<RunModel> model;

  /// A camera remembered with autopilot for the card "NEXT": that card is carried by itself.
  static GearRecord pilotGear() {
    GearRecord pilot;
    pilot.volumeUUID = "U-NEXT";
    pilot.name = "Pilot";
    pilot.prefix = "P_";
    pilot.folderPattern = "{yyyy}";
    pilot.mode = RunMode::autopilot;
    return pilot;
  }

  void makeModel(const RunHistory& history) {
    store->setHistory(history);
    RunModel::Services services =
        fakes->services(store.get(), nullptr, shelf.get(), mounts->watcher.get());
    services.identifyCamera = test::goproHero9;
    model = std::make_unique<RunModel>(services);
    model->start();
  }

  /// The card "IN", checked in and done, is ejected and leaves the mount table.
  void ejectTheCardIn(const MountedVolume& in) {
    fakes->clock.advance(6);  // the check-in's own timers are done
    model->setStage(Stage::done);
    model->eject();
    QVERIFY(test::waitUntil([&] { return model->state().ejected; }));
    QCOMPARE(fakes->desktop->ejected, std::vector<fs::path>{in.url});
    mounts->unmount("IN");  // the system tells the watcher the card has gone
    QCOMPARE(model->state().stage, Stage::done);
  }

 private Q_SLOTS:
  void init() {
    folders = std::make_unique<test::TestFolders>();
    mounts = std::make_unique<test::FakeMounts>(folders->root());
    fakes = std::make_unique<test::FakeServices>();
    store = RunStore::load(folders->path("runs.json"));
    shelf = std::make_unique<CardShelf>(fakes->clock);
  }
  void cleanup() {
    model.reset();
    mounts.reset();
  }

  void theNextCardAfterAnEject_data() {
    QTest::addColumn<QString>("other");  // the card waiting beside the one ejected
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("card");  // the card checked in afterwards, "" for none
    QTest::newRow("none waits: the run closes") << "none"
                                                << "idle"
                                                << "";
    QTest::newRow("one asks first: the desk stays") << "ask first"
                                                    << "done"
                                                    << "IN";
    QTest::newRow("one on autopilot: checked in") << "autopilot"
                                                  << "checkIn"
                                                  << "NEXT";
    QTest::newRow("one already done: the run closes") << "done"
                                                      << "idle"
                                                      << "";
    // The user checked the waiting card in before the pause was over: it stays in.
    QTest::newRow("picked meanwhile: it stays") << "picked"
                                                << "plan"
                                                << "NEXT";
  }
  void theNextCardAfterAnEject() {
    QFETCH(QString, other);
    QFETCH(QString, stage);
    QFETCH(QString, card);
    RunHistory history;
    if (other == "autopilot") history.gear.push_back(pilotGear());
    makeModel(history);
    const MountedVolume in = mounts->mount("IN", true);
    model->checkIn(in);
    if (other != "none") {
      const MountedVolume next = mounts->mount("NEXT", true);
      if (other == "done") {
        RunSummary summary;
        summary.verdict = RunVerdict::clearCard(1);
        shelf->record(next.url, summary);
      }
    }
    ejectTheCardIn(in);
    if (other == "picked") model->checkIn(mounts->watcher->volumes().front());
    const std::size_t plans = fakes->jobs->plans.size();
    fakes->clock.advance(1.3);
    QCOMPARE(QString::fromStdString(model->state().card ? model->state().card->name : ""),
             other == "picked" ? card : QString("IN"));
    fakes->clock.advance(0.2);
    const std::map<QString, Stage> stages{{"idle", Stage::idle},
                                          {"done", Stage::done},
                                          {"checkIn", Stage::checkIn},
                                          {"plan", Stage::plan}};
    QCOMPARE(model->state().stage, stages.at(stage));
    QCOMPARE(QString::fromStdString(model->state().card ? model->state().card->name : ""), card);
    // Only the autopilot card is planned afresh, to be carried once its plan stands.
    QCOMPARE(fakes->jobs->plans.size(), plans + (other == "autopilot" ? 1 : 0));
    QCOMPARE(model->state().thenCarry, other == "autopilot");
  }

  void theAutopilotCardIsCarriedUnlessADriveIsInQuestion_data() {
    QTest::addColumn<bool>("question");
    QTest::newRow("carried") << false;
    QTest::newRow("a drive in question: not carried") << true;
  }
  void theAutopilotCardIsCarriedUnlessADriveIsInQuestion() {
    QFETCH(bool, question);
    RunHistory history;
    history.gear.push_back(pilotGear());
    history.copies = {{"Copy A", "U-A", "A", ""}, {"Copy B", "U-B", "B", "backup"}};
    makeModel(history);
    mounts->mount("A", false);
    if (question) {
      // Copy B's drive is away and another drive holds its backup folder: is it that drive?
      const MountedVolume holder = mounts->mount("HOLDER", false);
      fs::create_directories(holder.url / "backup");
      writeFileAtomically(holder.url / "backup" / "vessik-manifest.json", "{}");
    }
    const MountedVolume in = mounts->mount("IN", true);
    model->checkIn(in);
    mounts->mount("NEXT", true);
    ejectTheCardIn(in);
    fakes->clock.advance(1.5);
    QCOMPARE(model->state().card->name, std::string("NEXT"));
    QVERIFY(model->state().thenCarry);
    fakes->clock.advance(0.35);
    QCOMPARE(model->state().stage, Stage::plan);
    QCOMPARE(model->driveQuestion().has_value(), question);
    PlanReport report;
    report.media = 3;
    report.wouldCopy = 3;
    fakes->jobs->plans.back().push(EngineEvent::plan(report));
    fakes->jobs->plans.back().finish();
    QVERIFY(fakes->jobs->plans.back().handled());
    QVERIFY(model->state().report);
    // The ask is used up either way; with a question open the user answers it first.
    QVERIFY(!model->state().thenCarry);
    QCOMPARE(fakes->jobs->runs.size(), question ? 0u : 1u);
    QCOMPARE(model->state().stage, question ? Stage::plan : Stage::carry);
  }
};

VESSIK_APP_TEST_MAIN(AfterEjectTest)
#include "after_eject_test.moc"
