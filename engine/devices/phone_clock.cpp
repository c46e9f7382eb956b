/*
 * Supplies the real PhoneClock, one shared instance that reads the current time and blocks the
 * calling thread.
 */
#include <chrono>
#include <thread>

#include "engine/devices/phone_device.hpp"

namespace vessik {

namespace {

class SystemPhoneClock : public PhoneClock {
 public:
  Date now() const override { return Date::now(); }
  void sleep(double seconds) override {
    // Fractions count: 0.25 waits at least 250 ms.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

}  // namespace

PhoneClock& PhoneClock::system() {
  static SystemPhoneClock clock;
  return clock;
}

}  // namespace vessik
