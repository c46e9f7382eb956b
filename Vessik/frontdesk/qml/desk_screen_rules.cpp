/*
 * Lets QML ask the front desk's rules by translating in both directions. The helpers at the top
 * read loose QVariants into desk types, each method passes those to a plain function, and the
 * answer goes back as text, a map or a list. An absent optional travels as an invalid QVariant on
 * the way out and is accepted as undefined or null on the way in. The object keeps no state
 * between calls, so methods can be called in any order; recentRows and droppedFolder look at the
 * file system at the moment they are called.
 */
#include "desk_screen_rules.hpp"

#include <QAbstractItemModel>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "Vessik/deskwords/front_desk_lines.hpp"
#include "Vessik/deskwords/guest_rules.hpp"
#include "Vessik/deskwords/screen_words.hpp"
#include "engine/core/json.hpp"
#include "engine/tidy/folder_look.hpp"

namespace vessik::app {

namespace {

// Undefined from QML arrives as an invalid variant and null as a null one, so both tests are
// needed.
bool present(const QVariant& value) { return value.isValid() && !value.isNull(); }

std::optional<int> optionalInt(const QVariant& value) {
  if (!present(value)) return std::nullopt;
  bool ok = false;
  const double number = value.toDouble(&ok);
  // The 2e9 bound lies just under the largest 32-bit int, 2147483647, which keeps the cast below
  // defined. Text that is no number, NaN and infinity read as absent; a fraction is cut, so 3.7
  // gives 3.
  if (!ok || !std::isfinite(number) || std::abs(number) > 2e9) return std::nullopt;
  return static_cast<int>(number);
}

// Only undefined and null read as absent; an empty string is kept as a value.
std::optional<std::string> optionalText(const QVariant& value) {
  if (!present(value)) return std::nullopt;
  return value.toString().toStdString();
}

QVariant orNull(const std::optional<std::string>& text) {
  return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

QString text(const std::string& value) { return QString::fromStdString(value); }

// A date as seconds since 1970, or as ISO 8601 text.
Date dateOf(const QVariant& value) {
  // Text that does not parse gives a default Date. A missing value is not text, so it takes the
  // number path and becomes 0 seconds.
  if (value.typeId() == QMetaType::QString) {
    if (auto date = parseIso8601(value.toString().toStdString())) return *date;
    return {};
  }
  return Date{value.toDouble()};
}

// A path from a file URL ("file:///media/me/Trip") or plain path text.
std::filesystem::path pathOf(const QVariant& value) {
  const QString s = value.toString();
  if (s.startsWith("file:")) return QUrl(s).toLocalFile().toStdString();
  return s.toStdString();
}

RunVerdict verdictOf(const QVariant& value) {
  // A bare case name, or the JSON form {"case": {...}}.
  QString kind = value.toString();
  // For {"partial": {...}} the first key, "partial", is the case name. What lies under the key is
  // not read.
  if (value.typeId() != QMetaType::QString) {
    const QVariantMap map = value.toMap();
    kind = map.isEmpty() ? QString() : map.firstKey();
  }
  // Only the case survives the trip: the counts are filled with 0 and must not be shown. An
  // unknown or missing name falls through to notSafe, so a malformed value never passes for
  // clearCard.
  if (kind == "clearCard") return RunVerdict::clearCard(0);
  if (kind == "partial") return RunVerdict::partial(0, 0);
  return RunVerdict::notSafe(NotSafeReason::nothingVerified());
}

// Tells "no done" from "done with gaps": null gives nullopt, while an empty map gives a done with
// the notSafe verdict, 0 seconds and 0 copies.
std::optional<DeskDone> doneOf(const QVariant& value) {
  if (!present(value)) return std::nullopt;
  const QVariantMap map = value.toMap();
  DeskDone done;
  done.verdict = verdictOf(map.value("verdict"));
  done.at = dateOf(map.value("at"));
  done.copies = map.value("copies").toInt();
  return done;
}

// The reverse of GuestList::data, so the keys must stay equal to the names in
// GuestList::roleNames. A key that is missing or misspelt raises no error: it reads as empty text,
// false or an absent optional.
DeskGuest guestOf(const QVariant& value) {
  const QVariantMap map = value.toMap();
  DeskGuest guest;
  guest.volume.url = map.value("path").toString().toStdString();
  guest.volume.name = map.value("name").toString().toStdString();
  guest.title = map.value("title").toString().toStdString();
  guest.make = map.value("make").toString().toStdString();
  guest.isNew = map.value("isNew").toBool();
  guest.counting = map.value("counting").toBool();
  guest.newCount = optionalInt(map.value("newCount"));
  guest.alreadySafe = optionalInt(map.value("alreadySafe"));
  guest.type = map.value("type").toString().toStdString();
  guest.autopilot = map.value("autopilot").toBool();
  guest.volumeLine = optionalText(map.value("volumeLine"));
  guest.done = doneOf(map.value("done"));
  guest.maybeName = optionalText(map.value("maybeName"));
  return guest;
}

// Guests from a list of maps, or from a list model's rows by role name.
std::vector<DeskGuest> guestsOf(const QVariant& value, QVariantList* maps = nullptr) {
  QVariantList list;
  // A model is flattened into the same maps a QML list would hold, so guestOf has one form to
  // read. Anything that is not a model is taken as a list, and a value that is neither gives no
  // guests.
  if (auto* model = qvariant_cast<QAbstractItemModel*>(value)) {
    const auto roles = model->roleNames();
    for (int row = 0; row < model->rowCount(); ++row) {
      QVariantMap map;
      for (auto it = roles.begin(); it != roles.end(); ++it)
        map.insert(QString::fromLatin1(it.value()), model->data(model->index(row, 0), it.key()));
      list.append(map);
    }
  } else {
    list = value.toList();
  }
  std::vector<DeskGuest> guests;
  for (const QVariant& item : list) guests.push_back(guestOf(item));
  // The maps match the guests one for one and in order, and keep keys that guestOf does not read.
  if (maps) *maps = list;
  return guests;
}

std::optional<PhoneGuest> phoneOf(const QVariant& value) {
  if (!present(value)) return std::nullopt;
  const QVariantMap map = value.toMap();
  PhoneGuest phone;
  phone.name = map.value("name").toString().toStdString();
  phone.needsTrust = map.value("needsTrust").toBool();
  phone.done = doneOf(map.value("done"));
  return phone;
}

// The error_code form does not throw: a path that cannot be examined, such as one in a folder
// without access, counts as not there.
bool exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Trailing slashes go first because a path ending in one has an empty filename: "/media/me/Trip/"
// gives "Trip". The size test keeps "/" whole, and it is then returned as it stands.
std::string lastPart(const std::filesystem::path& path) {
  std::string s = path.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  const std::filesystem::path trimmed(s);
  return trimmed.has_filename() ? trimmed.filename().string() : s;
}

}  // namespace

// The new object has no parent, and neither engine argument is used.
DeskScreenRulesSingleton* DeskScreenRulesSingleton::create(QQmlEngine*, QJSEngine*) {
  return new DeskScreenRulesSingleton;
}

bool DeskScreenRulesSingleton::someoneWaiting(const QVariant& guests, const QVariant& phone) const {
  // The namespace is spelled out because the method has the same name as the free function and
  // would hide it. The same holds for the other qualified calls below.
  return vessik::app::someoneWaiting(guestsOf(guests), phoneOf(phone));
}

QVariantList DeskScreenRulesSingleton::guestMaps(const QVariant& guests) const {
  QVariantList maps;
  // Called for the maps alone; the parsed guests are dropped.
  guestsOf(guests, &maps);
  return maps;
}

QVariantList DeskScreenRulesSingleton::orderedGuests(const QVariant& guests) const {
  QVariantList maps;
  const std::vector<DeskGuest> list = guestsOf(guests, &maps);
  QVariantList ordered;
  // The rule orders parsed guests, but QML should get its own maps back, extra keys included. Each
  // ordered guest is therefore looked up again by path, which must be unique in the list and equal
  // to the guest's id; a guest without a match is left out.
  for (const DeskGuest& guest : vessik::app::orderedGuests(list)) {
    for (const QVariant& map : maps)
      if (map.toMap().value("path").toString().toStdString() == guest.id()) {
        ordered.append(map);
        break;
      }
  }
  return ordered;
}

QVariant DeskScreenRulesSingleton::primaryGuest(const QVariant& guests) const {
  return orNull(vessik::app::primaryGuest(guestsOf(guests)));
}

QVariant DeskScreenRulesSingleton::arrivalsLabel(const QVariant& guests,
                                                 const QVariant& phone) const {
  // Only whether there is a phone matters here, not what its map holds.
  return orNull(vessik::app::arrivalsLabel(guestsOf(guests).size(), present(phone)));
}

QString DeskScreenRulesSingleton::highlightedTask(const QVariant& look, bool waiting) const {
  const QVariantMap map = look.toMap();
  // A missing look or key counts as 0 in each of the three numbers.
  const auto task =
      vessik::app::highlightedTask(map.value("files").toInt(), map.value("loose").toInt(),
                                   map.value("overlapping").toInt(), waiting);
  if (!task) return {};
  return *task == FolderTask::tidy ? QStringLiteral("tidy") : QStringLiteral("sort");
}

QVariantMap DeskScreenRulesSingleton::lookValue(const QVariant& look) const {
  QVariantMap map = look.toMap();
  FolderLook value;
  value.url = pathOf(map.value("url"));
  value.files = map.value("files").toInt();
  value.folders = map.value("folders").toInt();
  value.loose = map.value("loose").toInt();
  value.overlapping = map.value("overlapping").toInt();
  map.insert("url", text(value.url.string()));
  // A name that was given wins; an empty one is treated like a missing one.
  if (map.value("name").toString().isEmpty()) map.insert("name", text(lastPart(value.url)));
  map.insert("summary", orNull(value.summary()));
  return map;
}

QString DeskScreenRulesSingleton::tidyStatusLine(const QString& stage, const QString& sourceName,
                                                 const QVariant& carrying) const {
  // A stage name not listed here becomes other, so a new stage needs its own branch to get its own
  // line.
  const DeskTidyStage kind = stage == "checkIn" ? DeskTidyStage::checkIn
                             : stage == "plan"  ? DeskTidyStage::plan
                             : stage == "carry" ? DeskTidyStage::carry
                                                : DeskTidyStage::other;
  // A null carrying turns into an empty map, and both numbers are then 0.
  const QVariantMap progress = carrying.toMap();
  return text(vessik::app::tidyStatusLine(kind, sourceName.toStdString(),
                                          progress.value("done").toLongLong(),
                                          progress.value("total").toLongLong()));
}

// Works in two passes. Both lists are first reduced to the facts the rule needs, then the rule
// returns rows that point back by index into the list of their kind, and the display fields are
// filled in from there.
QVariantList DeskScreenRulesSingleton::recentRows(const QVariant& sorts,
                                                  const QVariant& tidies) const {
  const QVariantList sortList = sorts.toList();
  const QVariantList tidyList = tidies.toList();
  std::vector<RecentSortFacts> sortFacts;
  // Each item adds exactly one entry, even with no roots or date, because row.index is used on
  // both sortList and sortFacts. Skipping an item here would shift the later ones.
  for (const QVariant& item : sortList) {
    const QVariantMap map = item.toMap();
    RecentSortFacts facts;
    for (const QVariant& root : map.value("ref").toMap().value("roots").toList())
      facts.roots.push_back(pathOf(root));
    facts.date = dateOf(map.value("date"));
    sortFacts.push_back(std::move(facts));
  }
  std::vector<RecentTidyFacts> tidyFacts;
  for (const QVariant& item : tidyList) {
    const QVariantMap map = item.toMap();
    tidyFacts.push_back({pathOf(map.value("target")).string(), dateOf(map.value("date")),
                         map.value("undone").toBool()});
  }
  QVariantList rows;
  for (const RecentRow& row : vessik::app::recentRows(sortFacts, tidyFacts)) {
    // The index counts within its own list, so it means something only together with "kind": index
    // 0 can occur once for a sort and once for a tidy.
    QVariantMap out{{"id", text(row.id)}, {"index", static_cast<int>(row.index)}};
    if (row.kind == RecentRow::Kind::sorted) {
      const QVariantMap map = sortList.at(static_cast<int>(row.index)).toMap();
      const RecentSortFacts& facts = sortFacts[row.index];
      const QVariant title = map.value("ref").toMap().value("title");
      out.insert("kind", "sorted");
      // A given title is used even when empty. Without one, the first root names the row, so roots
      // starting with "/media/me/Trip" give "Trip"; with no roots the title stays empty.
      out.insert("title", present(title)        ? title.toString()
                          : facts.roots.empty() ? QString()
                                                : text(lastPart(facts.roots.front())));
      out.insert("detail", text(recentSortDetail(map.value("items").toInt(),
                                                 map.value("collections").toInt(), facts.date)));
      // The file check is handed over as a function, which keeps the rule itself free of file
      // access.
      out.insert("reachable", reachable(facts.roots, exists));
    } else {
      const QVariantMap map = tidyList.at(static_cast<int>(row.index)).toMap();
      const RecentTidyFacts& facts = tidyFacts[row.index];
      out.insert("kind", "tidied");
      out.insert("title", text(lastPart(facts.target)));
      out.insert("detail", text(recentTidyDetail(map.value("files").toInt(),
                                                 map.value("folders").toInt(), facts.date)));
      out.insert("reachable", exists(facts.target));
    }
    rows.append(out);
  }
  return rows;
}

QVariant DeskScreenRulesSingleton::seeAllSortedTitle(int sorts) const {
  // Clamped before the cast, as -1 would otherwise become a huge unsigned count.
  return orNull(vessik::app::seeAllSortedTitle(static_cast<std::size_t>(std::max(0, sorts))));
}

QVariant DeskScreenRulesSingleton::countLine(const QVariant& guest) const {
  return orNull(vessik::app::countLine(guestOf(guest)));
}

QVariant DeskScreenRulesSingleton::badge(const QVariant& guest) const {
  return orNull(guestBadge(guestOf(guest)));
}

QString DeskScreenRulesSingleton::doneLine(const QVariant& done) const {
  // An absent done gives empty text rather than null, since the method returns a QString.
  const auto value = doneOf(done);
  return value ? text(vessik::app::doneLine(*value)) : QString();
}

QString DeskScreenRulesSingleton::phoneStatusLine(const QVariant& phone) const {
  const auto value = phoneOf(phone);
  return value ? text(vessik::app::phoneStatusLine(*value)) : QString();
}

QString DeskScreenRulesSingleton::doneStamp(const QVariant& done, bool phone) const {
  const auto value = doneOf(done);
  return value ? text(stampKind(value->verdict, phone)) : QString();
}

QString DeskScreenRulesSingleton::copyRowState(const QVariant& row) const {
  const QVariantMap map = row.toMap();
  // Only free and pluggedIn are filled in; other fields of the row keep their defaults.
  CopyRow value;
  value.free = optionalText(map.value("free"));
  value.pluggedIn = map.value("pluggedIn").toBool();
  return text(vessik::app::copyRowState(value));
}

QString DeskScreenRulesSingleton::spareDriveDetail(const QVariant& drive) const {
  SpareDrive value;
  value.free = optionalText(drive.toMap().value("free"));
  return text(vessik::app::spareDriveDetail(value));
}

// Goes through JSON text because runRecordFromJson takes the engine's own JSON value, not Qt's.
// The record is written out compactly, parsed again and then read as a run.
QVariant DeskScreenRulesSingleton::strip(const QVariant& record) const {
  try {
    // A record from QML arrives as a script value; its map form is plain data.
    const QByteArray bytes =
        QJsonDocument::fromVariant(QVariant(record.toMap())).toJson(QJsonDocument::Compact);
    const RunRecord run = runRecordFromJson(json::parse(bytes.toStdString()));
    return QVariantMap{{"jobId", text(run.jobId)},
                       {"detail", text(detailLine(run))},
                       {"stamp", text(stampKind(run.verdict, isPhoneRun(run)))},
                       {"copies", static_cast<int>(run.copies.size())}};
  } catch (const std::exception&) {
    // A record that fails to parse or read becomes an invalid QVariant, so the exception does not
    // reach QML and historyStrips can skip it.
    return {};
  }
}

QVariantList DeskScreenRulesSingleton::historyStrips(const QVariant& runs) const {
  const QVariantList list = runs.toList();
  QVariantList strips;
  // Walks from the end, so runs must come oldest first. The limit counts strips made, not runs
  // tried: with 14 runs and the last unreadable, indexes 12 down to 1 give the twelve strips.
  for (int i = list.size() - 1; i >= 0 && strips.size() < 12; --i) {
    const QVariant one = strip(list.at(i));
    if (present(one)) strips.append(one);
  }
  return strips;
}

QString DeskScreenRulesSingleton::fillProgressText(int done, int total, const QString& to) const {
  return QStringLiteral("Copying to %1: %2 of %3 checked").arg(to).arg(done).arg(total);
}

QUrl DeskScreenRulesSingleton::desktopFolder() const {
  // The location comes as a plain path and is turned into a file URL here.
  return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString DeskScreenRulesSingleton::droppedFolder(const QVariant& urls) const {
  std::vector<std::optional<std::filesystem::path>> items;
  for (const QVariant& item : urls.toList()) {
    // Items may arrive as URL values or as text, and both are brought to a QUrl.
    const QUrl url = item.typeId() == QMetaType::QUrl ? item.toUrl() : QUrl(item.toString());
    // An item that is not a local file keeps its place as an empty entry. Dropping it would make
    // the second item look like the first to the rule.
    if (url.isLocalFile())
      items.emplace_back(url.toLocalFile().toStdString());
    else
      items.emplace_back(std::nullopt);
  }
  std::string chosen;
  const auto isFolder = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
  };
  // The accepted folder comes back through the callback, which stores it in chosen. If the
  // callback is not called, chosen stays empty and so does the result.
  acceptFolderDrop(items, isFolder, [&](const std::filesystem::path& path) {
    chosen = path.string();
    return true;
  });
  return text(chosen);
}

}  // namespace vessik::app
