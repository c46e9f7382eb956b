/*
 * Tracks which place is shown and serves the collections, cover and folder model of a sort from
 * two maps keyed by its id. collectionsOf carries most reads: it needs a present root, then
 * prefers a live model's collections, then the read cache, then the drive. The picks, and the
 * trips, kinds and hits drawn from them, start there. The place, query and override setters signal
 * only real changes, while refresh and volumesChanged clear the cache and raise the mounts counter
 * so views ask again.
 */
#include "Vessik/library/sorted_library.hpp"

#include "Vessik/sorting/folder_sorter.hpp"
#include "engine/core/safe_path.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

// The object is never deleted, so its destructor can't run during static teardown, when the shared
// sorter it refers to might already be gone.
SortedLibrary& SortedLibrary::shared() {
  static SortedLibrary* library = new SortedLibrary;
  return *library;
}

SortedLibrary::SortedLibrary(FolderSorter* sorter, LibraryServices services, QObject* parent)
    : QObject(parent),
      sorter_(sorter ? *sorter : FolderSorter::shared()),
      services_(LibraryServices::ofThisComputer(std::move(services))) {
  connect(&sorter_, &FolderSorter::sortsChanged, this, [this] {
    // With an override set, sorts() doesn't read the sorter, so a change there alters nothing a
    // view can see.
    if (!sortsOverride_) Q_EMIT sortsChanged();
  });
}

SortedLibrary::~SortedLibrary() = default;

QString SortedLibrary::placeText() const {
  return folder_ ? "folder:" + QString::fromStdString(*folder_) : QStringLiteral("all");
}

void SortedLibrary::showFolder(const std::string& key) {
  if (folder_ == key) return;
  folder_ = key;
  Q_EMIT placeChanged();
}

void SortedLibrary::showAll() {
  if (!folder_) return;
  folder_.reset();
  Q_EMIT placeChanged();
}

void SortedLibrary::setQuery(std::string query) {
  if (query == query_) return;
  query_ = std::move(query);
  Q_EMIT queryChanged();
}

void SortedLibrary::setSortsOverride(std::optional<std::vector<RecentSort>> sorts) {
  if (sorts == sortsOverride_) return;
  sortsOverride_ = std::move(sorts);
  Q_EMIT sortsChanged();
}

const std::vector<RecentSort>& SortedLibrary::sorts() const {
  return sortsOverride_ ? *sortsOverride_ : sorter_.sorts();
}

// The folder is shown even when the key is unknown or its drive is away. The query goes to that
// sort's own model, made here if need be, and leaves the library's query_ alone.
void SortedLibrary::open(const std::string& path, const std::optional<std::string>& query) {
  showFolder(path);
  if (!query) return;
  const std::optional<RecentSort> sort = recent(path);
  if (!sort || !isReachable(*sort)) return;
  model(*sort).setQuery(*query);
}

std::optional<RecentSort> SortedLibrary::recent(const std::string& key) const {
  for (const RecentSort& sort : sorts())
    if (sort.id() == key) return sort;
  return std::nullopt;
}

std::optional<fs::path> SortedLibrary::presentRoot(const RecentSort& sort) const {
  for (const fs::path& root : sort.ref.roots)
    if (services_.isPresent(root)) return root;
  return std::nullopt;
}

std::vector<RecentSort> SortedLibrary::awaySorts() const {
  std::vector<RecentSort> out;
  for (const RecentSort& sort : sorts())
    if (!isReachable(sort)) out.push_back(sort);
  return out;
}

std::optional<ShootCollections> SortedLibrary::collections(const RecentSort& sort) {
  const ShootCollections* shoot = collectionsOf(sort);
  if (!shoot) return std::nullopt;
  return *shoot;
}

