// The settings window's view over the real stores in a temporary folder, fixture drives, a
// recording bell, a login item in a temporary autostart folder and volume looks the tests answer.

#include <QtQml/qqmlextensionplugin.h>

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <deque>
#include <fstream>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/settings/login_item.hpp"
#include "Vessik/settings/settings_model.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "tests/Vessik/quick_test_setup.hpp"
#include "tools/vessik-snapshot/fixture_disks.hpp"

// Each import refers to the plugin's own symbol, so the linker keeps a statically linked QML
// module and its types can be found when the tests load.
Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SettingsPlugin)

namespace vessik::app::test {

namespace fs = std::filesystem;
using settings::SettingsModel;

// One fresh world per make(): the stores, the drives and the services, all in a new folder.
class SettingsFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(int rings READ rings NOTIFY changed)
  Q_PROPERTY(int looks READ looks NOTIFY changed)

 public:
  // Members are destroyed in reverse order, so keep this one: queued looks and the model go first,
  // then the services and stores the model was given by reference, then the drives, and the folder
  // they all sit in last.
  struct World {
    QTemporaryDir dir;
    std::unique_ptr<FixtureDisks> disks;
    std::unique_ptr<SetupStore> store;
    std::unique_ptr<RunStore> history;
    std::unique_ptr<VolumeWatcher> volumes;
    std::unique_ptr<BrainSetup> brain;
    std::unique_ptr<SettingsModel> model;
    std::deque<std::function<void()>> looks;
  };

  int rings() const { return rings_; }
  // Reads 0 before the first make(), because the property can be bound while there is no world
  // yet.
  int looks() const { return world_ ? static_cast<int>(world_->looks.size()) : 0; }

