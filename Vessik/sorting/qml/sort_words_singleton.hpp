#pragma once
// The sort sheet's words for QML: each call works its text out from the sorter's values with
// the plain functions of the sheet's words, so the views hold no rule of their own.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace vessik::app {

class SortWordsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SortWords)
  QML_SINGLETON

 public:
  explicit SortWordsSingleton(QObject* parent = nullptr) : QObject(parent) {}

  /// state is the sorter's state map ({kind, done, total, message}).
  Q_INVOKABLE QString progressTitle(const QVariantMap& state, bool stopping,
                                    const QString& folder) const;
  /// A number from 0 to 1, or undefined for a train that shuttles.
  Q_INVOKABLE QVariant trainFraction(const QVariantMap& state) const;
  Q_INVOKABLE QString lead(const QString& folder) const;
  Q_INVOKABLE QString iCloudNote(int inCloud) const;
  Q_INVOKABLE QString workingNote(bool stopping, int inCloud) const;
  Q_INVOKABLE double sheetWidth(const QVariantMap& state) const;
  /// {stop, stopEnabled, close, make}: a missing button is "".
  Q_INVOKABLE QVariantMap buttons(const QVariantMap& state, bool stopping, bool hasPlan,
                                  int collections, bool questionOpen) const;
  Q_INVOKABLE QString message(const QVariantMap& state, const QString& statusLine) const;
  Q_INVOKABLE QString summary(int files, int collections, const QString& folder) const;
  Q_INVOKABLE QString partialLine(const QVariant& partial, const QString& folder) const;
  Q_INVOKABLE QString shownTitle(const QString& id, const QString& name) const;
  /// The name to send, or null when the field should show the shown title again.
  Q_INVOKABLE QVariant committedName(const QString& typed, const QString& shown) const;
  /// source: "user", "guess" or "files".
  Q_INVOKABLE QString sourceLabel(const QString& source) const;
  Q_INVOKABLE QString question(const QVariantMap& question, const QString& folder) const;
  Q_INVOKABLE QString monthsLabel(int months) const;
  /// "" for fewer than two years.
  Q_INVOKABLE QString yearsLabel(int years) const;
  /// The count in the locale's grouping ("2,345").
  Q_INVOKABLE QString grouped(int count) const;
};

}  // namespace vessik::app
