#include "Vessik/library/sorted_shoot_model.hpp"

#include <QStandardPaths>
#include <cmath>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/library/tile_subtitle.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "Vessik/sortwords/hub_layout.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

const char* const xmemlMessage =
    "For Premiere Pro or DaVinci Resolve: each collection becomes a bin. The footage stays where "
    "it is.";
const char* const fcpxmlMessage =
    "For Final Cut Pro or DaVinci Resolve: each collection becomes a keyword collection. The "
    "footage stays where it is.";

std::optional<fs::path> desktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  std::error_code error;
  if (desktop.isEmpty() || !fs::is_directory(desktop.toStdString(), error)) return std::nullopt;
  return fs::path(desktop.toStdString());
}

}  // namespace

SortedShootModel::SortedShootModel(SortedShootRef ref, LibraryServices services, QObject* parent)
    : QObject(parent),
      ref_(std::move(ref)),
      services_(LibraryServices::ofThisComputer(std::move(services))) {
  shoot_.folder = ref_.folder;
  shoot_.made = services_.clock->now();
  for (const fs::path& root : ref_.roots) {
    if (services_.isPresent(root)) {
      root_ = root;
      break;
    }
  }
  if (!root_) return;
  auto saved = services_.loadCollections(*root_, ref_.notes);
  if (const auto it = saved.find(ref_.folder); it != saved.end()) shoot_ = std::move(it->second);
  notes_ = shootNotes(shoot_, services_.readCatalog(*root_, ref_.notes));
  index_ = ShootIndex(shoot_, notes_);
}

// ---- Setters ----------------------------------------------------------------------------------

void SortedShootModel::setShoot(ShootCollections shoot) {
  if (shoot == shoot_) return;
  shoot_ = std::move(shoot);
  index_ = ShootIndex(shoot_, notes_);
  emit shootChanged();
}

void SortedShootModel::setChecked(std::set<std::string> checked) {
  if (checked == checked_) return;
  checked_ = std::move(checked);
  emit checkedChanged();
}

void SortedShootModel::setQuery(std::string query) {
  if (query == query_) return;
  query_ = std::move(query);
  emit queryChanged();
}

void SortedShootModel::setExpanded(std::set<std::string> expanded) {
  if (expanded == expanded_) return;
  expanded_ = std::move(expanded);
  emit expandedChanged();
}

void SortedShootModel::setHovered(std::optional<std::string> hovered) {
  if (hovered == hovered_) return;
  hovered_ = std::move(hovered);
  emit hoveredChanged();
}

void SortedShootModel::setPreview(std::optional<fs::path> preview) {
  if (preview == preview_) return;
  preview_ = std::move(preview);
  emit previewChanged();
}

void SortedShootModel::setLastClicked(std::optional<std::string> path) {
  if (path == lastClicked_) return;
  lastClicked_ = std::move(path);
  emit lastClickedChanged();
}

// ---- Looking and checking ---------------------------------------------------------------------

bool SortedShootModel::matches(const std::string& path, const FootageCollection& collection) const {
  return pathMatches(path, collection, notes_, searchNeedle(query_));
}

std::vector<std::string> SortedShootModel::visiblePaths(const FootageCollection& collection) const {
  return app::visiblePaths(shoot_, index_, collection, notes_, searchNeedle(query_));
}

std::vector<FootageCollection> SortedShootModel::visibleCollections() const {
  return app::visibleCollections(shoot_, notes_, searchNeedle(query_));
}

std::vector<std::string> SortedShootModel::visibleOrder() const {
  return app::visibleOrder(shoot_, index_, notes_, searchNeedle(query_));
}

std::vector<FootageCollection> SortedShootModel::otherCollections(const std::string& path,
                                                                  const std::string& id) const {
  std::vector<FootageCollection> out;
  for (const FootageCollection& c : shoot_.collectionsContaining(path))
    if (c.id != id) out.push_back(c);
  return out;
}

void SortedShootModel::click(const std::string& path, bool extend) {
  // Only a range needs the order (a folder may hold tens of thousands of files).
  const std::vector<std::string> order =
      extend && lastClicked_ ? visibleOrder() : std::vector<std::string>();
  setChecked(clicked(checked_, order, lastClicked_, path, extend));
  setLastClicked(path);
}

