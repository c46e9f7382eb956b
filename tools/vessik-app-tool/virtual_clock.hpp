#pragma once
// Virtual time for the tool's replays: it stands still while the event loop works, and the tool
// moves it to the next due action once everything else has settled.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "Vessik/foundation/clock.hpp"

namespace vessik::app::tool {

/// Virtual time for replays: stands still while the event loop works, then jumps to the next due
/// action.
class VirtualClock : public Clock {
 public:
  Date now() const override { return now_; }
  Ticket schedule(double seconds, std::function<void()> action) override {
    const Ticket ticket = next_++;
    actions_[ticket] = {Date{now_.secondsSince1970 + std::max(0.0, seconds)}, std::move(action)};
    return ticket;
  }
  void cancel(Ticket ticket) override { actions_.erase(ticket); }

  /// The earliest pending action's time.
  std::optional<Date> nextDue() const {
    std::optional<Date> best;
    for (const auto& [ticket, pending] : actions_)
      if (!best || pending.due.secondsSince1970 < best->secondsSince1970) best = pending.due;
    return best;
  }
  /// Moves to the earliest due action (not past until) and runs it; false when none is due.
  bool runNext(Date until) {
    auto best = actions_.end();
    for (auto it = actions_.begin(); it != actions_.end(); ++it)
      if (best == actions_.end() ||
          it->second.due.secondsSince1970 < best->second.due.secondsSince1970)
        best = it;
    if (best == actions_.end() || best->second.due.secondsSince1970 > until.secondsSince1970)
      return false;
    now_ = best->second.due;
    auto action = std::move(best->second.action);
    actions_.erase(best);
    action();
    return true;
  }
  void set(Date date) { now_ = date; }

 private:
  struct Pending {
    Date due;
    std::function<void()> action;
  };
  Date now_ = Clock::system().now();
  Ticket next_ = 1;
  std::map<Ticket, Pending> actions_;
};

}  // namespace vessik::app::tool
