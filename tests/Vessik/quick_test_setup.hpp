#pragma once
// Shared by the app's Qt Quick test mains: the app's fonts, the views' clock held at 0 (each test
// moves the time itself), reduced motion when asked, and a trace of the tests' own, so turning
// it on never touches the saved switch.

#include <memory>
#include <optional>

#include "Vessik/foundation/demo_trace.hpp"
#include "look/fonts.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"
#include "qml/trace_bridge.hpp"
#include "support/program_path.hpp"

namespace vessik::app::test {

/// Call from the set-up's applicationAvailable; keep the trace for the tests' whole run.
inline std::unique_ptr<DemoTrace> prepareQuickTests(std::optional<bool> reduceMotion) {
  registerFonts(QString(vessik::build_tree::besideProgram(VESSIK_FONTS_DIR)) + "/..",
                [](const QString&) {});
  ClockSingleton::instance()->setNow(0);
  if (reduceMotion) ReduceMotionSingleton::instance()->setOn(*reduceMotion);
  auto trace = std::make_unique<DemoTrace>(false);
  TraceBridge::instance()->follow(*trace);
  return trace;
}

}  // namespace vessik::app::test
