#include "engine/mirror/fingerprints.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/sha256.hpp"
#include "engine/mirror/drive_index.hpp"
#include "engine/mirror/entries_on_disk.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

std::atomic<std::int64_t> filesRead{0};
std::atomic<std::int64_t> bytesRead{0};

// Reads up to count bytes at offset, short only at the end of the file; -1 on a read error.
ssize_t readAt(int fd, std::uint8_t* buffer, std::size_t count, off_t offset) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytesRead += static_cast<std::int64_t>(done);
  return static_cast<ssize_t>(done);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) {
      // Sampling thousands of files must not push the user's work out of the cache.
      fileOps().dropCache(fd_);
      ::close(fd_);
    }
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> sampleFingerprint(const fs::path& file, std::int64_t size) {
  // Non-blocking so that a file swapped for a pipe since the listing cannot hang the comparison.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  ++filesRead;

  Sha256 digest;
  std::uint8_t sizeBytes[8];
  auto bits = static_cast<std::uint64_t>(size);
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  digest.update(sizeBytes, sizeof sizeBytes);

  std::vector<std::uint8_t> block(static_cast<std::size_t>(sampleBlockSize));
  const std::int64_t last = size > sampleBlockSize ? size - sampleBlockSize : 0;
  for (std::int64_t offset : {std::int64_t{0}, last}) {
    ssize_t n = readAt(fd.get(), block.data(), block.size(), static_cast<off_t>(offset));
    if (n < 0) return std::nullopt;
    digest.update(block.data(), static_cast<std::size_t>(n));
    if (last == 0) break;  // one block when the two offsets coincide
  }
  return std::string(samplePrefix) + hexString(digest.finish());
}

std::optional<std::string> fullFingerprint(const fs::path& file, const RunControl& control) {
  ++filesRead;
  try {
    std::string hash = sha256OfFile(file, fullHashChunkSize, &control);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) bytesRead += st.st_size;
    return hash;
  } catch (const EngineError&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

/// The drive's folder held, then checked when volumes are given; an empty hold (nothing is saved)
/// when it cannot be held or is not the drive.
AnchoredFolder holdIfThere(const Destination& drive, const VolumeInspector* volumes) {
  if (volumes) return holdDrive(drive.url, *volumes, drive.volume).value_or(AnchoredFolder());
  try {
    return AnchoredFolder(drive.url);
  } catch (const fs::filesystem_error&) {
    return {};
  }
}

// The drive's index for one call, saved by the rules of the comparison, through the drive held
// open and only while it is still at its path: a folder left where a drive was gets nothing.
class IndexBook {
 public:
  IndexBook(const Destination& drive, const VolumeInspector* volumes)
      : root_(drive.url),
        drive_(holdIfThere(drive, volumes)),
        index_(PackedDriveIndex::load(root_)) {
    // A save of the index cut short (the power cut before its rename) leaves its temporary, which
    // only the next save takes, and a mirror with nothing to carry to the drive saves none.
    if (drive_.isOpen() && drive_.stillThere()) {
      removeStaleTemporaries(drive_.handlePath(),
                             [](std::string_view name) { return name == DriveIndex::fileName; });
    }
  }

  std::optional<DriveIndex::Entry> trusted(const std::string& path, std::int64_t size,
                                           double modified) const {
    auto entry = index_.find(path);
    if (!entry || entry->size != size || entry->modified != modified) return std::nullopt;
    return entry;
  }

  void record(const std::string& path, const DriveIndex::Entry& entry) {
    index_.put(path, entry);
    ++unsaved_;
    // The time is looked at only after a change.
    const bool due =
        unsaved_ >= indexSaveEvery ||
        std::chrono::duration<double>(saves_.sinceLastSave()).count() > indexSaveAfterSeconds;
    if (due && saves_.spacedEnough()) save();
  }

  void saveIfUnsaved() {
    if (unsaved_ > 0) save();
  }

 private:
  void save() {
    const auto started = IndexSaveSpacing::Clock::now();
    if (drive_.stillThere()) PackedDriveIndex::write(drive_.handlePath(), index_);
    saves_.saved(started);
    unsaved_ = 0;
  }

  fs::path root_;
  AnchoredFolder drive_;
  PackedDriveIndex index_;
  IndexSaveSpacing saves_;
  int unsaved_ = 0;
};

// In thorough mode the drive's own manifest vouches for files still there with their size: the
// first such entry of a path counts, for the sizes listed. Its entries stay packed where the
// manifest cache holds them, found by path.
class VouchedHashes {
 public:
  VouchedHashes() = default;
  VouchedHashes(const fs::path& root, const std::unordered_set<std::int64_t>& sizes)
      : entries_(std::make_unique<EntriesOnDisk>(root, &sizes)) {
    for (std::size_t i = 0; i < entries_->size(); ++i) {
      byPath_.emplace(entries_->pathAt(i), digestFromHex(entries_->shaAt(i)));
    }
  }

  /// The hash vouched for path; nullopt when there is none or it is not in the written form.
  std::optional<Sha256Digest> find(const std::string& path) const {
    auto it = byPath_.find(path);
    return it == byPath_.end() ? std::nullopt : it->second;
  }

 private:
  std::unique_ptr<EntriesOnDisk> entries_;  // by pointer: a move leaves the views below valid
  std::unordered_map<std::string_view, std::optional<Sha256Digest>> byPath_;  // into entries_
};

}  // namespace

