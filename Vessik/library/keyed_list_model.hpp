#pragma once
// A list model whose rows carry keys and change in place: the steps from one list of keys to the
// next (listEdits) become the model's removals, moves and insertions, so a view keeps the item of
// every row that stays. GUI thread only.

#include <QAbstractListModel>
#include <vector>

#include "Vessik/sortwords/list_edits.hpp"

namespace vessik::app {

class KeyedListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  using QAbstractListModel::QAbstractListModel;

  int count() const { return rowCount(); }

 Q_SIGNALS:
  void countChanged();

 protected:
  /// Plays edits over rows with the model's signals; make(n) gives the new row that stands at n
  /// once every edit is played. Emits countChanged when the count differs afterwards.
  template <class Row, class Make>
  void play(std::vector<Row>& rows, const std::vector<ListEdit>& edits, Make make) {
    const std::size_t before = rows.size();
    for (const ListEdit& edit : edits) {
      const int row = static_cast<int>(edit.at);
      const auto at = rows.begin() + static_cast<std::ptrdiff_t>(edit.at);
      switch (edit.kind) {
        case ListEdit::Kind::remove:
          beginRemoveRows({}, row, row + static_cast<int>(edit.count) - 1);
          rows.erase(at, at + static_cast<std::ptrdiff_t>(edit.count));
          endRemoveRows();
          break;
        case ListEdit::Kind::move: {
          const int to = static_cast<int>(edit.to);
          beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
          Row moved = std::move(*at);
          rows.erase(at);
          rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(edit.to), std::move(moved));
          endMoveRows();
          break;
        }
        case ListEdit::Kind::insert: {
          beginInsertRows({}, row, row + static_cast<int>(edit.count) - 1);
          std::vector<Row> made;
          made.reserve(edit.count);
          for (std::size_t n = edit.at; n < edit.at + edit.count; ++n) made.push_back(make(n));
          rows.insert(at, std::make_move_iterator(made.begin()),
                      std::make_move_iterator(made.end()));
          endInsertRows();
          break;
        }
      }
    }
    if (rows.size() != before) Q_EMIT countChanged();
  }
};

}  // namespace vessik::app
