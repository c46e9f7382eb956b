#pragma once
// The plan column's rules for QML (PlanRules): the rows' headlines, the question card's lines
// and send rule, where each copy goes in words and the copies' choosers, the go line and the
// change panels' choices, over the run's values as QML holds them (a copy target as
// {label, url, volumeUUID, volumeName, relative}, a volume as {url, name, uuid, freeBytes}, a
// camera as the run model gives it; an absent value is undefined or null).

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

class PlanRulesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PlanRules)
  QML_SINGLETON
 public:
  explicit PlanRulesSingleton(QObject* parent = nullptr) : QObject(parent) {}
  static PlanRulesSingleton* create(QQmlEngine*, QJSEngine*);

  Q_INVOKABLE QString filedTitle(const QString& layout, const QString& shootTag) const;
  Q_INVOKABLE QString layoutChoiceTitle(const QString& layout) const;
  /// profileName: the camera profile's name; camera: the run's camera or null.
  Q_INVOKABLE QString namesMeta(const QString& profileName, const QVariant& camera,
                                const QVariant& otherNames, bool isNewCamera, bool remember,
                                const QString& mode) const;
  /// An other camera's ({id, model, preset}) name from its model.
  Q_INVOKABLE QString modelName(const QVariant& other) const;
  /// The prefix the prefix row sets for this camera ("" without one).
  Q_INVOKABLE QString presetPrefix(const QVariant& camera) const;

  Q_INVOKABLE QString questionStep(bool blocked, int openQuestions) const;
  Q_INVOKABLE QVariantList questionChat(const QVariant& chat) const;
  Q_INVOKABLE QStringList questionItemLines(const QVariant& items) const;
  /// The text a send replies, or null for nothing.
  Q_INVOKABLE QVariant replyToSend(const QString& draft, bool hasSuggestion) const;
  Q_INVOKABLE bool sendEnabled(const QString& draft, bool hasSuggestion) const;
  Q_INVOKABLE int shownChecks(int count, bool all) const;
  Q_INVOKABLE QString checksToggleTitle(int count, bool all) const;

  /// The target's words; home is the user's home folder.
  Q_INVOKABLE QString targetText(const QVariant& target, const QVariant& volumes) const;
  /// The target is this computer's own folder.
  Q_INVOKABLE bool isThisComputer(const QVariant& target) const;
  /// [{"kind": "target"|"chooseFolder"|"noSecondCopy", "target", "title", "selected"}].
  Q_INVOKABLE QVariantList copyChooser(int copy, const QVariant& targets, const QVariant& choices,
                                       const QVariant& volumes) const;
  Q_INVOKABLE QString chooserHeading(int copy, int copyCount) const;
  /// "none", "addSecondCopy" or "backToOneCopy"; report: the plan report or null.
  Q_INVOKABLE QString goLineExtra(int copyCount, const QVariant& secondCopyChoices,
                                  const QVariant& report) const;
  /// [{"style", "title"}] for the layout, in the current locale.
  Q_INVOKABLE QVariantList monthStyles(const QString& layout) const;
  Q_INVOKABLE QString moreFoldersLine(int more) const;
  Q_INVOKABLE QString morePlacesNote(int places) const;
  /// The landing folders ([{folder, count}]) as rows `chars` characters wide show them.
  Q_INVOKABLE QStringList cutFolderRows(const QVariant& folders, int chars) const;
  Q_INVOKABLE QString placeCountLabel(const QString& found, const QString& draft, int count) const;
  Q_INVOKABLE QString placeReadingLine(int done, int total) const;
};

}  // namespace vessik::app
