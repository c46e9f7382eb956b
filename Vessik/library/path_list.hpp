#pragma once
// One row's files as a list model of paths relative to the folder's root (role "path"), changed
// in place: a new list removes, moves and inserts only what differs, so a view keeps the items of
// the files that stay. GUI thread only.

#include <string>
#include <vector>

#include "Vessik/library/keyed_list_model.hpp"

namespace vessik::app {

class PathList : public KeyedListModel {
  Q_OBJECT

 public:
  enum Role { pathRole = Qt::UserRole + 1 };

  using KeyedListModel::KeyedListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const std::vector<std::string>& paths() const { return paths_; }
  /// Makes the list equal to next in place; nothing is signalled when they are equal.
  void set(const std::vector<std::string>& next);

 private:
  std::vector<std::string> paths_;
};

}  // namespace vessik::app
