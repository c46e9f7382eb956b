/*
 * Holds one sorted folder's collections and notes with what is checked, searched, expanded,
 * hovered and previewed, and turns them into rows, exports and a share clip. Collection paths are
 * relative to the root, and fileOf turns them into files. Setters drop the caches their value
 * feeds before they signal, so listeners read fresh values. Rows are built on first read; until
 * then a change just marks them stale. index_ and holders_ are derived from shoot_, so new
 * collections must come in through setShoot. Clip work runs on a job's threads and comes back
 * through the relay.
 */
#include "Vessik/library/sorted_shoot_model.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/library/tile_subtitle.hpp"
#include "Vessik/run/background.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "Vessik/sortwords/folder_view_words.hpp"
#include "Vessik/sortwords/hub_layout.hpp"
#include "Vessik/sortwords/sheet_words.hpp"
#include "engine/collections/plain_order.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/devices/media_capture_dates.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

const char* const xmemlMessage =
    "For Premiere Pro or DaVinci Resolve: each collection becomes a bin. The footage stays where "
    "it is.";
const char* const fcpxmlMessage =
    "For Final Cut Pro or DaVinci Resolve: each collection becomes a keyword collection. The "
    "footage stays where it is.";

QString quotedText(const std::string& text) {
  // A JSON string: quotes, backslashes and line feeds escaped.
  const QByteArray json =
      QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
  // A JSON document needs an array or object at its root, so the text is wrapped and the brackets
  // cut off again: the text ab gives ["ab"], 6 bytes, and mid(1, 4) leaves "ab" with its quotes.
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

std::optional<fs::path> desktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // With an error code, a path that can't be examined counts as no folder instead of throwing.
  std::error_code error;
  if (desktop.isEmpty() || !fs::is_directory(desktop.toStdString(), error)) return std::nullopt;
  return fs::path(desktop.toStdString());
}

}  // namespace

SortedShootModel::SortedShootModel(SortedShootRef ref, LibraryServices services, QObject* parent)
    : QObject(parent),
      ref_(std::move(ref)),
      services_(LibraryServices::ofThisComputer(std::move(services))),
      relay_(std::make_shared<GuiRelay>(this)),
      rows_(new ShootRowList(this)) {
  // These defaults stand when no root is present or nothing was saved for the folder, so the model
  // still has a folder and a time to show.
  shoot_.folder = ref_.folder;
  shoot_.made = services_.clock->now();
  // Roots are tried in the order of the ref and the first one present is kept for reading, though
  // a rename is later saved to every present root.
  for (const fs::path& root : ref_.roots) {
    if (services_.isPresent(root)) {
      root_ = root;
      break;
    }
  }
  if (!root_) return;
  auto saved = services_.loadCollections(*root_, ref_.notes);
  if (const auto it = saved.find(ref_.folder); it != saved.end()) shoot_ = std::move(it->second);
  // The notes are worked out for the loaded collections and the index needs both, so the order of
  // these steps matters.
  notes_ = shootNotes(shoot_, services_.readCatalog(*root_, ref_.notes));
  indexShoot();
}

SortedShootModel::~SortedShootModel() {
  // Nothing comes back once the model goes; the clip stops, and is waited for, leaving no file.
  relay_->detach();
  // Detaching had to come first: an answer that arrives during this wait would otherwise reach a
  // model that is being destroyed.
  shareJob_.reset();
}

// Rebuilds the lookups that depend on shoot_. holders_ maps a path's plain key to positions in the
// collections: if collection 0 lists a and b and collection 1 lists b, then a gives {0} and b
// gives {0, 1}. The positions mean nothing once the collections change, so this must run after
// each replacement.
void SortedShootModel::indexShoot() {
  index_ = ShootIndex(shoot_, notes_);
  holders_.clear();
  for (std::size_t at = 0; at < shoot_.collections.size(); ++at) {
    for (const std::string& path : shoot_.collections[at].paths) {
      std::vector<std::size_t>& holding = holders_[Collections::plainKey(path)];
      // A collection listing a path twice holds it once.
      if (holding.empty() || holding.back() != at) holding.push_back(at);
    }
  }
}

// ---- Setters ----------------------------------------------------------------------------------

void SortedShootModel::setShoot(ShootCollections shoot) {
  // The index is rebuilt before anything that reads it, and the rows are marked stale before
  // shootChanged, so a listener that asks for them doesn't get the old ones. The strips are
  // dropped here and not in setQuery because they ignore the search.
  if (shoot == shoot_) return;
  shoot_ = std::move(shoot);
  indexShoot();
  order_.reset();
  strips_.reset();
  rowsMayChange();
  Q_EMIT shootChanged();
  checkedFilesMayChange();
}

