/*
 * Offers the words to QML as functions on one shared object that keeps no state. With no
 * properties or signals here, a binding that calls one is evaluated again only when something else
 * it reads changes.
 */
#pragma once
// The sorted folder view's and its rows' words for QML (folder_view_words.hpp).

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace vessik::app {

class FolderViewWordsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(FolderViewWords)
  QML_SINGLETON

 public:
  using QObject::QObject;
  // "Iceland" gives "Iceland, sorted".
  Q_INVOKABLE QString windowTitle(const QString& title) const { return title + ", sorted"; }
  // A negative count is read as zero, here and in the calls below.
  Q_INVOKABLE QString resultsLine(const QString& query, int matches) const;
  Q_INVOKABLE QString exportLabel(int checked) const;
  Q_INVOKABLE QString finalCutLabel(int checked) const;
  /// {label, enabled, help}.
  Q_INVOKABLE QVariantMap shareButton(bool clipMade, bool making) const;
  Q_INVOKABLE int shownFileCount(int visible, bool expanded) const;
  Q_INVOKABLE bool rowHasShowAll(int visible, bool searching) const;
  Q_INVOKABLE QString rowSelectTitle(int visible, bool allChecked) const;
  Q_INVOKABLE QString rowShowAllTitle(int visible, bool expanded) const;
};

}  // namespace vessik::app
