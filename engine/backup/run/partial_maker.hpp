#pragma once
// A copy's partial files for the card's small files, made and written whole on the copy's maker
// thread. The run's thread hands each file over and goes on; the thread is woken for a handful of
// files at a time, as a wake-up a file cost the run's thread more than the write it handed over.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/held_folders.hpp"

namespace vessik {

class AnchoredFolder;

/// One partial file to make new and fill, and what became of it.
struct PartialJob {
  std::uint64_t ticket = 0;  // given by add, in the order added
  std::string file;          // the path on the copy, as the user knows it
  std::shared_ptr<const std::vector<unsigned char>> bytes;
  int handle = -1;     // open for writing once made
  int openError = 0;   // errno of the last try to make it, 0 once made
  int writeError = 0;  // errno of a failed write, the file made
};

class PartialMaker {
 public:
  /// Starts the thread. windowBytes: how many bytes may wait to be written (a file larger than it
  /// waits alone). Files are reached through root's handle when given (it outlives the maker).
  /// Throws std::system_error when no thread can be made.
  explicit PartialMaker(std::size_t windowBytes, const AnchoredFolder* root = nullptr);
  /// Ends the thread after the file in hand; files not made yet are not made, and the handles of
  /// those made and not taken are closed (their names stay in the journal for a recovery).
  ~PartialMaker();
  PartialMaker(const PartialMaker&) = delete;
  PartialMaker& operator=(const PartialMaker&) = delete;

  /// Hands the file over: made new (never over an existing file or link), its folder made when it
  /// lacks one, and its bytes written whole, with the files handed over with it (at the latest when
  /// takeAll asks for them). Waits while the window is full. Returns its ticket.
  std::uint64_t add(const std::string& file,
                    std::shared_ptr<const std::vector<unsigned char>> bytes);
  /// Lets the thread take every file handed over so far without waiting for more; never waits.
  /// The run's thread calls it once a batch's last file is handed over, so that the files are
  /// made while it goes on, not while takeAll waits.
  void handOver();
  /// Waits until every file handed over is done, and hands back what became of each, in the order
  /// added. A file that could not be made keeps its bytes; the others' are let go. The folders
  /// held for making them are let go too: the next files' are found by their paths again. The
  /// jobs stay the maker's until the next takeAll, which reuses them (their texts' room) for the
  /// files handed over after: a batch's files cost no allocation each.
  std::vector<PartialJob>& takeAll();

 private:
  void work();
  /// Whether the thread, asleep, is to take what waits now.
  bool dueLocked() const;
  /// Whether what the adder waits for (room, or every file done) holds.
  bool adderFreeLocked() const;
  /// Waits until it holds, the files waiting made due meanwhile.
  void waitForAdderLocked(std::unique_lock<std::mutex>& lock);

  const std::size_t windowBytes_;
  std::mutex mutex_;
  std::condition_variable makerWakes_;
  std::condition_variable adderWakes_;
  std::vector<PartialJob> waiting_;  // not begun yet
  std::vector<PartialJob> done_;     // in the order added
  // Only the adder's: what takeAll handed back last, and the jobs handed back before, whose texts
  // add reuses.
  std::vector<PartialJob> taken_;
  std::vector<PartialJob> spare_;
  std::size_t waitingBytes_ = 0;  // of the files not done, those in hand too
  std::uint64_t added_ = 0;
  bool busy_ = false;         // files are in hand
  bool makerAsleep_ = false;  // the thread waits to be woken
  bool flush_ = false;        // the adder waits: what waits is due at once
  bool adderWaits_ = false;   // for adderNeeds_ bytes of room, or for every file when 0
  std::size_t adderNeeds_ = 0;
  std::atomic<bool> ending_ = false;  // set under the lock; looked at between files without it
  HeldFolders folders_;  // the files' folders, used by the thread while a job is in hand
  std::thread thread_;   // last: started once everything it uses is made
};

}  // namespace vessik
