/*
 * Runs a list of settings operations from the command line against the settings model and prints
 * one JSON line for each. Options come first and describe the store folder, the drives and the
 * disk answers; the remaining arguments are operations with their operands. ToolDisks turns the
 * drives into a mount table in a temporary folder, which the volume watcher and the model read in
 * place of the computer's own. Operations run in order on one model, so each sees what earlier
 * ones changed, and the first that fails ends the run with 1. Bad options end it with 2 before
 * anything is loaded.
 */
#include "settings_command.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/settings/login_item.hpp"
#include "Vessik/settings/settings_model.hpp"
#include "Vessik/settingswords/camera_lines.hpp"
#include "fixture_mounts.hpp"
#include "tool_args.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::tool;
namespace fs = std::filesystem;

namespace {

struct SettingsOptions {
  fs::path store = storeFolder();
  std::vector<VolumeArg> drives;
  // Unset and empty differ: when unset, the parent folders of the drives serve as roots.
  std::optional<std::vector<fs::path>> roots;
  DiskAnswers disks;
  std::optional<fs::path> autostart;
  std::vector<std::string> ops;
};

/// The drives as a mount table of the tool's own, and the disk answers the options give; any
/// other path is this computer's.
class ToolDisks : public VolumeInspector {
 public:
  // Keeps a reference to o, and the capacity callback captures this, so the options must outlive
  // the object and the object must stay where it was built.
  ToolDisks(const SettingsOptions& o, const fs::path& folder) : o_(o) {
    sources_.mountInfo = folder / "mountinfo";
    sources_.sysfs = folder / "sys";
    sources_.udevFixture = std::map<std::string, DeviceProperties>();
    std::vector<fs::path> roots = o.roots.value_or(std::vector<fs::path>{});
    FixtureMounts mounts;
    int n = 0;
    for (const VolumeArg& d : o.drives) {
      // Drives that share a parent add it once: /mnt/a and /mnt/b without --roots give the single
      // root /mnt. With --roots given, nothing is added to the list.
      if (!o.roots && std::find(roots.begin(), roots.end(), d.dir.parent_path()) == roots.end())
        roots.push_back(d.dir.parent_path());
      mounts.add("vessiktool", ++n, d.label, d.dir, d.uuid, "ext4");
    }
    sources_.roots = roots;
    // Capacity has no way to say unknown, so a size that cannot be told is reported as 0.
    sources_.capacityFixture = [this](const fs::path& point) {
      return std::optional<Capacity>(
          Capacity{freeBytes(point).value_or(0), totalBytes(point).value_or(0)});
    };
    mounts.writeTo(sources_);
  }
  const DeviceSources& sources() const { return sources_; }

  // An existing directory counts as mounted, whether or not it is one of the drives. The
  // error_code overload makes a path that cannot be examined answer false instead of throwing.
  bool isMounted(const fs::path& folder) const override {
    std::error_code error;
    return fs::is_directory(folder, error);
  }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    return o_.disks.deviceID(labelOf(path));
  }
  std::optional<std::int64_t> freeBytes(const fs::path& path) const override {
    return o_.disks.freeBytes(labelOf(path), path);
  }
  bool isInternal(const fs::path& path) const override {
    return o_.disks.isInternal(labelOf(path));
  }
  std::optional<std::int64_t> totalBytes(const fs::path& path) const override {
    return o_.disks.totalBytes(labelOf(path), path);
  }

 private:
  // Chooses whose disk answers apply to a path: those of the drive found to hold it, otherwise
  // those under the thisComputer label.
  std::string labelOf(const fs::path& path) const {
    const VolumeArg* d = deepestHolding(
        o_.drives, path, [](const VolumeArg& v) -> const fs::path& { return v.dir; });
    return d ? d->label : thisComputer;
  }

  const SettingsOptions& o_;
  DeviceSources sources_;
};

// Reads options up to the first argument without a leading "--" and leaves the rest as operations,
// so an option placed after an operation is not read as one. From "--store /tmp/s copies-count 2"
// the operations are "copies-count" and "2". Throws when no operation is left.
SettingsOptions parseSettingsOptions(const std::vector<std::string>& args) {
  SettingsOptions o;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag.rfind("--", 0) != 0) break;
    // Steps i on to the value, so the loop does not read it as a flag. The flag itself stays
    // readable, being a reference into args.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
      return args[++i];
    };
    // The disk options get the first look at each flag; what they do not take falls through to the
    // names below.
    if (o.disks.read(flag, value)) continue;
    if (flag == "--store") {
      o.store = fs::absolute(value());
    } else if (flag == "--drive") {
      o.drives.push_back(volumeArg(value()));
    } else if (flag == "--roots") {
      std::vector<fs::path> roots;
      for (const std::string& r : splitList(value(), ',')) roots.push_back(fs::absolute(r));
      o.roots = roots;
    } else if (flag == "--autostart") {
      o.autostart = fs::absolute(value());
    } else {
      throw std::invalid_argument("unknown option " + flag);
    }
  }
  o.ops.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (o.ops.empty()) throw std::invalid_argument("no op");
  return o;
}

