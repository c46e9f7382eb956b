#include "virtual_animations.hpp"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QObject>
#include <cmath>

#include "qml/clock.hpp"

namespace vessik::app::snapshot {
namespace {

// Elapsed milliseconds grow as the clock moves forward; the clock going back leaves them where
// they are.
class ClockDriver : public QAnimationDriver {
 public:
  explicit ClockDriver(ClockSingleton& clock) : clock_(clock), last_(clock.now()) {
    QObject::connect(&clock_, &ClockSingleton::nowChanged, this, [this] {
      const double now = clock_.now();
      const double step = now - last_;
      last_ = now;
      if (step <= 0) return;
      elapsed_ += std::llround(step * 1000);
      advance();
    });
  }
  qint64 elapsed() const override { return elapsed_; }
  void skip(qint64 ms) {
    elapsed_ += ms;
    advance();
  }

 private:
  ClockSingleton& clock_;
  double last_;
  qint64 elapsed_ = 0;
};

ClockDriver* driver = nullptr;

}  // namespace

void runQtAnimationsOnTheClock() {
  if (driver) return;
  driver = new ClockDriver(*ClockSingleton::instance());
  driver->install();
}

void settleQtAnimations() {
  if (!driver) return;
  // Twice: what one animation's end starts (a list's displaced rows) ends too.
  for (int i = 0; i < 2; ++i) {
    driver->skip(10'000);
    QCoreApplication::processEvents();
  }
}

}  // namespace vessik::app::snapshot
