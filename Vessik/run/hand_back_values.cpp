// What the Hand back column reads of the run model, as QML values, and what it calls.
#include <QStringList>

#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/notes_state_json.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// Turns the run state into the Qt values the Hand back column reads, and takes the column's
// requests back to the run model. The getters build a fresh value on every call, and
// notifyHandBack() picks the signal that tells the column to read again. Text whose bytes may not
// be UTF-8 goes out through shown(), which can change it. The reveal methods therefore look for
// the entry whose shown text matches what QML sent, and pass on that entry's own bytes.
QString shown(const std::string& bytes) {
  return QString::fromStdString(replacingInvalidUtf8(bytes));
}

}  // namespace

// One signal stands for a group of fields, so a change to any one of them makes the column read
// the whole group again. A field without a case emits nothing here, so a new field that a getter
// below reads needs its own case.
void RunModel::notifyHandBack(Field field) {
  switch (field) {
    case Field::reviewFlags:
    case Field::reviewing:
    case Field::reviewChecked:
      Q_EMIT reviewChanged();
      break;
    case Field::newFiles:
    case Field::keptFiles:
    case Field::targets:
    case Field::copyCount:
      Q_EMIT filedFoldersChanged();
      break;
    case Field::notesJob:
      Q_EMIT notesStateChanged();
      break;
    case Field::handBackAdvice:
    case Field::cameraNameSuggestion:
    case Field::cameraNameAnswered:
    case Field::ticketImages:
    case Field::shareRunVideo:
    case Field::shareVessikOffered:
    case Field::blockedError:
      Q_EMIT handBackChanged();
      break;
    default:
      break;
  }
}

QVariantList RunModel::reviewFlagsValue() const {
  QVariantList flags;
  flags.reserve(static_cast<qsizetype>(state_.reviewFlags.size()));
  // Only the reason goes through toJson(), on a flag with an empty path and detail, so the raw
  // bytes of those two texts stay out of the JSON step. shown() cleans them separately.
  for (const ReviewFlag& flag : state_.reviewFlags) {
    // The reason's case name as the flag's JSON gives it; the texts as text.
    const ReviewFlag plain{"", flag.reason, ""};
    flags.append(QVariantMap{{"path", shown(flag.path)},
                             {"reason", jsonVariant(toJson(plain)).toMap().value("reason")},
                             {"detail", shown(flag.detail)}});
  }
  return flags;
}

// Without advice the value is an invalid QVariant, which QML sees as undefined. Advice without a
// receipt text still gives a map with its source, and only receiptSummary is invalid.
QVariant RunModel::handBackAdviceValue() const {
  if (!state_.handBackAdvice) return {};
  const auto& receipt = state_.handBackAdvice->output.receiptSummary;
  return QVariantMap{
      {"receiptSummary", receipt ? QVariant(QString::fromStdString(*receipt)) : QVariant()},
      {"source", QString::fromUtf8(agent::rawValue(state_.handBackAdvice->source))}};
}

QVariant RunModel::cameraNameSuggestionValue() const {
  return state_.cameraNameSuggestion
             ? QVariant(QString::fromStdString(*state_.cameraNameSuggestion))
             : QVariant();
}

QStringList RunModel::ticketImagesValue() const {
  QStringList images;
  for (const auto& image : state_.ticketImages) images.append(shown(image.string()));
  return images;
}

QVariant RunModel::shareRunVideoValue() const {
  return state_.shareRunVideo ? QVariant(shown(state_.shareRunVideo->string())) : QVariant();
}

QVariant RunModel::blockedErrorValue() const {
  if (!state_.blockedError) return {};
  return QVariantMap{{"code", QString::fromStdString(state_.blockedError->code)},
                     {"message", QString::fromStdString(state_.blockedError->message)}};
}

// Without a setup store to ask, library notes count as switched on.
bool RunModel::libraryNotesOn() const {
  return services_.setup ? services_.setup->libraryNotes() : true;
}

QVariantList RunModel::filedFoldersValue() const {
  QVariantList rows;
  for (const FiledFolder& folder : filedFolders())
    rows.append(QVariantMap{
        {"folder", shown(folder.folder)}, {"files", folder.files}, {"newCount", folder.newCount}});
  return rows;
}

// notesState() returns a copy, so the cleaning here changes only what QML gets. The job keeps the
// real folder path and names.
QVariant RunModel::notesStateValue() const {
  // Names from drives and messages from the system may hold bytes that are not UTF-8.
  NotesState state = notesState();
  for (auto& drive : state.result.drives) drive = replacingInvalidUtf8(drive);
  state.result.folder = replacingInvalidUtf8(state.result.folder.string());
  state.message = replacingInvalidUtf8(state.message);
  return jsonVariant(notesStateJson(state));
}

QVariantList RunModel::handBackNotesValue() const {
  QVariantList notes;
  for (const AgentSuggestion& note : handBackNotes())
    notes.append(QVariantMap{{"tool", QString::fromUtf8(agent::rawValue(note.tool))},
                             {"label", QString::fromStdString(note.label)}});
  return notes;
}

QVariant RunModel::escalationValue() const {
  const auto escalation = this->escalation();
  if (!escalation) return {};
  QStringList items;
  for (const auto& item : escalation->items) items.append(shown(item));
  return QVariantMap{{"kind", QString::fromUtf8(agent::rawValue(escalation->kind))},
                     {"heading", QString::fromStdString(escalation->heading)},
                     {"items", items}};
}

// The first folder whose shown text equals the argument is opened by its stored bytes, and the
// search ends there. Text that matches none is used as a path itself.
void RunModel::revealFolder(const QString& folder) {
  // The row shows the folder as text; its own bytes are what the drive holds.
  for (const FiledFolder& filed : filedFolders()) {
    if (shown(filed.folder) == folder) {
      revealFolder(filed.folder);
      return;
    }
  }
  revealFolder(folder.toStdString());
}

void RunModel::revealFile(const QString& path) { revealFiles(QStringList{path}); }

// Each path starts as the UTF-8 bytes of its text, which is already right for a name that shown()
// left alone. A match among the flags, the ticket images or the run video replaces it with the
// stored path. The loops don't stop at a match, so the last one found counts. Paths that match
// nothing are still passed on, in the order given.
void RunModel::revealFiles(const QStringList& paths) {
  std::vector<std::filesystem::path> items;
  for (const QString& path : paths) {
    std::filesystem::path item = path.toStdString();
    // A path the window was given as text goes back to the bytes it was made from.
    for (const ReviewFlag& flag : state_.reviewFlags)
      if (shown(flag.path) == path) item = flag.path;
    for (const auto& image : state_.ticketImages)
      if (shown(image.string()) == path) item = image;
    if (state_.shareRunVideo && shown(state_.shareRunVideo->string()) == path)
      item = *state_.shareRunVideo;
    items.push_back(std::move(item));
  }
  revealFiles(items);
}

// Both QML entry points end here: revealFile() wraps its path in a list of one. An empty list, or
// a model without a desktop service, does nothing.
void RunModel::revealFiles(const std::vector<std::filesystem::path>& paths) {
  if (paths.empty() || !services_.desktop) return;
  services_.desktop->reveal(paths);
}

// The next card is checked in with its own autopilot value, and without a next card nothing
// happens.
void RunModel::checkInNextCard() {
  if (const std::optional<DeskCard> next = nextCard()) checkIn(next->volume, next->autopilot);
}

}  // namespace vessik::app
