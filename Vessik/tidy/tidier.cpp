/*
 * Holds the tidy model's state and turns each change of it into Qt signals, and exposes that state
 * to QML as QVariants and strings. An option setter stores its value through set, which announces
 * only a real difference, and a stored difference then leads to replan. Every announcement goes
 * through announce, so the state must already hold the new value when it is called. The
 * constructor fills the gaps in the services it is given, and later methods rely on those
 * defaults. The text and QVariant setters are the views' way in: they convert and then call the
 * typed setters.
 */
#include "Vessik/tidy/tidier.hpp"

#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>
#include <utility>

#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/tidy/check_in_words.hpp"
#include "Vessik/tidy/tidy_recents.hpp"
#include "engine/core/json.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::app {
namespace {

// Goes through JSON text: the engine's value is written as one line and parsed again by Qt, so the
// views get plain maps, lists and scalars. The cost grows with the value, which for a scan or a
// plan is the whole record.
QVariant variantOf(const json::Value& value) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(json::writeLine(value))).toVariant();
}

// An empty optional becomes an invalid QVariant, which QML sees as undefined.
template <class T>
QVariant optionalVariant(const std::optional<T>& value) {
  return value ? variantOf(json::encode(*value)) : QVariant();
}

}  // namespace

// The static is made on the first call. It holds a raw pointer that is never deleted, so ~Tidier
// does not run for this object when the process exits.
Tidier& Tidier::shared() {
  // Lives for the process: the app's windows and commands hold it until the end.
  static Tidier* tidier = new Tidier(TidyServices::ofThisComputer());
  return *tidier;
}

// services_ has to be initialized before recentsFile_, whose path is built from
// services_.storeFolder; the members' declaration order in the class guarantees that. The body
// then replaces each missing service with a default, so that calls such as services_.writable(...)
// and services_.clock->now() need no check of their own.
Tidier::Tidier(TidyServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      recentsFile_(services_.storeFolder / "tidies.json"),
      refineRows_(new RefineFolderList(this)),
      relay_(std::make_shared<GuiRelay>(this)) {
  if (!services_.sleep) services_.sleep = std::make_shared<SleepAssertion>();
  if (!services_.clock) services_.clock = &Clock::system();
  if (!services_.notesFolder)
    services_.notesFolder = [](const std::filesystem::path&) {
      return std::optional<std::filesystem::path>();
    };
  if (!services_.displayName)
    services_.displayName = [](const std::filesystem::path& folder) {
      // A path that is a root or ends in a separator has an empty last component, so the whole
      // path is shown instead: "/media/card" gives "card", "/" gives "/".
      const std::string last = folder.filename().string();
      return last.empty() ? folder.string() : last;
    };
  if (services_.picturesFolder.empty()) {
    // Qt returns an empty string when it cannot determine the location; the home folder then
    // stands in.
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) pictures = QDir::homePath();
    services_.picturesFolder = pictures.toStdString();
  }
  if (!services_.writable) services_.writable = [](const std::filesystem::path&) { return true; };
  if (!services_.volumeFacts)
    services_.volumeFacts = [](const std::filesystem::path&) {
      return TidyServices::VolumeFacts{};
    };
  // Assigned directly rather than through set: nothing can be connected to the signals during
  // construction, so there is nobody to notify.
  state_.recents = loadRecents(recentsFile_);
}

