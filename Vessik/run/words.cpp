// The run's words as the windows read them: each a plain function of the model's view, turned
// into Qt values here.
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/column_lines.hpp"
#include "Vessik/runwords/copy_tiles.hpp"
#include "Vessik/runwords/desk_lines.hpp"
#include "Vessik/runwords/found_places.hpp"
#include "Vessik/runwords/go_question.hpp"
#include "Vessik/runwords/plan_checks.hpp"
#include "Vessik/runwords/plan_lines.hpp"
#include "Vessik/runwords/plan_notes.hpp"
#include "Vessik/runwords/plan_questions.hpp"
#include "Vessik/runwords/plan_recap.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/devices/phone_source.hpp"

namespace vessik::app {

namespace {

// Both overloads share one name so a value and an optional value are written alike at the call
// sites. A raw name, such as one from rawValue, is made into a std::string first so that this
// plain overload is chosen.
QString text(const std::string& value) { return QString::fromStdString(value); }
// An absent line becomes an empty QString, so a window that binds to it shows nothing and needs no
// null check.
QString text(const std::optional<std::string>& value) {
  return value ? QString::fromStdString(*value) : QString();
}

QStringList texts(const std::vector<std::string>& values) {
  QStringList out;
  for (const std::string& value : values) out << text(value);
  return out;
}

// These names are what QML compares against, so renaming one here changes what the windows match
// on.
const char* toneName(PlanCheck::Tone tone) {
  switch (tone) {
    case PlanCheck::Tone::ok:
      return "ok";
    case PlanCheck::Tone::info:
      return "info";
    case PlanCheck::Tone::warn:
      return "warn";
  }
  // Reached only by a value outside the enum. With no default case above, a compiler that checks
  // switches can point out a tone added later.
  return "info";
}

// Gives a question one shape wherever it is handed out: openQuestionsValue, currentQuestionValue
// and goQuestionValue all pass through here, so a key changed here changes for all three. Each
// option carries its action as a name, which QML can hand back without knowing the enum.
QVariantMap questionValue(const PlanApproval& question) {
  QVariantList options;
  for (const PlanApproval::Option& option : question.options)
    options << QVariantMap{{"label", text(option.label)},
                           {"action", text(std::string(actionName(option.action)))}};
  return QVariantMap{{"kind", text(question.id())},
                     {"question", text(question.question)},
                     {"why", text(question.why)},
                     {"items", texts(question.items)},
                     {"options", options}};
}

}  // namespace

// Gathers what the word functions read into one view, built afresh on each call, so its answers
// follow the state at that moment. The history and volumes are pointers into the services, and
// stoppedWords holds this model, so a view is for use at once and must not outlive either.
RunView RunModel::wordsView() const {
  RunView view{state_};
  // Without a store or a volume watcher the matching pointer keeps its default, so the functions
  // that read the view have to allow for that.
  if (services_.store) view.history = &services_.store->history();
  if (services_.volumes) view.volumes = &services_.volumes->volumes();
  view.inspector = services_.inspector.get();
  view.removableRoots = removableRoots();
  // The cast gives null both when there is no phone and when the source is of another kind;
  // phonePairs then keeps its default.
  if (const auto* phone = dynamic_cast<const PhoneSource*>(state_.phone.get()))
    view.phonePairs = phone->pairCount();
  view.thisComputerFolder = CopyTarget::thisComputer().url;
  // The clock is read once per view, so all lines worked out from the same view agree on the time.
  view.now = clock_.now();
  // The stopped card shows the desk's lines; they read no questions, so this does not recurse.
  view.stoppedWords = [this] {
    // Runs when the words are asked for, not while the view is being built, and reads the model's
    // state as it is then. Of the facts, only the camera's name is filled in.
    DeskFacts facts;
    facts.cameraName = cameraProfile().name;
    return std::pair{app::deskTitle(state_, facts), app::deskDetail(state_, facts)};
  };
  view.driveQuestion = driveQuestion();
  view.copyChoices = copyChoices();
  return view;
}

QString RunModel::planSummaryText() const { return text(planSummary(wordsView())); }
QString RunModel::planCaptionText() const { return text(planCaption(wordsView())); }

// The folders go out as a list of small maps because a QVariantMap keyed by folder would sort them
// by name and lose the order landingFolders gave.
QVariantMap RunModel::landingFoldersValue() const {
  const LandingFolders landing = landingFolders(wordsView());
  QVariantList folders;
  for (const auto& [folder, count] : landing.folders)
    folders << QVariantMap{{"folder", text(folder)}, {"count", count}};
  return QVariantMap{{"folders", folders}, {"more", landing.more}};
}

// Gives the raw layout names. filedExamplesValue uses the same names as its keys and filedExample
// turns one back into a layout, so the three must keep to one spelling.
QStringList RunModel::layoutChoicesValue() const {
  QStringList out;
  for (FolderLayout layout : layoutChoices(wordsView())) out << text(std::string(rawValue(layout)));
  return out;
}

QVariantList RunModel::planChecksValue() const {
  QVariantList out;
  for (const PlanCheck& check : planChecks(wordsView()))
    out << QVariantMap{{"tone", toneName(check.tone)}, {"text", text(check.text)}};
  return out;
}

QVariantList RunModel::foundPlacesValue() const {
  // The view is kept for the whole loop, since each found place needs it again for its shown name.
  const RunView view = wordsView();
  QVariantList out;
  // Both the found place and its shown name go out: the first is the key that placeName takes, the
  // second is for reading.
  for (const auto& [found, count] : foundPlaces(view))
    out << QVariantMap{{"found", text(found)},
                       {"name", text(vessik::app::placeName(view, found))},
                       {"count", count}};
  return out;
}

QString RunModel::mainPlaceText() const { return text(mainPlace(wordsView())); }

QVariantList RunModel::openQuestionsValue() const {
  QVariantList out;
  for (const PlanApproval& question : openQuestions(wordsView())) out << questionValue(question);
  return out;
}

// An invalid QVariant stands for no open question, which QML sees as undefined, not as a map with
// empty fields.
QVariant RunModel::currentQuestionValue() const {
  auto question = currentQuestion(wordsView());
  return question ? QVariant(questionValue(*question)) : QVariant();
}

QVariantList RunModel::secondCopyChoicesValue() const {
  QVariantList out;
  for (const CopyTarget& place : secondCopyChoices(wordsView())) out << targetVariant(place);
  return out;
}

QVariant RunModel::goQuestionValue() const {
  // The question is about a particular report, which the next line dereferences, so this check has
  // to come first.
  if (!state_.report) return {};
  return questionValue(goQuestion(wordsView(), *state_.report));
}

QStringList RunModel::planWarningsValue() const { return texts(planWarnings(wordsView())); }
QStringList RunModel::planNotesValue() const { return texts(planNotes(wordsView())); }
QString RunModel::parityFillLineText() const { return text(parityFillLine(wordsView())); }
QString RunModel::planRecapText() const { return text(planRecap(wordsView())); }
QString RunModel::planSentenceText() const { return text(planSentence(wordsView())); }

// Gives two texts or an empty list, so a reader checks the length before taking the second.
// namesLineValue, whereLineValue and layoutLabelValue, by contrast, give two entries every time.
QStringList RunModel::planPartsValue() const {
  auto parts = planParts(wordsView());
  return parts ? QStringList{text(parts->first), text(parts->second)} : QStringList{};
}

QString RunModel::carryButtonTitleText() const { return text(carryButtonTitle(wordsView())); }

QStringList RunModel::namesLineValue() const {
  auto [title, detail] = namesLine(wordsView());
  return {text(title), text(detail)};
}

QString RunModel::archiveNoteLineText() const { return text(archiveNoteLine(wordsView())); }
QString RunModel::layoutMixWarningText() const { return text(layoutMixWarning(wordsView())); }

QVariantMap RunModel::planExampleValue() const {
  auto example = planExample(wordsView());
  // No example gives an empty map, not null. A JavaScript object is true even when empty, so a
  // reader has to test for a key such as "original".
  if (!example) return {};
  return QVariantMap{{"original", text(example->original)}, {"becomes", text(example->becomes)}};
}

QString RunModel::undatedLineText() const { return text(undatedLine(wordsView())); }

// Singular first, then plural: the order in which nounsOf in the desk rules reads its list by
// position.
QStringList RunModel::mediaNounsValue() const {
  auto [singular, plural] = mediaNouns(state_);
  return {text(singular), text(plural)};
}

QVariantList RunModel::waitingCopiesValue() const {
  QVariantList out;
  for (int copy : waitingCopies(state_)) out << copy;
  return out;
}

QString RunModel::checkInStatusText() const {
  // A set phone name is what makes the run a phone's here. cameraLinesValue chooses by the same
  // test, so the status and the lines speak of the same kind of source.
  return text(state_.phoneName ? phoneCheckInStatus(state_) : checkInStatus(state_));
}

QVariantList RunModel::cameraLinesValue() const {
  QVariantList out;
  const auto lines = state_.phoneName ? phoneCameraLines(wordsView()) : cameraLines(state_);
  for (const auto& [symbol, line] : lines)
    out << QVariantMap{{"symbol", text(symbol)}, {"text", text(line)}};
  return out;
}

QString RunModel::planStatusText() const { return text(planStatus(wordsView())); }
QString RunModel::newCountLabelText() const { return text(newCountLabel(state_)); }

QStringList RunModel::planFootnoteValue() const {
  auto footnote = planFootnote(state_);
  return footnote ? QStringList{text(footnote->first), text(footnote->second)} : QStringList{};
}

QStringList RunModel::whereLineValue() const {
  auto [title, detail] = whereLine(wordsView());
  return {text(title), text(detail)};
}

QStringList RunModel::layoutLabelValue() const {
  auto [label, example] = layoutLabel(wordsView());
  return {text(label), text(example)};
}

QString RunModel::carryStatusText() const { return text(carryStatus(state_)); }

QString RunModel::columnPhase(int step) const {
  // The full qualification is needed: inside this method the plain name finds the member, which
  // hides the free function of the same name. The same holds for copyTile, countText, filedExample
  // and placeName.
  switch (vessik::app::columnPhase(state_, step)) {
    case ColumnPhase::idle:
      return "idle";
    case ColumnPhase::live:
      return "live";
    case ColumnPhase::done:
      return "done";
  }
  return "idle";
}

QVariantMap RunModel::copyTile(int copy) const {
  auto tile = vessik::app::copyTile(wordsView(), copy);
  if (!tile) return {};
  // Indexed by the tone's numeric value, so the order and length must follow the enum's
  // declaration: value 0 gives "ready" and 3 gives "warn". A tone added or moved there needs the
  // same change here.
  static const char* const tones[] = {"ready", "live", "ok", "warn", "bad", "idle"};
  return QVariantMap{{"label", text(tile->label)},
                     {"meta", text(tile->meta)},
                     {"tone", tones[static_cast<int>(tile->tone)]},
                     {"progress", tile->progress},
                     {"note", text(tile->note)},
                     {"count", text(tile->count)},
                     {"dashed", tile->dashed}};
}

// Asks copyTile for each destination, and each call builds its own view. The copy numbers become
// text because a QVariantMap has string keys, so copy 2 is found under "2" and "10" sorts before
// "2".
QVariantMap RunModel::copyTilesValue() const {
  QVariantMap out;
  for (const Destination& copy : destinations()) {
    QVariantMap tile = copyTile(copy.copy);
    // A copy without a tile is left out, so a missing key means the same as copyTile's empty map.
    if (!tile.isEmpty()) out.insert(QString::number(copy.copy), tile);
  }
  return out;
}

QVariantMap RunModel::filedExamplesValue() const {
  const RunView view = wordsView();
  QVariantMap out;
  for (FolderLayout layout : layoutChoices(view))
    out.insert(text(std::string(rawValue(layout))), text(vessik::app::filedExample(view, layout)));
  return out;
}

QString RunModel::countText(int count) const { return text(vessik::app::countText(state_, count)); }

QString RunModel::filedExample(const QString& layout) const {
  // The name comes from QML and may match no layout; the answer is then an empty text.
  auto named = folderLayoutNamed(layout.toStdString());
  return named ? text(vessik::app::filedExample(wordsView(), *named)) : QString();
}

QString RunModel::placeName(const QString& found) const {
  return text(vessik::app::placeName(wordsView(), found.toStdString()));
}

}  // namespace vessik::app
