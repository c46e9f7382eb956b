#pragma once
// The refine sheet's folder rows as a list model: one row per folder of a refine's scan that
// holds files directly, in path order. Every role is a string but indent (an int); a row without
// a hint has "" for it. A row's words (its split hint needs the folder's days)
// are worked out the first time the row is read, so a tree of thousands of folders opens without
// counting every one. GUI thread only.

#include <QAbstractListModel>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vessik/tidy/refine_sheet_words.hpp"

namespace vessik::app {

class RefineFolderList : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { folderRole = Qt::UserRole + 1, nameRole, hintRole, filesRole, indentRole };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(groups_.size()); }
  /// Shows the folders of scan (none when null), days counted in the current zone; resets the
  /// rows only when scan is not the one shown. True when it reset them.
  bool show(std::shared_ptr<const TidyScan> scan);
  /// Row i (0 <= i < count()) as refineFolderRow gives it, worked out now unless it was before.
  const RefineFolderRow& row(int i) const;
  /// The files that lie directly in folder, as the rows group them; empty when none do.
  const std::vector<const TidyFile*>& filesIn(std::string_view folder) const;
  /// The scan shown (null for none) and its folder groups, as the engine's folderGroups gives
  /// them; valid until the next show.
  const std::shared_ptr<const TidyScan>& scan() const { return scan_; }
  const std::vector<Tidy::FolderGroup>& groups() const { return groups_; }
  /// Rows worked out since the scan shown was set.
  int rowsMade() const { return rowsMade_; }

 Q_SIGNALS:
  void countChanged();

 private:
  std::shared_ptr<const TidyScan> scan_;
  std::vector<Tidy::FolderGroup> groups_;  // pointers into *scan_
  mutable std::vector<std::optional<RefineFolderRow>> rows_;
  mutable int rowsMade_ = 0;
};

}  // namespace vessik::app