// Emits the field's own signal first, then fieldChanged, then stateChanged, on which the derived
// properties such as isBusy and planView depend. Directly connected slots run inside this call and
// read the state as it is at that moment.
void Tidier::announce(Field field) {
  switch (field) {
    case Field::stage:
      Q_EMIT stageChanged();
      break;
    case Field::source:
      Q_EMIT sourceChanged();
      break;
    case Field::scan:
      Q_EMIT scanChanged();
      break;
    case Field::reading:
      Q_EMIT readingChanged();
      break;
    case Field::plan:
      Q_EMIT planChanged();
      break;
    case Field::planning:
      Q_EMIT planningChanged();
      break;
    case Field::carrying:
      Q_EMIT carryingChanged();
      break;
    case Field::started:
      Q_EMIT startedChanged();
      break;
    case Field::paused:
      Q_EMIT pausedChanged();
      break;
    case Field::summary:
      Q_EMIT summaryChanged();
      break;
    case Field::undoneCount:
      Q_EMIT undoneCountChanged();
      break;
    case Field::undoing:
      Q_EMIT undoingChanged();
      break;
    case Field::problem:
      Q_EMIT problemChanged();
      break;
    case Field::recents:
      Q_EMIT recentsChanged();
      break;
    case Field::refining:
      // show comes first in the condition so that it runs on every announcement, with null when
      // there is no refine, and the row list is up to date before refiningChanged reaches the
      // views. The counter goes up only when show returns true and the refine has a scan.
      if (refineRows_->show(state_.refining ? state_.refining->scan.value : nullptr) &&
          state_.refining && state_.refining->scan)
        ++refineRowCounts_;
      Q_EMIT refiningChanged();
      break;
    case Field::layout:
      Q_EMIT layoutChanged();
      break;
    case Field::monthNumbers:
      Q_EMIT monthNumbersChanged();
      break;
    case Field::keepNames:
      Q_EMIT keepNamesChanged();
      break;
    case Field::prefixes:
      Q_EMIT prefixesChanged();
      break;
    case Field::mode:
      Q_EMIT modeChanged();
      break;
    case Field::undated:
      Q_EMIT undatedChanged();
      break;
    case Field::target:
      Q_EMIT targetChanged();
      break;
  }
  Q_EMIT fieldChanged(field);
  Q_EMIT stateChanged();
}

// ---- Options ----------------------------------------------------------------------------------

void Tidier::setLayout(Layout layout) {
  // Choosing the layout already in use returns false from set, so it neither signals nor plans
  // again. The other option setters follow the same pattern.
  if (set(Field::layout, &TidyState::layout, layout)) replan();
}
void Tidier::setMonthNumbers(bool numbers) {
  if (set(Field::monthNumbers, &TidyState::monthNumbers, numbers)) replan();
}
void Tidier::setKeepNames(bool keep) {
  if (set(Field::keepNames, &TidyState::keepNames, keep)) replan();
}
void Tidier::setPrefixes(const Names& prefixes) {
  if (set(Field::prefixes, &TidyState::prefixes, prefixes)) replan();
}
void Tidier::setPrefix(const QString& camera, const QString& text) {
  // Works on a copy: set compares the new map with the stored one, so changing state_.prefixes in
  // place would hide the difference and skip both the signal and the new plan.
  Names prefixes = state_.prefixes;
  prefixes[camera.toStdString()] = cleanPrefix(text.toStdString());
  setPrefixes(prefixes);
}
void Tidier::setMode(TidyMode mode) {
  if (set(Field::mode, &TidyState::mode, mode)) replan();
}
void Tidier::setUndated(std::optional<TidyOptions::Undated> undated) {
  if (set(Field::undated, &TidyState::undated, undated)) replan();
}
void Tidier::setTarget(std::optional<std::filesystem::path> target) {
  // Kept before takeTargetVolume overwrites it. If /media/disk is chosen again after another drive
  // was mounted there, the path is equal and changed is false, but the identities differ and a new
  // plan is made.
  const std::optional<std::string> was = targetVolume_;
  const bool changed = set(Field::target, &TidyState::target, std::move(target));
  takeTargetVolume();
  // The same folder on another drive than before is another place to copy to.
  if (changed || targetVolume_ != was) replan();
}

void Tidier::takeTargetVolume() {
  // The drive there as the target is chosen: the copy goes to it or not at all, whatever drive
  // of the same name is brought up at the folder before the carry.
  targetVolume_ = state_.target && services_.volumes
                      ? Tidy::targetVolumeOf(*state_.target, *services_.volumes)
                      : std::nullopt;
}
void Tidier::setRecents(const std::vector<Recent>& recents) {
  set(Field::recents, &TidyState::recents, recents);
}
// Bypasses set on purpose, since refining notifies on every assignment, even of an equal value.
void Tidier::setRefining(std::optional<Refining> refining) {
  assertGuiThread();
  state_.refining = std::move(refining);
  announce(Field::refining);
}

