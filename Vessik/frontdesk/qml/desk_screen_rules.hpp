#pragma once
// The front desk screen's rules for QML (DeskScreenRules), over the desk's values as QML holds
// them: guests and the phone as the desk model's maps, runs and recent tidies in their files'
// JSON form, sorts as "sorts.json" holds them. An absent optional is undefined or null. Every
// rule is a plain function of the desk's words; these only read and write the QML forms.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

class DeskScreenRulesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(DeskScreenRules)
  QML_SINGLETON
 public:
  explicit DeskScreenRulesSingleton(QObject* parent = nullptr) : QObject(parent) {}
  static DeskScreenRulesSingleton* create(QQmlEngine*, QJSEngine*);

  /// guests: a list of guest maps, or a list model with the guests' roles.
  Q_INVOKABLE bool someoneWaiting(const QVariant& guests, const QVariant& phone) const;
  /// The guests as maps of their role names, in the order given.
  Q_INVOKABLE QVariantList guestMaps(const QVariant& guests) const;
  /// The guests in display order.
  Q_INVOKABLE QVariantList orderedGuests(const QVariant& guests) const;
  /// The primary card's path, or null.
  Q_INVOKABLE QVariant primaryGuest(const QVariant& guests) const;
  Q_INVOKABLE QVariant arrivalsLabel(const QVariant& guests, const QVariant& phone) const;

  /// look {files, loose, overlapping}: "tidy" or "sort" for the card to highlight, "" for none.
  Q_INVOKABLE QString highlightedTask(const QVariant& look, bool waiting) const;
  /// A look with its display name ("name": given, else the path's last part) and "summary".
  Q_INVOKABLE QVariantMap lookValue(const QVariant& look) const;
  /// stage: the tidier's stage name; carrying {done, total} or null.
  Q_INVOKABLE QString tidyStatusLine(const QString& stage, const QString& sourceName,
                                     const QVariant& carrying) const;
  /// The sorts and the tidies not undone, newest first, each {id, kind ("sorted"|"tidied"),
  /// index, title, detail, reachable}; reachability is asked now, of the file system.
  Q_INVOKABLE QVariantList recentRows(const QVariant& sorts, const QVariant& tidies) const;
  Q_INVOKABLE QVariant seeAllSortedTitle(int sorts) const;

  Q_INVOKABLE QVariant countLine(const QVariant& guest) const;
  Q_INVOKABLE QVariant badge(const QVariant& guest) const;
  Q_INVOKABLE QString doneLine(const QVariant& done) const;
  Q_INVOKABLE QString phoneStatusLine(const QVariant& phone) const;
  /// The stamp of a tile's done {verdict}: the verdict's case, in its phone form for a phone.
  Q_INVOKABLE QString doneStamp(const QVariant& done, bool phone) const;
  Q_INVOKABLE QString copyRowState(const QVariant& row) const;
  Q_INVOKABLE QString spareDriveDetail(const QVariant& drive) const;
  /// A run record (the history file's form): {jobId, detail, stamp, copies}; null when it does
  /// not read.
  Q_INVOKABLE QVariant strip(const QVariant& record) const;
  /// The newest twelve runs' strips, newest first.
  Q_INVOKABLE QVariantList historyStrips(const QVariant& runs) const;
  /// "Copying to Travel: 3 of 12 checked".
  Q_INVOKABLE QString fillProgressText(int done, int total, const QString& to) const;

  /// Where the folder chooser starts: the user's Desktop folder as a URL.
  Q_INVOKABLE QUrl desktopFolder() const;
  /// The dropped folder to look at: the first item when it is a local folder, else "".
  Q_INVOKABLE QString droppedFolder(const QVariant& urls) const;
};

}  // namespace vessik::app
