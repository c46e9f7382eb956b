/*
 * Stands in for a working mirror model by turning a map of plain values into a MirrorState and
 * answering from it. setFixture builds a fresh state key by key, fills the volume table and the
 * drive choices beside it, and hands the state to setState, which announces it. The setters then
 * change single fields of that state, while the operations only leave a line in the list of calls.
 */
#include "fake_mirror_model.hpp"

#include <QJsonDocument>
#include <QJsonValue>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {

namespace {

// Goes through JSON text to get from Qt's value to the engine's. The value is wrapped in a
// one-element list because a JSON document in Qt has an array or object at its top, and [0] takes
// it out again: 5 becomes [5], then 5.
json::Value toJsonValue(const QVariant& value) {
  const QByteArray text =
      QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
  return json::parse(text.toStdString())[0];
}

// Only an invalid or null value means no drive. A map that lacks label or url still gives a
// target, with empty text for that part.
std::optional<CopyTarget> targetOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  const QVariantMap map = value.toMap();
  return CopyTarget{map.value("label").toString().toStdString(),
                    map.value("url").toString().toStdString()};
}

// Keeps an unknown size (none) apart from a known size of 0.
std::optional<std::int64_t> bytesOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  return value.toLongLong();
}

}  // namespace

FakeMirrorModel::FakeMirrorModel(QObject* parent) : MirrorView(parent) { stateChanged(true); }

void FakeMirrorModel::setState(MirrorState state) {
  state_ = std::move(state);
  stateChanged(true);
}

void FakeMirrorModel::setFixture(const QVariantMap& fixture) {
  fixture_ = fixture;
  MirrorState s;
  // Runs read only for a key that is present and not null, so any other field keeps its
  // MirrorState default. The try is per key: one bad value is logged and the keys after it still
  // decode.
  auto decode = [&](const char* key, auto read) {
    if (!fixture.contains(key) || fixture.value(key).isNull()) return;
    try {
      read(fixture.value(key));
    } catch (const std::exception& error) {
      logLine(std::string("mirror fixture: ") + key + ": " + error.what());
    }
  };
  decode("stage", [&](const QVariant& v) {
    // An unknown name gives none rather than an exception, so the stage stays at pick.
    if (auto stage = stageNamed(v.toString().toStdString())) s.stage = *stage;
  });
  decode("first", [&](const QVariant& v) { s.first = targetOf(v); });
  decode("second", [&](const QVariant& v) { s.second = targetOf(v); });
  decode("reading", [&](const QVariant& v) {
    const QVariantMap m = v.toMap();
    s.reading =
        MirrorProgress{m.value("label").toString().toStdString(), m.value("bytesRead").toLongLong(),
                       m.value("bytesToRead").toLongLong(), m.value("filesRead").toInt(),
                       m.value("filesToRead").toInt()};
  });
  decode("thorough", [&](const QVariant& v) { s.thorough = v.toBool(); });
  decode("shown", [&](const QVariant& v) { s.shown = v.toBool(); });
  decode("plan", [&](const QVariant& v) { s.plan = mirrorPlanFromJson(toJsonValue(v)); });
  decode("copying", [&](const QVariant& v) {
    const QVariantMap m = v.toMap();
    s.copying = CopyBytes{m.value("done").toLongLong(), m.value("total").toLongLong()};
  });
  decode("summary", [&](const QVariant& v) { s.summary = mirrorSummaryFromJson(toJsonValue(v)); });
  decode("problem", [&](const QVariant& v) { s.problem = v.toString().toStdString(); });
  decode("direction", [&](const QVariant& v) {
    if (auto d = directionNamed(v.toString().toStdString())) s.direction = *d;
  });
  decode("explanation", [&](const QVariant& v) {
    const QVariantMap m = v.toMap();
    agent::AgentAnswer answer;
    answer.text = m.value("text").toString().toStdString();
    // Any source but "model", a missing one included, reads as rules.
    answer.source = m.value("source").toString() == "model" ? agent::AdviceSource::model
                                                            : agent::AdviceSource::rules;
    for (const QVariant& r : m.value("rejected").toList())
      answer.rejected.push_back(r.toString().toStdString());
    s.explanation = answer;
  });
  decode("waitingFor", [&](const QVariant& v) { s.waitingFor = v.toString().toStdString(); });
  decode("stopping", [&](const QVariant& v) { s.stopping = v.toBool(); });
  decode("look", [&](const QVariant& v) { look_ = vessikLookFromJson(toJsonValue(v)); });
  // The volume table is a member and not part of the fresh s, so it is emptied first; otherwise
  // paths from the previous fixture would still answer.
  volumes_.clear();
  decode("volumes", [&](const QVariant& v) {
    const QVariantMap map = v.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
      const QVariantMap m = it.value().toMap();
      volumes_[it.key().toStdString()] = {bytesOf(m.value("free")), bytesOf(m.value("total"))};
    }
  });
  choices_.clear();
  // A list that is given wins even when it is empty, which is how a fixture offers no drives.
  // Without the key the two chosen drives are offered, or just one when both have the same id.
  if (fixture.contains("driveChoices")) {
    for (const QVariant& c : fixture.value("driveChoices").toList())
      if (auto target = targetOf(c)) choices_.push_back(*target);
  } else {
    if (s.first) choices_.push_back(*s.first);
    if (s.second && (!s.first || s.second->id() != s.first->id())) choices_.push_back(*s.second);
  }
  // Comes last so that the volumes and choices are already in place when stateChanged runs.
  setState(std::move(s));
}

