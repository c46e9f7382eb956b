#pragma once
// Shared by the app's Qt Quick test mains: the app's fonts, the views' clock held at 0 (each test
// moves the time itself), reduced motion when asked, a trace of the tests' own, so turning it on
// never touches the saved switch, and each engine with the app's modules and a test failed by any
// script error its views log, and eventWaitMs, the bound of a test's wait for its event
// (tryCompare, tryVerify, waitForRendering), for the tests to pass.

#include <QQmlContext>
#include <memory>
#include <optional>

#include "Vessik/foundation/demo_trace.hpp"
#include "look/fonts.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"
#include "qml/trace_bridge.hpp"
#include "support/program_path.hpp"
#include "tests/Vessik/event_wait.hpp"
#include "tests/Vessik/script_error_failures.hpp"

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

/// Call from the set-up's qmlEngineAvailable, for each engine.
inline void prepareQuickEngine(QQmlEngine& engine) {
  engine.addImportPath("qrc:/qt/qml");
  failOnScriptErrors(engine);
  engine.rootContext()->setContextProperty("eventWaitMs", eventWaitMs);
}

}  // namespace vessik::app::test
