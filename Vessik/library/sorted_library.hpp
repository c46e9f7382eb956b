#pragma once
// The library of every sorted folder, behind the "Sorted" window: which place it shows (one
// folder or all), its search text, which sorts can be reached now, and per sort the collections
// and the one folder model the screen works on, both cached under the sort's key (its first
// root's path) so switching folders keeps checks and search and redrawing reads no file twice.
// The list of sorts is the folder sorter's. GUI thread only.

#include <QObject>
#include <QString>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/library/library_services.hpp"
#include "Vessik/library/sorted_shoot_model.hpp"
#include "Vessik/sortwords/library_picks.hpp"
#include "Vessik/sortwords/recent_sorts.hpp"

namespace vessik::app {

class FolderSorter;

class SortedLibrary : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString place READ placeText NOTIFY placeChanged)
  Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
  Q_PROPERTY(int mounts READ mounts NOTIFY mountsChanged)

 public:
  /// Made on first use over the shared folder sorter; lives for the process.
  static SortedLibrary& shared();

  /// sorter: whose sorts the library lists (the shared one when null).
  explicit SortedLibrary(FolderSorter* sorter = nullptr, LibraryServices services = {},
                         QObject* parent = nullptr);
  ~SortedLibrary() override;

  /// The folder shown (a sort's key), or none for all of them.
  const std::optional<std::string>& folder() const { return folder_; }
  /// "all", or "folder:" and the key.
  QString placeText() const;
  /// Notifies only when the place changes.
  void showFolder(const std::string& key);
  void showAll();

  const std::string& query() const { return query_; }
  void setQuery(std::string query);
  int mounts() const { return mounts_; }

  /// When set, listed instead of the sorter's sorts.
  const std::optional<std::vector<RecentSort>>& sortsOverride() const { return sortsOverride_; }
  void setSortsOverride(std::optional<std::vector<RecentSort>> sorts);
  /// The sorts, newest first.
  const std::vector<RecentSort>& sorts() const;

  /// Shows the folder; with a query, also searches it when it can be reached.
  void open(const std::string& path, const std::optional<std::string>& query = std::nullopt);
  std::optional<RecentSort> recent(const std::string& key) const;
  /// The first root of the sort that is there now.
  std::optional<std::filesystem::path> presentRoot(const RecentSort& sort) const;
  bool isReachable(const RecentSort& sort) const { return presentRoot(sort).has_value(); }
  std::vector<RecentSort> awaySorts() const;
  /// The sort's collections: its model's when it has one, else read once and cached.
  std::optional<ShootCollections> collections(const RecentSort& sort);
  /// The sort's model, made on first request and kept.
  SortedShootModel& model(const RecentSort& sort);
  /// The file that stands for the sort: the first of its largest collection (not "other").
  std::optional<std::filesystem::path> cover(const RecentSort& sort);
  /// The first file of a pick's collection under its sort's present root.
  std::optional<std::filesystem::path> cover(const LibraryPick& pick) const;
  /// Forgets what was read and tells the views to look again.
  Q_INVOKABLE void refresh();
  /// A volume came or went: drops what was read and the models whose root went.
  Q_INVOKABLE void volumesChanged();
  /// Removes the sort from the library and the sorter's list; shows all.
  void forget(const RecentSort& sort);

  std::vector<LibraryPick> picks();
  std::vector<LibraryPick> trips();
  std::vector<LibraryKind> kinds();
  std::vector<LibraryPick> hits();

  /// Models kept now (tests).
  std::size_t modelCount() const { return models_.size(); }

  QString queryText() const { return QString::fromStdString(query_); }
  void setQueryText(const QString& text) { setQuery(text.toStdString()); }

 Q_SIGNALS:
  void placeChanged();
  void queryChanged();
  void mountsChanged();
  void sortsChanged();

 private:
  void raiseMounts();
  /// What collections() gives, without a copy: the model's or the cache's; null for none.
  const ShootCollections* collectionsOf(const RecentSort& sort);

  FolderSorter& sorter_;
  LibraryServices services_;
  std::optional<std::string> folder_;
  std::string query_;
  std::optional<std::vector<RecentSort>> sortsOverride_;
  int mounts_ = 0;
  std::map<std::string, std::unique_ptr<SortedShootModel>> models_;
  std::map<std::string, ShootCollections> read_;
};

}  // namespace vessik::app