// Flushes after each line, so a reader on a pipe gets a result before the next operation starts.
void settingsPrint(const QJsonObject& object) {
  std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
}

// Flattens the model's copies into one object. The menu is built once, as drives, then the
// computer, then the folder choice, and repeated in each row. Values the model leaves unset become
// JSON null, so the keys are present either way.
QJsonObject copiesJson(settings::SettingsModel& model, bool wantsSecond) {
  const QVariantMap copies = model.copies(wantsSecond);
  QJsonArray menu;
  for (const QVariant& drive : copies.value("drives").toList()) menu.append(drive.toString());
  menu.append(copies.value("computer").toString());
  menu.append("Choose a folder…");
  QJsonArray rows;
  for (const QVariant& r : copies.value("rows").toList()) {
    QVariantMap row = r.toMap();
    QJsonObject out{{"number", row.value("number").toInt()},
                    {"name", row.value("name").toString()},
                    {"detail", row.value("detail").toString()},
                    {"fullness", QJsonValue::Null},
                    {"menu", menu}};
    if (row.value("fullness").isValid() && !row.value("fullness").isNull())
      out["fullness"] = QJsonObject::fromVariantMap(row.value("fullness").toMap());
    rows.append(out);
  }
  const QVariant warning = copies.value("warning");
  return {{"count", copies.value("count").toInt()},
          {"rows", rows},
          {"warning", warning.isValid() && !warning.isNull() ? QJsonValue(warning.toString())
                                                             : QJsonValue::Null}};
}

}  // namespace