void SortedShootModel::toggle(const FootageCollection& collection) {
  setChecked(toggled(checked_, visiblePaths(collection)));
}

void SortedShootModel::checkAllVisible() {
  std::set<std::string> checked = checked_;
  for (std::string& path : visibleOrder()) checked.insert(std::move(path));
  setChecked(std::move(checked));
}

void SortedShootModel::clearChecked() { setChecked({}); }

void SortedShootModel::togglePreview() {
  const std::optional<std::string> path = hovered_ ? hovered_ : lastClicked_;
  if (!path) return;
  if (preview_) {
    setPreview(std::nullopt);
    return;
  }
  setPreview(fileOf(*path));
}

std::optional<fs::path> SortedShootModel::fileOf(const std::string& path) const {
  if (!root_) return std::nullopt;
  // Paths come from a file on the drive: one that would leave the folder is never followed.
  return joinInside(*root_, path);
}

std::vector<fs::path> SortedShootModel::checkedURLs() const {
  std::vector<fs::path> out;
  if (!root_) return out;
  for (const std::string& path : checkedInOrder(checked_, visibleOrder()))
    if (auto file = fileOf(path)) out.push_back(std::move(*file));
  return out;
}

std::string SortedShootModel::headline() const {
  return app::headline(index_.pathCount(), notes_, services_.clock->now());
}

std::string SortedShootModel::summary(const FootageCollection& collection) const {
  return rowSummary(shoot_, index_, collection, notes_, searchNeedle(query_));
}

// ---- Actions ----------------------------------------------------------------------------------

void SortedShootModel::rename(const FootageCollection& collection, const std::string& namePart) {
  const auto [name, dates] = app::nameParts(collection);
  renameCollection(collection.id, dates ? namePart + ", " + *dates : namePart);
}

void SortedShootModel::renameCollection(const std::string& id, const std::string& name) {
  if (id == FootageCollection::otherID) return;
  ShootCollections next = shoot_;
  if (!next.rename(id, name)) return;
  setShoot(std::move(next));
  for (const fs::path& root : ref_.roots) {
    if (!services_.isPresent(root)) continue;
    try {
      services_.saveCollections(shoot_, root, ref_.notes);
    } catch (const std::exception& error) {
      logLine(std::string("sort: couldn't save the rename: ") + error.what());
    }
  }
}

void SortedShootModel::makeShareClip() {
  if (makingClip_) return;
  makingClip_ = true;
  emit makingClipChanged();
  HubShareData data;
  data.folder = title();
  data.total = static_cast<int>(shoot_.allPaths().size());
  data.collections = static_cast<int>(shoot_.collections.size());
  data.destinations = hubLayout({}, shoot_.collections);
  const auto clip = services_.sharing->writeVideo(data);
  if (clip != shareClip_) {
    shareClip_ = clip;
    emit shareClipChanged();
  }
  // The picture is made even when the video could not be.
  const auto still = services_.sharing->writePNG(data);
  if (still != shareStill_) {
    shareStill_ = still;
    emit shareStillChanged();
  }
  makingClip_ = false;
  emit makingClipChanged();
  if (shareClip_ && clip) {
    ++shareRequest_;
    emit shareRequestChanged();
  }
}

std::vector<EditorExport::Clip> SortedShootModel::exportClips() const {
  if (!root_) return {};
  std::vector<FileNote> notes;
  notes.reserve(notes_.size());
  for (const auto& [path, note] : notes_) notes.push_back(note);
  std::optional<std::set<std::string>> chosen;
  if (!checked_.empty()) chosen = checked_;
  return EditorExport::gatherClips(shoot_, notes, *root_, chosen);
}

std::string SortedShootModel::exportText(bool xmeml) const {
  const std::string project = title() + ", sorted";
  return xmeml ? EditorExport::exportXMEML(exportClips(), project)
               : EditorExport::exportFCPXML(exportClips(), project);
}

void SortedShootModel::exportProject(bool xmeml) {
  pendingExport_ = xmeml;
  const auto folder = desktopFolder();
  emit exportAsked(QString::fromStdString(exportFileName(title(), xmeml)),
                   folder ? QString::fromStdString(folder->string()) : QString(),
                   xmeml ? xmemlMessage : fcpxmlMessage);
}

