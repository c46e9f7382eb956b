/*
 * Works out what the hand-back column shows, from values QML holds. Helpers first read those
 * values into typed records, treating a summary that can't be read as none and notes that can't be
 * read as idle; plain functions then decide, and the methods put the results into maps, lists and
 * text. The footer is the largest such path: it gathers one set of facts and asks five functions
 * about it, so its buttons, menus and lines rest on the same facts. The methods store nothing in
 * the object, but summaryOf remembers the last summary it read on each thread.
 */
#include "hand_back_rules.hpp"

#include <QQmlEngine>
#include <cmath>

#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/desk_stage.hpp"
#include "Vessik/runwords/hand_back_column.hpp"
#include "Vessik/runwords/notes_state_json.hpp"
#include "Vessik/runwords/review_words.hpp"

namespace vessik::app {

namespace {

bool isSet(const QVariant& value) { return value.isValid() && !value.isNull(); }

// The bound relies on blocked being the last stage. An index outside the range gives idle, and the
// check comes before the cast.
Stage stageAt(int index) {
  return index >= 0 && index <= static_cast<int>(Stage::blocked) ? static_cast<Stage>(index)
                                                                 : Stage::idle;
}

std::optional<std::string> textOrNone(const QVariant& value) {
  if (!isSet(value)) return std::nullopt;
  return value.toString().toStdString();
}

// QML holds every number as a double; the record's readers want whole numbers as integers.
void wholeNumbers(json::Value& value) {
  if (value.is_number_float()) {
    // Turns 3.0 into 3 and leaves 2.5 alone. Doubles hold whole numbers exactly well past the 1e15
    // limit, so no digit is lost, and NaN and infinity are ruled out before the comparisons.
    const double number = value.get<double>();
    if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e15)
      value = static_cast<std::int64_t>(number);
  } else if (value.is_structured()) {
    // Goes through both arrays and objects by reference, so numbers at any depth are changed in
    // place.
    for (auto& inner : value) wholeNumbers(inner);
  }
}

// The summary's keys laid over a default summary's, so a view or a test may give only some.
std::optional<RunSummary> summaryOf(const QVariant& value) {
  // A JavaScript object arrives wrapped; as a map it reads like any other.
  const QVariantMap map = isSet(value) ? value.toMap() : QVariantMap();
  // Undefined, null and an object without keys all mean no summary. An empty object therefore does
  // not give a default summary, though one key is enough to get one.
  if (map.isEmpty()) return std::nullopt;
  // The column asks again, of the same summary, whenever anything it shows changes: a card of
  // thousands of undated files gave a summary of as many paths, read through text each time.
  thread_local QVariantMap lastMap;
  // Kept per thread, so no lock is needed. It pairs with lastMap: the two must be set together, or
  // one summary would be returned for another's map.
  thread_local std::optional<RunSummary> last;
  if (last && map == lastMap) return last;
  try {
    json::Value record = toJson(RunSummary{});
    json::Value given = variantJson(map);
    wholeNumbers(given);
    // Overlays top-level keys only: {"media": 3} gives the default record with media 3, but a
    // nested object replaces the default one whole, so it has to be complete.
    for (auto it = given.begin(); it != given.end(); ++it) record[it.key()] = it.value();
    // The record is read before lastMap is set. If reading throws, neither has changed and the
    // earlier summary still matches its map.
    last = runSummaryFromJson(record);
    lastMap = map;
    return last;
  } catch (const std::exception&) {
    // A summary that can't be read counts as none, so an exception does not reach QML. The failure
    // isn't remembered, so the same map is tried again next time.
    return std::nullopt;
  }
}

// Reads just the receipt summary and the source; other fields keep their defaults. A source other
// than the exact text "model", a missing one included, counts as rules.
std::optional<agent::AgentAdvice> adviceOf(const QVariant& value) {
  if (!isSet(value)) return std::nullopt;
  const QVariantMap map = value.toMap();
  agent::AgentAdvice advice;
  if (isSet(map.value("receiptSummary")))
    advice.output.receiptSummary = map.value("receiptSummary").toString().toStdString();
  advice.source = map.value("source").toString() == "model" ? agent::AdviceSource::model
                                                            : agent::AdviceSource::rules;
  return advice;
}

// Absent and unreadable states both become idle, so notesPanel and notesGlow have a state to work
// from whatever QML passes.
NotesState notesOf(const QVariant& value) {
  if (!isSet(value)) return NotesState::idle();
  try {
    json::Value given = variantJson(value.toMap());
    wholeNumbers(given);
    return notesStateFromJson(given);
  } catch (const std::exception&) {
    return NotesState::idle();
  }
}

// Finds the reason by reading a made-up flag with an empty path and detail, which leaves the list
// of reason names with the JSON reader alone. A name it throws on gives nullopt, and the callers
// choose their own fallback.
std::optional<ReviewFlag::Reason> reasonOf(const QString& reason) {
  try {
    return reviewFlagFromJson(
               json::Value{{"path", ""}, {"reason", reason.toStdString()}, {"detail", ""}})
        .reason;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The one form of a button for QML, shared by the primary actions, the suggestion and the
// suggestion's link, so a key added here reaches all three.
QVariantMap buttonMap(const HandBackButton& button) {
  return {{"title", QString::fromStdString(button.title)},
          {"symbol", QString::fromStdString(button.symbol)},
          {"style", QString::fromStdString(button.style)},
          {"isDefault", button.isDefault},
          {"action", QString::fromStdString(button.action)},
          {"help", QString::fromStdString(button.help)},
          {"enabled", button.enabled}};
}

QVariantList itemList(const std::vector<FooterMenuItem>& items) {
  QVariantList list;
  for (const FooterMenuItem& item : items)
    list.append(QVariantMap{{"title", QString::fromStdString(item.title)},
                            {"symbol", QString::fromStdString(item.symbol)},
                            {"action", QString::fromStdString(item.action)}});
  return list;
}

}  // namespace

HandBackRulesSingleton* HandBackRulesSingleton::create(QQmlEngine*, QJSEngine*) {
  return new HandBackRulesSingleton;
}

QVariant HandBackRulesSingleton::stamp(const QVariant& summary, const QVariant& phoneName) const {
  const auto read = summaryOf(summary);
  // No summary gives an invalid variant, so QML can tell "no stamp yet" from a stamp with 0
  // copies.
  if (!read) return {};
  const HandBackStamp verdict = handBackStamp(read->verdict, isSet(phoneName));
  return QVariantMap{{"verdict", QString::fromStdString(verdict.kind)}, {"copies", verdict.copies}};
}

QVariantList HandBackRulesSingleton::ticketRows(const QVariant& summary,
                                                const QVariant& phoneName) const {
  const auto read = summaryOf(summary);
  if (!read) return {};
  QVariantList rows;
  // Each row is wrapped as a single QVariant holding label and value, so the result is a list of
  // pairs and not one flat run of texts.
  for (const auto& [label, value] : app::ticketRows(*read, isSet(phoneName)))
    rows.append(
        QVariant(QStringList{QString::fromStdString(label), QString::fromStdString(value)}));
  return rows;
}

bool HandBackRulesSingleton::wide(int stage, const QVariant& summary, bool ejected,
                                  double innerWidth) const {
  const auto read = summaryOf(summary);
  // The verdict is looked at only once a summary is known to be there; without one the run does
  // not count as ended clear.
  const bool clear = read && endedClear(stageAt(stage), read->verdict);
  // A width from QML can be NaN or infinite, and comparisons with NaN are false, so such a width
  // is passed on as 0.
  return wideHandBack(stageAt(stage), read.has_value(), clear, ejected,
                      std::isfinite(innerWidth) ? innerWidth : 0);
}

QString HandBackRulesSingleton::explanation(const QVariant& phoneName) const {
  return QString::fromStdString(handBackExplanation(isSet(phoneName)));
}

bool HandBackRulesSingleton::offersBackToPlan(const QVariant& blockedError, const QVariant& card,
                                              const QVariant& phoneName) const {
  std::optional<RunProblem> problem;
  // An error that is set but lacks its code or message still counts as a problem, with empty text
  // for the missing part.
  if (isSet(blockedError))
    problem = RunProblem{blockedError.toMap().value("code").toString().toStdString(),
                         blockedError.toMap().value("message").toString().toStdString()};
  return app::offersBackToPlan(problem, isSet(card), isSet(phoneName));
}

QString HandBackRulesSingleton::attentionTone(const QString& kind) const {
  using Kind = agent::Escalation::Kind;
  // Finds the kind by comparing names, so the list must hold each kind that has a tone of its own.
  // One left out, like an unknown name, falls through to "warn".
  for (Kind k : {Kind::mismatch, Kind::driveLost, Kind::cardChanged, Kind::nothingVerified,
                 Kind::copyWaiting, Kind::undatedFiles, Kind::clipGap})
    if (QString::fromUtf8(agent::rawValue(k)) == kind)
      return QString::fromStdString(escalationTone(k));
  return "warn";
}

// A key missing from facts reads as an invalid variant, so it counts as not set, false or empty
// and a caller may leave it out. All facts are gathered before the first question is asked of
// them.
QVariantMap HandBackRulesSingleton::footer(const QVariantMap& facts) const {
  HandBackFooterFacts f;
  f.summary = summaryOf(facts.value("summary"));
  f.phone = isSet(facts.value("phoneName"));
  f.hasCard = isSet(facts.value("card"));
  f.ejected = facts.value("ejected").toBool();
  f.catchingUp = isSet(facts.value("catchingUp"));
  // A next card without a title still sets the field, to an empty text, so its presence is not
  // lost.
  if (isSet(facts.value("nextCard")))
    f.nextCard = facts.value("nextCard").toMap().value("title").toString().toStdString();
  f.hasTicketImages = !facts.value("ticketImages").toList().isEmpty();
  f.hasShareVideo = isSet(facts.value("shareRunVideo"));
  f.shareVessikOffered = facts.value("shareVessikOffered").toBool();
  f.cameraNameSuggestion = textOrNone(facts.value("cameraNameSuggestion"));
  f.cameraNameAnswered = facts.value("cameraNameAnswered").toBool();
  f.cameraModel = textOrNone(facts.value("camera").toMap().value("model"));
  f.handBackAdvice = adviceOf(facts.value("handBackAdvice"));
  f.escalationAdvice = adviceOf(facts.value("escalationAdvice"));
  f.rulesTip = isSet(facts.value("rulesTip"));
  for (const QVariant& note : facts.value("handBackNotes").toList()) {
    const QVariantMap map = note.toMap();
    // A note whose tool name isn't known is dropped, while the others keep their order.
    if (auto tool = agent::agentToolFromRaw(map.value("tool").toString().toStdString()))
      f.handBackNotes.push_back({*tool, map.value("label").toString().toStdString()});
  }
  // Offered means that the line has text. RunModel's parityFillLineText gives an empty string when
  // there is no line, which reads as not offered here.
  f.parityFillOffered = !facts.value("parityFillLine").toString().isEmpty();

  QVariantList primary;
  for (const HandBackButton& button : primaryActions(f)) primary.append(buttonMap(button));
  // Stays invalid unless there is a suggestion, so QML gets undefined and not a map with an empty
  // button. The link inside it is handled the same way, as a suggestion may come without one.
  QVariant suggestion;
  if (const auto line = suggestionLine(f)) {
    suggestion = QVariantMap{{"button", buttonMap(line->button)},
                             {"link", line->link ? QVariant(buttonMap(*line->link)) : QVariant()},
                             {"glows", line->glows}};
  }
  const auto credit = creditLine(f);
  return {{"primary", primary},
          {"share", itemList(shareMenu(f))},
          {"more", itemList(moreMenu(f))},
          {"moreHelp", QString::fromUtf8(moreMenuHelp)},
          {"suggestion", suggestion},
          {"credit", credit ? QVariant(QString::fromStdString(*credit)) : QVariant()}};
}

QString HandBackRulesSingleton::landedHeading(const QString& label, int folders) const {
  return QString::fromStdString(landedFoldersHeading(label.toStdString(), folders));
}

QString HandBackRulesSingleton::folderCountLine(int count, const QVariant& newCount) const {
  std::optional<int> fresh;
  if (isSet(newCount)) {
    const double n = newCount.toDouble();
    // Clamps before the cast, since a double outside an int's range can't be cast safely: 5e12
    // becomes 1000000000 and NaN becomes 0. The count stays unset only when QML gave none, so a
    // strange number is still passed on as a count.
    fresh = std::isfinite(n) ? static_cast<int>(std::clamp(n, -1e9, 1e9)) : 0;
  }
  return QString::fromStdString(app::folderCountLine(count, fresh));
}

QString HandBackRulesSingleton::folderShown(const QString& folder) const {
  return QString::fromStdString(app::folderShown(folder.toStdString()));
}

QString HandBackRulesSingleton::folderOpenLabel(const QString& folder) const {
  return QString::fromStdString(app::folderOpenLabel(folder.toStdString()));
}

QString HandBackRulesSingleton::showAllFolders(bool expanded, int folders) const {
  return QString::fromStdString(showAllFoldersText(expanded, folders));
}

bool HandBackRulesSingleton::foldersScroll(bool expanded, int folders,
                                           bool drawsScrollContent) const {
  return landedFoldersScroll(expanded, folders, drawsScrollContent);
}

QString HandBackRulesSingleton::flagsHeading(bool reviewing, int flags) const {
  return QString::fromStdString(worthALookHeading(reviewing, flags));
}

QVariant HandBackRulesSingleton::showAllFlags(bool allFlags, int flags) const {
  // The text is absent when there is nothing to offer, and that goes out as an invalid variant so
  // QML can hide the control.
  const auto text = showAllFlagsText(allFlags, flags);
  return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

QString HandBackRulesSingleton::flagsFootnote(bool reviewing) const {
  return QString::fromStdString(worthALookFootnote(reviewing));
}

QString HandBackRulesSingleton::flagSymbol(const QString& reason) const {
  const auto read = reasonOf(reason);
  // An unknown reason still gets the plain document symbol, so its row has an icon, while
  // flagTitle gives such a reason an empty title.
  return read ? QString::fromStdString(app::flagSymbol(*read)) : QString("doc");
}

QString HandBackRulesSingleton::flagTitle(const QString& reason, const QString& detail) const {
  const auto read = reasonOf(reason);
  return read ? QString::fromStdString(reviewFlagTitle(*read, detail.toStdString())) : QString();
}

QString HandBackRulesSingleton::flagFileName(const QString& path) const {
  return QString::fromStdString(app::flagFileName(path.toStdString()));
}

QString HandBackRulesSingleton::saveListHelp() const {
  // The app:: is needed to reach the constant, since the plain name here means this method.
  return QString::fromUtf8(app::saveListHelp);
}

QVariantMap HandBackRulesSingleton::notesPanel(const QVariant& state) const {
  // The state is read from QML's value on each call, with no memory like summaryOf's, so the panel
  // follows the value passed in.
  const NotesPanel panel = app::notesPanel(notesOf(state));
  return {{"text", QString::fromStdString(panel.text)},
          {"textDim", panel.textDim},
          {"digits", panel.digits},
          {"second", QString::fromStdString(panel.second)},
          {"secondText", QString::fromStdString(panel.secondText)},
          {"secondAction", QString::fromStdString(panel.secondAction)},
          {"help", QString::fromStdString(panel.help)}};
}

QString HandBackRulesSingleton::notesGlow(const QVariant& state, bool agentWordsLive) const {
  return QString::fromStdString(notesGlowWorker(notesOf(state), agentWordsLive));
}

bool HandBackRulesSingleton::notesPanelShows(int stage, const QVariant& summary,
                                             const QVariant& state, bool libraryNotesOn) const {
  // Only the kind of the notes state matters here. A state that can't be read counts as idle, and
  // an unreadable summary as none.
  return app::notesPanelShows(stageAt(stage), summaryOf(summary), notesOf(state).kind,
                              libraryNotesOn);
}

}  // namespace vessik::app