void SortedShootModel::setChecked(std::set<std::string> checked) {
  if (checked == checked_) return;
  checked_ = std::move(checked);
  trace(QString("set: checked = %1 files").arg(checked_.size()));
  // Stale rows are left alone: refreshRows marks them from checked_ when it rebuilds them.
  if (!rowsStale_) rows_->markChecked(checked_);
  Q_EMIT checkedChanged();
  checkedFilesMayChange();
}

void SortedShootModel::setQuery(std::string query) {
  if (query == query_) return;
  query_ = std::move(query);
  order_.reset();
  trace("set: query = " + quotedText(query_));
  rowsMayChange();
  Q_EMIT queryChanged();
  checkedFilesMayChange();
}

void SortedShootModel::setExpanded(std::set<std::string> expanded) {
  if (expanded == expanded_) return;
  expanded_ = std::move(expanded);
  order_.reset();
  trace(QString("set: expanded = %1").arg(expandedIds().join(", ")));
  Q_EMIT expandedChanged();
  checkedFilesMayChange();
}

void SortedShootModel::setHovered(std::optional<std::string> hovered) {
  if (hovered == hovered_) return;
  hovered_ = std::move(hovered);
  trace("set: hovered = " + (hovered_ ? quotedText(*hovered_) : QString("none")));
  Q_EMIT hoveredChanged();
}

void SortedShootModel::setPreview(std::optional<fs::path> preview) {
  if (preview == preview_) return;
  preview_ = std::move(preview);
  trace("set: preview = " + (preview_ ? quotedText(preview_->string()) : QString("none")));
  Q_EMIT previewChanged();
}

void SortedShootModel::setShareClip(std::optional<fs::path> clip) {
  if (clip == shareClip_) return;
  shareClip_ = std::move(clip);
  Q_EMIT shareClipChanged();
}

void SortedShootModel::setShareStill(std::optional<fs::path> still) {
  if (still == shareStill_) return;
  shareStill_ = std::move(still);
  Q_EMIT shareStillChanged();
}

void SortedShootModel::setMakingClip(bool making) {
  if (making == makingClip_) return;
  makingClip_ = making;
  Q_EMIT makingClipChanged();
}

void SortedShootModel::setLastClicked(std::optional<std::string> path) {
  if (path == lastClicked_) return;
  lastClicked_ = std::move(path);
  Q_EMIT lastClickedChanged();
}

// ---- Looking and checking ---------------------------------------------------------------------

bool SortedShootModel::matches(const std::string& path, const FootageCollection& collection) const {
  return pathMatches(path, collection, notes_, searchNeedle(query_));
}

std::vector<std::string> SortedShootModel::visiblePaths(const FootageCollection& collection) const {
  // The qualifier picks the free function; without it the name would find this member.
  return app::visiblePaths(shoot_, index_, collection, notes_, searchNeedle(query_));
}

std::vector<FootageCollection> SortedShootModel::visibleCollections() const {
  ++counts_.visibleCollections;
  return app::visibleCollections(shoot_, notes_, searchNeedle(query_));
}

// The reference lasts until setShoot, setQuery or setExpanded drops the cached order, so a caller
// that triggers one of those while walking it needs a copy.
const std::vector<std::string>& SortedShootModel::visibleOrder() const {
  // The tray reads it on every check: a folder may hold tens of thousands of files.
  if (order_) return *order_;
  // Counted past the early return, so the counter shows how often the order was really worked out,
  // not how often it was read.
  ++counts_.visibleOrder;
  order_ = app::visibleOrder(shoot_, index_, notes_, searchNeedle(query_));
  return *order_;
}

// Finds the other holders through holders_ instead of scanning every collection. For a path held
// at {0, 1}, asking with the id of collection 0 gives a copy of collection 1.
std::vector<FootageCollection> SortedShootModel::otherCollections(const std::string& path,
                                                                  const std::string& id) const {
  std::vector<FootageCollection> out;
  const auto it = holders_.find(Collections::plainKey(path));
  if (it == holders_.end()) return out;
  for (const std::size_t at : it->second)
    if (shoot_.collections[at].id != id) out.push_back(shoot_.collections[at]);
  return out;
}

void SortedShootModel::click(const std::string& path, bool extend) {
  trace("call: click(" + quotedText(path) + (extend ? ", shift)" : ")"));
  // Only a range needs the order (a folder may hold tens of thousands of files).
  const std::vector<std::string> order =
      extend && lastClicked_ ? visibleOrder() : std::vector<std::string>();
  setChecked(clicked(checked_, order, lastClicked_, path, extend));
  // This must follow the call to clicked, which still needs the earlier click as the other end of
  // a range.
  setLastClicked(path);
}

