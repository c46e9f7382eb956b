/*
 * Names the holder of the notes folder's lock and lets a notes job's stop end the thread's lock
 * waits. The constructor registers stops_ as listener only when there is something to hear, and
 * pauseOrStop then turns a stop into an exception.
 */
#include "engine/notes/notes_lock.hpp"

#include <unistd.h>

#include <string>
#include <thread>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/notes/library_notes.hpp"

namespace vessik::LibraryNotes {

WriterLock lockNotesFolder(const std::filesystem::path& folder,
                           const std::filesystem::path& writing) {
  return WriterLock(folder, writerLockName,
                    WriterLock::Named{"process " + std::to_string(::getpid()), writing});
}

ListeningAsNotesJob::ListeningAsNotesJob(const RunControl* control) : stops_(control) {
  // With nothing to hear, the wait stays a blocking one, with no polling.
  if (!ListeningToLockWaits::current() && (control || OwnedThreads::onOwnedThread())) {
    // stops_ is declared before listening_, so it outlives the registration that was given it.
    listening_.emplace(stops_);
  }
}

void ListeningAsNotesJob::Stops::pauseOrStop(std::chrono::milliseconds period) {
  bool stopped = false;
  if (control_) {
    stopped = control_->waitForStop(period);
  } else {
    std::this_thread::sleep_for(period);
  }
  // Checked after the pause, so a thread's leaving is noticed up to one period late.
  if (stopped || OwnedThreads::stopAsked()) throw EngineError::stopped();
}

}  // namespace vessik::LibraryNotes
