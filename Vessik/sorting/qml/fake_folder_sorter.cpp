/*
 * Stands in for the sorter and its board in front of QML, showing whatever a fixture map holds
 * instead of sorting anything. Setting a fixture replaces the earlier values and then signals
 * once, so bindings never read a half-filled mix. State, plan and question pass through the shared
 * sort-value helpers on their way to QML. Renames and answers change nothing here: they are
 * written down as lines of text and signalled.
 */
#include "fake_folder_sorter.hpp"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <cstdio>

#include "Vessik/sorting/sort_values.hpp"
#include "Vessik/sortwords/sheet_words.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

namespace {

// Seconds from 1970 to 2001: fixtures count flights on the kit's clock, boards from 1970.
constexpr double kReferenceOffset = 978307200;

void logSkipped(const char* key, const std::string& why) {
  std::fprintf(stderr, "Vessik: the stand-in sorter left out %s: %s\n", key, why.c_str());
}

// A JSON document's root must be an array or object, so the value travels in a one-item list and
// is unwrapped after parsing. That lets a bare string or number through too.
json::Value jsonOf(const QVariant& value) {
  const QByteArray text =
      QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
  return json::parse(text.toStdString()).at(0);
}

}  // namespace

void FakeHubBoard::setFixture(const QVariantMap& fixture) {
  fixture_ = fixture;
  destinations_ = fixture.value("destinations").toList();
  flights_.clear();
  for (const QVariant& item : fixture.value("flights").toList()) {
    QVariantMap flight = item.toMap();
    bool ok = false;
    const double start = flight.value("start").toDouble(&ok);
    // A start of 10 becomes 978307210. A missing or non-numeric start becomes NaN, so it can't
    // pass for a real time at the offset itself.
    flight["start"] = ok ? start + kReferenceOffset : std::nan("");
    flights_.append(flight);
  }
  Q_EMIT changed();
}

FakeFolderSorter::FakeFolderSorter(QObject* parent) : QObject(parent) {}

void FakeFolderSorter::setFixture(const QVariantMap& fixture) {
  fixture_ = fixture;
  state_ = SortState::idle();
  plan_.reset();
  question_.reset();
  partial_.reset();
  if (fixture.contains("state")) {
    try {
      // If decoding throws, the assignment never happens and the state stays idle, while the rest
      // of the fixture still loads.
      state_ = sortStateFromJson(jsonOf(fixture.value("state")));
    } catch (const std::exception& error) {
      logSkipped("state", error.what());
    }
  }
  folder_ = fixture.value("folder").toString().toStdString();
  total_ = fixture.value("total").toInt();
  inCloud_ = fixture.value("inCloud").toInt();
  problem_ = fixture.value("problem").toString();
  stopping_ = fixture.value("stopping").toBool();
  if (fixture.contains("plan")) {
    try {
      plan_ = json::decode<ShootCollections>(jsonOf(fixture.value("plan")));
    } catch (const std::exception& error) {
      logSkipped("plan", error.what());
    }
  }
  const QVariantMap question = fixture.value("question").toMap();
  // A missing question and an empty map both mean no question; fields missing from a filled one
  // read as empty or 0.
  if (!question.isEmpty()) {
    question_ = SplitQuestion{question.value("id").toString().toStdString(),
                              question.value("name").toString().toStdString(),
                              question.value("files").toInt(), question.value("months").toInt(),
                              question.value("years").toInt()};
  }
  const QVariantList partial = fixture.value("partial").toList();
  // Exactly two entries are needed: [12, 40] means 12 looked at of 40, and any other length leaves
  // no partial result.
  if (partial.size() == 2) partial_ = std::make_pair(partial[0].toInt(), partial[1].toInt());
  Q_EMIT changed();
}

void FakeFolderSorter::setHub(QObject* hub) {
  if (hub == hub_) return;
  hub_ = hub;
  Q_EMIT changed();
}

QVariantMap FakeFolderSorter::stateMap() const { return sortStateValue(state_); }
QString FakeFolderSorter::stateName() const { return stateMap().value("kind").toString(); }

QString FakeFolderSorter::folderName() const {
  if (folder_.empty()) return {};
  return QString::fromStdString(sortFolderName(folder_, std::nullopt));
}

QVariantList FakeFolderSorter::planRows() const { return planRowsValue(plan_); }
int FakeFolderSorter::planFiles() const {
  return plan_ ? static_cast<int>(plan_->allPaths().size()) : 0;
}
QVariant FakeFolderSorter::question() const { return splitQuestionValue(question_); }
QVariant FakeFolderSorter::partial() const { return partialValue(partial_); }

QString FakeFolderSorter::statusLine() const {
  // The app:: prefix is needed because this method's own name hides the free function.
  return QString::fromStdString(
      app::statusLine(state_, folderName().toStdString(), stopping_).value_or(""));
}

// Dumping the text as JSON escapes inner quotes and backslashes, so the recorded line keeps clear
// argument bounds.
void FakeFolderSorter::renameCollection(const QString& id, const QString& name) {
  auto quoted = [](const QString& text) {
    return QString::fromUtf8(json::Value(text.toStdString()).dump());
  };
  record("call: rename(" + quoted(id) + ", " + quoted(name) + ")");
}

// "month" is recorded as call: answerSplit("month"), while "none" becomes an unquoted null,
// matching the sorter's empty period.
void FakeFolderSorter::answer(const QString& period) {
  record(period == "none" ? QString("call: answerSplit(null)")
                          : "call: answerSplit(\"" + period + "\")");
}

// The line is stored before the signal, so a listener already finds it in the list.
void FakeFolderSorter::record(const QString& line) {
  calls_ << line;
  Q_EMIT called(line);
}

}  // namespace vessik::app
