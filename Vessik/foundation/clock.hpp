#pragma once
// Where time enters the app: the current date and one-shot timers on the GUI thread. Models take
// a Clock so tests drive time with ManualClock instead of waiting.

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/core/dates.hpp"

namespace vessik::app {

class Clock {
 public:
  using Ticket = int;

  virtual ~Clock() = default;
  virtual Date now() const = 0;
  /// Calls action once, on the GUI thread, seconds from now. The ticket cancels it.
  virtual Ticket schedule(double seconds, std::function<void()> action) = 0;
  /// Cancels a pending action; a ticket that already fired or was cancelled is ignored.
  virtual void cancel(Ticket ticket) = 0;

  /// The wall clock with Qt timers; lives for the process.
  static Clock& system();
};

/// Time stands still until advance() moves it; due actions run in due order (then in scheduling
/// order) inside advance().
class ManualClock : public Clock {
 public:
  explicit ManualClock(Date start = Date{1'700'000'000.0}) : now_(start) {}

  Date now() const override { return now_; }
  Ticket schedule(double seconds, std::function<void()> action) override;
  void cancel(Ticket ticket) override;

  /// Moves time forward, running every action that falls due on the way, each at its own time.
  void advance(double seconds);
  void set(Date date) { now_ = date; }
  /// When the earliest waiting action falls due; none when nothing waits.
  std::optional<Date> nextDue() const;
  /// Actions waiting to run.
  std::size_t pending() const { return actions_.size(); }

 private:
  struct Pending {
    Date due;
    std::function<void()> action;
  };
  Date now_;
  Ticket next_ = 1;
  std::map<Ticket, Pending> actions_;
};

}  // namespace vessik::app
