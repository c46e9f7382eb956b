// The run's checkers: a batch synced on one thread per disk and read back past the cache on
// another. Each disk's syncing thread dates its copies' files and syncs them (one file-system sync,
// shared with the other copies on that file system, and one full sync per copy), then hands them
// to its reading thread, which reads each back through the handle that wrote it and closes it.

#include "engine/backup/run/batch_checkers.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/backup/run/run.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Gives the copy's partial files of the batch (batch indices, in batch order) their dates and
// finds the handles its sync goes through (one per folder) into handles. False, with every handle
// closed, when a step failed.
bool dateCopy(std::vector<PendingWrite>& batch, int copy, const std::vector<std::size_t>& writes,
              std::vector<int>& handles) {
  try {
    // One handle per folder: the files of a folder live on its file system.
    std::set<fs::path> folders;
    for (std::size_t i : writes) {
      // Every byte is written: the date given now is the one the sync writes out.
      const PartialWriter& writer = batch[i].writer;
      giveModificationTime(writer.handle, writer.modified, writer.partial);
      if (folders.insert(fs::path(writer.partial).parent_path()).second) {
        handles.push_back(writer.handle);
      }
    }
    return true;
  } catch (const std::exception& error) {
    logf("copy {} could not be synced: {}", copy, error.what());
    for (std::size_t i : writes) batch[i].writer.close();
    return false;
  }
}

}  // namespace

BatchCheckers::BatchCheckers(const RunControl& control, const CopyAnchors& anchors,
                             bool checkAsOnDrives, int chunkSize, std::size_t readBackFiles)
    : control_(control),
      anchors_(anchors),
      checkAsOnDrives_(checkAsOnDrives),
      chunkSize_(chunkSize),
      readBackFiles_(readBackFiles) {}

bool BatchCheckers::syncCopy(InFlight& flight, int copy, const std::vector<int>& handles) {
  std::vector<PendingWrite>& batch = flight.batch;
  const std::vector<std::size_t>& writes = flight.byCopy.at(copy);
  try {
    // One sync of the copy's file system writes out every file of the batch on it, data and
    // names: one wait for the drive, where a sync per file waits once per file. It goes through
    // the copy's first file of the batch, so that it reports any write error since that file was
    // opened; a folder mounted inside the copy gets its own. A file system another copy of the
    // batch lies on is synced once for both, once both are dated (SharedSyncs). The last file's
    // full sync then finds nothing left to write but has the drive write out its cache; where
    // the file system's sync already did (ext4), it is left out: on a drive that serves every
    // request in turn, such as a loop device, each flush holds up the card's reads and the
    // read-back behind it. A failed sync is never tried again: a second one can report success
    // for data already lost.
    syncFileSystems(handles, "copy " + std::to_string(copy), [&](int fd, std::uint64_t device) {
      return flight.syncs->sync(fd, device, control_);
    });
    // Each handle is kept for the read-back, which reads through it: no file is opened again.
    for (std::size_t i : writes) {
      PartialWriter& writer = batch[i].writer;
      writer.own = identityOf(writer.handle, fileSystems_, writer.ownHandle);
    }
    const PartialWriter& last = batch[writes.back()].writer;
    const bool reaches =
        last.own.device != 0 && fileSystems_.syncReachesDrive(last.handle, last.own.device);
    if (!reaches) fullSync(last.handle);
    return true;
  } catch (const std::exception& error) {
    logf("copy {} could not be synced: {}", copy, error.what());
    for (std::size_t i : writes) batch[i].writer.close();
    return false;
  }
}

