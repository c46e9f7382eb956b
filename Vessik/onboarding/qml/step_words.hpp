#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "Vessik/foundation/vessik_look.hpp"
#include "Vessik/onboarding/brain_setup.hpp"

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// The steps' words and fixed lists for QML: the brain card by state, the camera cards, the look
// rows' option texts and the voice previews; and the opener of the model server's download page.
class StepWords : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString downloadPage READ downloadPage CONSTANT)
  Q_PROPERTY(QVariantList cameraChoices READ cameraChoices CONSTANT)
 public:
  explicit StepWords(QObject* parent = nullptr) : QObject(parent) {}
  static StepWords* create(QQmlEngine*, QJSEngine*);

  QString downloadPage() const;
  /// [{id, name, detail}] in grid order.
  QVariantList cameraChoices() const;

  Q_INVOKABLE QString brainStatus(const vessik::app::BrainState& state) const;
  /// "spinner", "ready", "download", "getOllama", "openOllama" or "none".
  Q_INVOKABLE QString brainControl(const vessik::app::BrainState& state) const;
  /// {shown, fraction, line}; shown is false unless a download runs or waits.
  Q_INVOKABLE QVariantMap brainProgress(const vessik::app::BrainState& state) const;
  /// The shown text of the row's current option ("Bellhop cap"); empty for the outfit row.
  Q_INVOKABLE QString optionTitle(const QString& row, const vessik::app::VessikLook& look) const;
  /// "Calm", "Hype", "Just the facts".
  Q_INVOKABLE QString toneLabel(const QString& tone) const;
  Q_INVOKABLE QString tonePreview(const QString& tone) const;
  /// Opens the download page in the browser through opener.
  Q_INVOKABLE void openDownloadPage() const;

  /// Where addresses open; tools and tests record instead. Default: the desktop's browser.
  static std::function<void(const QString&)>& opener();
};

}  // namespace vessik::app
