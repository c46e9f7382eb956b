#pragma once
// Fault injection: closures the engine's creator may set to rehearse failure paths, and a lower
// bound of a run's batches. All are absent in normal use (EngineHooks::none()). The closures are
// called on the engine's run thread, but where one says otherwise.

#include <cstddef>
#include <functional>
#include <string>

namespace vessik {

struct EngineHooks {
  /// Before each read-back hash of a written copy (rel, copy, attempt from 1): true damages the
  /// copy's file first, so the read-back sees a mismatch.
  std::function<bool(const std::string& rel, int copy, int attempt)> corruptWrite;
  /// While an item is copied (rel, copy): true fails the write as if the drive had been pulled.
  std::function<bool(const std::string& rel, int copy)> pullDrive;
  /// At the start of a batch commit, with the number of pending writes. Notification only.
  std::function<void(int pendingWrites)> syncBatch;
  /// When a copy is synced: true counts that sync as failed.
  std::function<bool(int copy)> failSync;
  /// After each item (may be asked twice for one item): true commits the pending batch and stops
  /// the run as if the process had died there.
  std::function<bool(const std::string& rel)> crashAfter;
  /// After each chunk of an item is written. Notification only.
  std::function<void(const std::string& rel)> afterChunk;
  /// Just before a verified file is moved to its final name (rel, copy), its copy's root not yet
  /// checked: by the thread that moves a batch's files, or by the run's thread for a file that
  /// needs more than a move (before its journal save, when it needs one). Notification only;
  /// called on the thread that moves.
  std::function<void(const std::string& rel, int copy)> placing;
  /// A run's batches hold at most this many writes, when below the run's own bound (0: none), so
  /// that tests cross batch boundaries with a few hundred files.
  std::size_t batchWrites = 0;
  /// A run takes every copy's file system for one on a drive when it hands its batches to the
  /// checkers (two at once where the handles allow), so that tests on tmpfs take that path.
  bool checkAsOnDrives = false;

  /// All absent: what the application passes.
  static EngineHooks none() { return {}; }
};

}  // namespace vessik
