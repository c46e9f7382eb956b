/*
 * Fills a fake run object through its Qt properties, using the object's own meta-object to decide
 * what each fixture key means. A key that names a property is converted by one of three rules: a
 * stage name, an engine record, or a plain value checked against the property's declared type. A
 * key that names a method instead stores an object in the "results" map. The first bad key ends
 * the work, with the keys before it already applied. The fake's bookkeeping is written around the
 * loop, so the order of those writes matters.
 */
#include "run_fixture.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariantMap>
#include <cmath>

#include "Vessik/run/run_values.hpp"
#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/backup/records/run_summary.hpp"

namespace vessik::app::snapshot {

namespace {

// The fake's own bookkeeping, never set by a fixture.
const QStringList ownNames = {"calls", "results", "quiet", "objectName"};

// The value is wrapped in an array because a QJsonDocument holds only an array or object at its
// top, then taken out at index 0. A bare 5 goes through as [5].
json::Value toEngineJson(const QJsonValue& value) {
  QJsonArray wrapped;
  wrapped.append(value);
  const json::Value parsed =
      json::parseUnordered(QJsonDocument(wrapped).toJson(QJsonDocument::Compact).toStdString());
  return parsed.at(0);
}

// The record's default JSON with the fixture's keys laid over it.
json::Value over(json::Value defaults, const QJsonObject& given) {
  // The overlay is one level deep. Defaults {"a": 1, "b": {"c": 2, "d": 3}} with {"b": {"c": 9}}
  // give b as {"c": 9}, so a fixture that touches a nested object must write it out whole.
  for (auto it = given.begin(); it != given.end(); ++it)
    defaults[it.key().toStdString()] = toEngineJson(*it);
  return defaults;
}

// JSON numbers arrive as doubles, so 12.0 passes and 12.5 does not. Below 1e15 a double still
// holds each whole number exactly.
bool isInteger(const QJsonValue& value) {
  return value.isDouble() && std::isfinite(value.toDouble()) &&
         value.toDouble() == std::floor(value.toDouble()) && std::abs(value.toDouble()) < 1e15;
}

// Expects a key that isRecord accepts; another key would return true with `out` untouched. Null
// clears the property with an invalid QVariant. What the engine's decoders throw is caught below
// and turned into `error`, so callers see only the bool.
bool readRecord(const QString& key, const QJsonValue& value, QVariant& out, QString& error) {
  if (value.isNull()) {
    out = QVariant();
    return true;
  }
  if (!value.isObject()) {
    error = "run key " + key + " takes an object or null";
    return false;
  }
  const QJsonObject object = value.toObject();
  try {
    if (key == "card") {
      MountedVolume volume;
      for (auto it = object.begin(); it != object.end(); ++it) {
        // Both keys may be left out, and an absent one becomes an empty text; a third key or a
        // value that is not a string is refused.
        if ((it.key() != "url" && it.key() != "name") || !it->isString()) {
          error = "run key card takes {url, name} as texts";
          return false;
        }
      }
      volume.url = object.value("url").toString().toStdString();
      volume.name = object.value("name").toString().toStdString();
      out = volumeVariant(volume);
    } else if (key == "camera") {
      CardCamera camera;
      for (auto it = object.begin(); it != object.end(); ++it) {
        const QString name = it.key();
        if (name == "preset" && it->isString()) {
          const CameraPreset* preset = CameraPreset::withId(it->toString().toStdString());
          if (!preset) {
            error = "run key camera: no preset " + it->toString();
            return false;
          }
          camera.preset = *preset;
        } else if ((name == "model" || name == "make" || name == "serial") &&
                   (it->isString() || it->isNull())) {
          std::optional<std::string> text;
          // The nested choice picks which optional to assign. A JSON null leaves `text` empty, so
          // the field is cleared rather than set to an empty string.
          if (it->isString()) text = it->toString().toStdString();
          (name == "model" ? camera.model : name == "make" ? camera.make : camera.serial) = text;
        } else if (name == "keepsNames" && it->isBool()) {
          camera.keepsNames = it->toBool();
        } else if (name == "others" && it->isArray()) {
          for (const QJsonValue& item : it->toArray()) {
            const QJsonObject other = item.toObject();
            // A folder camera with no preset, or one that is not a text, is looked up as "other".
            // An item that is not an object also gets this far, as an empty object, and is refused
            // by the check below.
            const CameraPreset* preset =
                CameraPreset::withId(other.value("preset").toString("other").toStdString());
            if (!item.isObject() || !preset) {
              error = "run key camera: others take {preset: id, model, serial, folders}";
              return false;
            }
            FolderCamera folder;
            folder.preset = *preset;
            if (other.value("model").isString())
              folder.model = other.value("model").toString().toStdString();
            if (other.value("serial").isString())
              folder.serial = other.value("serial").toString().toStdString();
            for (const QJsonValue& path : other.value("folders").toArray())
              folder.folders.push_back(path.toString().toStdString());
            camera.others.push_back(std::move(folder));
          }
        } else {
          error = "run key camera takes {preset: id, model, make, serial, keepsNames, others}";
          return false;
        }
      }
      out = cameraVariant(camera);
    } else if (key == "summary") {
      // Going through the RunSummary type and back checks the fixture's values against the
      // engine's decoder and gives the property the same JSON shape the engine writes.
      const RunSummary summary = runSummaryFromJson(over(toJson(RunSummary{}), object));
      out = jsonVariant(toJson(summary));
    } else if (key == "report") {
      // One date style serves the defaults, the decoding and the final encoding. If they differed,
      // the dates in the defaults could not be relied on to read back.
      const auto style = json::DateStyle::iso8601;
      const PlanReport report =
          planReportFromJson(over(toJson(PlanReport{}, style), object), style);
      out = jsonVariant(toJson(report, style));
    } else if (key == "inventory") {
      InventoryEvent inventory;
      for (auto it = object.begin(); it != object.end(); ++it) {
        // An unknown key gives a null pointer, which the check below refuses before the write
        // through it. Counts that the fixture leaves out keep the InventoryEvent's own defaults.
        int* field = it.key() == "files"     ? &inventory.files
                     : it.key() == "media"   ? &inventory.media
                     : it.key() == "helpers" ? &inventory.helpers
                     : it.key() == "junk"    ? &inventory.junk
                     : it.key() == "ignored" ? &inventory.ignored
                                             : nullptr;
        if (!field || !isInteger(*it)) {
          error = "run key inventory takes {files, media, helpers, junk, ignored} as integers";
          return false;
        }
        *field = it->toInt();
      }
      out = jsonVariant(toJson(inventory));
    }
  } catch (const std::exception& failure) {
    error = "run key " + key + ": " + failure.what();
    return false;
  }
  return true;
}

bool isRecord(const QString& key) {
  return key == "card" || key == "camera" || key == "summary" || key == "report" ||
         key == "inventory";
}

// The search starts at methodOffset, so only methods of the object's most derived class count:
// QObject's deleteLater does not match. Signals are passed over too, as they return nothing a
// fixture could supply.
bool hasMethod(const QMetaObject* meta, const QString& name) {
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    if (QString::fromLatin1(meta->method(i).name()) == name &&
        (meta->method(i).methodType() == QMetaMethod::Method ||
         meta->method(i).methodType() == QMetaMethod::Slot))
      return true;
  }
  return false;
}

}  // namespace

