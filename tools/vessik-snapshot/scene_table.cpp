/*
 * Holds the catalogue of scenes a snapshot can show and checks fixtures against it. Each scene
 * pairs a name with a QML file, the keys its fixture may carry and, for a few, the motions it can
 * play. A caller finds a scene by name, then passes it to readFixture, which parses the JSON,
 * tests each key against the scene's list and converts accepted values to QVariants. The table is
 * built once and not changed afterwards, so pointers into it stay good. A scene's keys are
 * declared here alone: a key its row does not list is an error.
 */
#include "scene_table.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "Vessik/foundation/vessik_look.hpp"
#include "engine/core/json.hpp"

namespace vessik::app::snapshot {
namespace {

using K = KeyType;

// The front desk's keys: the fake desk and run, the folder tools, the screen's flags.
std::vector<SceneKey> frontDeskKeys(bool panel) {
  // Three scenes share this list, so a key added here is accepted by front-desk, guest-panel and
  // folder-panel alike.
  std::vector<SceneKey> keys = {{"desk", K::object},
                                {"run", K::run},
                                {"sorter", K::object},
                                {"tidier", K::object},
                                {"looked", K::object},
                                {"looking", K::boolean},
                                {"dropTargeted", K::boolean},
                                {"showHistory", K::boolean},
                                {"trace", K::any}};
  // The two panels can be given a width. For front-desk it stays out of the list, so a fixture
  // that sets one there is refused as having an unknown key.
  if (panel) keys.push_back({"width", K::number});
  return keys;
}

// Each row gives the scene's name, its QML file, its keys and, where there is a fourth part, the
// values its "play" key accepts. A `true` after a key's type lets the fixture give null for it, as
// with flow-row's width or cover's thumb. Some rows, such as meet-card, name no QML file, yet
// their keys are checked in the same way. Types describe only the outer value: K::list says
// nothing about the items, and K::object nothing about the fields.
std::vector<Scene> makeScenes() {
  // Names must be unique, because the lookup returns the first match and a later row of the same
  // name could not be reached. The order of rows has no other effect on the functions here.
  // Similar names are separate scenes with their own keys: flow-row accepts a null width, while
  // flow does not.
  return {
      {"kit", "Kit.qml", {}},
      {"clip-mouse",
       "ClipMouseScene.qml",
       {{"urls", K::list}, {"width", K::number}, {"height", K::number}}},
      {"tidy",
       "Tidy.qml",
       {{"tidier", K::any},
        {"peekCheckIn", K::boolean},
        {"showAllFolders", K::boolean},
        {"reduceMotion", K::boolean}}},
      {"refine-sheet", "RefineSheetScene.qml", {{"tidier", K::any}}},
      {"tidy-column",
       "TidyColumn.qml",
       {{"tidier", K::any},
        {"column", K::number},
        {"showAllFolders", K::boolean},
        {"peekCheckIn", K::boolean},
        {"width", K::number},
        {"height", K::number}}},
      {"flow-row",
       "FlowRowScene.qml",
       {{"spacing", K::number}, {"width", K::number, true}, {"items", K::list}}},
      {"swatch", "Swatch.qml", {{"color", K::string}}},
      {"buttons",
       "Buttons.qml",
       {{"style", K::string},
        {"small", K::boolean},
        {"text", K::string},
        {"hover", K::boolean},
        {"pressed", K::boolean}}},
      {"badge", "Badge.qml", {{"status", K::string}, {"text", K::string}}},
      {"segmented",
       "Segmented.qml",
       {{"options", K::list},
        {"selection", K::any},
        {"disabled", K::list},
        {"compact", K::boolean}}},
      {"flow",
       "Flow.qml",
       {{"spacing", K::number}, {"leading", K::boolean}, {"width", K::number}, {"items", K::list}}},
      {"escalation",
       "Escalation.qml",
       {{"sentence", K::string}, {"heading", K::string}, {"items", K::list}, {"tone", K::string}}},
      {"icloud", "ICloud.qml", {{"text", K::string}, {"width", K::number}}},
      {"train", "Train.qml", {{"progress", K::number}, {"width", K::number}}},
      {"stamp",
       "Stamp.qml",
       {{"verdict", K::string},
        {"copies", K::number},
        {"mini", K::boolean},
        {"onPaper", K::boolean},
        {"width", K::number}}},
      {"ticket",
       "Ticket.qml",
       {{"count", K::number}, {"label", K::string}, {"rows", K::list}, {"width", K::number}}},
      {"tile",
       "Tile.qml",
       {{"label", K::string},
        {"meta", K::string},
        {"tone", K::string},
        {"progress", K::number},
        {"note", K::string},
        {"count", K::string},
        {"dashed", K::boolean}}},
      {"slot",
       "Slot.qml",
       {{"symbol", K::string},
        {"text", K::string},
        {"width", K::number},
        {"height", K::number},
        {"radius", K::number},
        {"vertical", K::boolean}}},
      {"shelf-card",
       "Shelf.qml",
       {{"title", K::string},
        {"detail", K::string},
        {"verdict", K::string},
        {"copies", K::number},
        {"highlighted", K::boolean},
        {"dimmed", K::boolean}}},
      {"card",
       "Card.qml",
       {{"name", K::string}, {"model", K::string}, {"details", K::string}, {"scale", K::number}}},
      {"phone", "Phone.qml", {{"screen", K::string}, {"name", K::string}}},
      {"bubble",
       "Bubble.qml",
       {{"asked", K::string},
        {"answer", K::string},
        {"answerSource", K::string},
        {"answering", K::boolean},
        {"rulesTip", K::boolean},
        {"escalationLine", K::string},
        {"escalationSource", K::string},
        {"tip", K::string},
        {"draft", K::string},
        {"tailOnLeading", K::boolean},
        {"traceLive", K::boolean}}},
      {"figure",
       "Figure.qml",
       {{"look", K::look},
        {"asleep", K::boolean},
        {"width", K::number},
        {"saluting", K::boolean},
        {"walking", K::boolean},
        {"play", K::string}},
       {"jump", "tip", "pop"}},
      {"stage",
       "Stage.qml",
       {{"look", K::look},
        {"asleep", K::boolean},
        {"showDesk", K::boolean},
        {"nameplate", K::string},
        {"arrivals", K::string},
        {"dinging", K::boolean},
        {"bell", K::boolean},
        {"saluting", K::boolean},
        {"play", K::string}},
       {"ring", "jump", "tip", "pop"}},
      {"bell-icon",
       "BellIconScene.qml",
       {{"dome", K::string}, {"base", K::string}, {"width", K::number}, {"height", K::number}}},
      {"onboarding",
       "OnboardingScene.qml",
       {{"step", K::string},
        {"setup", K::object},
        {"brain", K::object},
        {"volumeAccess", K::string},
        {"notifications", K::string},
        {"toast", K::string},
        {"focusedRow", K::string},
        {"rung", K::boolean}}},
      {"meet-card", "", {{"setup", K::object}}},
      {"settings",
       "SettingsScene.qml",
       {{"section", K::string},
        {"setup", K::object},
        {"history", K::object},
        {"brain", K::object},
        {"volumes", K::list},
        {"login", K::string},
        {"bellOff", K::boolean},
        {"trace", K::boolean},
        {"probe", K::string},
        {"editing", K::string}}},
      {"ticket-card", "", {{"data", K::object}, {"format", K::string}, {"time", K::number, true}}},
      {"ticket-paper", "", {{"data", K::object}, {"stamp", K::number}}},
      {"share-carry", "", {{"data", K::object}, {"t", K::number}}},
      {"sort-card", "", {{"data", K::object}, {"t", K::number}}},
      {"glow",
       "Glow.qml",
       {{"worker", K::string},
        {"live", K::boolean},
        {"tag", K::boolean},
        {"radius", K::number},
        {"traceOn", K::boolean}}},
      {"tag", "Tag.qml", {{"worker", K::string}}},
      {"feed", "Feed.qml", {{"traceOn", K::boolean}, {"moments", K::list}}},
      {"mirror-sheet",
       "MirrorSheetScene.qml",
       {{"mirror", K::object},
        {"volumes", K::object},
        {"allFolders", K::number},
        {"trace", K::object}}},
      {"drive-card",
       "DriveCardScene.qml",
       {{"mirror", K::object}, {"volumes", K::object}, {"side", K::number}, {"width", K::number}}},
      {"comparison-column",
       "ComparisonColumnScene.qml",
       {{"mirror", K::object},
        {"side", K::number},
        {"allFolders", K::number},
        {"width", K::number}}},
      {"arrow-column", "ArrowColumnScene.qml", {{"mirror", K::object}}},
      {"room-gauge",
       "RoomGaugeScene.qml",
       {{"free", K::number}, {"total", K::number}, {"width", K::number}}},
      {"sorted-window", "SortedWindowScene.qml", {{"library", K::object}}},
      {"sidebar", "SidebarScene.qml", {{"library", K::object}, {"height", K::number}}},
      {"overview", "OverviewScene.qml", {{"library", K::object}, {"width", K::number}}},
      {"away-page", "AwayPageScene.qml", {{"library", K::object}, {"key", K::string}}},
      {"cover",
       "CoverScene.qml",
       {{"thumb", K::string, true},
        {"name", K::string},
        {"away", K::boolean},
        {"meta", K::string},
        {"width", K::number}}},
      {"kind-tile",
       "KindTileScene.qml",
       {{"library", K::object}, {"name", K::string}, {"width", K::number}}},
      {"hit-row",
       "HitRowScene.qml",
       {{"library", K::object}, {"id", K::string}, {"width", K::number}}},
      {"collection-row",
       "CollectionRowScene.qml",
       {{"library", K::object},
        {"open", K::string},
        {"model", K::object},
        {"id", K::string},
        {"width", K::number},
        {"drawsScrollContent", K::boolean}}},
      {"sorted-folder",
       "SortedFolderScene.qml",
       {{"library", K::object},
        {"open", K::string},
        {"model", K::object},
        {"editor", K::string, true},
        {"drawsScrollContent", K::boolean}}},
      {"clip-tile",
       "ClipTileScene.qml",
       {{"library", K::object},
        {"open", K::string},
        {"model", K::object},
        {"path", K::string},
        {"rowID", K::string},
        {"hovering", K::boolean},
        {"active", K::boolean},
        {"drawsScrollContent", K::boolean}}},
      {"tray",
       "TrayScene.qml",
       {{"library", K::object},
        {"open", K::string},
        {"model", K::object},
        {"drawsScrollContent", K::boolean}}},
      {"sort-sheet",
       "SortSheetScene.qml",
       {{"sorter", K::object}, {"board", K::object}, {"drawsScrollContent", K::boolean}}},
      {"plan-card",
       "PlanCardScene.qml",
       {{"sorter", K::object}, {"cloudNote", K::string}, {"width", K::number}}},
      {"plan-row", "PlanRowScene.qml", {{"row", K::object}, {"width", K::number}}},
      {"split-card", "SplitCardScene.qml", {{"sorter", K::object}, {"width", K::number}}},
      {"hub",
       "HubFrameScene.qml",
       {{"destinations", K::list},
        {"flights", K::list},
        {"seen", K::number},
        {"total", K::number},
        {"landed", K::boolean},
        {"folder", K::string},
        {"width", K::number},
        {"height", K::number},
        {"animate", K::boolean}}},
      {"hub-view",
       "HubViewScene.qml",
       {{"board", K::object},
        {"total", K::number},
        {"caption", K::string},
        {"folder", K::string},
        {"width", K::number}}},
      {"desk",
       "Desk.qml",
       {{"run", K::run}, {"trace", K::any}, {"notesStatus", K::any}, {"notesJobs", K::list}}},
      {"column",
       "Column.qml",
       {{"step", K::number},
        {"title", K::string},
        {"status", K::string},
        {"phase", K::string},
        {"fold", K::any},
        {"working", K::boolean},
        {"width", K::number},
        {"height", K::number}}},
      {"check-in", "CheckIn.qml", {{"run", K::run}, {"width", K::number}}},
      {"carry", "Carry.qml", {{"run", K::run}, {"width", K::number}, {"peek", K::any}}},
      {"pill",
       "Pill.qml",
       {{"state", K::object}, {"run", K::object}, {"tall", K::boolean}, {"topInset", K::number}}},
      {"hand-back",
       "HandBack.qml",
       {{"run", K::run},
        {"width", K::number},
        {"allFolders", K::boolean},
        {"allFlags", K::boolean},
        {"trace", K::boolean},
        {"libraryNotes", K::boolean}}},
      {"folder-row",
       "FolderRow.qml",
       {{"folder", K::string},
        {"count", K::number},
        {"new", K::number},
        {"hovering", K::boolean},
        {"width", K::number}}},
      {"landed-folders",
       "LandedFolders.qml",
       {{"label", K::string},
        {"folders", K::list},
        {"expanded", K::boolean},
        {"width", K::number}}},
      {"worth-a-look",
       "WorthALook.qml",
       {{"reviewing", K::boolean},
        {"flags", K::list},
        {"allFlags", K::boolean},
        {"width", K::number}}},
      {"notes-panel",
       "NotesPanel.qml",
       {{"state", K::object}, {"trace", K::any}, {"width", K::number}}},
      {"popover-menu",
       "PopoverMenu.qml",
       {{"label", K::string},
        {"symbol", K::string},
        {"accessibility", K::string},
        {"open", K::boolean},
        {"items", K::list}}},
      {"plan-column",
       "PlanColumnScene.qml",
       {{"run", K::run},
        {"changing", K::any},
        {"allChecks", K::boolean},
        {"width", K::number},
        {"height", K::number}}},
      {"question-card",
       "QuestionCardScene.qml",
       {{"question", K::object},
        {"step", K::string},
        {"chat", K::list},
        {"thinking", K::boolean},
        {"reply", K::boolean},
        {"hasSuggestion", K::boolean},
        {"draft", K::string},
        {"width", K::number}}},
      {"choice-row",
       "ChoiceRowScene.qml",
       {{"title", K::string},
        {"detail", K::any},
        {"selected", K::boolean},
        {"enabled", K::boolean},
        {"hovering", K::boolean},
        {"width", K::number}}},
      {"plan-field",
       "PlanFieldScene.qml",
       {{"label", K::string}, {"text", K::string}, {"mono", K::boolean}, {"width", K::number}}},
      {"list-heading", "ListHeadingScene.qml", {{"text", K::string}}},
      {"list-note", "ListNoteScene.qml", {{"text", K::string}, {"width", K::number}}},
      {"skeleton-row", "SkeletonRowScene.qml", {{"key", K::string}, {"width", K::number}}},
      {"place-row",
       "PlaceRowScene.qml",
       {{"found", K::string},
        {"count", K::number},
        {"name", K::string},
        {"draft", K::string},
        {"width", K::number}}},
      {"front-desk", "FrontDeskScene.qml", frontDeskKeys(false)},
      {"guest-panel", "GuestPanelScene.qml", frontDeskKeys(true)},
      {"folder-panel", "FolderPanelScene.qml", frontDeskKeys(true)},
      {"guest-tile",
       "GuestTileScene.qml",
       {{"guest", K::object}, {"primary", K::boolean}, {"width", K::number}}},
      {"phone-tile",
       "PhoneTileScene.qml",
       {{"phone", K::object}, {"primary", K::boolean}, {"width", K::number}}},
      {"copy-row", "CopyRowScene.qml", {{"row", K::object}, {"width", K::number}}},
      {"spare-drive-row", "SpareDriveRowScene.qml", {{"drive", K::object}, {"width", K::number}}},
      {"recent-row",
       "RecentRowScene.qml",
       {{"sort", K::object}, {"tidy", K::object}, {"width", K::number}}},
      {"last-run-strip", "LastRunStripScene.qml", {{"record", K::object}, {"width", K::number}}},
      {"history", "HistoryScene.qml", {{"runs", K::list}, {"width", K::number}}},
  };
}

// A JSON value as the QVariant a scene reads; number strings "nan", "inf", "-inf" count as
// numbers wherever a number may stand.
QVariant toVariant(const QJsonValue& value) {
  // JSON has no literal for these three, so fixtures spell them as strings. The swap goes by the
  // text alone and is exact: "nan" becomes a double, while "NaN" or " inf" stays a string. It lets
  // a fixture show how a scene draws a progress or a width that is not finite.
  if (value.isString()) {
    const QString s = value.toString();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
    return s;
  }
  // Lists and maps are walked by hand rather than with Qt's own conversion, which would leave a
  // nested "inf" as a string. With this, {"rows": [{"count": "inf"}]} reaches the scene with a
  // real infinity inside.
  if (value.isArray()) {
    QVariantList list;
    for (const QJsonValue& v : value.toArray()) list.append(toVariant(v));
    return list;
  }
  if (value.isObject()) {
    QVariantMap map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), toVariant(*it));
    return map;
  }
  // Only numbers, bools and null come this far, and Qt's conversion suits them as they are.
  return value.toVariant();
}

