/*
 * Flattens the library's state into strings, maps and lists for QML. update rebuilds them all
 * whenever the library signals a change or is replaced, then emits changed once. Commands run the
 * other way: they are passed to the library, and the screen changes only when its signals come
 * back. recorder, where set, is told of a command before the library is.
 */
#include "library_screen.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>

#include "Vessik/library/sorted_library.hpp"
#include "Vessik/sortwords/library_words.hpp"
#include "Vessik/sortwords/shoot_view.hpp"

namespace vessik::app {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// A string as JSON writes it.
QString quoted(const QString& text) {
  // A string is wrapped in an array to make a document, then the brackets are cut off: a"b is
  // written as ["a\"b"] and leaves "a\"b" with its quotes.
  const QString array =
      QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
  return array.mid(1, array.size() - 2);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // Text of nothing but spaces and tabs gives an empty string, which update takes as no search.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  // For "  sea " first is 2 and last is 4, so 3 characters are kept.
  return text.substr(first, last - first + 1);
}

// The path a row opens: the sort's key, the form the library finds sorts by (a root stored
// with a trailing slash would find nothing).
std::string openPath(const RecentSort& sort) { return sort.id(); }

// The texts of a tile or row, joined for its one accessibility element.
QString joined(const QStringList& parts) {
  // Empty parts are dropped so no stray comma is read out: "Iceland", "" and "40 files" give
  // "Iceland, 40 files".
  QStringList present;
  for (const QString& part : parts)
    if (!part.isEmpty()) present << part;
  return present.join(", ");
}

// The part that sort rows and trip rows share; the caller adds the path, and a trip's query. A
// missing detail becomes an empty string, so QML need not test for undefined.
QVariantMap rowValue(const SidebarRowWords& words) {
  const QString detail = words.detail ? q(*words.detail) : QString();
  return {{"symbol", q(words.symbol)}, {"name", q(words.name)},
          {"detail", detail},          {"away", words.away},
          {"current", words.current},  {"label", joined({q(words.name), detail})}};
}

}  // namespace

LibraryScreen::LibraryScreen(QObject* parent) : QObject(parent) {}

QObject* LibraryScreen::libraryObject() const { return library_; }

void LibraryScreen::setLibraryObject(QObject* object) {
  // An object of another type casts to null and so clears the library.
  auto* library = qobject_cast<SortedLibrary*>(object);
  if (library == library_) return;
  // Without this, the old library would go on triggering updates of a screen that no longer shows
  // it.
  if (library_) disconnect(library_, nullptr, this, nullptr);
  library_ = library;
  if (library_) {
    // The four signals have the same signature, so pointers to them fit in one list.
    for (auto signal : {&SortedLibrary::placeChanged, &SortedLibrary::queryChanged,
                        &SortedLibrary::sortsChanged, &SortedLibrary::mountsChanged})
      connect(library_, signal, this, &LibraryScreen::update);
  }
  Q_EMIT libraryChanged();
  // A new library may not signal for a while, so its state is read at once.
  update();
}

QString LibraryScreen::thumbnailSource(const std::optional<std::filesystem::path>& file,
                                       bool grey) {
  if (!file) return {};
  // The path travels as base64url so no character of it can change the URL's meaning.
  const QByteArray id =
      QByteArray::fromStdString(file->string())
          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  // A grey "/a" gives the id L2E, and the address ends in grey/L2E.
  return QStringLiteral("image://vessik-thumbnails/") + (grey ? "grey/" : "colour/") +
         QString::fromLatin1(id);
}

