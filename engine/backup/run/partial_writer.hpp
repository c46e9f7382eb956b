#pragma once
// A partial file being written on one copy, and a written one waiting for its batch's commit.
// Made and filled on the run's thread (or a copy's maker thread); from the commit on, its batch's
// checker and then the placing thread use it, one at a time.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/backup/plan/backup_item.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/store/file_identity.hpp"

namespace vessik {

/// A copy a writer writes to: its number at hand, the rest through the run's own Destination,
/// which outlives every writer. A writer is made for every file on every copy, and a Destination
/// copied with it cost a path's parse each time.
struct DestinationRef {
  int copy = 0;
  const Destination* whole = nullptr;

  DestinationRef() = default;
  explicit DestinationRef(const Destination& dest) : copy(dest.copy), whole(&dest) {}
  explicit DestinationRef(const Destination&& dest) = delete;
  const Destination& operator*() const { return *whole; }
  const Destination* operator->() const { return whole; }
};

/// One partial file being written on one copy. Owns its open handle: moving hands it on, and it
/// is closed at the latest when the writer goes away.
struct PartialWriter {
  DestinationRef dest;  // one of the run's destinations
  // Texts, not paths: a path is split into its parts when made, which a run's thread would do
  // twice a file on every copy. Made into paths only where a call needs one.
  std::string target;   // copy root / item folder / final name
  std::string partial;  // target + ".vessik-partial" (or a later attempt's name)
  int handle = -1;      // open (for reading too) until the file is read back
  // The partial file this run made: only it is written again or placed. Taken from the handle
  // when the file is synced, on the syncing thread: until then the handle holds that file.
  FileIdentity own;
  // Its file system's handle of it, taken with own where the file system gives one: the move checks
  // the name by it in one call.
  FileSystemHandle ownHandle;
  struct timespec modified {};  // the source's modification time, given before the sync
  // Non-zero while the copy's maker thread makes and fills the file (its ticket there): the
  // handle is taken with what became of it before the batch is synced (settleMade).
  std::uint64_t making = 0;

  PartialWriter() = default;
  PartialWriter(const Destination& dest, std::string target, std::string partial, int handle);
  PartialWriter(PartialWriter&& other) noexcept;
  PartialWriter& operator=(PartialWriter&& other) noexcept;
  PartialWriter(const PartialWriter&) = delete;
  PartialWriter& operator=(const PartialWriter&) = delete;
  ~PartialWriter() { close(); }

  bool isOpen() const { return handle >= 0; }
  /// Closes the handle when open, ignoring any error.
  void close();
};

/// A partial file written completely, waiting for the batch commit.
struct PendingWrite {
  PartialWriter writer;
  std::shared_ptr<const BackupItem> item;  // shared with its plan and its other copies' writes
  std::string sha;                         // of the bytes read from the source
  // The local file the bytes came from, shared by the item's writes: retries copy it again.
  std::shared_ptr<const std::filesystem::path> readFrom;
};

}  // namespace vessik
