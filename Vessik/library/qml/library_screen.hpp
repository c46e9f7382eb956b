#pragma once
// LibraryScreen: what the "Sorted" window's views read of a SortedLibrary, as QML values made
// from the library's words (sidebar rows, the page, its message, the overview's tiles, the
// search's rows and lines), and the operations the views call. Everything is worked out again
// whenever the library's place, query, sorts or mounts change. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <optional>

namespace vessik::app {

class SortedLibrary;

class LibraryScreen : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* library READ libraryObject WRITE setLibraryObject NOTIFY libraryChanged)
  Q_PROPERTY(QString page READ page NOTIFY changed)
  Q_PROPERTY(bool allCurrent READ allCurrent NOTIFY changed)
  Q_PROPERTY(QVariantList sortRows READ sortRows NOTIFY changed)
  Q_PROPERTY(QVariantList tripRows READ tripRows NOTIFY changed)
  Q_PROPERTY(QVariantMap message READ message NOTIFY changed)
  Q_PROPERTY(QString folderPath READ folderPath NOTIFY changed)
  Q_PROPERTY(QObject* folderModel READ folderModel NOTIFY changed)
  Q_PROPERTY(QString query READ query NOTIFY changed)
  Q_PROPERTY(bool searching READ searching NOTIFY changed)
  Q_PROPERTY(QVariantList covers READ covers NOTIFY changed)
  Q_PROPERTY(QVariantList trips READ trips NOTIFY changed)
  Q_PROPERTY(QVariantList kinds READ kinds NOTIFY changed)
  Q_PROPERTY(QVariantList hits READ hits NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(QString closingNote READ closingNote NOTIFY changed)

 public:
  explicit LibraryScreen(QObject* parent = nullptr);

  QObject* libraryObject() const;
  void setLibraryObject(QObject* library);

  /// "empty", "overview", "folder" or "away".
  QString page() const { return page_; }
  bool allCurrent() const { return allCurrent_; }
  QVariantList sortRows() const { return sortRows_; }
  QVariantList tripRows() const { return tripRows_; }
  /// The away or empty page's {symbol, title, body}.
  QVariantMap message() const { return message_; }
  QString folderPath() const { return folderPath_; }
  QObject* folderModel() const { return folderModel_; }
  QString query() const { return query_; }
  /// The trimmed query is not empty: the overview shows the search's results.
  bool searching() const { return searching_; }
  QVariantList covers() const { return covers_; }
  QVariantList trips() const { return tripTiles_; }
  QVariantList kinds() const { return kinds_; }
  QVariantList hits() const { return hits_; }
  QString summary() const { return summary_; }
  QString closingNote() const { return closingNote_; }

  /// The image source of file's thumbnail; greyed for an away tile. "" without a file.
  static QString thumbnailSource(const std::optional<std::filesystem::path>& file, bool grey);

  Q_INVOKABLE void showAll();
  /// Opens the folder; a query (when not undefined) also searches it.
  Q_INVOKABLE void open(const QString& path, const QVariant& query = {});
  Q_INVOKABLE void setQuery(const QString& query);
  /// Forgets the sort whose away page is on show.
  Q_INVOKABLE void forgetShown();
  Q_INVOKABLE void refresh();

  /// When set, hears each operation on the library as a line: `call: open("/media/al/A",
  /// "Lisbon")`, `call: forget("/media/al/A")`, `set: place = "all"`, `call: setQuery("")`.
  std::function<void(const QString&)> recorder;

 Q_SIGNALS:
  void libraryChanged();
  void changed();

 private:
  void update();

  QPointer<SortedLibrary> library_;
  QString page_ = QStringLiteral("empty");
  bool allCurrent_ = true;
  QVariantList sortRows_, tripRows_, covers_, tripTiles_, kinds_, hits_;
  QVariantMap message_;
  QString folderPath_;
  QPointer<QObject> folderModel_;
  QString query_;
  bool searching_ = false;
  QString summary_, closingNote_;
};

}  // namespace vessik::app