// The volume line is worked out again before the first signal, so a slot reading it sees the line
// of the new source.
void Tidier::restore(TidyState state) {
  state_ = std::move(state);
  volumeLine_.clear();
  if (state_.source && services_.volumeFacts) {
    const TidyServices::VolumeFacts facts = services_.volumeFacts(*state_.source);
    volumeLine_ = volumeLine(facts.name, facts.format, facts.freeBytes);
  }
  // Walks the enumerators by number, from stage (0) to target (21). This relies on their values
  // being contiguous and on target staying last; a field added after it would not be announced.
  for (int field = 0; field <= static_cast<int>(Field::target); ++field)
    announce(static_cast<Field>(field));
}

// Unlike restore, asks for the volume facts only when the source differs, so replaying many states
// of one folder does not query the drive each time.
void Tidier::restoreChanges(TidyState state) {
  const TidyState before = std::exchange(state_, std::move(state));
  if (state_.source != before.source) {
    volumeLine_.clear();
    if (state_.source && services_.volumeFacts) {
      const TidyServices::VolumeFacts facts = services_.volumeFacts(*state_.source);
      volumeLine_ = volumeLine(facts.name, facts.format, facts.freeBytes);
    }
  }
  const auto differs = [&](auto member) { return !(before.*member == state_.*member); };
  // All comparisons are finished before the first signal goes out, so a slot that changes the
  // state cannot alter which fields are announced. The table is kept by hand: a new Field needs
  // its own row here.
  const std::pair<Field, bool> fields[] = {
      {Field::stage, differs(&TidyState::stage)},
      {Field::source, differs(&TidyState::source)},
      {Field::scan, differs(&TidyState::scan)},
      {Field::reading, differs(&TidyState::reading)},
      {Field::plan, differs(&TidyState::plan)},
      {Field::planning, differs(&TidyState::planning)},
      {Field::carrying, differs(&TidyState::carrying)},
      {Field::started, differs(&TidyState::started)},
      {Field::paused, differs(&TidyState::paused)},
      {Field::summary, differs(&TidyState::summary)},
      {Field::undoneCount, differs(&TidyState::undoneCount)},
      {Field::undoing, differs(&TidyState::undoing)},
      {Field::problem, differs(&TidyState::problem)},
      {Field::recents, differs(&TidyState::recents)},
      {Field::refining, differs(&TidyState::refining)},
      {Field::layout, differs(&TidyState::layout)},
      {Field::monthNumbers, differs(&TidyState::monthNumbers)},
      {Field::keepNames, differs(&TidyState::keepNames)},
      {Field::prefixes, differs(&TidyState::prefixes)},
      {Field::mode, differs(&TidyState::mode)},
      {Field::undated, differs(&TidyState::undated)},
      {Field::target, differs(&TidyState::target)},
  };
  for (const auto& [field, changed] : fields)
    if (changed) announce(field);
}

// The qualified name is needed because this member hides the free function of the same name.
void Tidier::saveRecents() { vessik::app::saveRecents(recentsFile_, state_.recents); }

// ---- Derived values ---------------------------------------------------------------------------

bool Tidier::canReorganizeInPlace() const {
  if (!state_.source) return false;
  // A cameraCard service, when set, replaces the engine's own check. Without one, services_.mounts
  // is dereferenced and must be set.
  const bool cameraCard = services_.cameraCard
                              ? services_.cameraCard(*state_.source)
                              : Tidy::isCameraCard(*state_.source, *services_.mounts);
  return vessik::app::canReorganizeInPlace(state_, services_.writable(*state_.source), cameraCard);
}

// The time zone and the place names are fetched on each call, so a change in either takes effect
// with the next plan.
TidyOptions Tidier::options() const {
  return vessik::app::options(state_, currentZoneId(), placeNames());
}

std::string Tidier::prefixFor(const std::optional<std::string>& presetID) const {
  return vessik::app::prefixFor(presetID, savedPrefixes());
}

// QML passes plain strings, so an empty one stands for no preset and becomes nullopt.
QString Tidier::prefixFor(const QString& presetID) const {
  std::optional<std::string> id;
  if (!presetID.isEmpty()) id = presetID.toStdString();
  return QString::fromStdString(prefixFor(id));
}

// ---- Properties -------------------------------------------------------------------------------