  // options: setup (object as "setup.json" holds it), history (object as "runs.json" holds it),
  // brain {state, ollamaModel}, drives [{label, uuid, free, total, disk}], probe (the state
  // volume looks answer), autostartIsFile, bellOff.
  Q_INVOKABLE QObject* make(const QVariantMap& options) {
    // Earlier worlds stay until the end: a view from an earlier make() may still be shown.
    worlds_.push_back(std::make_unique<World>());
    // The vector holds pointers, so a World stays at its address when a later make() grows the
    // vector. The raw pointer here and the one captured for background work rely on that.
    world_ = worlds_.back().get();
    World& w = *world_;
    const fs::path root = w.dir.path().toStdString();
    // "$ROOT" in a store's text stands for the new folder, so saved copies can point into it.
    auto write = [&](const char* key, const char* file) {
      // A missing option writes no file at all, so the store then loads from a path that does not
      // exist.
      if (!options.contains(key)) return;
      QString text = QString::fromUtf8(
          QJsonDocument::fromVariant(options.value(key)).toJson(QJsonDocument::Compact));
      text.replace("$ROOT", w.dir.path());
      writeFileAtomically(root / file, text.toStdString());
    };
    write("setup", "setup.json");
    write("history", "runs.json");
    // Loaded only after both files are written; the other way round, the stores would miss the
    // text given in the options.
    w.store = SetupStore::load(root / "setup.json");
    w.history = RunStore::load(root / "runs.json");
    w.disks = std::make_unique<FixtureDisks>(root / "disks");
    for (const QVariant& d : options.value("drives").toList()) {
      const QVariantMap drive = d.toMap();
      const std::string label = drive.value("label").toString().toStdString();
      // A drive without a uuid gets one from its label, so "T7" becomes "U-T7" and stays distinct
      // as long as the labels do.
      w.disks->plug(
          label,
          drive.value("uuid", "U-" + drive.value("label").toString()).toString().toStdString());
      // Sizes are set only when given, which keeps a drive with 0 bytes free apart from one with
      // no entry.
      if (drive.contains("free")) w.disks->free[label] = drive.value("free").toLongLong();
      if (drive.contains("total")) w.disks->total[label] = drive.value("total").toLongLong();
      if (drive.contains("disk"))
        w.disks->disk[label] = drive.value("disk").toString().toStdString();
      // Comes after the plug and the sizes, so an unplugged drive still has its details on record.
      if (drive.value("unplugged").toBool()) w.disks->unplug(label);
    }
    w.volumes = std::make_unique<VolumeWatcher>(w.disks->sources(), false);
    w.brain = std::make_unique<BrainSetup>();
    const QVariantMap brain = options.value("brain").toMap();
    if (brain.contains("state")) {
      // A JSON document made from a variant needs a list or a map at the top, and the state may be
      // a plain string. It is wrapped in a list of one and taken out again with [0].
      const auto state = agent::brain_setup::stateFromJson(
          json::parse(QJsonDocument::fromVariant(QVariantList{brain.value("state")})
                          .toJson()
                          .toStdString())[0]);
      std::optional<std::string> model;
      if (brain.contains("ollamaModel"))
        model = brain.value("ollamaModel").toString().toStdString();
      // A state that cannot be read falls back to a default State. Without a "state" option hold()
      // is not called.
      w.brain->hold(state.value_or(agent::brain_setup::State{}), model);
    }
    const fs::path autostart = root / "autostart";
    // A plain file where the autostart folder belongs, so no entry can be created beneath it.
    if (options.value("autostartIsFile").toBool()) std::ofstream(autostart) << "a file";
    // The bell, its count and the log belong to the fixture, not to the World, so they are reset
    // by hand for each make().
    bellOff_ = options.value("bellOff").toBool();
    rings_ = 0;
    logs_.clear();
    settings::SettingsServices s;
    // Both login closures share this one item, which lives for as long as either of them does.
    auto item = std::make_shared<settings::LoginItem>(autostart, fs::path("/opt/My Apps/vessik"));
    s.loginStatus = [item] { return item->status(); };
    s.setLogin = [item](bool on) { on ? item->registerItem() : item->unregisterItem(); };
    s.bellOff = [this] { return bellOff_; };
    s.setBellOff = [this](bool off) { bellOff_ = off; };
    // Rings only as the real bell does: never while "bellOff" holds.
    s.ring = [this](bool, int strikes) {
      // Counts only a ring of two strikes while the bell is on. The signal goes out in either
      // case, so the views read the count again.
      if (!bellOff_ && strikes == 2) ++rings_;
      Q_EMIT changed();
    };
    // The deleter does nothing because the World already owns the drives; a normal shared pointer
    // would delete them a second time.
    s.inspector = std::shared_ptr<const VolumeInspector>(w.disks.get(), [](auto*) {});
    s.computerTarget = [root] {
      return CopyTarget{"This computer", root / "home" / "Videos" / "Vessik", std::nullopt,
                        std::nullopt, ""};
    };
    s.home = root / "home";
    // No "probe" option means allowed, and a name that isn't recognised means unknown. The answer
    // is captured by value, so it stays the same for this world.
    const AccessState probe =
        accessNamed(options.value("probe", "allowed").toString().toStdString())
            .value_or(AccessState::unknown);
    s.volumeAccess = [probe](const std::vector<MountedVolume>&) { return probe; };
    // The work is queued, not run, so a test can look at the view while an answer is pending. It
    // goes to the world that asked, so a view from an earlier make() cannot add to the newest
    // queue.
    s.background = [this, world = &w](std::function<void()> work) {
      world->looks.push_back(std::move(work));
      Q_EMIT changed();
    };
    s.openSettings = [this](const QString& address) { opened_.append(address); };
    w.model = std::make_unique<SettingsModel>(*w.store, *w.history, *w.volumes, *w.brain, s);
    // The sink is global and captures this fixture. Each make() replaces it, and cleanupTestCase
    // must clear it before the fixture goes.
    setLogSink([this](std::string_view line) {
      logs_.append(QString::fromUtf8(line.data(), line.size()));
    });
    Q_EMIT changed();
    // An object without a parent that an invokable returns would otherwise belong to the QML
    // engine, whose garbage collector could delete it while the World still holds it.
    QQmlEngine::setObjectOwnership(w.model.get(), QQmlEngine::CppOwnership);
    return w.model.get();
  }