void LibraryScreen::update() {
  // Everything is emptied first, so a list or text that the new page does not fill cannot keep
  // entries from the page before.
  sortRows_.clear();
  tripRows_.clear();
  covers_.clear();
  tripTiles_.clear();
  kinds_.clear();
  hits_.clear();
  message_.clear();
  folderPath_.clear();
  folderModel_ = nullptr;
  summary_.clear();
  closingNote_.clear();
  if (!library_) {
    Q_EMIT changed();
    return;
  }
  SortedLibrary& library = *library_;
  const std::vector<RecentSort> sorts = library.sorts();
  const std::optional<std::string>& place = library.folder();
  // The library may know no sort for the chosen place; shown is then empty, and libraryPage
  // decides what that means.
  const std::optional<RecentSort> shown = place ? library.recent(*place) : std::nullopt;
  const bool shownReachable = shown && library.isReachable(*shown);

  allCurrent_ = !place;
  // There is no default case, so a compiler that checks switches can point out a page without a
  // name.
  switch (libraryPage(place, !sorts.empty(), shown, shownReachable)) {
    case LibraryPage::empty:
      page_ = "empty";
      break;
    case LibraryPage::overview:
      page_ = "overview";
      break;
    case LibraryPage::folder:
      page_ = "folder";
      break;
    case LibraryPage::away:
      page_ = "away";
      break;
  }
  // Reading place and shown here relies on libraryPage answering folder only when both are set.
  if (page_ == "folder") {
    folderPath_ = q(*place);
    folderModel_ = &library.model(*shown);
  }
  if (page_ == "away" || page_ == "empty") {
    // The away page likewise needs shown to be set; the empty page does not touch it.
    const MessageWords words = page_ == "away" ? awayMessage(*shown) : emptyMessage();
    message_ = {{"symbol", q(words.symbol)}, {"title", q(words.title)}, {"body", q(words.body)}};
  }

  // Gathered in the same walk that makes the rows, as the search summary and the closing note both
  // need it further down.
  std::vector<RecentSort> away;
  for (const RecentSort& sort : sorts) {
    const bool reachable = library.isReachable(sort);
    if (!reachable) away.push_back(sort);
    QVariantMap row = rowValue(sortRow(sort, reachable, place));
    row["path"] = q(openPath(sort));
    sortRows_.append(row);
  }
  const std::vector<LibraryPick> trips = library.trips();
  for (const LibraryPick& trip : trips) {
    QVariantMap row = rowValue(tripRow(trip));
    row["path"] = q(openPath(trip.sort));
    // A trip opens as its sort's path plus a search for the first part of its name.
    row["query"] = q(nameParts(trip.collection).first);
    tripRows_.append(row);
  }

  query_ = q(library.query());
  // query_ keeps the text as typed while the trimmed copy decides whether this is a search: two
  // spaces stay in query_ but leave the overview's covers showing.
  const std::string search = trimmed(library.query());
  searching_ = !search.empty();
  // Hits, tiles and kinds are filled for the overview alone; the sidebar rows above are made for
  // every page.
  if (page_ == "overview") {
    if (searching_) {
      const std::vector<LibraryPick> hits = library.hits();
      for (const LibraryPick& hit : hits) {
        const QString title = q(nameParts(hit.collection).first);
        const QString detail = q(hitDetail(hit));
        hits_.append(QVariantMap{{"id", q(hit.id())},
                                 {"title", title},
                                 {"detail", detail},
                                 {"thumb", thumbnailSource(library.cover(hit), false)},
                                 {"path", q(openPath(hit.sort))},
                                 {"query", title},
                                 {"label", joined({title, detail})}});
      }
      // The sorts that are away go in too, so the summary can take account of them.
      summary_ = q(searchSummary(search, hits, away));
    } else {
      for (const RecentSort& sort : sorts) {
        // An unreachable sort keeps its cover, but asks for the grey picture and says "not plugged
        // in" in its label.
        const bool reachable = library.isReachable(sort);
        const QString name = q(sort.ref.displayName());
        const QString meta = q(coverMeta(sort));
        covers_.append(QVariantMap{
            {"id", q(sort.id())},
            {"name", name},
            {"away", !reachable},
            {"meta", meta},
            {"thumb", thumbnailSource(library.cover(sort), !reachable)},
            {"path", q(openPath(sort))},
            {"label",
             joined({name, reachable ? QString() : QStringLiteral("not plugged in"), meta})}});
      }
      for (const LibraryPick& trip : trips) {
        const QString name = q(nameParts(trip.collection).first);
        const QString meta = q(tripMeta(trip));
        // Trip tiles carry a constant away, so their maps have all the keys of a cover's map, and
        // query besides.
        tripTiles_.append(QVariantMap{{"id", q(trip.id())},
                                      {"name", name},
                                      {"away", false},
                                      {"meta", meta},
                                      {"thumb", thumbnailSource(library.cover(trip), false)},
                                      {"path", q(openPath(trip.sort))},
                                      {"query", name},
                                      {"label", joined({name, meta})}});
      }
      for (const LibraryKind& kind : library.kinds()) {
        // A kind may have no path to open: opens is then false and path is empty, so QML should
        // test opens first.
        const KindAction action = kindAction(kind);
        const QString name = q(kind.name);
        const QString folders = q(kindFoldersLine(kind));
        // Grouped as the user's locale writes it: 1200 is "1,200" in US English.
        const QString items = QLocale().toString(kind.items());
        kinds_.append(QVariantMap{{"id", q(kind.id())},
                                  {"name", name},
                                  {"folders", folders},
                                  {"items", items},
                                  {"opens", action.openPath.has_value()},
                                  {"path", action.openPath ? q(*action.openPath) : QString()},
                                  {"query", q(action.query)},
                                  {"label", joined({name, folders, items})}});
      }
      closingNote_ = q(app::closingNote(away));
    }
  }
  // Sent once, after the last field is set, so no binding sees a half-built screen.
  Q_EMIT changed();
}

void LibraryScreen::showAll() {
  // Recorded even when there is no library to act on it.
  if (recorder) recorder(QStringLiteral("set: place = \"all\""));
  if (library_) library_->showAll();
}

void LibraryScreen::open(const QString& path, const QVariant& query) {
  std::optional<std::string> text;
  // Undefined and null both mean that no query was given, while an empty string is passed on as a
  // query that is empty. The library can tell the two apart.
  if (query.isValid() && !query.isNull()) text = query.toString().toStdString();
  if (recorder)
    recorder("call: open(" + quoted(path) + (text ? ", " + quoted(q(*text)) : QString()) + ")");
  if (library_) library_->open(path.toStdString(), text);
}

void LibraryScreen::setQuery(const QString& query) {
  if (recorder) recorder("call: setQuery(" + quoted(query) + ")");
  // query_ is not touched here; it follows when the library signals the change.
  if (library_) library_->setQuery(query.toStdString());
}

void LibraryScreen::forgetShown() {
  if (!library_ || !library_->folder()) return;
  // An own copy, so it stays whole while the library drops its entry. With no folder open, or none
  // the library knows, nothing is recorded or forgotten.
  const auto sort = library_->recent(*library_->folder());
  if (!sort) return;
  if (recorder) recorder("call: forget(" + quoted(q(sort->id())) + ")");
  library_->forget(*sort);
}

void LibraryScreen::refresh() {
  // Unlike the other commands, a refresh is not recorded.
  if (library_) library_->refresh();
}

}  // namespace vessik::app
