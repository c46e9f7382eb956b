#pragma once
// The shared library of sorted folders as the "Sorted" command reaches it: which place it shows,
// one folder or all of them. Stands in until the sorted library is built.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

namespace vessik::app {

class SortedLibrary : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString place READ placeText NOTIFY placeChanged)

 public:
  /// Made on first use; lives for the process. Shows all sorted folders.
  static SortedLibrary& shared();

  /// The folder shown, or nullopt for all sorted folders.
  const std::optional<std::string>& folder() const { return folder_; }
  /// "all", or "folder:" and the folder's path.
  QString placeText() const;

  /// Notifies only when the place changes.
  void showFolder(const std::string& path);
  void showAll();

 signals:
  void placeChanged();

 private:
  void assign(std::optional<std::string> folder);

  std::optional<std::string> folder_;
};

}  // namespace vessik::app