std::vector<CopyTarget> FakeMirrorModel::driveChoices() const { return choices_; }

// Appends before it emits, so a handler that reads calls finds the new line there.
void FakeMirrorModel::record(const QString& line) {
  calls_.append(line);
  Q_EMIT called(line);
}

// Records and notifies even when the target is the one already held. The line is built before the
// move, which may empty the label.
void FakeMirrorModel::setFirst(std::optional<CopyTarget> target) {
  record("set: first = " + (target ? "{\"label\":\"" + QString::fromStdString(target->label) + "\"}"
                                   : QStringLiteral("null")));
  state_.first = std::move(target);
  stateChanged(false);
}

void FakeMirrorModel::setSecond(std::optional<CopyTarget> target) {
  record("set: second = " + (target
                                 ? "{\"label\":\"" + QString::fromStdString(target->label) + "\"}"
                                 : QStringLiteral("null")));
  state_.second = std::move(target);
  stateChanged(false);
}

void FakeMirrorModel::setThorough(bool thorough) {
  // Writing the value already held leaves no line and sends no notification.
  if (thorough == state_.thorough) return;
  record(QStringLiteral("set: thorough = ") + (thorough ? "true" : "false"));
  state_.thorough = thorough;
  stateChanged(false);
}

void FakeMirrorModel::setDirection(MirrorDirection direction) {
  if (direction == state_.direction) return;
  record("set: direction = \"" + QString::fromStdString(directionName(direction)) + "\"");
  state_.direction = direction;
  stateChanged(false);
}

void FakeMirrorModel::setShown(bool shown) {
  if (shown == state_.shown) return;
  state_.shown = shown;
  stateChanged(false);
}

// The path must match the fixture's key as text: "/mnt/a" and "/mnt/a/" differ. None means the
// path is not listed or is listed without a free figure.
std::optional<std::int64_t> FakeMirrorModel::queryFree(const std::filesystem::path& folder) const {
  auto it = volumes_.find(folder.string());
  return it == volumes_.end() ? std::nullopt : it->second.first;
}

std::optional<std::int64_t> FakeMirrorModel::queryTotal(const std::filesystem::path& folder) const {
  auto it = volumes_.find(folder.string());
  return it == volumes_.end() ? std::nullopt : it->second.second;
}

}  // namespace vessik::app
