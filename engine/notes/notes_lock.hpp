#pragma once
// The notes folder's writer lock as a notes job takes it: the holder named for whoever waits, and
// a wait for another job or program that ends as this job's stop rather than lasting as long as
// the holder.

#include <filesystem>
#include <optional>

#include "engine/core/lock_wait.hpp"
#include "engine/core/writer_lock.hpp"

namespace vessik {
class RunControl;
}

namespace vessik::LibraryNotes {

/// Takes the writer lock of the notes folder folder for writing the file writing (the folder
/// itself for the rest of it): "process <pid>" written in it while held, and a waiter's log line
/// "waiting for … to finish writing <writing>". Throws what WriterLock throws, and what the
/// thread's listener throws at its stop.
WriterLock lockNotesFolder(const std::filesystem::path& folder,
                           const std::filesystem::path& writing);

/// While it lives, the lock waits of the calling thread end as a notes job's stop: control's
/// (when given) or, on one of the program's owned threads, its leaving, within 100 ms, with
/// EngineError::stopped. A thread that already listens to a job of its own keeps listening to
/// it; one with nothing to hear waits as long as the holder holds the lock.
class ListeningAsNotesJob {
 public:
  explicit ListeningAsNotesJob(const RunControl* control);
  ListeningAsNotesJob(const ListeningAsNotesJob&) = delete;
  ListeningAsNotesJob& operator=(const ListeningAsNotesJob&) = delete;

 private:
  class Stops : public LockWaitListener {
   public:
    explicit Stops(const RunControl* control) : control_(control) {}
    void lockWaitBegins(const LockWait&) override {}
    void lockWaitEnds(const LockWait&) override {}
    void pauseOrStop(std::chrono::milliseconds period) override;

   private:
    const RunControl* control_;
  };

  Stops stops_;
  std::optional<ListeningToLockWaits> listening_;
};

}  // namespace vessik::LibraryNotes
