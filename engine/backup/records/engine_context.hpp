#pragma once
// What every service of the engine needs from outside, and nothing more: where jobs keep their
// journals, how volumes and capture dates are looked up, and the hooks tests use to simulate
// faults. A plain value: a job that outlives its caller keeps a copy.

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/records/engine_hooks.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/volume_inspector.hpp"

namespace vessik {

/// Receives the events of an operation, synchronously, on the operation's thread, in order. Each
/// event is the receiver's to keep: a run's thousands of file events are moved on, never copied.
using Emit = std::function<void(EngineEvent)>;

struct EngineContext {
  std::shared_ptr<const VolumeInspector> volumes;    // never null
  std::shared_ptr<const CaptureDateProvider> dates;  // never null
  /// Where jobs keep their journals ("<jobId>.json"), locks and phone staging folders; made by
  /// the first job that needs it.
  std::filesystem::path journalDirectory;
  EngineHooks hooks;
};

}  // namespace vessik
