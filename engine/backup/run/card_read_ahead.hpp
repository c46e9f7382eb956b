#pragma once
// The card's small files read whole and hashed ahead of the run's thread, which then only writes
// them. On four reading threads of the run's, a bounded window ahead; each file is read once, and a
// copy's file that may hold one is read back on that copy's thread (held_read_back.cpp).

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/backup/plan/held_files.hpp"
#include "engine/backup/store/file_hashing.hpp"

namespace vessik {

/// The largest card file read whole ahead of the copying: one read in a single chunk, of at most
/// a megabyte.
inline std::size_t readWholeAheadLargest(int chunkSize) {
  return static_cast<std::size_t>(std::clamp(chunkSize - 1, 0, 1024 * 1024));
}

/// A file as looked at: which one, and what writing to it changes.
struct HeldLook {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;   // the inode's change time, nanoseconds

  bool operator==(const HeldLook&) const = default;
};
/// The file at path as it is now (through a link); size -1 when nothing can be looked at there.
HeldLook heldLookAt(const std::filesystem::path& file);

/// The copies' files that may hold a card file: entries of its size and name, each with its copy,
/// its hash and its path below the copy's root. Their texts share one buffer: a file's candidates
/// cost a few allocations, not two each (a card whose folders share their names has many).
class HeldCandidates {
 public:
  void add(int copy, std::string_view sha, std::string_view path) {
    held_.push_back(Held{copy, texts_.size(), sha.size(), path.size()});
    texts_.append(sha).append(path);
  }
  bool empty() const { return held_.empty(); }
  std::size_t size() const { return held_.size(); }
  int copyAt(std::size_t i) const { return held_[i].copy; }
  std::string_view shaAt(std::size_t i) const {
    return std::string_view(texts_).substr(held_[i].at, held_[i].shaLength);
  }
  std::string_view pathAt(std::size_t i) const {
    return std::string_view(texts_).substr(held_[i].at + held_[i].shaLength, held_[i].pathLength);
  }

 private:
  struct Held {
    int copy = 0;
    std::size_t at = 0;  // in texts_: the hash, then the path
    std::size_t shaLength = 0;
    std::size_t pathLength = 0;
  };
  std::vector<Held> held_;
  std::string texts_;
};

/// A copy's file whose entry has the hash of the file read, read back past the cache.
struct HeldReadBack {
  int copy = 0;
  std::string path;            // the entry's, below the copy's root
  std::filesystem::path file;  // where it was read
  HeldLook look;               // as looked at just before the read
  std::string sha;             // of what was read; "" when it could not be read
};

/// Where a copy's file below its root is reached, nullopt when the path leads outside it. Called
/// on the reading threads.
using HeldPlace =
    std::function<std::optional<std::filesystem::path>(int copy, const std::string& path)>;

/// What reading one file ahead found.
struct FileReadAhead {
  std::filesystem::path file;  // where it was read
  int openError = 0;           // errno when the file could not be opened
  int readError = 0;           // errno when a read failed
  /// Read to its end within the bound: bytes and sha hold it all. False when it turned out larger
  /// (or no room could be had for it): the run's thread reads it as any other file.
  bool whole = false;
  std::vector<unsigned char> bytes;
  std::string sha;                          // hex SHA-256 of bytes
  std::optional<struct timespec> modified;  // the file's, from the handle it was read through
  /// On each copy with a thread of its own, the candidate (the first, in the order given) whose
  /// entry has sha.
  std::vector<HeldReadBack> held;
};

/// The buffers the card's files are read into, given back once their bytes are written and taken
/// again for the files after: a buffer fresh from the system costs a page fault a page. Keeps at
/// most keptBytes of room; safe from any thread.
class ReadBuffers {
 public:
  explicit ReadBuffers(std::size_t keptBytes) : keptBytes_(keptBytes) {}
  /// An empty buffer, with the room of one given back when there is one.
  std::vector<unsigned char> take();
  void give(std::vector<unsigned char> bytes);

 private:
  std::mutex mutex_;
  std::vector<std::vector<unsigned char>> kept_;
  std::size_t keptRoom_ = 0;
  const std::size_t keptBytes_;
};

class CardReadAhead {
 public:
  /// Starts the reading threads. largest: the largest file read (a larger one comes back not
  /// whole); windowBytes and windowFiles: how much may be read and not yet taken. Never fails:
  /// when no thread can be made, take reads the file on the caller's thread. place finds the
  /// copies' files to read back; without it none is. within: the resolved folder a file must lie
  /// in once opened (openedWithin), else it is not read (openError ELOOP).
  CardReadAhead(std::size_t largest, std::size_t windowBytes, std::size_t windowFiles,
                HeldPlace place = {}, std::string within = {});
  /// Ends the reading threads after the files in hand and waits for them.
  ~CardReadAhead();
  CardReadAhead(const CardReadAhead&) = delete;
  CardReadAhead& operator=(const CardReadAhead&) = delete;