// Tests the raw JSON value, before toVariant, and looks only at its outermost type. A list with
// the wrong kind of items passes, as does an object with odd fields. Look, object and run all need
// a JSON object here; a look is then decoded in readFixture as a further test.
bool matches(KeyType type, const QJsonValue& value) {
  switch (type) {
    case K::string:
      return value.isString();
    case K::number:
      // The three spelled-out numbers must be accepted here, or toVariant would not get to turn
      // them into doubles for a number key. The two lists of spellings have to stay the same.
      return value.isDouble() ||
             (value.isString() && (value.toString() == "nan" || value.toString() == "inf" ||
                                   value.toString() == "-inf"));
    case K::boolean:
      return value.isBool();
    case K::list:
      return value.isArray();
    case K::any:
      return true;
    case K::look:
    case K::object:
    case K::run:
      return value.isObject();
  }
  // Reached only by a type with no case above. A KeyType added without one is refused for each
  // value here and called "any" by keyTypeName, so both switches need the new case.
  return false;
}

}  // namespace

// The local static is built on the first call and then lives until the program ends. Callers share
// this one const vector, so the addresses of its elements do not move and sceneNamed can hand out
// plain pointers.
const std::vector<Scene>& scenes() {
  static const std::vector<Scene> table = makeScenes();
  return table;
}

