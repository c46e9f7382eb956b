#pragma once
// The pill shown at the top of the screen while work goes on. Stands in until the run window's
// status surfaces are built: it keeps the run model and starting it does nothing.

#include <QObject>

namespace vessik::app {

class RunModel;

class NotchPanel : public QObject {
  Q_OBJECT

 public:
  explicit NotchPanel(RunModel& run, QObject* parent = nullptr) : QObject(parent), run_(run) {}

  RunModel& run() const { return run_; }
  double hostedInset() const { return hostedInset_; }
  bool started() const { return started_; }

  /// Called once after construction; follows nothing yet.
  void start() { started_ = true; }

 private:
  RunModel& run_;
  double hostedInset_ = -1.0;
  bool started_ = false;
};

}  // namespace vessik::app
