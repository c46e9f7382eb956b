/*
 * Builds a working settings model from a fixture map. The setup and history are written to a
 * temporary folder and loaded back through the stores; then come the fixture drives, the held
 * model set-up and the services, and the model itself is made last because it takes all of them.
 * One SettingsFixture owns every part, and the service lambdas point back into it, so it has to
 * outlive the model's use. Volume looks either run at once or wait in a queue that answerLooks
 * empties.
 */
#include "settings_fixture.hpp"

#include <QJsonDocument>

#include "engine/core/atomic_file.hpp"
#include "engine/core/json.hpp"

namespace vessik::app::snapshot {

namespace fs = std::filesystem;

std::unique_ptr<SettingsFixture> makeSettingsFixture(const QVariantMap& fixture, QString& error) {
  auto f = std::make_unique<SettingsFixture>();
  const fs::path root = f->dir.path().toStdString();
  auto write = [&](const char* key, const char* file) {
    // A key left out writes no file, so the store is then loaded from a path where nothing was
    // put.
    if (!fixture.contains(key)) return;
    QString text = QString::fromUtf8(
        QJsonDocument::fromVariant(fixture.value(key)).toJson(QJsonDocument::Compact));
    // Replacing in the JSON text reaches strings at any depth, in the setup as well as the
    // history: "$ROOT/card" becomes the temporary folder's path followed by "/card".
    text.replace("$ROOT", f->dir.path());
    writeFileAtomically(root / file, text.toStdString());
  };
  write("setup", "setup.json");
  write("history", "runs.json");
  f->store = SetupStore::load(root / "setup.json");
  f->history = RunStore::load(root / "runs.json");

  f->disks = std::make_unique<test::FixtureDisks>(root / "disks");
  for (const QVariant& v : fixture.value("volumes").toList()) {
    const QVariantMap volume = v.toMap();
    const QString name = volume.value("name").toString();
    // Returning null also destroys the half-built fixture, and its temporary folder with it.
    if (name.isEmpty()) {
      error = "key volumes: every volume needs a name";
      return nullptr;
    }
    const std::string label = name.toStdString();
    // Without a "uuid" key the id is derived from the name, so a volume named "A" gets "U-A".
    f->disks->plug(label, volume.value("uuid", "U-" + name).toString().toStdString());
    if (volume.contains("free")) f->disks->free[label] = volume.value("free").toLongLong();
    if (volume.contains("total")) f->disks->total[label] = volume.value("total").toLongLong();
    if (volume.contains("disk"))
      f->disks->disk[label] = volume.value("disk").toString().toStdString();
    if (volume.value("unplugged").toBool()) f->disks->unplug(label);
  }
  f->volumes = std::make_unique<VolumeWatcher>(f->disks->sources(), false);

  f->brain = std::make_unique<BrainSetup>();
  const QVariantMap brain = fixture.value("brain").toMap();
  if (brain.contains("state")) {
    std::optional<BrainSetup::State> state;
    try {
      // A QJsonDocument holds only an array or an object at its top, so the bare state travels
      // inside a one-element array and is taken out again with [0].
      const QByteArray text =
          QJsonDocument::fromVariant(QVariantList{brain.value("state")}).toJson();
      state = agent::brain_setup::stateFromJson(json::parse(text.toStdString())[0]);
    } catch (const std::exception&) {
    }
    if (!state) {
      error = "key brain: no such state";
      return nullptr;
    }
    std::optional<std::string> model;
    if (brain.value("ollamaModel").typeId() == QMetaType::QString)
      model = brain.value("ollamaModel").toString().toStdString();
    f->brain->hold(*state, model);
  } else {
    f->brain->hold(BrainSetup::State{}, std::nullopt);
  }

  settings::SettingsServices s;
  const QString loginName = fixture.value("login", "notRegistered").toString();
  std::optional<settings::LoginStatus> login;
  for (auto status : {settings::LoginStatus::notRegistered, settings::LoginStatus::enabled,
                      settings::LoginStatus::requiresApproval, settings::LoginStatus::notFound})
    if (loginName.toStdString() == settings::rawValue(status)) login = status;
  if (!login) {
    error = "key login: no such status " + loginName;
    return nullptr;
  }
  s.loginStatus = [status = *login] { return status; };
  s.setLogin = [](bool) {};
  f->bellOff = fixture.value("bellOff").toBool();
  // The lambdas take a raw pointer because the fixture owns the model that receives them. It stays
  // valid when the unique_ptr is returned, since the object on the heap does not move.
  auto* raw = f.get();
  s.bellOff = [raw] { return raw->bellOff; };
  s.setBellOff = [raw](bool off) { raw->bellOff = off; };
  // The deleter does nothing because the fixture already owns the disks; an ordinary one would
  // free them twice.
  s.inspector = std::shared_ptr<const VolumeInspector>(f->disks.get(), [](auto*) {});
  s.home = root / "home";
  s.computerTarget = [root] {
    return CopyTarget{"This computer", root / "home" / "Videos" / "Vessik", std::nullopt,
                      std::nullopt, ""};
  };
  const auto probe = accessNamed(fixture.value("probe", "unknown").toString().toStdString());
  if (!probe) {
    error = "key probe: no such state";
    return nullptr;
  }
  s.volumeAccess = [state = *probe](const std::vector<MountedVolume>&) { return state; };
  // A probe named by the fixture answers before the first frame; "unknown" is left looking.
  const bool answers = fixture.contains("probe") && *probe != AccessState::unknown;
  s.background = [raw, answers](std::function<void()> work) {
    if (answers)
      work();
    else
      raw->looks.push_back(std::move(work));
  };
  s.openSettings = [](const QString&) {};
  f->model = std::make_unique<settings::SettingsModel>(*f->store, *f->history, *f->volumes,
                                                       *f->brain, std::move(s));
  return f;
}

// Each look leaves the queue before it runs, so a look that queues another does not disturb the
// loop, and the new one runs in the same call.
void answerLooks(SettingsFixture& fixture) {
  while (!fixture.looks.empty()) {
    auto work = std::move(fixture.looks.front());
    fixture.looks.pop_front();
    work();
  }
}

}  // namespace vessik::app::snapshot