// An exact, case-sensitive search from the top of the table. An unknown name gives null, so the
// result has to be checked before use. The scene belongs to the table and is not for the caller to
// delete.
const Scene* sceneNamed(const QString& name) {
  for (const Scene& s : scenes()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// These words end up in readFixture's messages, as in "key width of scene tile takes a number" for
// a key of that type. They are separate from the enumerators: K::boolean reads "bool".
QString keyTypeName(KeyType type) {
  switch (type) {
    case K::string:
      return "string";
    case K::number:
      return "number";
    case K::boolean:
      return "bool";
    case K::list:
      return "list";
    case K::any:
      return "any";
    case K::look:
      return "look";
    case K::object:
      return "object";
    case K::run:
      return "run";
  }
  return "any";
}

// Accepted keys are added to `fixture` one by one and nothing is cleared first. On a false return
// the map may therefore hold the keys that came before the bad one, and entries the caller already
// had there remain. Keys the fixture leaves out are no error and get no default here. Only the
// first problem is reported.
bool readFixture(const Scene& scene, const QString& textOrPath, QVariantMap& fixture,
                 QString& error) {
  QByteArray text = textOrPath.toUtf8();
  const QString trimmed = textOrPath.trimmed();
  // An opening brace after any white space marks the argument as JSON itself; anything else is
  // taken as a path. So " {}" is parsed, while "[1]" is looked for as a file and reported as
  // unreadable. The trimmed copy serves this test only: the file is opened by the name as given,
  // spaces included.
  if (!trimmed.startsWith('{')) {
    QFile file(textOrPath);
    if (!file.open(QIODevice::ReadOnly)) {
      error = "cannot read fixture file " + textOrPath;
      return false;
    }
    text = file.readAll();
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
  // Broken JSON and well-formed JSON of another kind, such as a file holding [1], share one
  // message.
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
    error = "the fixture is not a JSON object";
    return false;
  }
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Stays null when no listed key has this exact name, so a misspelt key stops the snapshot
    // instead of being quietly ignored.
    const SceneKey* key = nullptr;
    for (const SceneKey& k : scene.keys) {
      if (k.name == it.key()) key = &k;
    }
    if (!key) {
      error = "scene " + scene.name + " has no key " + it.key();
      return false;
    }
    // This has to precede the type test, since null matches no type but K::any. The key is
    // skipped, not stored, so {"editor": null} for sorted-folder reads the same as leaving editor
    // out. A null under a K::any key is not skipped unless it is nullable: it passes the test and
    // is stored as a null value.
    if (it->isNull() && key->nullable) continue;
    if (!matches(key->type, *it)) {
      error = "key " + it.key() + " of scene " + scene.name + " takes a " + keyTypeName(key->type);
      return false;
    }
    if (key->type == K::look) {
      // A look must decode as the setup file reads it: every part present and a case.
      const QByteArray text = QJsonDocument(it->toObject()).toJson(QJsonDocument::Compact);
      // The decoded look is thrown away, since only whether it throws matters. The fixture still
      // receives the plain map from toVariant below. The message can say "key look" outright
      // because figure and stage, the two scenes with a K::look key, both call it that.
      try {
        (void)vessikLookFromJson(json::parse(text.toStdString()));
      } catch (const std::exception& failure) {
        error = "key look of scene " + scene.name + ": " + failure.what();
        return false;
      }
    }
    // Being a string is not enough for "play": it must be one of the scene's own motions. "ring"
    // is accepted by stage and refused by figure, whose list is jump, tip and pop. A new scene
    // with a play key needs its list filled in, or each value would be refused.
    if (it.key() == "play" && !scene.plays.contains(it->toString())) {
      error = "scene " + scene.name + " cannot play " + it->toString();
      return false;
    }
    // Conversion comes last because the checks above need the JSON form. A width of "nan" is still
    // a string when it is matched and becomes a double only here.
    fixture.insert(it.key(), toVariant(*it));
  }
  return true;
}

}  // namespace vessik::app::snapshot
