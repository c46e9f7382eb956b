/*
 * Turns JSON descriptions of a run, a notch state, a set of screens or a menu into engine values,
 * asks the engine what it would show, and hands back the answer as a QVariant or as printed lines.
 * Run input passes through readRun, which looks up each key in the keyReaders table and fills a
 * Reader; its state and facts then go to notchState. The two notchOf functions report failure
 * through a bool and an error string. The three print functions take JSON text or a file path,
 * write results to stdout, and return 0, or 2 with a message on stderr.
 */
#include "notch_modes.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/notch_placement.hpp"
#include "Vessik/runwords/vessik_menu.hpp"
#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/records/plan_report.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "run_fixture.hpp"

namespace vessik::app::snapshot {

namespace {

void notchPrint(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

int notchFail(const QString& reason) {
  std::fprintf(stderr, "vessik-snapshot: %s\n", reason.toUtf8().constData());
  return 2;
}

// The argument is inline JSON when its first non-blank character is '{', otherwise a file path.
// Array text such as "[1]" is therefore tried as a path and ends in "cannot read". The object is
// written only on success.
bool readObject(const QString& textOrPath, QJsonObject& object, QString& error) {
  QByteArray text = textOrPath.toUtf8();
  if (!textOrPath.trimmed().startsWith('{')) {
    QFile file(textOrPath);
    if (!file.open(QIODevice::ReadOnly)) {
      error = "cannot read " + textOrPath;
      return false;
    }
    text = file.readAll();
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
    error = "not a JSON object";
    return false;
  }
  object = document.object();
  return true;
}

// Carries a Qt value into the engine's JSON type by way of text. QJsonDocument holds only an
// object or an array at its top level, so a bare value is wrapped first: 5 becomes "[5]", and
// at(0) takes it out again.
json::Value engineJson(const QJsonValue& value) {
  QJsonArray wrapped;
  wrapped.append(value);
  return json::parseUnordered(QJsonDocument(wrapped).toJson(QJsonDocument::Compact).toStdString())
      .at(0);
}

// Lays the given keys over the defaults, so input needs to name only the fields it cares about.
// The merge is one level deep: a nested object that is given replaces the default one whole.
json::Value notchOver(json::Value defaults, const QJsonObject& given) {
  for (auto it = given.begin(); it != given.end(); ++it)
    defaults[it.key().toStdString()] = engineJson(*it);
  return defaults;
}

bool notchIsInteger(const QJsonValue& value) {
  return value.isDouble() && std::isfinite(value.toDouble()) &&
         value.toDouble() == std::floor(value.toDouble()) && std::abs(value.toDouble()) < 9e15;
}

// Collects what the key readers produce. Keys that are absent, or null where null is allowed,
// leave the defaults in place.
struct Reader {
  RunState state;
  NotchFacts facts;
};

using KeyReader = std::function<bool(const QJsonValue&, Reader&)>;

// One entry per accepted run key, built once on first use. A reader returns false for a value it
// cannot take and may also throw; readRun turns both into an error. A new run key needs an entry
// here, or readRun rejects it by name.
const std::map<QString, KeyReader>& keyReaders() {
  static const std::map<QString, KeyReader> readers = {
      {"stage",
       [](const QJsonValue& v, Reader& r) {
         // A non-string is mapped to -1 so that it fails the same test as a negative stageIndex
         // result, before the cast to the enum.
         const int stage = v.isString() ? stageIndex(v.toString()) : -1;
         if (stage < 0) return false;
         r.state.stage = static_cast<Stage>(stage);
         return true;
       }},
      {"card",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         if (!v.isObject()) return false;
         MountedVolume card;
         // A missing or non-string url or name becomes an empty string and does not reject the
         // card.
         card.url = v.toObject().value("url").toString().toStdString();
         card.name = v.toObject().value("name").toString().toStdString();
         r.state.card = card;
         return true;
       }},
      {"phoneName",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         if (!v.isString()) return false;
         r.state.phoneName = v.toString().toStdString();
         return true;
       }},
      {"ejected", [](const QJsonValue& v,
                     Reader& r) { return v.isBool() && ((r.state.ejected = v.toBool()), true); }},
      {"phoneLocked",
       [](const QJsonValue& v, Reader& r) {
         return v.isBool() && ((r.state.phoneLocked = v.toBool()), true);
       }},
      {"phoneNeedsTrust",
       [](const QJsonValue& v, Reader& r) {
         return v.isBool() && ((r.state.phoneNeedsTrust = v.toBool()), true);
       }},
      {"progress",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         if (!v.isObject()) return false;
         // Filled locally and stored after the loop, so a bad field leaves the state's progress
         // untouched.
         ProgressEvent progress;
         const QJsonObject o = v.toObject();
         for (auto it = o.begin(); it != o.end(); ++it) {
           // Checked before the key is looked at, so a null or fractional number under any key
           // rejects the whole object. This applies to mbPerSecond too, which is accepted but not
           // stored.
           if (!notchIsInteger(*it)) return false;
           if (it.key() == "bytesDone")
             progress.bytesDone = static_cast<std::int64_t>(it->toDouble());
           else if (it.key() == "bytesTotal")
             progress.bytesTotal = static_cast<std::int64_t>(it->toDouble());
           else if (it.key() == "secondsLeft")
             progress.secondsLeft = it->toInt();
           else if (it.key() != "mbPerSecond")
             return false;
         }
         r.state.progress = progress;
         return true;
       }},
      {"catchingUp",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         if (!notchIsInteger(v)) return false;
         r.state.catchingUp = v.toInt();
         return true;
       }},
      {"report",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         if (!v.isObject()) return false;
         // The same date style writes the defaults and reads the merged object back, so default
         // dates and given dates must both be in ISO 8601 form.
         const auto style = json::DateStyle::iso8601;
         r.state.report =
             planReportFromJson(notchOver(toJson(PlanReport{}, style), v.toObject()), style);
         return true;
       }},
      {"summary",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         if (!v.isObject()) return false;
         // Same overlay as for the report: fields left out of the input come from a default
         // RunSummary.
         r.state.summary = runSummaryFromJson(notchOver(toJson(RunSummary{}), v.toObject()));
         return true;
       }},
      {"mode",
       [](const QJsonValue& v, Reader& r) {
         const auto mode = runModeNamed(v.toString().toStdString());
         // toString gives an empty string for a non-string, so the type is checked as well as the
         // lookup result.
         if (!v.isString() || !mode) return false;
         r.state.mode = *mode;
         return true;
       }},
      {"camera",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         const CameraPreset* preset =
             CameraPreset::withId(v.toObject().value("preset").toString().toStdString());
         // The pointer must be tested before it is dereferenced below; an unknown preset id
         // rejects the key.
         if (!v.isObject() || !preset) return false;
         CardCamera camera;
         camera.preset = *preset;
         r.state.camera = camera;
         return true;
       }},
      {"destinations",
       [](const QJsonValue& v, Reader& r) {
         if (!v.isArray()) return false;
         // Starts from an empty list so that the result holds just the given destinations. Null is
         // not accepted here; an empty array is, and gives no targets.
         r.state.targets.clear();
         for (const QJsonValue& d : v.toArray()) {
           if (!d.isObject()) return false;
           const QJsonObject o = d.toObject();
           r.state.targets.push_back({o.value("label").toString().toStdString(),
                                      o.value("url").toString().toStdString()});
         }
         // Keeps the copy count in step with the list: three destinations give 3.
         r.state.copyCount = static_cast<int>(r.state.targets.size());
         return true;
       }},
      {"cameraProfile",
       [](const QJsonValue& v, Reader& r) {
         if (!v.isObject() || !v.toObject().value("name").isString()) return false;
         // Goes into the facts rather than the run state, as do currentQuestion and deskTitle.
         r.facts.cameraName = v.toObject().value("name").toString().toStdString();
         return true;
       }},
      {"currentQuestion",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         static const std::map<QString, PlanApproval::Kind> kinds = {
             {"name", PlanApproval::Kind::name},
             {"cameraName", PlanApproval::Kind::cameraName},
             {"relink", PlanApproval::Kind::relink},
             {"clock", PlanApproval::Kind::clock},
             {"undated", PlanApproval::Kind::undated},
             {"space", PlanApproval::Kind::space},
             {"stopped", PlanApproval::Kind::stopped},
             {"go", PlanApproval::Kind::go}};
         // A non-object reads as an empty object here, so the lookup is harmless and the test
         // below rejects it.
         const auto kind = kinds.find(v.toObject().value("kind").toString());
         if (!v.isObject() || kind == kinds.end()) return false;
         r.facts.currentQuestion = kind->second;
         return true;
       }},
      {"deskTitle",
       [](const QJsonValue& v, Reader& r) {
         if (!v.isString()) return false;
         r.facts.deskTitle = v.toString().toStdString();
         return true;
       }},
      {"notchClosedStep",
       [](const QJsonValue& v, Reader& r) {
         if (v.isNull()) return true;
         if (!v.isString()) return false;
         r.state.notchClosedStep = v.toString().toStdString();
         return true;
       }},
  };
  return readers;
}

