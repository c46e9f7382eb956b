/*
 * Provides two clocks, one with a QTimer per ticket and one whose time a test moves by hand. Both
 * hand out rising tickets, treat a negative delay as zero and take an action off the map before
 * running it, so an action may schedule or cancel others.
 */
#include "Vessik/foundation/clock.hpp"

#include <QTimer>
#include <cmath>

namespace vessik::app {

namespace {

class SystemClock : public Clock {
 public:
  Date now() const override { return Date::now(); }

  Ticket schedule(double seconds, std::function<void()> action) override {
    Ticket ticket = next_++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, ticket, action = std::move(action)] {
      auto it = timers_.find(ticket);
      if (it == timers_.end()) return;
      // Deleted later because this runs inside the timer's own signal, and the timer's connection
      // holds the action about to be called.
      it->second->deleteLater();
      timers_.erase(it);
      action();
    });
    timers_[ticket] = timer;
    // Seconds become whole milliseconds: 3.0 gives 3000, 0.0004 gives 0.
    timer->start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000)));
    return ticket;
  }

  void cancel(Ticket ticket) override {
    auto it = timers_.find(ticket);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
  }

 private:
  Ticket next_ = 1;
  std::map<Ticket, QTimer*> timers_;
};

}  // namespace

Clock& Clock::system() {
  static SystemClock* clock = new SystemClock;  // outlives every model; never destroyed
  return *clock;
}

Clock::Ticket ManualClock::schedule(double seconds, std::function<void()> action) {
  Ticket ticket = next_++;
  actions_[ticket] = {Date{now_.secondsSince1970 + std::max(0.0, seconds)}, std::move(action)};
  return ticket;
}

void ManualClock::cancel(Ticket ticket) { actions_.erase(ticket); }

std::optional<Date> ManualClock::nextDue() const {
  std::optional<Date> due;
  for (const auto& [ticket, pending] : actions_)
    if (!due || pending.due < *due) due = pending.due;
  return due;
}

void ManualClock::advance(double seconds) {
  Date end{now_.secondsSince1970 + seconds};
  // Searches afresh each round, since an action may add or cancel others. With advance(10), an
  // action due at 3 that books itself again for 3 seconds later runs at 3, 6 and 9. On a tie the
  // lower ticket wins.
  for (;;) {
    auto due = actions_.end();
    for (auto it = actions_.begin(); it != actions_.end(); ++it)
      if (it->second.due <= end && (due == actions_.end() || it->second.due < due->second.due))
        due = it;
    if (due == actions_.end()) break;
    // Keeps time from running backwards when set() has moved the date past a due action.
    now_ = std::max(now_, due->second.due);
    auto action = std::move(due->second.action);
    actions_.erase(due);
    action();
  }
  now_ = end;
}

}  // namespace vessik::app
