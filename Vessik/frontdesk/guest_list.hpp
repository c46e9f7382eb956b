#pragma once
// The desk's guests in display order as a list model keyed by volume path: a new order moves
// rows (a tile keeps its delegate), a changed guest changes its row, and only guests that came
// or went are inserted or removed. GUI thread only.

#include <QAbstractListModel>
#include <vector>

#include "Vessik/deskwords/desk_guest.hpp"

namespace vessik::app {

class GuestList : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    pathRole = Qt::UserRole + 1,
    nameRole,
    titleRole,
    makeRole,
    isNewRole,
    countingRole,
    newCountRole,
    alreadySafeRole,
    typeRole,
    autopilotRole,
    volumeLineRole,
    doneRole,
    maybeNameRole,
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(rows_.size()); }
  const std::vector<DeskGuest>& rows() const { return rows_; }
  /// Makes the rows equal to next with the fewest removes, moves and inserts.
  void sync(const std::vector<DeskGuest>& next);
  /// One guest as a map of the role names.
  static QVariantMap toMap(const DeskGuest& guest);

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<DeskGuest> rows_;
};

}  // namespace vessik::app
