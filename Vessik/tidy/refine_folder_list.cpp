/*
 * Feeds folder rows to a view and builds each row's words on demand. show swaps in a scan and its
 * groups and clears the row cache; data goes through row, which fills a cache slot on first read.
 * filesIn searches the same groups, relying on their sort order.
 */
#include "Vessik/tidy/refine_folder_list.hpp"

#include <algorithm>

#include "engine/core/locale_text.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {
namespace {

// The two overloads let one comparison take a folder and a group in either order, as equal_range
// needs.
std::string_view keyOf(std::string_view folder) { return folder; }
std::string_view keyOf(const Tidy::FolderGroup& group) { return group.folder; }

}  // namespace

int RefineFolderList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant RefineFolderList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const RefineFolderRow& r = row(index.row());
  switch (role) {
    case folderRole:
      return QString::fromStdString(r.folder);
    case nameRole:
      return QString::fromStdString(r.name);
    case hintRole:
      return r.hint ? QString::fromStdString(*r.hint) : QString();
    case filesRole:
      return QString::fromStdString(groupedInteger(r.files));
    case indentRole:
      return r.indent;
    default:
      return {};
  }
}

QHash<int, QByteArray> RefineFolderList::roleNames() const {
  return {{folderRole, "folder"},
          {nameRole, "name"},
          {hintRole, "hint"},
          {filesRole, "files"},
          {indentRole, "indent"}};
}

bool RefineFolderList::show(std::shared_ptr<const TidyScan> scan) {
  if (scan == scan_) return false;
  const int before = count();
  beginResetModel();
  scan_ = std::move(scan);
  // The groups point into the scan, so they must be replaced right after scan_ and before the
  // reset ends, when views read again.
  groups_ = scan_ ? Tidy::folderGroups(*scan_) : std::vector<Tidy::FolderGroup>{};
  rows_.assign(groups_.size(), std::nullopt);
  rowsMade_ = 0;
  endResetModel();
  if (count() != before) Q_EMIT countChanged();
  return true;
}

const std::vector<const TidyFile*>& RefineFolderList::filesIn(std::string_view folder) const {
  static const std::vector<const TidyFile*> none;
  // The groups are in plain order, where texts that differ only in composition sort as equals.
  const auto [first, last] =
      std::equal_range(groups_.begin(), groups_.end(), folder,
                       [](const auto& a, const auto& b) { return plainLess(keyOf(a), keyOf(b)); });
  // Equal under plainLess isn't identical, so the exact text decides within the range.
  for (auto it = first; it != last; ++it)
    if (it->folder == folder) return it->files;
  return none;
}

const RefineFolderRow& RefineFolderList::row(int i) const {
  // The cache is mutable because data is const. A returned reference holds until the next show
  // reassigns rows_.
  auto& made = rows_[static_cast<std::size_t>(i)];
  if (!made) {
    made = refineFolderRow(groups_[static_cast<std::size_t>(i)], "");
    ++rowsMade_;
  }
  return *made;
}

}  // namespace vessik::app