// Stops at the first unknown key or bad value, leaving the reader partly filled; callers must drop
// it when this returns false.
bool readRun(const QJsonObject& run, Reader& reader, QString& error) {
  for (auto it = run.begin(); it != run.end(); ++it) {
    const auto found = keyReaders().find(it.key());
    if (found == keyReaders().end()) {
      error = "run has no key " + it.key();
      return false;
    }
    bool ok = false;
    // The report and summary readers call engine parsers, whose exceptions become an error message
    // naming the key.
    try {
      ok = found->second(*it, reader);
    } catch (const std::exception& failure) {
      error = "run key " + it.key() + ": " + failure.what();
      return false;
    }
    if (!ok) {
      error = "run key " + it.key() + " has a value it cannot take";
      return false;
    }
  }
  return true;
}

// A null variant stands for no notch and prints as the word null; anything else is treated as a
// map and printed on one line.
QString notchJsonText(const QVariant& value) {
  if (value.isNull()) return "null";
  return QString::fromUtf8(
      QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
}

// Reads [x, y, width, height]. The flag is only ever lowered, so a caller can pass one flag
// through several calls, but must set it to true first.
ScreenRect rectOf(const QJsonValue& value, bool& ok) {
  const QJsonArray a = value.toArray();
  // The size is checked before the indexing below, which relies on four elements.
  if (!value.isArray() || a.size() != 4) {
    ok = false;
    return {};
  }
  for (const QJsonValue& n : a) ok = ok && n.isDouble();
  return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
}

}  // namespace

