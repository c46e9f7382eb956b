#pragma once
// How long the app's tests wait for the event they need before they fail.

namespace vessik::app::test {

/// In milliseconds: generous, as a busy machine can keep a test's threads off the CPU for
/// seconds. A test waits for its event (QSignalSpy::wait, QTRY_*_WITH_TIMEOUT, waitUntil), so a
/// passing test never waits this long; only a failing one does.
inline constexpr int eventWaitMs = 60'000;

}  // namespace vessik::app::test
