/*
 * Answers views from paths_ and changes it by playing a list of edits against it.
 */
#include "Vessik/library/path_list.hpp"

namespace vessik::app {

int PathList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant PathList::data(const QModelIndex& index, int role) const {
  if (role != pathRole || !index.isValid() || index.row() >= rowCount()) return {};
  return QString::fromStdString(paths_[static_cast<std::size_t>(index.row())]);
}

QHash<int, QByteArray> PathList::roleNames() const { return {{pathRole, "path"}}; }

void PathList::set(const std::vector<std::string>& next) {
  // The lookup takes a position in next, not in paths_, so inserted rows get their text from the
  // new list.
  play(paths_, listEdits(paths_, next), [&](std::size_t n) { return next[n]; });
}

}  // namespace vessik::app
