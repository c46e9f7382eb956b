#pragma once
// The run window's rules for QML (DeskRules): the desk's step, column widths and folds, who
// talks, and the check-in and carry columns' short lines, over the run's values as QML holds
// them (records in their engine JSON form; an absent optional is undefined or null). Stages are
// the run's stage index.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

class DeskRulesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(DeskRules)
  QML_SINGLETON
 public:
  explicit DeskRulesSingleton(QObject* parent = nullptr) : QObject(parent) {}
  static DeskRulesSingleton* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE int step(int stage) const;
  /// "idle", "live" or "done".
  Q_INVOKABLE QString phase(int stage, int index) const;
  Q_INVOKABLE bool isFolded(int stage, int index, const QVariant& peek) const;
  /// {"open"} for a column that can fold, else null.
  Q_INVOKABLE QVariant fold(int stage, int index, const QVariant& peek) const;
  /// The peek after column index's fold control is pressed (null for none).
  Q_INVOKABLE QVariant toggledPeek(const QVariant& peek, int index) const;
  /// Four widths for a stage this wide.
  Q_INVOKABLE QVariantList columnWidths(double width, int stage, const QVariant& peek) const;

  Q_INVOKABLE bool endedClear(int stage, const QVariant& summary) const;
  Q_INVOKABLE bool carryingLive(int stage, bool paused, const QVariant& catchingUp) const;
  /// facts: asked, rulesTip, escalationLine, tipsHidden, tip (each present or not).
  Q_INVOKABLE bool bubbleShows(int stage, const QVariantMap& facts) const;
  Q_INVOKABLE bool askButtonShows(int stage, const QVariantMap& facts) const;
  /// jobs: [{"id", "state"}]; notesJob: {"id"} or null.
  Q_INVOKABLE bool showsNotesLine(const QVariant& statusLine, const QVariant& jobs,
                                  const QVariant& notesJob) const;

  Q_INVOKABLE QString phoneScreen(bool needsTrust, bool locked, bool endedClear) const;
  Q_INVOKABLE QString cardDetails(const QVariant& report, const QVariant& summary,
                                  const QVariant& inventory, const QStringList& nouns) const;
  /// The model line under the card's name: the preset's make when the camera's display name is
  /// the profile's name, else the display name.
  Q_INVOKABLE QString cardModel(const QVariant& camera, const QVariant& profile) const;
  /// The shelf's result of a desk card ({"verdict", "copies"}), or null.
  Q_INVOKABLE QVariant shelfResult(const QVariant& card, const QVariant& shelf) const;
  Q_INVOKABLE bool isNextCard(const QVariant& card, const QVariant& nextCard) const;
  Q_INVOKABLE QString shelfDetail(int stage, const QVariant& card, const QVariant& shelf,
                                  const QVariant& nextCard) const;
  /// {"symbol", "tone": "dim"|"ok"|"warn"|"bad", "text"} for one destination; media: the plan
  /// report's count (the run's reportMedia), null without a report.
  Q_INVOKABLE QVariantMap copyLine(const QVariant& destination, const QVariant& checked,
                                   const QVariant& summary, const QVariant& media) const;
  Q_INVOKABLE QString stopMessage(const QVariant& checked, const QVariant& destinations,
                                  const QStringList& nouns) const;
};

}  // namespace vessik::app