bool SortedShootModel::answerExport(const QString& path) {
  if (!pendingExport_ || path.isEmpty()) return false;
  const bool xmeml = *pendingExport_;
  pendingExport_.reset();
  const fs::path file = path.toStdString();
  try {
    writeFileAtomically(file, exportText(xmeml));
  } catch (const std::exception& error) {
    logLine(std::string("export: ") + error.what());
    return false;
  }
  services_.desktop->reveal({file});
  return true;
}

void SortedShootModel::openInFinalCut() {
  const std::optional<fs::path> editor = finalCutURL();
  if (!editor) return;
  const fs::path file = services_.exportsFolder / exportFileName(title(), false);
  const std::optional<Command> command = entryCommand(*editor, file);
  if (!command) {
    logLine("export: the editor's entry " + editor->string() + " gives no command to run");
    return;
  }
  try {
    fs::create_directories(services_.exportsFolder);
    writeFileAtomically(file, exportText(false));
  } catch (const std::exception& error) {
    logLine(std::string("export: ") + error.what());
    return;
  }
  if (!services_.launch(*command)) logLine("export: could not start " + command->program);
}

void SortedShootModel::showInFinder() {
  if (!root_) return;
  if (ref_.folder.empty()) {
    services_.desktop->reveal({*root_});
  } else if (auto folder = joinInside(*root_, ref_.folder)) {
    services_.desktop->reveal({*folder});
  }
}

QStringList SortedShootModel::collectionNames() const {
  QStringList names;
  for (const auto& collection : shoot_.collections)
    names.append(QString::fromStdString(collection.name));
  return names;
}

QString SortedShootModel::hoveredPath() const {
  return hovered_ ? QString::fromStdString(*hovered_) : QString();
}

void SortedShootModel::setHoveredPath(const QString& path) {
  setHovered(path.isEmpty() ? std::nullopt : std::optional(path.toStdString()));
}

bool SortedShootModel::isChecked(const QString& path) const {
  return checked_.contains(path.toStdString());
}

QString SortedShootModel::filePath(const QString& path) const {
  const auto file = fileOf(path.toStdString());
  return file ? QString::fromStdString(file->string()) : QString();
}

QStringList SortedShootModel::checkedFiles() const {
  QStringList out;
  for (const fs::path& file : checkedURLs()) out.push_back(QString::fromStdString(file.string()));
  return out;
}

QString SortedShootModel::subtitleOf(const QString& path) const {
  const auto it = notes_.find(path.toStdString());
  return QString::fromStdString(tileSubtitle(it == notes_.end() ? nullptr : &it->second));
}

QString SortedShootModel::lengthOf(const QString& path) const {
  const auto it = notes_.find(path.toStdString());
  // A length that is not finite has no clock form: no badge rather than a made-up one.
  if (it == notes_.end() || !it->second.seconds || !std::isfinite(*it->second.seconds)) return {};
  return QString::fromStdString(clockText(*it->second.seconds));
}

QVariantMap SortedShootModel::alsoIn(const QString& path, const QString& rowID) const {
  std::vector<std::string> shortNames, fullNames;
  for (const FootageCollection& other : otherCollections(path.toStdString(), rowID.toStdString())) {
    shortNames.push_back(nameParts(other).first);
    fullNames.push_back(other.name);
  }
  return {{"short", QString::fromStdString(listPhrase(shortNames))},
          {"full", QString::fromStdString(listPhrase(fullNames))}};
}

void SortedShootModel::previewPath(const QString& path) { setPreview(fileOf(path.toStdString())); }

void SortedShootModel::revealChecked() {
  const std::vector<fs::path> files = checkedURLs();
  if (!files.empty()) services_.desktop->reveal(files);
}

QVariantList SortedShootModel::visibleRows() const {
  QVariantList rows;
  for (const FootageCollection& collection : visibleCollections()) {
    QStringList paths;
    for (const std::string& path : visiblePaths(collection))
      paths.push_back(QString::fromStdString(path));
    rows.push_back(QVariantMap{{"id", QString::fromStdString(collection.id)},
                               {"name", QString::fromStdString(collection.name)},
                               {"paths", paths}});
  }
  return rows;
}

}  // namespace vessik::app