// The outputs are written only when the whole run was read. closedStep is a null variant when the
// run names no closed step.
bool notchOfRun(const QJsonObject& run, QVariant& notch, QVariant& closedStep, QString& error) {
  Reader reader;
  if (!readRun(run, reader, error)) return false;
  notch = notchVariant(notchState(reader.state, reader.facts));
  closedStep = reader.state.notchClosedStep
                   ? QVariant(QString::fromStdString(*reader.state.notchClosedStep))
                   : QVariant();
  return true;
}

// Builds a notch state directly from its fields, without a run. An empty object gives carrying,
// fraction 0, a clearCard verdict with 2 copies, and empty title and detail.
bool notchOfState(const QJsonObject& object, QVariant& notch, QString& error) {
  static const std::map<QString, NotchState::Case> cases = {
      {"carrying", NotchState::Case::carrying},
      {"stamp", NotchState::Case::stamp},
      {"hello", NotchState::Case::hello},
      {"needsYou", NotchState::Case::needsYou},
      {"waiting", NotchState::Case::waiting}};
  static const std::map<QString, StampVerdict::Kind> verdicts = {
      {"clearCard", StampVerdict::Kind::clearCard},
      {"clearPhone", StampVerdict::Kind::clearPhone},
      {"partial", StampVerdict::Kind::partial},
      {"notSafe", StampVerdict::Kind::notSafe},
      {"partialPhone", StampVerdict::Kind::partialPhone},
      {"notSafePhone", StampVerdict::Kind::notSafePhone}};
  NotchState state;
  // The fallback covers a kind that is absent or not a string; an unknown string still fails.
  const auto kind = cases.find(object.value("kind").toString("carrying"));
  if (kind == cases.end()) {
    error = "state kind takes carrying, stamp, hello, needsYou or waiting";
    return false;
  }
  state.kind.which = kind->second;
  state.kind.fraction = object.value("fraction").toDouble(0);
  // Looked up for every kind, so a misspelt verdict is an error even when the kind is not stamp.
  const auto verdict = verdicts.find(object.value("verdict").toString("clearCard"));
  if (verdict == verdicts.end()) {
    error = "state verdict takes a verdict's case name";
    return false;
  }
  state.kind.verdict = {verdict->second, object.value("copies").toInt(2)};
  state.title = object.value("title").toString().toStdString();
  state.detail = object.value("detail").toString().toStdString();
  // Left unset unless a string is given, which keeps no trailing text distinct from an empty one.
  if (object.value("trailing").isString())
    state.trailing = object.value("trailing").toString().toStdString();
  notch = notchVariant(state);
  return true;
}

