#pragma once
// The Hand back column's rules for QML (HandBackRules), over the run's values as QML holds them:
// records in their engine JSON form (a summary may give only some keys: the rest keep their
// defaults), an absent optional undefined or null. Never fails: a value it cannot read counts
// as absent.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

class HandBackRulesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(HandBackRules)
  QML_SINGLETON
 public:
  explicit HandBackRulesSingleton(QObject* parent = nullptr) : QObject(parent) {}
  static HandBackRulesSingleton* create(QQmlEngine*, QJSEngine*);

  /// {"verdict": the kit's case name, "copies"}; null without a summary.
  Q_INVOKABLE QVariant stamp(const QVariant& summary, const QVariant& phoneName) const;
  /// [[label, value], …].
  Q_INVOKABLE QVariantList ticketRows(const QVariant& summary, const QVariant& phoneName) const;
  Q_INVOKABLE bool wide(int stage, const QVariant& summary, bool ejected, double innerWidth) const;
  Q_INVOKABLE QString explanation(const QVariant& phoneName) const;
  Q_INVOKABLE bool offersBackToPlan(const QVariant& blockedError, const QVariant& card,
                                    const QVariant& phoneName) const;
  /// "bad" or "warn" for an escalation's kind.
  Q_INVOKABLE QString attentionTone(const QString& kind) const;

  /// facts: summary, phoneName, card, ejected, catchingUp, nextCard ({title}), ticketImages,
  /// shareRunVideo, shareVessikOffered, cameraNameSuggestion, cameraNameAnswered, camera
  /// ({model}), handBackAdvice ({receiptSummary, source}), escalationAdvice ({source}),
  /// rulesTip, handBackNotes ([{tool, label}]), parityFillLine.
  /// Gives {"primary": [button], "share": [item], "more": [item], "moreHelp",
  /// "suggestion": {button, link, glows} or null, "credit": text or null}; a button is
  /// {title, symbol, style, isDefault, action, help, enabled}, an item {title, symbol, action}.
  Q_INVOKABLE QVariantMap footer(const QVariantMap& facts) const;

  Q_INVOKABLE QString landedHeading(const QString& label, int folders) const;
  Q_INVOKABLE QString folderCountLine(int count, const QVariant& newCount) const;
  Q_INVOKABLE QString folderShown(const QString& folder) const;
  Q_INVOKABLE QString folderOpenLabel(const QString& folder) const;
  Q_INVOKABLE QString showAllFolders(bool expanded, int folders) const;
  Q_INVOKABLE bool foldersScroll(bool expanded, int folders, bool drawsScrollContent) const;

  Q_INVOKABLE QString flagsHeading(bool reviewing, int flags) const;
  /// Null below four flags.
  Q_INVOKABLE QVariant showAllFlags(bool allFlags, int flags) const;
  Q_INVOKABLE QString flagsFootnote(bool reviewing) const;
  Q_INVOKABLE QString flagSymbol(const QString& reason) const;
  Q_INVOKABLE QString flagTitle(const QString& reason, const QString& detail) const;
  Q_INVOKABLE QString flagFileName(const QString& path) const;
  Q_INVOKABLE QString saveListHelp() const;

  /// {"text", "textDim", "digits", "second", "secondText", "secondAction", "help"}.
  Q_INVOKABLE QVariantMap notesPanel(const QVariant& state) const;
  /// "code", "agent" or "".
  Q_INVOKABLE QString notesGlow(const QVariant& state, bool agentWordsLive) const;
  Q_INVOKABLE bool notesPanelShows(int stage, const QVariant& summary, const QVariant& state,
                                   bool libraryNotesOn) const;
};

}  // namespace vessik::app