// A stage's number is its place in this list: "idle" is 0, "carry" is 3, "blocked" is 6.
// Reordering the names changes what is written to the fake's stage property.
int stageIndex(const QString& name) {
  static const QStringList names = {"idle",    "checkIn", "plan",   "carry",
                                    "recount", "done",    "blocked"};
  return static_cast<int>(names.indexOf(name));
}

bool applyRunFixture(QObject* fake, const QJsonObject& run, QString& error) {
  const QMetaObject* meta = fake->metaObject();
  fake->setProperty("quiet", true);
  // Starts from the results the fake already has, so a fixture replaces only the methods it names.
  QVariantMap results = fake->property("results").toMap();
  for (auto it = run.begin(); it != run.end(); ++it) {
    const QString key = it.key();
    const QJsonValue value = *it;
    // This must come before the property lookup, which would find these names and let a fixture
    // overwrite them.
    if (ownNames.contains(key)) {
      error = "run has no key " + key;
      return false;
    }
    const int index = meta->indexOfProperty(key.toLatin1().constData());
    if (index < 0) {
      if (hasMethod(meta, key)) {
        if (!value.isObject()) {
          error = "run key " + key + " takes an object";
          return false;
        }
        results.insert(key, value.toObject().toVariantMap());
        continue;
      }
      error = "run has no key " + key;
      return false;
    }
    QVariant v;
    const QMetaProperty property = meta->property(index);
    if (key == "stage") {
      const int stage = value.isString() ? stageIndex(value.toString()) : -1;
      if (stage < 0) {
        error =
            "run key stage takes a stage's name (idle, checkIn, plan, carry, recount, done, "
            "blocked)";
        return false;
      }
      v = stage;
    } else if (isRecord(key)) {
      if (!readRecord(key, value, v, error)) return false;
    } else {
      // The property's declared type decides, not the JSON value's, so 1 is refused for a bool. A
      // property of another type, such as a list or a QVariant, takes what the fixture gives,
      // unchecked.
      switch (property.metaType().id()) {
        case QMetaType::Bool:
          if (!value.isBool()) {
            error = "run key " + key + " takes a bool";
            return false;
          }
          v = value.toBool();
          break;
        case QMetaType::Int:
          // The 1e9 bound is tighter than isInteger's and keeps the value within a 32-bit int, so
          // toInt gives the number itself.
          if (!isInteger(value) || std::abs(value.toDouble()) > 1e9) {
            error = "run key " + key + " takes an integer";
            return false;
          }
          v = value.toInt();
          break;
        case QMetaType::QString:
          if (!value.isString()) {
            error = "run key " + key + " takes a string";
            return false;
          }
          v = value.toString();
          break;
        default:
          v = value.toVariant();
          break;
      }
    }
    // The property is known to exist by now, so a false here means that it is read-only or that
    // the value does not convert to its type.
    if (!fake->setProperty(key.toLatin1().constData(), v)) {
      error = "run key " + key + " cannot be set";
      return false;
    }
  }
  // Calls are emptied after the last value that could log one, and quiet is lifted last, so the
  // fake starts with a clean log.
  fake->setProperty("results", results);
  fake->setProperty("calls", QVariantList());
  fake->setProperty("quiet", false);
  return true;
}

}  // namespace vessik::app::snapshot
