#pragma once
// One run of a card at a time.
// A second run of a card the first still carries would find the first one's partial files at the
// names it plans and place every file twice; it waits instead, then finds the first one's files.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/writer_lock.hpp"

namespace vessik {

class MediaSource;

class CardLock {
 public:
  /// Holds the card's lock in the journal folder ("card-<device>-<inode>.lock", named after the
  /// card's folder as the system knows it, so that any path to it is the same card), waiting
  /// while another run of the card holds it, in this process or another: in the order the runs
  /// came, the holder named in the thread's lock wait and in a log line "waiting for process 12
  /// (job …) to finish copying <card>", ended by the listener's stop (thrown). A source with no
  /// folder here (a phone, read through one session at a time) or one that is not there takes
  /// none. Throws std::filesystem::filesystem_error when the lock cannot be made or taken.
  CardLock(const std::filesystem::path& journalFolder, const MediaSource& source,
           const std::string& jobId);
  CardLock(const CardLock&) = delete;
  CardLock& operator=(const CardLock&) = delete;

 private:
  std::optional<WriterLock> lock_;
};

}  // namespace vessik
