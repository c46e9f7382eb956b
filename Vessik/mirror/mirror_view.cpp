/*
 * Turns a mirror's state into the strings, numbers and maps that the sheet's properties read. Most
 * getters work their value out of state() on each read. What is kept between reads is the drives'
 * free space and capacity, with the stage they were asked in, and each side's list of missing
 * folders. A subclass writes its state first and then calls stateChanged, which refreshes or drops
 * those kept values before it emits changed, so the getters that run in answer find them up to
 * date. Input from the sheet goes the other way, through pick and the property setters into the
 * subclass's virtual setters.
 */
#include "Vessik/mirror/mirror_view.hpp"

#include <algorithm>

#include "Vessik/mirrorwords/mirror_words.hpp"
#include "Vessik/mirrorwords/sheet_words.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }
// No value becomes a null QString, which the sheet reads as empty text, so a missing line and an
// empty one look the same there.
QString text(const std::optional<std::string>& value) {
  return value ? QString::fromStdString(*value) : QString();
}

QVariant targetValue(const std::optional<CopyTarget>& target) {
  if (!target) return {};
  QVariantMap out;
  out["label"] = text(target->label);
  out["url"] = text(target->url.string());
  return out;
}

QVariantMap buttonValue(const SheetButton& button) {
  // Indexed by the numeric value of button.action, so the order and number of these names must
  // match that enum's.
  static const char* const actions[] = {"close", "compare", "stop", "copy"};
  return {{"title", text(button.title)},
          {"action", actions[static_cast<int>(button.action)]},
          {"enabled", button.enabled}};
}

}  // namespace

MirrorView::MirrorView(QObject* parent) : QObject(parent) {}

// Call it after the state has been written, since it compares the new state with what was kept
// from the last call. Pass planChanged as true whenever the plan was replaced or cleared, or
// foldersOf goes on returning the old plan's folders.
void MirrorView::stateChanged(bool planChanged) {
  const MirrorState& s = state();
  const std::optional<CopyTarget>* sides[] = {&s.first, &s.second};
  // True on the first call too, even though volumesStage_ already starts at pick. A new stage asks
  // both drives again because a copy, for one, changes their free space.
  const bool stageMoved = !volumesAsked_ || s.stage != volumesStage_;
  for (int i = 0; i < 2; ++i) {
    std::optional<std::filesystem::path> url;
    if (*sides[i]) url = (*sides[i])->url;
    if (!stageMoved && url == volumes_[i].url) continue;
    // A side with no drive gets an empty entry, so the figures of a drive picked earlier don't
    // linger.
    volumes_[i] = {url, url ? queryFree(*url) : std::nullopt,
                   url ? queryTotal(*url) : std::nullopt};
  }
  volumesStage_ = s.stage;
  volumesAsked_ = true;
  if (planChanged) {
    folders_[0].reset();
    folders_[1].reset();
  }
  // Raised before the signal, so a view that rereads revision in answer to changed sees a new
  // number.
  ++revision_;
  Q_EMIT changed();
}

void MirrorView::volumesMoved() {
  // Makes the next stateChanged ask both drives even though neither path nor stage moved. The plan
  // is untouched, so the folder lists stay.
  volumesAsked_ = false;
  stateChanged(false);
}

std::optional<std::int64_t> MirrorView::cachedFree(const std::filesystem::path& folder) const {
  // A matching entry answers even when its free space could not be read, so a failing drive isn't
  // asked again here. Only a folder that is neither side's kept path reaches queryFree.
  for (const Volume& v : volumes_)
    if (v.url == folder) return v.free;
  return queryFree(folder);
}

// Filled on the first read after a plan change; with no plan an empty list is kept. The reference
// holds until stateChanged(true) drops the list.
const std::vector<MissingFolder>& MirrorView::foldersOf(int side) const {
  auto& cached = folders_[side == 1 ? 0 : 1];
  if (!cached)
    cached = state().plan ? state().plan->missingFolders(side) : std::vector<MissingFolder>();
  return *cached;
}