int printNotchState(const QString& textOrPath) {
  QJsonObject run;
  QString error;
  if (!readObject(textOrPath, run, error)) return notchFail("--notch-state: " + error);
  Reader reader;
  if (!readRun(run, reader, error)) return notchFail(error);
  QVariant notch = notchVariant(notchState(reader.state, reader.facts));
  if (!notch.isNull()) {
    QVariantMap map = notch.toMap();
    map.remove("copies");
    map.remove("stampText");
    // The map describes the result of notchState, while this flag records whether
    // visibleNotchState also yields one for the same run.
    map.insert("visible", visibleNotchState(reader.state, reader.facts).has_value());
    notch = map;
  }
  notchPrint(notchJsonText(notch));
  return 0;
}

int printNotchPlace(const QString& textOrPath) {
  QJsonObject o;
  QString error;
  if (!readObject(textOrPath, o, error)) return notchFail("--notch-place: " + error);
  std::optional<NotchState::Case> kind;
  static const std::map<QString, NotchState::Case> cases = {
      {"carrying", NotchState::Case::carrying},
      {"stamp", NotchState::Case::stamp},
      {"hello", NotchState::Case::hello},
      {"needsYou", NotchState::Case::needsYou},
      {"waiting", NotchState::Case::waiting}};
  // An absent or null kind leaves the optional empty, meaning no notch state, and is passed on to
  // placeNotch; any other value must match the table.
  if (!o.value("kind").isNull() && !o.value("kind").isUndefined()) {
    const auto found = cases.find(o.value("kind").toString());
    if (found == cases.end()) return notchFail("--notch-place: kind takes a notch kind or null");
    kind = found->second;
  }
  std::vector<NotchScreen> screens;
  for (const QJsonValue& s : o.value("screens").toArray()) {
    // Reset for each screen; both rectangles below lower the same flag.
    bool ok = true;
    NotchScreen screen{rectOf(s.toObject().value("geometry"), ok),
                       rectOf(s.toObject().value("available"), ok),
                       s.toObject().value("inset").toDouble(0)};
    if (!ok) return notchFail("--notch-place: a screen takes geometry and available as [x,y,w,h]");
    screens.push_back(screen);
  }
  const std::optional<NotchPlacement> placed =
      placeNotch(kind, screens, o.value("primary").toInt(screens.empty() ? -1 : 0),
                 o.value("active").toBool(false), o.value("hostedInset").toDouble(-1));
  if (!placed) {
    // No placement is a valid answer, so it prints a word and returns 0.
    notchPrint("hidden");
    return 0;
  }
  notchPrint(QString("screen %1 rect %2,%3,%4,%5 rebuild %6")
                 .arg(placed->screen)
                 .arg(placed->rect.x)
                 .arg(placed->rect.y)
                 .arg(placed->rect.width)
                 .arg(placed->rect.height)
                 .arg(placed->rebuild ? "yes" : "no"));
  return 0;
}

int printMenu(const QString& textOrPath) {
  QJsonObject o;
  QString error;
  if (!readObject(textOrPath, o, error)) return notchFail("--menu: " + error);
  MenuFacts facts;
  std::vector<RunRecord> runs;
  // One bad record fails the command before any menu line has been printed.
  try {
    for (const QJsonValue& r : o.value("runs").toArray())
      runs.push_back(runRecordFromJson(engineJson(r)));
  } catch (const std::exception& failure) {
    return notchFail(QString("--menu: runs: ") + failure.what());
  }
  // The facts hold a pointer to the local vector, so runs must stay alive until vessikMenu has
  // returned.
  facts.runs = &runs;
  // Only whether a string is present matters; the folder itself is not read.
  facts.demoData = o.value("demoFolder").isString();
  if (o.value("notesStatus").isString())
    facts.notesLine = o.value("notesStatus").toString().toStdString();
  // A run that is absent or not an object is skipped, leaving the notch fact at its default,
  // whereas an object with a bad key fails the command.
  if (o.value("run").isObject()) {
    Reader reader;
    if (!readRun(o.value("run").toObject(), reader, error)) return notchFail(error);
    facts.notch = notchState(reader.state, reader.facts);
  }
  for (const MenuItem& item : vessikMenu(facts)) {
    switch (item.kind) {
      case MenuItem::Kind::action:
        notchPrint(
            "action " + QString::fromStdString(item.title) +
            (item.shortcut.empty() ? QString() : " " + QString::fromStdString(item.shortcut)));
        break;
      case MenuItem::Kind::text:
        notchPrint("text " + QString::fromStdString(item.title));
        break;
      case MenuItem::Kind::separator:
        notchPrint("separator");
        break;
    }
  }
  return 0;
}

}  // namespace vessik::app::snapshot
