#include "engine/devices/phone_device.hpp"

namespace vessik {

namespace {

// Until the system's layer is wired, no phone is ever reported.
class NoPhones : public PhoneBrowser {
 public:
  void start(PhoneEvents) override {}
};

}  // namespace

std::shared_ptr<PhoneBrowser> PhoneBrowser::system() { return std::make_shared<NoPhones>(); }

}  // namespace vessik