void MirrorView::pick(int side, int index) {
  const auto choices = driveChoices();
  // An index from a list that has since shrunk is ignored, and then reset doesn't run either.
  if (index < 0 || index >= static_cast<int>(choices.size())) return;
  if (side == 1)
    setFirst(choices[static_cast<std::size_t>(index)]);
  else
    setSecond(choices[static_cast<std::size_t>(index)]);
  // Runs even when the same drive is picked again, because a plan only holds for the pair it was
  // compared for.
  reset();
}

QVariantMap MirrorView::card(int side, int allFolders) const {
  const MirrorState& s = state();
  const auto& target = side == 1 ? s.first : s.second;
  const Volume& volume = volumes_[side == 1 ? 0 : 1];
  QVariantMap out;
  out["chosen"] = target.has_value();
  out["label"] = target ? text(target->label) : QStringLiteral("Pick a drive");
  out["url"] = target ? text(target->url.string()) : QString();
  // Until a change asks the volumes, the card shows none (drawing never asks). A drive that is
  // not mounted has no figures: its folder's are the computer's own disk's.
  const bool present = !target || sidePresent(side);
  // The kept figures count only if they were asked for this very path; otherwise the free line
  // stays empty and the gauge is -1.
  const bool fresh = target && present && volume.url == target->url;
  out["freeLine"] = !present ? QStringLiteral("not plugged in")
                    : fresh  ? text(freeLine(volume.free, volume.total))
                             : QString();
  const auto fraction = fresh ? gaugeFraction(volume.free, volume.total) : std::nullopt;
  out["gauge"] = fraction ? std::clamp(*fraction, 0.0, 1.0) : -1.0;
  // Judged on the fraction before clamping, unlike the gauge itself.
  out["gaugeWarns"] = fraction && gaugeWarns(*fraction);
  // Without a plan the map ends here, so the keys below are absent rather than empty.
  if (!s.plan) return out;
  const MirrorPlan& plan = *s.plan;
  const bool a = side == 1;
  const SideFigures figures = sideFigures(s, side);
  out["totals"] = text(countAndBytes(figures.files, figures.bytes));
  out["title"] = text(columnTitle(s, side));
  out["received"] = hasReceivedCopies(s, side);
  out["lacks"] = !(a ? plan.missingOnA : plan.missingOnB).empty();
  out["lackingLine"] = text(countAndBytes(figures.lacking, figures.lackingBytes));
  // Once the mirror is done, or while the drive is away, roomLine and roomFits are left out.
  if (s.stage != MirrorStage::done && present) {
    const RoomLine room =
        roomLine(s, side, [this](const std::filesystem::path& f) { return cachedFree(f); });
    out["roomLine"] = text(room.line);
    out["roomFits"] = room.fits;
  }
  const auto& folders = foldersOf(side);
  const FolderRows rows =
      folderRows(folders.size(), allFolders == 0 ? std::nullopt : std::optional(allFolders), side);
  QVariantList shown;
  for (std::size_t i = 0; i < rows.shown; ++i) {
    const MissingFolder& f = folders[i];
    shown.append(QVariantMap{{"name", text(folderName(f.folder))},
                             {"count", text(groupedNumber(f.files))},
                             {"tip", text(countAndBytes(f.files, f.bytes))}});
  }
  out["folders"] = shown;
  out["folderButton"] = text(rows.button);
  out["clashLine"] = text(clashLine(a ? plan.clashesOnA.size() : plan.clashesOnB.size()));
  return out;
}

int MirrorView::pressFolders(int side, int allFolders) const {
  // 0 stands for no list shown in full, both coming in and going out, as the sheet passes plain
  // ints.
  return pressFolderButton(allFolders == 0 ? std::nullopt : std::optional(allFolders), side)
      .value_or(0);
}

QString MirrorView::stageText() const { return text(stageName(state().stage)); }
QVariant MirrorView::firstValue() const { return targetValue(state().first); }
QVariant MirrorView::secondValue() const { return targetValue(state().second); }
QString MirrorView::problemText() const { return text(state().problem); }
QString MirrorView::directionText() const { return text(directionName(state().direction)); }