QString Tidier::sourceText() const {
  return state_.source ? QString::fromStdString(state_.source->string()) : QString();
}
QVariant Tidier::scanValue() const {
  return state_.scan ? variantOf(toJson(*state_.scan)) : QVariant();
}
QVariant Tidier::readingValue() const { return optionalVariant(state_.reading); }
QVariant Tidier::planValue() const {
  return state_.plan ? variantOf(toJson(*state_.plan)) : QVariant();
}
QVariant Tidier::carryingValue() const { return optionalVariant(state_.carrying); }
QVariant Tidier::startedValue() const {
  return state_.started ? QVariant(QString::fromStdString(iso8601(*state_.started))) : QVariant();
}
QVariant Tidier::summaryValue() const { return optionalVariant(state_.summary); }
// A count of 0 stays a valid QVariant holding 0; only a missing count gives an invalid one, so
// views can tell the two apart.
QVariant Tidier::undoneCountValue() const {
  return state_.undoneCount ? QVariant(*state_.undoneCount) : QVariant();
}
QVariant Tidier::problemValue() const {
  return state_.problem ? QVariant(QString::fromStdString(*state_.problem)) : QVariant();
}
QVariant Tidier::recentsValue() const { return variantOf(json::encode(state_.recents)); }
QVariant Tidier::refiningValue() const {
  if (!state_.refining) return QVariant();
  const Refining& r = *state_.refining;
  QVariantMap map;
  map["state"] = QString::fromStdString(refiningStateName(r));
  map["root"] = QString::fromStdString(r.root.string());
  // Null means no folder is picked yet, while an empty string is a real choice: the top of the
  // root.
  map["folder"] = r.folder ? QVariant(QString::fromStdString(*r.folder)) : QVariant();
  map["split"] = QString(toString(r.split));
  // Without a plan both counts are 0, the same as for a plan with nothing to move; the state entry
  // has to be read to tell these apart.
  map["moves"] = r.plan ? static_cast<int>(r.plan->moves.size()) : 0;
  map["landings"] = r.plan ? static_cast<int>(r.plan->landings(0).size()) : 0;
  map["working"] = r.working;
  map["before"] = r.before;
  map["done"] = r.done ? QVariant(r.done->placed) : QVariant();
  map["problem"] = r.problem ? QVariant(QString::fromStdString(*r.problem)) : QVariant();
  map["reading"] = optionalVariant(r.reading);
  return map;
}
// Null and undefined both close the sheet; any other value is ignored, so a refine cannot be put
// in place through this property.
void Tidier::setRefiningValue(const QVariant& value) {
  // The views only ever close the sheet.
  if (value.isNull() || !value.isValid()) setRefining(std::nullopt);
}
// Text that names no layout is ignored and leaves the current one.
void Tidier::setLayoutText(const QString& text) {
  if (auto layout = tidyLayoutFromString(text.toStdString())) setLayout(*layout);
}
QVariant Tidier::prefixesValue() const { return variantOf(json::encode(state_.prefixes)); }
void Tidier::setModeText(const QString& text) {
  if (text == "copy") setMode(TidyMode::copy);
  if (text == "inPlace") setMode(TidyMode::inPlace);
}
QVariant Tidier::undatedValue() const {
  return state_.undated ? QVariant(QString(vessik::toString(*state_.undated))) : QVariant();
}
// Null or undefined takes the answer back, and an unknown word changes nothing. The words are
// compared exactly, including case.
void Tidier::setUndatedValue(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return setUndated(std::nullopt);
  if (value.toString() == "folder") setUndated(TidyOptions::Undated::folder);
  if (value.toString() == "fileDate") setUndated(TidyOptions::Undated::fileDate);
}
QString Tidier::targetText() const {
  return state_.target ? QString::fromStdString(state_.target->string()) : QString();
}
// Mirrors targetText, where an empty string stands for no target. Without this test an empty path
// would be stored as a chosen target.
void Tidier::setTargetText(const QString& text) {
  if (text.isEmpty()) return setTarget(std::nullopt);
  setTarget(std::filesystem::path(text.toStdString()));
}

// Reads the time through the service, so a clock passed in with the services governs it; the
// constructor makes sure there is one.
Date Tidier::now() const { return services_.clock->now(); }

}  // namespace vessik::app