std::vector<std::optional<Sha256Digest>> fingerprintDigests(
    const std::vector<MirrorFile>& files, const std::vector<std::uint32_t>& which,
    const Destination& drive, bool thorough, RunControl& control,
    const std::function<void(std::int64_t)>& progress, const VolumeInspector* volumes) {
  const fs::path& root = drive.url;
  VouchedHashes vouched;
  if (thorough) {
    std::unordered_set<std::int64_t> sizes;
    for (std::uint32_t i : which) sizes.insert(files[i].size);
    vouched = VouchedHashes(root, sizes);
  }
  IndexBook book(drive, volumes);
  std::vector<std::optional<Sha256Digest>> result(which.size());
  // A sampled fingerprint's text is its prefix and hex digest; a full one is the hex digest.
  const std::string_view prefix = thorough ? "" : samplePrefix;
  const auto digestOf = [&](const std::optional<std::string>& text) -> std::optional<Sha256Digest> {
    if (!text || !text->starts_with(prefix)) return std::nullopt;
    return digestFromHex(std::string_view(*text).substr(prefix.size()));
  };

  for (std::size_t k = 0; k < which.size(); ++k) {
    const MirrorFile& file = files[which[k]];
    if (control.waitWhilePaused().isStopped) {
      book.saveIfUnsaved();
      throw EngineError::stopped();
    }
    // Listed paths never leave the drive; this guards callers that pass other lists.
    auto url = joinInside(root, file.path);
    const double modified = url ? fileModificationDate(*url).secondsSince1970 : 0;
    const std::optional<DriveIndex::Entry> cached =
        url ? book.trusted(file.path, file.size, modified) : std::nullopt;

    // A recorded fingerprint that is not well-formed is not trusted: the file is read again.
    std::optional<std::string> fresh;
    if (thorough) {
      std::optional<Sha256Digest> known = vouched.find(file.path);
      if (!known && cached) known = digestOf(cached->sha256);
      if (known) {
        result[k] = known;
      } else if (url) {
        try {
          fresh = fullFingerprint(*url, control);
        } catch (const EngineError&) {
          book.saveIfUnsaved();
          throw;
        }
      }
    } else if (auto known = cached ? digestOf(cached->sample) : std::nullopt) {
      result[k] = known;
    } else if (url) {
      fresh = sampleFingerprint(*url, file.size);
    }

    if (fresh) {
      result[k] = digestOf(fresh);
      DriveIndex::Entry entry{file.size, modified, std::nullopt, std::nullopt};
      if (thorough) {
        entry.sha256 = *fresh;
        if (cached) entry.sample = cached->sample;
      } else {
        entry.sample = *fresh;
        if (cached) entry.sha256 = cached->sha256;
      }
      book.record(file.path, entry);
    }
    if (progress) progress(thorough ? file.size : std::min(file.size, sampleBytesPerFile));
  }
  book.saveIfUnsaved();
  return result;
}

std::map<std::string, std::string> fingerprints(const std::vector<MirrorFile>& files,
                                                const Destination& drive, bool thorough,
                                                RunControl& control,
                                                const std::function<void(std::int64_t)>& progress) {
  std::vector<std::uint32_t> all(files.size());
  std::iota(all.begin(), all.end(), 0u);
  const auto digests = fingerprintDigests(files, all, drive, thorough, control, progress);
  std::map<std::string, std::string> result;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (digests[i]) {
      result[files[i].path] = std::string(thorough ? "" : samplePrefix) + hexString(*digests[i]);
    }
  }
  return result;
}

ContentReads contentReadsSoFar() { return ContentReads{filesRead.load(), bytesRead.load()}; }

}  // namespace vessik
