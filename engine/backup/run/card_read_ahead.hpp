#pragma once
// Engine-internal: a card's small files read whole and hashed on a thread of their own, a bounded
// window ahead of the run's thread, which then only writes them. Each file is read once, here,
// and hashed as it is read; the run takes it in the order the files were asked for.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vessik {

/// Opens a card's file for reading without touching its access time where the system allows it:
/// nothing on a card is changed, not even that. The handle, or -1 with errno set.
int openCardFile(const std::filesystem::path& file);

/// What reading one file ahead found.
struct FileReadAhead {
  int openError = 0;  // errno when the file could not be opened
  int readError = 0;  // errno when a read failed
  /// Read to its end within the bound: bytes and sha hold it all. False when it turned out larger
  /// (or no room could be had for it): the run's thread reads it as any other file.
  bool whole = false;
  std::vector<unsigned char> bytes;
  std::string sha;                          // hex SHA-256 of bytes
  std::optional<struct timespec> modified;  // the file's, from the handle it was read through
};

class CardReadAhead {
 public:
  /// Starts the reading threads. largest: the largest file read (a larger one comes back not
  /// whole); windowBytes and windowFiles: how much may be read and not yet taken. Never fails:
  /// when no thread can be made, take reads the file on the caller's thread.
  CardReadAhead(std::size_t largest, std::size_t windowBytes, std::size_t windowFiles);
  /// Ends the reading threads after the files in hand and waits for them.
  ~CardReadAhead();
  CardReadAhead(const CardReadAhead&) = delete;
  CardReadAhead& operator=(const CardReadAhead&) = delete;

  std::size_t largest() const { return largest_; }

  /// Asks for file to be read, under key (a card file's rel). Never blocks.
  void add(std::string key, std::filesystem::path file);
  /// The file asked for under key, once read (waits for it), or nullopt when none was asked for
  /// under that key. The files asked for before it and not taken are let go unread or dropped.
  std::optional<FileReadAhead> take(const std::string& key);

 private:
  struct Entry {
    std::string key;
    std::filesystem::path file;
    std::uint64_t number = 0;  // in the order asked for
    std::optional<FileReadAhead> read;
    bool claimed = false;  // a reader has it in hand
  };

  void work();
  /// Whether the window has room for one more file read and not taken.
  bool roomLocked() const;
  FileReadAhead readFile(const std::filesystem::path& file,
                         std::vector<unsigned char>& scratch) const;

  const std::size_t largest_;
  const std::size_t windowBytes_;
  const std::size_t windowFiles_;
  std::mutex mutex_;
  std::condition_variable readerWakes_;
  std::condition_variable takerWakes_;
  std::deque<Entry> entries_;  // in the order asked for: read ones first
  std::uint64_t added_ = 0;
  std::size_t readBytes_ = 0;  // of the entries read and not taken
  std::size_t readFiles_ = 0;
  bool full_ = false;        // the reader waits for the window to drain
  bool takerWaits_ = false;  // take waits for the file it asked for
  bool ending_ = false;
  // Last: started once everything they use is made. Two, so that one file's read waits for the
  // drive while the other's is hashed or waits too.
  std::vector<std::thread> threads_;
};

}  // namespace vessik
