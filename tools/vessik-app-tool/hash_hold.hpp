#pragma once
// `--hold-hash`, a test aid: the first hash begun on a worker thread waits until the tool has
// begun to leave, so a test can end the tool while the engine is certainly in the middle of work.
// Should that hash be let go only once main has returned (the tool left without stopping its
// work), the worker aborts the process on the spot, so the fault shows every time.

namespace vessik::app {

/// Installs the hold; call it once, on the main thread.
void holdFirstWorkerHash();

}  // namespace vessik::app