void BatchCheckers::start(InFlight& flight) {
  flight.unsyncedOn.assign(flight.disks.size(), {});
  flight.toRead.assign(flight.disks.size(), {});
  while (checkers_.size() < flight.disks.size()) checkers_.push_back(std::make_unique<Checker>());
  // Each copy's file system, told by its first file of the batch, where its sync is shared. A
  // checker without a syncing thread of its own syncs its disk before the next one starts: no
  // copy then waits for another's.
  std::map<int, std::uint64_t> deviceOf;
  const bool together = std::all_of(checkers_.begin(), checkers_.end(), [](const auto& checker) {
    return checker->syncing.threaded();
  });
  // Whether a copy keeps its files on a drive is told by the same look at its first file.
  for (const auto& [copy, writes] : flight.byCopy) {
    const int handle = flight.batch[writes.front()].writer.handle;
    struct stat st {};
    const bool looked = handle >= 0 && ::fstat(handle, &st) == 0;
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    if (together && looked && flight.synced.at(copy)) deviceOf[copy] = device;
    if (!flight.onDrive) {
      flight.onDrive = checkAsOnDrives_ || !looked || !fileSystems_.inMemory(handle, device);
    }
  }
  flight.syncs = std::make_unique<SharedSyncs>(deviceOf);
  flight.disksLeft = flight.disks.size();
  flight.checked.store(flight.disksLeft == 0, std::memory_order_relaxed);
  // A disk counts as checked once its read-back ends, or its sync does without handing it on.
  struct Checked {
    InFlight& flight;
    bool handedOn = false;
    ~Checked() {
      if (handedOn) return;
      std::lock_guard lock(flight.checkMutex);
      if (--flight.disksLeft == 0) {
        flight.checked.store(true, std::memory_order_release);
        flight.checkDone.notify_all();
      }
    }
  };
  for (std::size_t d = 0; d < flight.disks.size(); ++d) {
    Checker& checker = *checkers_[d];
    checker.syncing.post([this, &flight, d, &checker] {
      Checked synced{flight};
      syncDisk(flight, d);
      checker.reading.post([this, &flight, d, &checker] {
        Checked read{flight};
        readDisk(flight, d, checker.hashing);
      });
      synced.handedOn = true;
    });
  }
}

void BatchCheckers::syncDisk(InFlight& flight, std::size_t d) {
  std::vector<PendingWrite>& batch = flight.batch;
  InFlight::ToRead& toRead = flight.toRead[d];
  // Every copy of the disk dated before any is synced: a sync another copy on the same file
  // system shares begins only once all are.
  const std::vector<int>& copies = flight.disks[d];
  std::vector<std::vector<int>> syncHandles(copies.size());
  std::vector<bool> dated(copies.size(), false);
  for (std::size_t k = 0; k < copies.size(); ++k) {
    dated[k] = flight.synced.at(copies[k]) &&
               dateCopy(batch, copies[k], flight.byCopy.at(copies[k]), syncHandles[k]);
  }
  flight.syncs->arrive(copies);
  for (std::size_t k = 0; k < copies.size(); ++k) {
    const int copy = copies[k];
    const std::vector<std::size_t>& writes = flight.byCopy.at(copy);
    if (!dated[k] || !syncCopy(flight, copy, syncHandles[k])) {
      for (std::size_t i : writes) batch[i].writer.close();
      flight.unsyncedOn[d].insert(copy);
      continue;
    }
    for (std::size_t i : writes) {
      toRead.indices.push_back(i);
      toRead.files.push_back(anchors_.through(copy, batch[i].writer.partial));
      toRead.sizes.push_back(batch[i].item->size);
      toRead.held.push_back(batch[i].writer.handle);
      toRead.inMemory =
          toRead.inMemory && fileSystems_.inMemory(toRead.held.back(), batch[i].writer.own.device);
    }
  }
}

void BatchCheckers::readDisk(InFlight& flight, std::size_t d, FilesHashing& hashing) const {
  std::vector<PendingWrite>& batch = flight.batch;
  InFlight::ToRead& toRead = flight.toRead[d];
  // The read-back holds two chunks in all, whatever the number of disks: each disk reads its share
  // of a chunk at a time (a whole page at least) while the drive reads on ahead of it.
  const std::int64_t disks =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(flight.disks.size()));
  const std::int64_t share = std::max<std::int64_t>(4096, chunkSize_ / disks / 4096 * 4096);
  std::vector<std::string> hashes = sha256OfFiles(
      toRead.files, share, toRead.inMemory ? 0 : readAheadBytes,
      readBackFiles_ / static_cast<std::size_t>(disks), hashing, &toRead.sizes, &toRead.held);
  for (std::size_t k = 0; k < toRead.indices.size(); ++k) {
    PartialWriter& writer = batch[toRead.indices[k]].writer;
    // A copy whose file fails to close is taken as one whose sync failed.
    if (::close(std::exchange(writer.handle, -1)) != 0) {
      logf("copy {} could not be synced: cannot close: {}", writer.dest.copy, std::strerror(errno));
      flight.unsyncedOn[d].insert(writer.dest.copy);
    }
    flight.check.readBacks[toRead.indices[k]] = std::move(hashes[k]);
  }
  toRead = {};
}

void waitForCheck(InFlight& flight) {
  {
    std::unique_lock lock(flight.checkMutex);
    flight.checkDone.wait(lock, [&] { return flight.disksLeft == 0; });
  }
  for (std::set<int>& copies : flight.unsyncedOn) flight.check.unsynced.merge(copies);
  flight.unsyncedOn.clear();
}

}  // namespace vessik