void SortedShootModel::toggle(const FootageCollection& collection) {
  trace("call: toggle(" + QString::fromStdString(collection.id) + ")");
  // Just the collection's files that pass the search are handed over, so a toggle during a search
  // doesn't take in the hidden ones.
  setChecked(toggled(checked_, visiblePaths(collection)));
}

void SortedShootModel::checkAllVisible() {
  trace("call: checkAllVisible()");
  // Starts from the current checks, so files checked earlier and now hidden by the search stay
  // checked.
  std::set<std::string> checked = checked_;
  // The order is cached, so both calls return the same vector, as a pair of iterators requires.
  checked.insert(visibleOrder().begin(), visibleOrder().end());
  setChecked(std::move(checked));
}

void SortedShootModel::clearChecked() {
  trace("call: clearChecked()");
  setChecked({});
}

void SortedShootModel::togglePreview() {
  trace("call: togglePreview()");
  // The hovered file wins over the last clicked one. When a preview is already open it is closed,
  // not switched to that file.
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

// Gives none without a root. A path that fileOf refuses is left out, so the result can be shorter
// than the set of checks.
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
  // The caller edits the name without its dates, and they are put back here: for a trip whose
  // dates read 3-5 May, the name part Oslo is stored as "Oslo, 3-5 May".
  const auto [name, dates] = app::nameParts(collection);
  renameCollection(collection.id, dates ? namePart + ", " + *dates : namePart);
}

void SortedShootModel::renameCollection(const std::string& id, const std::string& name) {
  trace("call: renameCollection(" + QString::fromStdString(id) + ", " + quotedText(name) + ")");
  if (id == FootageCollection::otherID) return;
  // The rename is tried on a copy, because setShoot compares with the current collections and
  // would take a change made in place for no change.
  ShootCollections next = shoot_;
  if (!next.rename(id, name)) return;
  setShoot(std::move(next));
  // The new name is already shown by now. A root that can't be written is logged and the loop goes
  // on to the next, so one failure doesn't keep the name from the other copies.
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
  trace("call: makeShareClip()");
  // The flag allows one job at a time and stays up until shareClipMade lowers it.
  if (makingClip_) return;
  makingClip_ = true;
  Q_EMIT makingClipChanged();
  // What the job needs is copied here on the GUI thread. Its callback captures the model's pointer
  // just to hand it on through the relay, and must not read the model from the job's thread.
  HubShareData data;
  data.folder = title();
  data.total = static_cast<int>(shoot_.allPaths().size());
  data.collections = static_cast<int>(shoot_.collections.size());
  data.destinations = hubLayout({}, shoot_.collections);
  // The clip is painted and encoded on the job's threads, and the picture is written there
  // after it (even when the clip failed), so the window keeps drawing; both come back together.
  shareJob_ =
      services_.sharing->startVideo(data, [this, sharing = services_.sharing, relay = relay_,
                                           data](std::optional<std::filesystem::path> clip) {
        auto still = sharing->writePNG(data);
        // The relay drops the answer once the model has gone.
        relay->post([this, clip = std::move(clip), still = std::move(still)]() mutable {
          shareClipMade(std::move(clip), std::move(still));
        });
      });
}

// Runs on the GUI thread through the relay. The flag is lowered after the clip and the still are
// set, so a listener to makingClipChanged finds the new files. The share request comes last and
// needs a clip; after a failed clip only the flag and any changed files are announced.
void SortedShootModel::shareClipMade(std::optional<fs::path> clip, std::optional<fs::path> still) {
  // The job has called its last: waiting for its threads to end is short.
  shareJob_.reset();
  if (clip != shareClip_) {
    shareClip_ = std::move(clip);
    Q_EMIT shareClipChanged();
  }
  if (still != shareStill_) {
    shareStill_ = std::move(still);
    Q_EMIT shareStillChanged();
  }
  makingClip_ = false;
  Q_EMIT makingClipChanged();
  if (shareClip_) {
    ++shareRequest_;
    Q_EMIT shareRequestChanged();
  }
}

std::vector<EditorExport::Clip> SortedShootModel::exportClips() const {
  if (!root_) return {};
  std::vector<FileNote> notes;
  notes.reserve(notes_.size());
  for (const auto& [path, note] : notes_) notes.push_back(note);
  // With nothing checked, no choice is passed at all, which is different from passing an empty
  // choice.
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
  trace(QString("call: export(%1)").arg(xmeml ? "true" : "false"));
  // Stored before the signal because a listener may answer during it. A second export asked before
  // the first is answered replaces its format.
  pendingExport_ = xmeml;
  const auto folder = desktopFolder();
  Q_EMIT exportAsked(QString::fromStdString(exportFileName(title(), xmeml)),
                     folder ? QString::fromStdString(folder->string()) : QString(),
                     xmeml ? xmemlMessage : fcpxmlMessage);
}

