#pragma once
// The tray's fan for QML: trayFan as a list of {angle, dx, dy}.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantList>

namespace vessik::app {

class TrayFanRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  /// The thumbnails of the stack for count checked files, the first at the bottom.
  Q_INVOKABLE QVariantList thumbs(int count) const;
};

}  // namespace vessik::app
