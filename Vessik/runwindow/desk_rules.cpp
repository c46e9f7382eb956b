/*
 * Answers QML's questions about the desk by turning loosely typed values into C++ ones, calling
 * the plain function that holds the rule, and turning the result back. The helpers in the unnamed
 * namespaces do the reading and settle what missing or odd input means: an absent value becomes an
 * empty optional, an unknown stage becomes idle, and a missing map key reads as empty or zero. The
 * methods keep no state, so they can be called in any order and the answer depends on the
 * arguments alone. Calls written with app:: reach the free function where a method of the same
 * name would hide it.
 */
#include "desk_rules.hpp"

#include <QQmlEngine>
#include <cmath>

#include "Vessik/runwords/desk_stage.hpp"

namespace vessik::app {

namespace {

// The range check comes before the cast, so -1 or a number past the end gives idle. It relies on
// blocked being the last stage; one declared after it would read as idle until this bound is
// moved.
Stage stageOf(int index) {
  return index >= 0 && index <= static_cast<int>(Stage::blocked) ? static_cast<Stage>(index)
                                                                 : Stage::idle;
}

// Covers both ways QML says "nothing": undefined arrives as an invalid variant and null as a valid
// one that is null.
bool present(const QVariant& value) { return value.isValid() && !value.isNull(); }

std::optional<int> optionalInt(const QVariant& value) {
  if (!present(value)) return std::nullopt;
  bool ok = false;
  const double number = value.toDouble(&ok);
  // Casting a double that an int can't hold is undefined behaviour, so the range is checked first;
  // one billion fits a 32-bit int. Text that is no number, NaN and 5e9 all give nullopt, while 2.7
  // is cut to 2.
  if (!ok || !std::isfinite(number) || number < -1e9 || number > 1e9) return std::nullopt;
  return static_cast<int>(number);
}

std::optional<std::string> optionalText(const QVariant& value) {
  if (!present(value)) return std::nullopt;
  return value.toString().toStdString();
}

QVariant orNull(const std::optional<int>& value) { return value ? QVariant(*value) : QVariant(); }

// Takes the singular at index 0 and the plural at index 1. A list that is too short falls back
// word by word, so an empty one gives "clip" and "clips".
MediaNouns nounsOf(const QStringList& nouns) {
  return {nouns.value(0, "clip").toStdString(), nouns.value(1, "clips").toStdString()};
}

// The case name of a verdict in its JSON form ({"clearCard": {...}}) or as a bare name.
QString verdictCase(const QVariant& verdict) {
  // The bare name has to be tested first, since a string has no map form and would otherwise end
  // as an empty name.
  if (verdict.typeId() == QMetaType::QString) return verdict.toString();
  const QVariantMap map = verdict.toMap();
  // The case is the object's single key. With several keys this would take the first in sorted
  // order, not the first written.
  return map.isEmpty() ? QString() : map.firstKey();
}

// Carries over the case alone. The counts are placeholder zeros and a verdict of any other name
// becomes notSafe with one fixed reason, so use the result to ask which case it is, not for
// figures or reasons. No summary gives no verdict, which differs from notSafe.
std::optional<RunVerdict> verdictOf(const QVariant& summary) {
  if (!present(summary)) return std::nullopt;
  const QString kind = verdictCase(summary.toMap().value("verdict"));
  if (kind == "clearCard") return RunVerdict::clearCard(0);
  if (kind == "partial") return RunVerdict::partial(0, 0);
  return RunVerdict::notSafe(NotSafeReason::nothingVerified());
}

std::optional<SizeAndCount> sizeAndCount(const QVariant& record) {
  if (!present(record)) return std::nullopt;
  const QVariantMap map = record.toMap();
  SizeAndCount figures;
  // A record without "bytes" leaves the size unset, so an unknown size stays apart from a size of
  // 0. A missing "media", however, reads as 0.
  if (map.contains("bytes")) figures.bytes = map.value("bytes").toLongLong();
  figures.media = map.value("media").toLongLong();
  return figures;
}

std::vector<int> intList(const QVariant& list) {
  std::vector<int> numbers;
  for (const QVariant& v : list.toList()) numbers.push_back(v.toInt());
  return numbers;
}

std::map<int, int> checkedOf(const QVariant& checked) {
  std::map<int, int> counts;
  const QVariantMap map = checked.toMap();
  for (auto it = map.begin(); it != map.end(); ++it) {
    bool ok = false;
    const int copy = it.key().toInt(&ok);
    // JavaScript object keys arrive as text: "2" becomes copy 2, and a key that is no whole number
    // is skipped so it can't be counted as copy 0.
    if (ok) counts[copy] = it.value().toInt();
  }
  return counts;
}

std::vector<Destination> destinationsOf(const QVariant& list) {
  std::vector<Destination> destinations;
  for (const QVariant& v : list.toList()) {
    const QVariantMap map = v.toMap();
    destinations.push_back({map.value("copy").toInt(), map.value("label").toString().toStdString(),
                            map.value("url").toString().toStdString()});
  }
  return destinations;
}

// The volume's URL is how this code tells cards apart: shelfResult, shelfDetail and isNextCard all
// look up or compare by it. A card lacking any level of the path gives an empty string.
QString cardPath(const QVariant& card) {
  return card.toMap().value("volume").toMap().value("url").toString();
}

}  // namespace

// The QML engine calls this to make the singleton and takes ownership of what it returns, so the
// object gets no parent and is not deleted here.
DeskRulesSingleton* DeskRulesSingleton::create(QQmlEngine*, QJSEngine*) {
  return new DeskRulesSingleton;
}

int DeskRulesSingleton::step(int stage) const { return deskStep(stageOf(stage)); }

QString DeskRulesSingleton::phase(int stage, int index) const {
  switch (deskPhase(stageOf(stage), index)) {
    case ColumnPhase::idle:
      return "idle";
    case ColumnPhase::live:
      return "live";
    case ColumnPhase::done:
      return "done";
  }
  return "idle";
}

bool DeskRulesSingleton::isFolded(int stage, int index, const QVariant& peek) const {
  return app::isFolded(stageOf(stage), index, optionalInt(peek));
}

QVariant DeskRulesSingleton::fold(int stage, int index, const QVariant& peek) const {
  const std::optional<DeskFold> fold = deskFold(stageOf(stage), index, optionalInt(peek));
  if (!fold) return {};
  return QVariantMap{{"open", fold->open}};
}

// An empty result goes back as an invalid variant, which optionalInt reads as no peek, so QML can
// store the answer and pass it in again unchanged.
QVariant DeskRulesSingleton::toggledPeek(const QVariant& peek, int index) const {
  return orNull(app::toggledPeek(optionalInt(peek), index));
}

QVariantList DeskRulesSingleton::columnWidths(double width, int stage, const QVariant& peek) const {
  QVariantList list;
  for (double w : app::columnWidths(width, stageOf(stage), optionalInt(peek))) list.append(w);
  return list;
}

bool DeskRulesSingleton::endedClear(int stage, const QVariant& summary) const {
  return app::endedClear(stageOf(stage), verdictOf(summary));
}

bool DeskRulesSingleton::carryingLive(int stage, bool paused, const QVariant& catchingUp) const {
  return app::carryingLive(stageOf(stage), paused, optionalInt(catchingUp));
}

namespace {

// The result is filled by position, so the order of the five names must follow the fields of
// BubbleFacts; swapping two would still compile.
BubbleFacts bubbleFacts(const QVariantMap& facts) {
  auto has = [&](const char* key) {
    const QVariant value = facts.value(key);
    if (!present(value)) return false;
    // A bool counts by its value and anything else by being there at all: tipsHidden: false is
    // false, while a tip holding a record, or even 0, is true.
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
  };
  return {has("asked"), has("rulesTip"), has("escalationLine"), has("tipsHidden"), has("tip")};
}

}  // namespace

bool DeskRulesSingleton::bubbleShows(int stage, const QVariantMap& facts) const {
  return app::bubbleShows(stageOf(stage), bubbleFacts(facts));
}

bool DeskRulesSingleton::askButtonShows(int stage, const QVariantMap& facts) const {
  return app::askButtonShows(stageOf(stage), bubbleFacts(facts));
}

bool DeskRulesSingleton::showsNotesLine(const QVariant& statusLine, const QVariant& jobs,
                                        const QVariant& notesJob) const {
  std::optional<std::string> working;
  // Takes the first job in state "working" and stops, so a later working job does not replace it.
  // If none is working the id stays empty.
  for (const QVariant& job : jobs.toList()) {
    const QVariantMap map = job.toMap();
    if (map.value("state").toString() == "working") {
      working = optionalText(map.value("id"));
      break;
    }
  }
  const std::optional<std::string> own =
      present(notesJob) ? optionalText(notesJob.toMap().value("id")) : std::nullopt;
  return app::showsNotesLine(optionalText(statusLine), working, own);
}

QString DeskRulesSingleton::phoneScreen(bool needsTrust, bool locked, bool endedClear) const {
  return QString::fromStdString(phoneScreenName(app::phoneScreen(needsTrust, locked, endedClear)));
}

QString DeskRulesSingleton::cardDetails(const QVariant& report, const QVariant& summary,
                                        const QVariant& inventory, const QStringList& nouns) const {
  std::optional<long long> inventoryMedia;
  // Without an inventory the count stays unset; an inventory that lacks "media" counts as 0.
  if (present(inventory)) inventoryMedia = inventory.toMap().value("media").toLongLong();
  return QString::fromStdString(app::cardDetails(sizeAndCount(report), sizeAndCount(summary),
                                                 inventoryMedia, nounsOf(nouns)));
}

QString DeskRulesSingleton::cardModel(const QVariant& camera, const QVariant& profile) const {
  const QVariantMap map = camera.toMap();
  const QString displayName = map.value("displayName").toString();
  // When neither record holds a name, both read as empty and match, so the make is used.
  if (displayName == profile.toMap().value("name").toString())
    return map.value("preset").toMap().value("make").toString();
  return displayName;
}

QVariant DeskRulesSingleton::shelfResult(const QVariant& card, const QVariant& shelf) const {
  // Each toMap gives an empty map when a level is missing, so a null shelf or a card not yet done
  // ends as an invalid variant without a check at each step.
  const QVariant result = shelf.toMap().value("done").toMap().value(cardPath(card));
  return present(result) ? result : QVariant();
}

bool DeskRulesSingleton::isNextCard(const QVariant& card, const QVariant& nextCard) const {
  return present(nextCard) && cardPath(nextCard) == cardPath(card);
}

QString DeskRulesSingleton::shelfDetail(int stage, const QVariant& card, const QVariant& shelf,
                                        const QVariant& nextCard) const {
  const QVariantMap map = card.toMap();
  const QVariantMap counts = shelf.toMap().value("newCounts").toMap();
  const QString path = cardPath(card);
  // A card with no entry keeps an unset count, which shelfDetail gets as something other than 0:
  // an entry of 0 says that nothing is new, no entry says that it isn't known.
  const std::optional<int> newCount =
      counts.contains(path) ? optionalInt(counts.value(path)) : std::nullopt;
  return QString::fromStdString(app::shelfDetail(
      stageOf(stage), present(shelfResult(card, shelf)), isNextCard(card, nextCard), newCount,
      optionalText(map.value("volumeName")), map.value("make").toString().toStdString()));
}

QVariantMap DeskRulesSingleton::copyLine(const QVariant& destination, const QVariant& checked,
                                         const QVariant& summary, const QVariant& media) const {
  // Fills just the three fields set below and leaves the rest of the summary at its defaults, so a
  // copyLine rule that reads another field needs it added here. The rule gets a pointer to this
  // local, good for the length of the call, or null without a summary.
  std::optional<RunSummary> read;
  if (present(summary)) {
    const QVariantMap map = summary.toMap();
    read.emplace();
    read->media = map.value("media").toInt();
    read->verifiedCopies = intList(map.value("verifiedCopies"));
    read->waitingCopies = intList(map.value("waitingCopies"));
  }
  const std::optional<int> reportMedia = optionalInt(media);
  const CopyLine line = app::copyLine(destination.toMap().value("copy").toInt(), checkedOf(checked),
                                      read ? &*read : nullptr, reportMedia);
  return {{"symbol", QString::fromStdString(line.symbol)},
          {"tone", QString::fromStdString(copyLineToneName(line.tone))},
          {"text", QString::fromStdString(line.text)}};
}

QString DeskRulesSingleton::stopMessage(const QVariant& checked, const QVariant& destinations,
                                        const QStringList& nouns) const {
  return QString::fromStdString(
      app::stopMessage(checkedOf(checked), destinationsOf(destinations), nounsOf(nouns)));
}

}  // namespace vessik::app