bool SortedShootModel::answerExport(const QString& path) {
  if (!pendingExport_ || path.isEmpty()) return false;
  const bool xmeml = *pendingExport_;
  // Cleared before writing, so one question takes one answer: after a failed write, exportProject
  // has to ask again. The text is gathered now, so checks changed since the question count.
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
  trace("call: openInFinalCut()");
  const std::optional<fs::path> editor = finalCutURL();
  if (!editor) return;
  const fs::path file = services_.exportsFolder / exportFileName(title(), false);
  // Worked out before anything is written, so an entry without a command leaves no file or folder
  // behind.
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
  trace("call: showInFinder()");
  if (!root_) return;
  // An empty folder stands for the root itself. Any other is joined to the root, and one that
  // would lead outside it reveals nothing.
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
  // An empty string stands for no hovered file, the same form hoveredPath gives back.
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

// The changes of checks, search, collections and root end here. checkedFiles_ is the list last
// announced, so a change that leads to the same files sends no signal.
void SortedShootModel::checkedFilesMayChange() {
  // Nothing checked, nothing to work out: a keystroke of the search costs no visible order.
  QStringList files = checked_.empty() ? QStringList() : checkedFiles();
  if (files == checkedFiles_) return;
  checkedFiles_ = std::move(files);
  Q_EMIT checkedFilesChanged();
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

// Names the other collections that hold the file, leaving out the row that asks. The short form
// drops trip dates and the full form keeps them.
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

// Works everything out anew on each call, unlike rows(), which keeps its result until the
// collections or the search change.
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

// ---- The folder view --------------------------------------------------------------------------

void SortedShootModel::refreshRows() const {
  if (!rowsStale_) return;
  // Cleared before the work starts: sync notifies views, and one that reads rows() or matchCount()
  // in response returns at once instead of starting a second rebuild.
  rowsStale_ = false;
  // One pass over the collections per change of them or of the search, however many rows and
  // lines read it.
  ++counts_.visibleCollections;
  ++counts_.visibleOrder;
  const std::string needle = searchNeedle(query_);
  // The empty needle makes strips ignore the search, so they outlast a query. There is one per
  // collection, in the same order, even for those that get no row below.
  if (!strips_) {
    strips_.emplace();
    for (const FootageCollection& collection : shoot_.collections) {
      std::vector<std::string> strip = app::visiblePaths(shoot_, index_, collection, notes_, "");
      // The minimum keeps resize from growing a short strip with empty paths: a collection of one
      // file keeps just that one.
      strip.resize(std::min(strip.size(), collapsedRowFiles));
      strips_->push_back(std::move(strip));
    }
  }
  std::vector<ShootRow> rows;
  std::unordered_set<std::string_view> distinct;
  for (std::size_t at = 0; at < shoot_.collections.size(); ++at) {
    const FootageCollection& collection = shoot_.collections[at];
    std::vector<std::string> paths = app::visiblePaths(shoot_, index_, collection, notes_, needle);
    // No file passes, so there is no row. The loop still counts the position, which keeps the
    // lookup in strips_ right for later collections.
    if (paths.empty()) continue;
    auto [namePart, datePart] = app::nameParts(collection);
    ShootRow row;
    row.id = collection.id;
    row.name = collection.name;
    row.countLine = rowCountLine(datePart, rowSummary(shoot_, index_, collection, notes_, needle));
    row.namePart = std::move(namePart);
    row.source = sourceLabel(collection.source);
    row.other = collection.id == FootageCollection::otherID;
    row.total = static_cast<int>(collection.paths.size());
    row.paths = std::move(paths);
    row.strip = (*strips_)[at];
    rows.push_back(std::move(row));
  }
  // A file in two rows counts once: rows with {a, b} and {b, c} give 3, not 4. The views point
  // into the rows' own strings, so the count has to be taken before sync takes the rows over.
  for (const ShootRow& row : rows) distinct.insert(row.paths.begin(), row.paths.end());
  matchCount_ = static_cast<int>(distinct.size());
  rows_->sync(std::move(rows));
  // Rows new to the list start as not all checked, so this has to follow sync.
  rows_->markChecked(checked_);
}

// Before the first read, marking the rows stale is enough. After it, a view holds the row list and
// won't ask for it again, so the rows are brought up to date at once and a changed match count is
// announced.
void SortedShootModel::rowsMayChange() {
  rowsStale_ = true;
  if (!rowsRead_) return;
  const int before = matchCount_;
  refreshRows();
  if (matchCount_ != before) Q_EMIT matchCountChanged();
}

ShootRowList* SortedShootModel::rows() const {
  // From this first read on, rowsMayChange refreshes at once instead of waiting for the next read.
  rowsRead_ = true;
  refreshRows();
  return rows_;
}

int SortedShootModel::matchCount() const {
  rowsRead_ = true;
  refreshRows();
  return matchCount_;
}

QStringList SortedShootModel::expandedIds() const {
  QStringList out;
  for (const std::string& id : expanded_) out.push_back(QString::fromStdString(id));
  return out;
}

QString SortedShootModel::previewFile() const {
  return preview_ ? QString::fromStdString(preview_->string()) : QString();
}

void SortedShootModel::setPreviewFile(const QString& file) {
  setPreview(file.isEmpty() ? std::nullopt : std::optional<fs::path>(file.toStdString()));
}

QString SortedShootModel::shareClipFile() const {
  return shareClip_ ? QString::fromStdString(shareClip_->string()) : QString();
}

QString SortedShootModel::shareStillFile() const {
  return shareStill_ ? QString::fromStdString(shareStill_->string()) : QString();
}

QString SortedShootModel::unpluggedLineText() const {
  return QString::fromStdString(app::unpluggedLine(ref_.labels));
}

// The pointer leads into shoot_ and ends when setShoot replaces the collections.
const FootageCollection* SortedShootModel::collectionOf(const QString& id) const {
  const std::string key = id.toStdString();
  for (const FootageCollection& collection : shoot_.collections)
    if (collection.id == key) return &collection;
  return nullptr;
}

void SortedShootModel::toggleRow(const QString& id) {
  if (const FootageCollection* collection = collectionOf(id)) toggle(*collection);
}

void SortedShootModel::toggleExpanded(const QString& id) {
  std::set<std::string> next = expanded_;
  const std::string key = id.toStdString();
  // erase returns how many it removed: 1 means the row was expanded and is now collapsed, 0 means
  // it wasn't there and is added.
  if (!next.erase(key)) next.insert(key);
  setExpanded(std::move(next));
}

bool SortedShootModel::renameRow(const QString& id, const QString& typed) {
  const FootageCollection* found = collectionOf(id);
  if (!found || found->id == FootageCollection::otherID) return false;
  // Copied because rename ends in setShoot, which replaces the collections that found points into.
  const FootageCollection collection = *found;
  // The typed text is compared with the name without its dates, which is the part being edited. No
  // name back means nothing to store.
  const auto name = committedName(typed.toStdString(), app::nameParts(collection).first);
  if (!name) return false;
  rename(collection, *name);
  return true;
}

void SortedShootModel::requestShare() {
  // A counter rather than a flag, so a second request in a row is still a change of value.
  ++shareRequest_;
  trace(QString("set: shareRequest = %1").arg(shareRequest_));
  Q_EMIT shareRequestChanged();
}

QStringList SortedShootModel::previewFiles() const {
  QStringList out;
  if (!root_) return out;
  for (const std::string& path : visibleOrder())
    if (auto file = fileOf(path)) out.push_back(QString::fromStdString(file->string()));
  return out;
}

void SortedShootModel::stepPreview(int step) {
  if (!preview_) return;
  const QStringList files = previewFiles();
  const qsizetype at = files.indexOf(previewFile());
  // A previewed file that the search has hidden isn't in the list, and the preview then stays as
  // it is. Past this point the list has at least one file, so the upper bound below is not
  // negative.
  if (at < 0) return;
  // Stops at the ends without wrapping: with 5 files, a step of 1 from position 4 gives 5, held to
  // 4, and setPreview sees no change.
  const qsizetype next = std::clamp<qsizetype>(at + step, 0, files.size() - 1);
  setPreviewFile(files[next]);
}

bool SortedShootModel::isClipFile(const QString& file) const {
  return !file.isEmpty() && MediaCaptureDates::isClip(file.toStdString());
}

// Acts once, since a model without a root returns at the first test. The root is cleared before
// the signals so that fileOf already gives nothing when listeners ask. The checks themselves are
// kept, but the announced list of checked files becomes empty.
void SortedShootModel::checkDrive() {
  if (!root_ || services_.isPresent(*root_)) return;
  root_.reset();
  setPreview(std::nullopt);
  Q_EMIT rootChanged();
  checkedFilesMayChange();
}

}  // namespace vessik::app
