#pragma once
// The tool's private dbus-daemon, for tests that stand fakes in for the desktop's bus services.

#include "app_test.hpp"
#include "tools/vessik-app-tool/private_bus.hpp"

namespace vessik::app::test {
using tool::PrivateBus;
}  // namespace vessik::app::test