void MirrorView::setDirectionText(const QString& direction) {
  // A name that directionNamed doesn't know leaves the direction as it was.
  if (auto d = directionNamed(direction.toStdString())) setDirection(*d);
}

QVariant MirrorView::explanationValue() const {
  const auto& answer = state().explanation;
  if (!answer) return {};
  return QVariantMap{{"text", text(answer->text)},
                     {"source", answer->source == agent::AdviceSource::model ? "model" : "rules"},
                     {"signature", text(noteSignature(answer->source))},
                     {"worker", text(noteWorker(answer->source))}};
}

QString MirrorView::waitingForText() const { return text(state().waitingFor); }
bool MirrorView::canCompareValue() const {
  return app::canCompare(state()) && sidePresent(1) && sidePresent(2);
}

QVariantList MirrorView::driveChoicesValue() const {
  QVariantList out;
  for (const CopyTarget& c : driveChoices()) out.append(targetValue(c));
  return out;
}

double MirrorView::progressValue() const { return mirrorProgress(state()); }
QString MirrorView::deskLineText() const { return text(deskLine(state())); }

QString MirrorView::readingHeading() const {
  return state().reading ? "Reading " + text(state().reading->label)
                         : QStringLiteral("Listing both drives");
}

QString MirrorView::readingLineText() const { return text(readingLine(state(), now())); }

QString MirrorView::readCountLineText() const {
  return state().reading ? text(readCountLine(*state().reading, state().thorough)) : QString();
}

QString MirrorView::copyingHeadingText() const {
  return text(copyingHeading(state().waitingFor, state().writerWait));
}

QString MirrorView::copyingLineText() const {
  return state().copying ? text(copyingBytesLine(*state().copying)) : QString();
}

double MirrorView::copyFraction() const {
  const auto& c = state().copying;
  // No copy under way also gives -1. With 3 of 4 bytes done the result is 0.75.
  if (!c || c->total < 1) return -1;
  return static_cast<double>(c->done) / static_cast<double>(c->total);
}

QString MirrorView::readyLineText() const { return text(readyLine(state())); }

bool MirrorView::hasRoomValue() const {
  // Copying reads one drive and writes the other: both must be here.
  if (!sidePresent(1) || !sidePresent(2)) return false;
  // Uses the kept free space, so the answer moves only after stateChanged has asked the drives
  // again.
  return hasRoom(state(), [this](const std::filesystem::path& f) { return cachedFree(f); });
}

QString MirrorView::resultLineText() const { return text(resultLine(state())); }

QVariantList MirrorView::directionChoicesValue() const {
  QVariantList out;
  for (MirrorDirection d : directionChoices(state()))
    out.append(QVariantMap{{"value", text(directionName(d))},
                           {"label", text(directionLabel(state(), d))}});
  return out;
}

QString MirrorView::leftAloneLineText() const { return text(leftAloneLine(state())); }

QVariantMap MirrorView::buttonsValue() const {
  const SheetButtons buttons =
      sheetButtons(state(), canCompareValue(), readyLine(state()), hasRoomValue());
  return {{"secondary", buttonValue(buttons.secondary)},
          {"primary", buttons.primary ? QVariant(buttonValue(*buttons.primary)) : QVariant()}};
}

QVariantMap MirrorView::arrowsValue() const {
  const auto& plan = state().plan;
  // No plan also answers inStep true here, whereas the inStep property is false without one. The
  // right and left keys are then absent.
  if (!plan || plan->isInStep()) return {{"inStep", true}};
  auto arrow = [](std::int64_t count, bool right) {
    return QVariantMap{{"count", text(groupedNumber(count))},
                       {"gold", arrowIsGold(count)},
                       {"label", text(arrowLabel(count, right))}};
  };
  return {{"inStep", false},
          {"right", arrow(arrowCount(state(), 2), true)},
          {"left", arrow(arrowCount(state(), 1), false)}};
}

}  // namespace vessik::app