int runSettings(const std::vector<std::string>& args, QCoreApplication&) {
  SettingsOptions o;
  try {
    o = parseSettingsOptions(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vessik-app-tool settings: %s\n", e.what());
    return 2;
  }
  // The declaration order matters from here on: the model and its callbacks hold references to
  // disks, item, rang and shown, so these come before it and are destroyed after it. The temporary
  // folder likewise outlives the mount files written into it.
  QTemporaryDir folder;
  ToolDisks disks(o, folder.path().toStdString());
  auto store = SetupStore::load(o.store / "setup.json");
  auto history = RunStore::load(o.store / "runs.json");
  VolumeWatcher volumes(disks.sources(), false);
  BrainSetup brain;
  brain.hold(BrainSetup::State{}, std::nullopt);

  bool rang = false;
  // The ring callback needs the model, but has to be handed over before the model exists. It reads
  // this pointer, which stays null until the model is built; a ring before then counts as none.
  settings::SettingsModel* shown = nullptr;
  settings::SettingsServices s;
  // Without --autostart, the login operation acts on the folder that LoginItem::defaultFolder()
  // names.
  const settings::LoginItem item(
      o.autostart.value_or(settings::LoginItem::defaultFolder()),
      fs::absolute(QCoreApplication::applicationFilePath().toStdString()));
  s.loginStatus = [&item] { return item.status(); };
  s.setLogin = [&item](bool on) { on ? item.registerItem() : item.unregisterItem(); };
  // Records a ring the way the bell sounds: never while "bellOff" holds.
  s.ring = [&rang, &shown](bool, int) { rang = shown && !shown->bellOff(); };
  // The deleter does nothing because disks lives on the stack and is not the shared pointer's to
  // free.
  s.inspector = std::shared_ptr<const VolumeInspector>(&disks, [](auto*) {});
  s.roots = [&disks] { return disks.sources().mountRoots().roots(); };
  s.volumeAccess = [](const std::vector<MountedVolume>&) { return AccessState::unknown; };
  settings::SettingsModel model(*store, *history, volumes, brain, s);
  shown = &model;

  // Starts false whatever the loaded setup holds; copies-count is the operation that changes it,
  // and later copies and pick output uses it.
  bool wantsSecond = false;
  for (std::size_t i = 0; i < o.ops.size(); ++i) {
    const std::string& op = o.ops[i];
    // Takes the next argument as an operand and steps over it. A surplus operand is therefore read
    // as an operation: "copies 2" prints the copies and then fails on "2".
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= o.ops.size()) return std::nullopt;
      return o.ops[++i];
    };
    // Prints the reason and gives the exit code to return. Results of earlier operations have
    // already been printed by then.
    auto fail = [&](const std::string& reason) {
      settingsPrint({{"error", QString::fromStdString(reason)}});
      return 1;
    };
    if (op == "sidebar") {
      settingsPrint({{"name", model.name()},
                     {"runs", model.runsLine()},
                     {"carried",
                      model.carried().isEmpty() ? QJsonValue::Null : QJsonValue(model.carried())}});
    } else if (op == "copies") {
      settingsPrint(copiesJson(model, wantsSecond));
    } else if (op == "copies-count") {
      const auto n = next();
      if (!n || (*n != "1" && *n != "2")) return fail("copies-count takes 1 or 2");
      wantsSecond = *n == "2";
      model.setCopyCount(std::stoi(*n));
      settingsPrint(copiesJson(model, wantsSecond));
    } else if (op == "pick") {
      const auto index = next();
      const auto place = next();
      // Accepting digits alone refuses a sign, so a negative row never reaches the model.
      if (!index || !place || index->empty() ||
          index->find_first_not_of("0123456789") != std::string::npos)
        return fail("pick takes a row index and a place");
      const int row = std::stoi(*index);
      if (place->rfind("drive:", 0) == 0) {
        const std::string uuid = place->substr(6);
        // pickDrive() takes a position, so the UUID is looked up in the watcher's list. The loop
        // does not stop at a match: if two drives share a UUID, the later one is picked.
        const auto drives = volumes.drives();
        int found = -1;
        for (std::size_t d = 0; d < drives.size(); ++d)
          if (drives[d].uuid == uuid) found = static_cast<int>(d);
        if (found < 0) return fail("no drive with UUID " + uuid);
        model.pickDrive(row, found);
      } else if (*place == "computer") {
        model.pickComputer(row);
      } else if (place->rfind("folder:", 0) == 0) {
        // The path is made absolute and its dot segments are folded: from /home/x, "folder:a/../b"
        // picks /home/x/b.
        model.pickFolder(row, QUrl::fromLocalFile(QString::fromStdString(
                                  fs::absolute(place->substr(7)).lexically_normal().string())));
      } else {
        return fail("a place is drive:UUID, computer or folder:PATH");
      }
      settingsPrint(copiesJson(model, wantsSecond));
    } else if (op == "cameras") {
      QJsonArray rows;
      for (const QVariant& r : model.cameras()) {
        const QVariantMap c = r.toMap();
        rows.append(
            QJsonObject{{"key", c.value("key").toString()},
                        {"camera", c.value("name").toString() + " · " + c.value("make").toString()},
                        {"prefix", c.value("prefix").toString()},
                        {"folders", c.value("folders").toString()},
                        {"mode", c.value("mode").toString()},
                        {"autopilot", c.value("available").toBool()},
                        {"tooltip", c.value("tooltip").toString()}});
      }
      settingsPrint({{"cameras", rows}});
    } else if (op == "camera") {
      // These commas separate declarators, which are initialised from left to right, so the
      // operands arrive as key, field and value.
      const auto key = next(), field = next(), value = next();
      if (!key || !field || !value) return fail("camera takes KEY FIELD VALUE");
      const QString k = QString::fromStdString(*key), v = QString::fromStdString(*value);
      // The branches below dereference history->camera(*key) without a check of their own and rely
      // on this one.
      if (!history->camera(*key)) return fail("no camera with key " + *key);
      QJsonObject out;
      if (*field == "name") {
        model.renameCamera(k, v);
        // Both values are read back from the history after the edit, not echoed from the argument,
        // so the output tells what the edit really left there.
        out = {{"shown", QString::fromStdString(history->savedName(*key))},
               {"stored", QString::fromStdString(history->camera(*key)->name)}};
      } else if (*field == "prefix") {
        model.setCameraPrefix(k, v);
        const std::string stored = history->camera(*key)->prefix;
        out = {{"shown", QString::fromStdString(settings::prefixFieldText(stored))},
               {"stored", QString::fromStdString(stored)}};
      } else if (*field == "layout") {
        // The layout is given by its label, while the model takes the label's position in the
        // list. An unlisted label is refused first, as indexOf() would return -1 for it.
        const QStringList labels = model.layoutLabels();
        if (!labels.contains(v))
          return fail("a layout is one of: " + labels.join(", ").toStdString());
        model.setCameraLayout(k, static_cast<int>(labels.indexOf(v)));
        out = {{"shown", QString::fromStdString(std::string(
                             settings::patternLabel(history->camera(*key)->folderPattern)))},
               {"stored", QString::fromStdString(history->camera(*key)->folderPattern)}};
      } else if (*field == "mode") {
        if (v != "askFirst" && v != "autopilot") return fail("a mode is askFirst or autopilot");
        model.setCameraMode(k, v);
        const RunMode mode = history->camera(*key)->mode;
        out = {{"shown", QString::fromStdString(std::string(settings::modeLabel(mode)))},
               {"stored", mode == RunMode::autopilot ? "autopilot" : "askFirst"}};
      } else {
        return fail("a camera field is name, prefix, layout or mode");
      }
      settingsPrint(out);
    } else if (op == "login") {
      const auto v = next();
      if (!v || (*v != "on" && *v != "off")) return fail("login takes on or off");
      const QVariantMap result = model.flipLogin(*v == "on");
      // "on" comes from the status after the flip, not from the request, so asking for on can
      // still print false.
      settingsPrint({{"on", result.value("status").toString() == "enabled"},
                     {"text", model.loginText(result.value("status").toString(),
                                              result.value("failed").toBool())}});
    } else if (op == "sounds") {
      const auto v = next();
      if (!v || (*v != "on" && *v != "off")) return fail("sounds takes on or off");
      // Cleared first, so that "rang" tells about this flip and not an earlier one. It stays false
      // if the bell is off when the ring is asked for.
      rang = false;
      model.flipSounds(*v == "on");
      settingsPrint({{"bellOff", model.bellOff()}, {"rang", rang}});
    } else {
      return fail("unknown op " + op);
    }
  }
  return 0;
}