  /// Runs the volume looks asked so far; their answers arrive on the next turn of the loop.
  Q_INVOKABLE void answerLooks() {
    // Each look is taken off the queue before it runs, so work that queues another look is safe,
    // and that one is answered in the same call.
    while (world_ && !world_->looks.empty()) {
      auto work = std::move(world_->looks.front());
      world_->looks.pop_front();
      work();
    }
    Q_EMIT changed();
  }
  Q_INVOKABLE QString setupText() const { return fileText("setup.json"); }
  Q_INVOKABLE QString runsText() const { return fileText("runs.json"); }
  Q_INVOKABLE int setupWrites() const { return world_->store->writes(); }
  Q_INVOKABLE int runsWrites() const { return world_->history->writes(); }
  Q_INVOKABLE QVariant runsJson() const {
    return QJsonDocument::fromJson(runsText().toUtf8()).toVariant();
  }
  Q_INVOKABLE bool entryExists() const {
    return QFile::exists(world_->dir.filePath("autostart/app.vessik.Vessik.desktop"));
  }
  Q_INVOKABLE QString folder(const QString& rel) const {
    // Also creates the folder, so a test can pick the returned path straight away.
    const QString path = world_->dir.filePath(rel);
    QDir().mkpath(path);
    return path;
  }
  Q_INVOKABLE QString drivePath(const QString& label) const {
    return QString::fromStdString((world_->disks->mediaRoot() / label.toStdString()).string());
  }
  Q_INVOKABLE void unplug(const QString& label) {
    // The drive goes first and the watcher looks second; a refresh before the unplug would still
    // find it.
    world_->disks->unplug(label.toStdString());
    world_->volumes->refresh();
  }
  /// What the held brain set-up was asked: "startDownload()", "openOllama()"…
  Q_INVOKABLE QStringList brainCalls() const {
    QStringList calls;
    for (const std::string& call : world_->brain->heldCalls())
      calls << QString::fromStdString(call);
    return calls;
  }
  /// The app comes to the front again, as the system tells it.
  Q_INVOKABLE void activate() {
    // Sends the signal by hand with the state the application is really in, so listeners react
    // although nothing has changed.
    Q_EMIT qGuiApp->applicationStateChanged(QGuiApplication::applicationState());
  }
  Q_INVOKABLE QStringList logs() const { return logs_; }
  Q_INVOKABLE QStringList opened() const { return opened_; }
  Q_INVOKABLE bool bellOff() const { return bellOff_; }

 Q_SIGNALS:
  void changed();

 private:
  QString fileText(const char* name) const {
    QFile file(world_->dir.filePath(name));
    // A file that can't be opened reads as empty text, which is also what a test sees before a
    // store has been saved.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  std::vector<std::unique_ptr<World>> worlds_;
  // Points at the newest entry of worlds_ and is null until make(). The methods that read files,
  // drives or the brain use it unchecked, so a test must call make() first.
  World* world_ = nullptr;
  bool bellOff_ = false;
  int rings_ = 0;
  QStringList logs_;
  QStringList opened_;
};

// Qt Quick Test finds these slots by name: the application one runs first, the engine one for each
// QML test file, and the clean-up after the tests.
class SettingsSetup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void applicationAvailable() { trace_ = prepareQuickTests(true); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    vessik::app::test::prepareQuickEngine(*engine);
    // The one fixture serves every engine, so its worlds carry over from one QML test file to the
    // next.
    engine->rootContext()->setContextProperty("fixture", &fixture_);
  }
  // The sink points into fixture_, so a line logged after the fixture is gone would reach freed
  // memory.
  void cleanupTestCase() { setLogSink({}); }

 private:
  std::unique_ptr<DemoTrace> trace_;
  SettingsFixture fixture_;
};

}  // namespace vessik::app::test

QUICK_TEST_MAIN_WITH_SETUP(settings_qml, vessik::app::test::SettingsSetup)

#include "settings_qml_tests.moc"
