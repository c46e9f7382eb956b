/*
 * Holds the desk's guests as rows of a Qt list model and hands each field out by role. data and
 * roleNames are two halves of one table, and toMap walks both to give a guest as a plain map. sync
 * is what changes a live list: it edits rows_ step by step, each insert, move or remove inside its
 * begin/end pair so attached views stay in step.
 */
#include "Vessik/frontdesk/guest_list.hpp"

#include <QVariantMap>
#include <algorithm>

namespace vessik::app {

namespace {

// An absent count becomes an invalid QVariant, which keeps it distinct from a real 0.
QVariant optionalInt(const std::optional<int>& value) {
  return value ? QVariant(*value) : QVariant();
}

QVariant optionalText(const std::optional<std::string>& value) {
  return value ? QVariant(QString::fromStdString(*value)) : QVariant();
}

QString verdictName(const RunVerdict& verdict) {
  // Goes by the position of the alternatives in the verdict's variant, so reordering them changes
  // the names. verdictOf in desk_screen_rules.cpp reads these same strings back.
  switch (verdict.value.index()) {
    case 0:
      return QStringLiteral("clearCard");
    case 1:
      return QStringLiteral("partial");
    default:
      return QStringLiteral("notSafe");
  }
}

QVariant doneValue(const std::optional<DeskDone>& done) {
  if (!done) return {};
  return QVariantMap{{"verdict", verdictName(done->verdict)},
                     {"at", done->at.secondsSince1970},
                     {"copies", done->copies}};
}

}  // namespace

int GuestList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant GuestList::data(const QModelIndex& index, int role) const {
  // An index past the end, or one from a list that has since shrunk, gets an invalid QVariant
  // instead of reading outside rows_.
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const DeskGuest& guest = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case pathRole:
      return QString::fromStdString(guest.id());
    case nameRole:
      return QString::fromStdString(guest.volume.name);
    case titleRole:
      return QString::fromStdString(guest.title);
    case makeRole:
      return QString::fromStdString(guest.make);
    case isNewRole:
      return guest.isNew;
    case countingRole:
      return guest.counting;
    case newCountRole:
      return optionalInt(guest.newCount);
    case alreadySafeRole:
      return optionalInt(guest.alreadySafe);
    case typeRole:
      return QString::fromStdString(guest.type);
    case autopilotRole:
      return guest.autopilot;
    case volumeLineRole:
      return optionalText(guest.volumeLine);
    case doneRole:
      return doneValue(guest.done);
    case maybeNameRole:
      return optionalText(guest.maybeName);
    default:
      return {};
  }
}

QHash<int, QByteArray> GuestList::roleNames() const {
  return {{pathRole, "path"},
          {nameRole, "name"},
          {titleRole, "title"},
          {makeRole, "make"},
          {isNewRole, "isNew"},
          {countingRole, "counting"},
          {newCountRole, "newCount"},
          {alreadySafeRole, "alreadySafe"},
          {typeRole, "type"},
          {autopilotRole, "autopilot"},
          {volumeLineRole, "volumeLine"},
          {doneRole, "done"},
          {maybeNameRole, "maybeName"}};
}

QVariantMap GuestList::toMap(const DeskGuest& guest) {
  GuestList one;
  // The row must be in place before index(0) is asked for, as that returns an invalid index for an
  // empty model. Going through data gives the map the same values a delegate sees.
  one.rows_ = {guest};
  QVariantMap map;
  const QModelIndex index = one.index(0);
  const auto names = one.roleNames();
  for (auto it = names.begin(); it != names.end(); ++it)
    map.insert(QString::fromLatin1(it.value()), one.data(index, it.key()));
  return map;
}

// Matches guests by id alone, so an id should occur once in next. Rows A, B, C with next C, A, D:
// B is removed, C moves from row 1 to row 0, A already fits, and D is inserted at row 2.
void GuestList::sync(const std::vector<DeskGuest>& next) {
  const int before = count();
  const auto inNext = [&](const std::string& id) {
    return std::any_of(next.begin(), next.end(), [&](const DeskGuest& g) { return g.id() == id; });
  };
  // Guests that left, from the bottom so rows keep their numbers.
  for (int row = count() - 1; row >= 0; --row) {
    if (inNext(rows_[static_cast<std::size_t>(row)].id())) continue;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
  }
  // Then row by row: the guest that belongs here is moved up or inserted, then brought up to date.
  for (std::size_t target = 0; target < next.size(); ++target) {
    const std::string id = next[target].id();
    // Rows above target are already settled, so the search starts at target and a match can only
    // move up.
    std::size_t found = target;
    while (found < rows_.size() && rows_[found].id() != id) ++found;
    const int row = static_cast<int>(target);
    if (found == rows_.size()) {
      beginInsertRows({}, row, row);
      rows_.insert(rows_.begin() + row, next[target]);
      endInsertRows();
      continue;
    }
    if (found != target) {
      // Because the move is upward, the destination is simply row; Qt counts it in the numbering
      // before the move.
      beginMoveRows({}, static_cast<int>(found), static_cast<int>(found), {}, row);
      DeskGuest moved = std::move(rows_[found]);
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(found));
      rows_.insert(rows_.begin() + row, std::move(moved));
      endMoveRows();
    }
    // Also runs after a move, since a guest can change place and content at once. Equal guests
    // send no signal.
    if (!(rows_[target] == next[target])) {
      rows_[target] = next[target];
      Q_EMIT dataChanged(index(row), index(row));
    }
  }
  // One guest leaving while another arrives leaves the count as it was, so only the row signals go
  // out.
  if (count() != before) Q_EMIT countChanged();
}

}  // namespace vessik::app
