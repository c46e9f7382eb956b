// What the run model does 1.4 s after the card is ejected while other cards wait at the desk: a
// real history, shelf and volume watcher over a made-up mount table, a fake desktop whose eject
// works, fake engine jobs and a manual clock.
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "fake_services.hpp"
#include "private_bus.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

class AfterEjectTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  DeviceSources sources;
  std::string table;
  int devices = 0;
  std::unique_ptr<test::FakeServices> fakes;
  std::unique_ptr<RunStore> store;
  std::unique_ptr<CardShelf> shelf;
  std::unique_ptr<VolumeWatcher> watcher;
  std::unique_ptr<RunModel> model;

  /// Mounts a card named name (no blanks) under the test's removable root.
  MountedVolume mountCard(const std::string& name) {
    const fs::path point = folders->root() / "media" / name;
    fs::create_directories(point / "DCIM");
    ++devices;
    table += "40 1 8:" + std::to_string(devices) + " / " + point.string() + " rw - vfat /dev/sd" +
             std::string(1, char('a' + devices)) + "1 rw\n";
    writeFileAtomically(sources.mountInfo, table);
    writeFileAtomically(sources.udevData / ("b8:" + std::to_string(devices)),
                        "E:ID_FS_LABEL=" + name + "\nE:ID_FS_UUID=U-" + name + "\n");
    watcher->refresh();
    for (const MountedVolume& volume : watcher->volumes())
      if (volume.url == point) return volume;
    return {};
  }
  void unmountCard(const std::string& name) {
    std::string kept;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" " + (folders->root() / "media" / name).string() + " ") == std::string::npos)
        kept += line + "\n";
    table = kept;
    writeFileAtomically(sources.mountInfo, table);
    watcher->refresh();
  }

 private slots:
  void init() {
    folders = std::make_unique<test::TestFolders>();
    table.clear();
    devices = 0;
    sources = DeviceSources{};
    sources.mountInfo = folders->path("mountinfo");
    sources.sysfs = folders->path("sys");
    sources.udevData = folders->path("udev");
    fs::create_directories(sources.udevData);
    sources.roots = std::vector<fs::path>{folders->root() / "media"};
    sources.capacityFixture = [](const fs::path&) { return std::optional<Capacity>({1000, 2000}); };
    writeFileAtomically(sources.mountInfo, "");
    fakes = std::make_unique<test::FakeServices>();
    store = RunStore::load(folders->path("runs.json"));
    shelf = std::make_unique<CardShelf>(fakes->clock);
    watcher = std::make_unique<VolumeWatcher>(sources, false);
  }
  void cleanup() {
    model.reset();
    watcher.reset();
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
    // A camera remembered with autopilot: its card is carried by itself.
    if (other == "autopilot") {
      GearRecord pilot;
      pilot.volumeUUID = "U-NEXT";
      pilot.name = "Pilot";
      pilot.prefix = "P_";
      pilot.folderPattern = "{yyyy}";
      pilot.mode = RunMode::autopilot;
      history.gear.push_back(pilot);
    }
    store->setHistory(history);
    RunModel::Services services = fakes->services(store.get(), nullptr, shelf.get(), watcher.get());
    services.identifyCamera = [](const MountedVolume&) {
      CardCamera camera;
      camera.preset = CameraPreset::gopro();
      camera.model = "HERO9";
      camera.looksLikeCamera = true;
      return camera;
    };
    model = std::make_unique<RunModel>(services);
    model->start();
    const MountedVolume in = mountCard("IN");
    model->checkIn(in);
    if (other != "none") {
      const MountedVolume next = mountCard("NEXT");
      if (other == "done") {
        RunSummary summary;
        summary.verdict = RunVerdict::clearCard(1);
        shelf->record(next.url, summary);
      }
    }
    fakes->clock.advance(6);  // the check-in's own timers are done
    model->setStage(Stage::done);

    model->eject();
    QVERIFY(test::waitUntil([&] { return model->state().ejected; }));
    QCOMPARE(fakes->desktop->ejected, std::vector<fs::path>{in.url});
    unmountCard("IN");  // the system tells the watcher the card has gone
    QCOMPARE(model->state().stage, Stage::done);
    if (other == "picked") model->checkIn(watcher->volumes().front());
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
};

VESSIK_APP_TEST_MAIN(AfterEjectTest)
#include "after_eject_test.moc"
