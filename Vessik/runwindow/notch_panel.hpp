#pragma once
// The floating window that carries the pill at the top of the screen while the app is in the
// background and the run has something to show. One per process, made at start-up; the window is
// made on the first show and then only hidden and shown. GUI thread only.
//
// On a Wayland platform plugin a window cannot place itself, so no window is made there: the
// tray's tooltip and menu carry the run's line instead.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <memory>

class QQmlEngine;

class QQuickWindow;

namespace vessik::app {

class RunModel;
class ScreenInfo;

class NotchPanel : public QObject {
  Q_OBJECT

 public:
  /// Follows the system's screens and application state.
  explicit NotchPanel(RunModel& run, QObject* parent = nullptr);
  NotchPanel(RunModel& run, std::unique_ptr<ScreenInfo> screens, QObject* parent = nullptr);
  ~NotchPanel() override;

  RunModel& run() const { return run_; }
  /// The inset the hosted pill was built with; -1 before the first.
  double hostedInset() const { return hostedInset_; }
  bool started() const { return started_; }

  /// Called once after construction: follows the run and the screens, then updates.
  void start();
  /// Shows, sizes, places or hides the window for the run's visible state now.
  void update();

  /// Brings the app forward: the first normal window is shown, raised and activated; nothing
  /// more when there is none.
  static void openMainWindow();

  // What tests look at.
  QQuickWindow* window() const { return window_.get(); }
  QQuickItem* pill() const { return pill_; }
  /// Pills made so far (one per new inset) and times the window's geometry was set.
  int pillsMade() const { return pillsMade_; }
  int geometrySets() const { return geometrySets_; }
  /// Taps on the pill so far.
  int opens() const { return opens_; }
  /// False on a Wayland platform plugin: no window is ever made.
  bool makesWindows() const { return makesWindows_; }

 private Q_SLOTS:
  void openFromPill();

 private:
  void makeWindow();
  void hostPill(double inset);
  void centrePill();

  RunModel& run_;
  std::unique_ptr<ScreenInfo> screens_;
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> window_;
  QPointer<QQuickItem> pill_;
  double hostedInset_ = -1.0;
  QRect placed_;
  bool started_ = false;
  bool makesWindows_ = true;
  int pillsMade_ = 0;
  int geometrySets_ = 0;
  int opens_ = 0;
};

}  // namespace vessik::app
