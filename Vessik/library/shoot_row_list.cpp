/*
 * Serves shoot rows as a flat list model and moves to a new set of rows by edits, so rows that
 * stay keep their PathLists. sync matches rows by id, makes and drops entries, then reports the
 * roles that differ. It leaves allChecked of a kept row as it was, so markChecked has to run again
 * after files change.
 */
#include "Vessik/library/shoot_row_list.hpp"

#include <algorithm>

namespace vessik::app {

namespace {

QString rowText(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

int ShootRowList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ShootRowList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
  const ShootRow& row = entry.row;
  switch (role) {
    case idRole:
      return rowText(row.id);
    case nameRole:
      return rowText(row.name);
    case namePartRole:
      return rowText(row.namePart);
    case countLineRole:
      return rowText(row.countLine);
    case sourceRole:
      return rowText(row.source);
    case otherRole:
      return row.other;
    case totalRole:
      return row.total;
    case fileCountRole:
      return entry.files->count();
    case filesRole:
      return QVariant::fromValue<QObject*>(entry.files);
    case stripRole:
      return QVariant::fromValue<QObject*>(entry.strip);
    case allCheckedRole:
      return entry.allChecked;
    default:
      return {};
  }
}

QHash<int, QByteArray> ShootRowList::roleNames() const {
  return {{idRole, "rowID"},
          {nameRole, "name"},
          {namePartRole, "namePart"},
          {countLineRole, "countLine"},
          {sourceRole, "source"},
          {otherRole, "other"},
          {totalRole, "total"},
          {fileCountRole, "fileCount"},
          {filesRole, "files"},
          {stripRole, "strip"},
          {allCheckedRole, "allChecked"}};
}

// The paths live in the two PathLists and the row's own copies are emptied: read them from
// entry.files and entry.strip, not entry.row. Both lists are children of the model, which deletes
// those still left when it goes.
ShootRowList::Entry ShootRowList::make(ShootRow row) {
  Entry entry;
  entry.files = new PathList(this);
  entry.strip = new PathList(this);
  entry.files->set(row.paths);
  entry.strip->set(row.strip);
  row.paths.clear();
  row.strip.clear();
  entry.row = std::move(row);
  return entry;
}

void ShootRowList::sync(std::vector<ShootRow> next) {
  const std::vector<std::string> before = ids();
  std::vector<std::string> after;
  after.reserve(next.size());
  for (const ShootRow& row : next) after.push_back(row.id);
  // Rows that go take their file lists with them, once the view has let go of their items.
  const std::vector<Entry> old = entries_;
  // make gets a copy of next[n], since the last loop reads next again. That loop pairs by index,
  // so entries_ must stand in next's order after the edits.
  play(entries_, listEdits(before, after), [&](std::size_t n) { return make(next[n]); });
  for (const Entry& entry : old) {
    // Compared by pointer, not id: a row taken out and made again under its id has new lists, and
    // the old pair must still go.
    if (std::none_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.files == entry.files; })) {
      entry.files->deleteLater();
      entry.strip->deleteLater();
    }
  }
  // Rows that stay: their files in place, and only the roles that differ.
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    Entry& entry = entries_[n];
    ShootRow& row = next[n];
    QList<int> roles;
    auto take = [&](auto& mine, auto& theirs, Role role) {
      if (mine == theirs) return;
      mine = std::move(theirs);
      roles.push_back(role);
    };
    take(entry.row.name, row.name, nameRole);
    take(entry.row.namePart, row.namePart, namePartRole);
    take(entry.row.countLine, row.countLine, countLineRole);
    take(entry.row.source, row.source, sourceRole);
    take(entry.row.other, row.other, otherRole);
    take(entry.row.total, row.total, totalRole);
    // Read before set changes it: 3 files becoming 5 reports fileCountRole, 3 becoming another 3
    // does not. The list pointers stay the same, so filesRole and stripRole are not reported.
    const int count = entry.files->count();
    entry.files->set(row.paths);
    entry.strip->set(row.strip);
    if (entry.files->count() != count) roles.push_back(fileCountRole);
    if (!roles.isEmpty())
      Q_EMIT dataChanged(index(static_cast<int>(n)), index(static_cast<int>(n)), roles);
  }
}

void ShootRowList::markChecked(const std::set<std::string>& checked) {
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    Entry& entry = entries_[n];
    const std::vector<std::string>& paths = entry.files->paths();
    // all_of is true of an empty list, so a row without files is ruled out first. Files a and b
    // with only a checked give false; with a, b and c checked, true.
    const bool all =
        !paths.empty() && std::all_of(paths.begin(), paths.end(),
                                      [&](const auto& path) { return checked.contains(path); });
    if (all == entry.allChecked) continue;
    entry.allChecked = all;
    Q_EMIT dataChanged(index(static_cast<int>(n)), index(static_cast<int>(n)), {allCheckedRole});
  }
}

std::vector<std::string> ShootRowList::ids() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const Entry& entry : entries_) out.push_back(entry.row.id);
  return out;
}

// Points into the row's own list, so use it before the next sync, which may change or delete that
// list; null for an unknown id.
const std::vector<std::string>* ShootRowList::pathsOf(const std::string& id) const {
  for (const Entry& entry : entries_)
    if (entry.row.id == id) return &entry.files->paths();
  return nullptr;
}

// Goes through data(), so the map holds under each role name what the view reads; an unknown id
// gives an empty map.
QVariantMap ShootRowList::rowOf(const QString& id) const {
  const std::string key = id.toStdString();
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    if (entries_[n].row.id != key) continue;
    QVariantMap map;
    const QModelIndex at = index(static_cast<int>(n));
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
      map.insert(QString::fromUtf8(it.value()), data(at, it.key()));
    return map;
  }
  return {};
}

}  // namespace vessik::app