  std::size_t largest() const { return largest_; }

  /// Asks for file to be read, under key (a card file's rel), and the candidate among the copies'
  /// files that has its hash read back. Never blocks; a copy whose thread cannot be made gets no
  /// read-back.
  void add(std::string key, std::string file, HeldCandidates candidates = {});
  /// The file asked for under key, once read (waits for it), or nullopt when none was asked for
  /// under that key. The files asked for before it and not taken are let go unread or dropped.
  std::optional<FileReadAhead> take(const std::string& key);
  /// A file's bytes as read, shared with the copies' writers; its buffer comes back here for the
  /// files after once the last of them lets go (even after this object is gone).
  std::shared_ptr<const std::vector<unsigned char>> share(std::vector<unsigned char> bytes) const;

 private:
  struct Entry {
    std::string key;
    std::string file;          // its path made by the thread that reads it
    std::uint64_t number = 0;  // in the order asked for
    std::optional<FileReadAhead> read;
    bool claimed = false;  // a reader has it in hand
    HeldCandidates candidates;
    int heldPending = 0;  // read-backs asked for and not done
  };
  // The entries in the order asked for, in a ring of slots used again: an entry is larger than
  // half a deque's node, so a deque took a node from the allocator for every file asked for.
  // Growing moves the entries: a pointer to one holds only while the lock is.
  class Entries {
   public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    Entry& operator[](std::size_t i) { return slots_[(head_ + i) & (slots_.size() - 1)]; }
    Entry& front() { return (*this)[0]; }
    /// The slot after the last, emptied.
    Entry& push_back();
    /// Lets the first n go.
    void pop_front(std::size_t n = 1);

   private:
    std::vector<Entry> slots_;  // a power of two of them
    std::size_t head_ = 0;
    std::size_t count_ = 0;
  };
  // A copy's read-back thread and the files it is to read back, in the order asked for.
  struct HeldRead {
    std::uint64_t number = 0;  // the entry's
    HeldReadBack back;
    std::int64_t size = 0;
  };
  struct CopyReader {
    std::deque<HeldRead> waiting;
    std::condition_variable wakes;
    FilesHashing hashing;
    std::thread thread;  // none when it could not be made
  };

  void work();
  /// Whether the entry was read and every read-back it asked for is done.
  static bool doneLocked(const Entry& entry) { return entry.read && entry.heldPending == 0; }
  Entry* entryLocked(std::uint64_t number);
  /// The first entry no reader has claimed, or null.
  Entry* unclaimedLocked();
  /// The read-backs the file just read asks of the copies: on each, the first candidate whose
  /// entry has its hash.
  std::vector<HeldRead> heldReadsOf(const FileReadAhead& read, const HeldCandidates& candidates,
                                    std::uint64_t number) const;
  /// Makes the copy's read-back thread at its first ask; one that cannot be made stays without.
  void startReaderLocked(int copy);
  /// A copy's read-back thread: reads back what it is handed, several files at a time.
  void readBack(CopyReader& reader);
  /// Whether the window has room for one more file read and not taken.
  bool roomLocked() const;
  FileReadAhead readFile(const std::filesystem::path& file) const;

  const std::size_t largest_;
  const std::size_t windowBytes_;
  const std::shared_ptr<ReadBuffers> buffers_;
  const std::size_t windowFiles_;
  std::mutex mutex_;
  std::condition_variable readerWakes_;
  std::condition_variable takerWakes_;
  Entries entries_;  // in the order asked for: read ones first
  std::uint64_t added_ = 0;
  // The number of the first entry no reader has claimed: readers claim in the order asked for, so
  // the next is found at once rather than by a look through the window under the lock.
  std::uint64_t unclaimed_ = 0;
  std::size_t readBytes_ = 0;  // of the entries read and not taken
  std::size_t readFiles_ = 0;
  bool full_ = false;        // the reader waits for the window to drain
  bool takerWaits_ = false;  // take waits for the file it asked for
  bool ending_ = false;
  const HeldPlace place_;
  const std::string within_;
  std::map<int, std::unique_ptr<CopyReader>> copyReaders_;  // a copy's, made at its first ask
  // Last: started once everything they use is made. Several, so that the drive has reads queued
  // while one file is hashed or waits: a run with nothing to write waits on little else.
  static constexpr int readers = 4;
  std::vector<std::thread> threads_;
};

}  // namespace vessik
