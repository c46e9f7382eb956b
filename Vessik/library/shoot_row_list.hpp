#pragma once
// The rows of a sorted folder's view as a list model keyed by collection id, changed in place: a
// new set of rows removes, moves and inserts only the rows that came, went or moved, and a row
// that stays changes only the roles whose values differ, so the view keeps its row items (and,
// through each row's own file lists, its tiles). GUI thread only.

#include <QVariantMap>
#include <set>
#include <string>
#include <vector>

#include "Vessik/library/keyed_list_model.hpp"
#include "Vessik/library/path_list.hpp"

namespace vessik::app {

/// One visible collection as its row shows it, the words worked out once.
struct ShootRow {
  std::string id;
  std::string name;
  std::string namePart;            // the name without a trip's dates
  std::string countLine;           // the dates and counts under the name
  std::string source;              // where the name came from
  bool other = false;              // the catch-all, never renamed
  int total = 0;                   // the collection's own count, searched or not
  std::vector<std::string> paths;  // the files that pass the search, in the row's order
  std::vector<std::string> strip;  // the files a collapsed row shows (it shows none searching)
};

class ShootRowList : public KeyedListModel {
  Q_OBJECT

 public:
  /// Roles: "rowID", "name", "namePart", "countLine", "source", "other", "total", "fileCount" (the
  /// visible files), "files" (a PathList of them), "strip" (a PathList of the row's strip) and
  /// "allChecked" (every visible file is checked; false for a row with none).
  enum Role {
    idRole = Qt::UserRole + 1,
    nameRole,
    namePartRole,
    countLineRole,
    sourceRole,
    otherRole,
    totalRole,
    fileCountRole,
    filesRole,
    stripRole,
    allCheckedRole,
  };

  using KeyedListModel::KeyedListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  /// Makes the rows equal to next in place (ids unique). New rows are not all checked until
  /// markChecked says so.
  void sync(std::vector<ShootRow> next);
  /// Sets each row's allChecked from the checked files; tells only the rows whose value changes.
  void markChecked(const std::set<std::string>& checked);
  std::vector<std::string> ids() const;
  /// The visible paths of the row with id; none when no row has it.
  const std::vector<std::string>* pathsOf(const std::string& id) const;
  /// The row with id as a map of the role names; empty when no row has it.
  Q_INVOKABLE QVariantMap rowOf(const QString& id) const;

 private:
  struct Entry {
    ShootRow row;  // its paths and strip are in files and strip
    PathList* files = nullptr;
    PathList* strip = nullptr;
    bool allChecked = false;
  };
  std::vector<Entry> entries_;
  Entry make(ShootRow row);
};

}  // namespace vessik::app
