// What the run window reads of the run model, as QML values.
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_values.hpp"

namespace vessik::app {

namespace {

// An absent text becomes an invalid QVariant, which QML reads as undefined. A present but empty
// text stays a string, so the two can be told apart.
QVariant optionalTextValue(const std::optional<std::string>& text) {
  return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

// The record passes through toJson and then jsonVariant, so QML gets plain values; an absent
// record gives undefined.
template <class T>
QVariant optionalRecord(const std::optional<T>& record) {
  return record ? jsonVariant(toJson(*record)) : QVariant();
}

// QVariantMap keys are strings, so the count of copy 2 is found under "2". They sort as text, with
// "10" before "2".
QVariantMap byCopy(const std::map<int, int>& counts) {
  QVariantMap map;
  for (const auto& [copy, count] : counts) map.insert(QString::number(copy), count);
  return map;
}

}  // namespace

QVariant RunModel::cardValue() const {
  return state_.card ? QVariant(volumeVariant(*state_.card)) : QVariant();
}

QVariant RunModel::phoneNameValue() const { return optionalTextValue(state_.phoneName); }

QVariant RunModel::cameraValue() const {
  return state_.camera ? QVariant(cameraVariant(*state_.camera)) : QVariant();
}

QVariant RunModel::inventoryValue() const { return optionalRecord(state_.inventory); }

QVariant RunModel::reportValue() const {
  // Converted on the first read and kept, so later reads skip the JSON work. An absent report is
  // kept too, as an invalid QVariant inside a filled reportShown_. Code that changes state_.report
  // must therefore clear reportShown_, or QML goes on getting the old value.
  if (!reportShown_) {
    reportShown_ =
        state_.report ? jsonVariant(toJson(*state_.report, json::DateStyle::iso8601)) : QVariant();
  }
  return *reportShown_;
}

// Read straight from the state, so asking for this one number does not convert the whole report.
QVariant RunModel::reportMediaValue() const {
  return state_.report ? QVariant(state_.report->media) : QVariant();
}

QVariantMap RunModel::checkedValue() const { return byCopy(state_.checked); }

QVariant RunModel::summaryValue() const { return optionalRecord(state_.summary); }

QVariant RunModel::catchingUpValue() const {
  return state_.catchingUp ? QVariant(*state_.catchingUp) : QVariant();
}

QVariant RunModel::toastValue() const { return optionalTextValue(state_.toast); }

QVariant RunModel::askedValue() const { return optionalTextValue(state_.asked); }

QVariant RunModel::answerValue() const {
  if (!state_.answer) return {};
  return QVariantMap{{"text", QString::fromStdString(state_.answer->text)},
                     {"source", QString::fromUtf8(agent::rawValue(state_.answer->source))}};
}

QVariant RunModel::escalationAdviceValue() const {
  if (!state_.escalationAdvice) return {};
  return QVariantMap{
      {"source", QString::fromUtf8(agent::rawValue(state_.escalationAdvice->source))}};
}

// Hands over the job's id alone; without a job the value is undefined, not an empty map.
QVariant RunModel::notesJobValue() const {
  if (!state_.notesJob) return {};
  return QVariantMap{{"id", QString::fromStdString(state_.notesJob->id)}};
}

QVariantMap RunModel::newFilesValue() const {
  QVariantMap map;
  for (const auto& [copy, paths] : state_.newFiles) {
    QStringList list;
    // Qt containers count in the signed qsizetype, hence the cast from the vector's unsigned size.
    list.reserve(static_cast<qsizetype>(paths.size()));
    for (const std::string& path : paths) list.append(QString::fromStdString(path));
    map.insert(QString::number(copy), list);
  }
  return map;
}

QVariant RunModel::rulesTipValue() const {
  // The result is held in a local so that the test and the read below see the same tip.
  const std::optional<agent::Escalation> tip = rulesTip();
  return tip ? QVariant(QString::fromUtf8(agent::rawValue(tip->kind))) : QVariant();
}

QVariant RunModel::escalationLineValue() const { return optionalTextValue(escalationLine()); }

QVariantList RunModel::destinationsValue() const {
  QVariantList list;
  for (const Destination& destination : destinations())
    list.append(destinationVariant(destination));
  return list;
}

QVariantMap RunModel::cameraProfileValue() const {
  return {{"name", QString::fromStdString(cameraProfile().name)}};
}

QVariantList RunModel::otherCardsValue() const {
  QVariantList list;
  for (const DeskCard& card : otherCards()) list.append(deskCardVariant(card));
  return list;
}

QVariant RunModel::nextCardValue() const {
  const std::optional<DeskCard> next = nextCard();
  return next ? QVariant(deskCardVariant(*next)) : QVariant();
}

// Both keys are there even without a shelf, each with an empty map, so QML can look up a path
// under "done" or "newCounts" and simply get undefined.
QVariantMap RunModel::shelfValue() const {
  QVariantMap done;
  QVariantMap newCounts;
  if (services_.shelf) {
    for (const auto& [path, note] : services_.shelf->done()) {
      done.insert(QString::fromStdString(path),
                  QVariantMap{{"verdict", verdictCaseName(note.verdict)}, {"copies", note.copies}});
    }
    for (const auto& [path, count] : services_.shelf->newCounts())
      newCounts.insert(QString::fromStdString(path), count);
  }
  return {{"done", done}, {"newCounts", newCounts}};
}

// Only the volume's url is taken from the QML value. It is looked up among otherCards(), and the
// volume found there goes to the overload that does the switch, so the model works with its own
// record of the card. A url that is no longer listed changes nothing.
void RunModel::switchCard(const QVariant& card) {
  const QString url = card.toMap().value("volume").toMap().value("url").toString();
  for (const DeskCard& other : otherCards()) {
    if (QString::fromStdString(other.volume.url.string()) == url) {
      switchCard(other.volume);
      return;
    }
  }
}

}  // namespace vessik::app
