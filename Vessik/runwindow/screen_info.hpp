#pragma once
// What the pill's window follows of the desktop: the screens, whether the app is the active one
// and the platform's name. The system's through QGuiApplication; tests give their own.

#include <QObject>
#include <QString>
#include <vector>

class QScreen;

#include "Vessik/runwords/notch_placement.hpp"

namespace vessik::app {

class ScreenInfo : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  /// In the system's order.
  virtual std::vector<NotchScreen> screens() const = 0;
  /// The primary screen's index, or -1 without a screen.
  virtual int primary() const = 0;
  virtual bool active() const = 0;
  /// "xcb", "wayland", "offscreen", ...
  virtual QString platformName() const = 0;

 Q_SIGNALS:
  /// The screens, their geometry or the application's state changed.
  void changed();
};

/// Follows QGuiApplication: its state, its screens (added, removed, primary) and each screen's
/// geometry. A screen's top inset is 0: a top panel is outside the available area instead.
class SystemScreenInfo : public ScreenInfo {
  Q_OBJECT
 public:
  explicit SystemScreenInfo(QObject* parent = nullptr);
  std::vector<NotchScreen> screens() const override;
  int primary() const override;
  bool active() const override;
  QString platformName() const override;

 private:
  void followScreen(QScreen* screen);
};

}  // namespace vessik::app