// The pointer lives as long as its map entry: std::map keeps its nodes in place on insertion, so
// picks() can hold several at once. Clearing read_ or dropping the model ends it.
const ShootCollections* SortedLibrary::collectionsOf(const RecentSort& sort) {
  const std::optional<fs::path> root = presentRoot(sort);
  if (!root) return nullptr;
  const std::string key = sort.id();
  // The model comes first because a rename changes its collections and doesn't touch read_.
  if (auto it = models_.find(key); it != models_.end()) return &it->second->shoot();
  if (auto it = read_.find(key); it != read_.end()) return &it->second;
  auto saved = services_.loadCollections(*root, sort.ref.notes);
  const auto entry = saved.find(sort.ref.folder);
  // A folder with nothing saved isn't cached, so the next call reads the drive again.
  if (entry == saved.end()) {
    read_.erase(key);
    return nullptr;
  }
  return &(read_[key] = std::move(entry->second));
}

SortedShootModel& SortedLibrary::model(const RecentSort& sort) {
  std::unique_ptr<SortedShootModel>& slot = models_[sort.id()];
  if (!slot) slot = std::make_unique<SortedShootModel>(sort.ref, services_);
  return *slot;
}

std::optional<fs::path> SortedLibrary::cover(const RecentSort& sort) {
  const std::optional<fs::path> root = presentRoot(sort);
  if (!root) return std::nullopt;
  const ShootCollections* shoot = collectionsOf(sort);
  if (!shoot || shoot->collections.empty()) return std::nullopt;
  // The strict comparison keeps the earlier of equals: with other at 90 files, A at 12, B at 30
  // and C at 30, B is chosen. The catch-all stands in when there is nothing else.
  const FootageCollection* chosen = nullptr;
  for (const FootageCollection& c : shoot->collections)
    if (c.id != FootageCollection::otherID && (!chosen || c.paths.size() > chosen->paths.size()))
      chosen = &c;
  if (!chosen) chosen = &shoot->collections.front();
  if (chosen->paths.empty()) return std::nullopt;
  // The path comes from the drive: one that would leave the root gives no cover.
  return joinInside(*root, chosen->paths.front());
}

std::optional<fs::path> SortedLibrary::cover(const LibraryPick& pick) const {
  const std::optional<fs::path> root = presentRoot(pick.sort);
  if (!root || pick.collection.paths.empty()) return std::nullopt;
  return joinInside(*root, pick.collection.paths.front());
}

void SortedLibrary::refresh() {
  read_.clear();
  raiseMounts();
}

void SortedLibrary::volumesChanged() {
  read_.clear();
  // The dropped models live until everyone is told: a view still bound to one lets go of it
  // first, rather than reading a model already gone.
  std::vector<std::unique_ptr<SortedShootModel>> dropped;
  for (auto it = models_.begin(); it != models_.end();) {
    const auto& root = it->second->root();
    // A model made while its drive was away has no root, so it is dropped too, and the next
    // request builds one that looks for the root afresh.
    if (!root || !services_.isPresent(*root)) {
      dropped.push_back(std::move(it->second));
      it = models_.erase(it);
    } else {
      ++it;
    }
  }
  raiseMounts();
}

void SortedLibrary::forget(const RecentSort& sort) {
  // The key is copied first, since sort may refer to an element of the very list that forgetSort
  // changes.
  const std::string key = sort.id();
  // Kept until the sorts and the place have changed, as above.
  std::unique_ptr<SortedShootModel> dropped;
  if (auto it = models_.find(key); it != models_.end()) {
    dropped = std::move(it->second);
    models_.erase(it);
  }
  read_.erase(key);
  sorter_.forgetSort(key);
  // All is shown even when another folder was.
  showAll();
}

std::vector<LibraryPick> SortedLibrary::picks() {
  std::vector<SortCollectionsRef> all;
  // A sort that can't be reached still goes in, with null collections.
  for (const RecentSort& sort : sorts()) all.push_back({&sort, collectionsOf(sort)});
  return libraryPicks(all);
}

std::vector<LibraryPick> SortedLibrary::trips() { return libraryTrips(picks()); }

std::vector<LibraryKind> SortedLibrary::kinds() { return libraryKinds(picks()); }

std::vector<LibraryPick> SortedLibrary::hits() {
  if (searchNeedle(query_).empty()) return {};
  return libraryHits(picks(), query_);
}

void SortedLibrary::raiseMounts() {
  // The number changes on every call, so a binding that reads it is worked out again.
  ++mounts_;
  Q_EMIT mountsChanged();
}

}  // namespace vessik::app
