// Carrying one item to every live copy: the card read once, hashed on the way and written to a
// partial file on each copy. On the run's thread, with a writing thread per copy for large chunks;
// a small file read ahead goes to each copy's maker thread instead (partial_maker.cpp).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/run/card_read_ahead.hpp"
#include "engine/backup/run/run_context.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "engine/core/background_writer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/open_files.hpp"
#include "engine/core/resolved_path.hpp"
#include "engine/core/safe_path.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {
// How much of a copy's same-named file is compared with the start of the source's file.
constexpr std::size_t probeBytes = 64 * 1024;
// The largest file read in one chunk that is written on the run's thread.
constexpr ssize_t writtenHereLargest = 256 * 1024;
}  // namespace

void RunContext::failItem(const BackupItem& item, const std::optional<std::string>& sourceError) {
  for (const Destination* dest : copyChecks.live()) {
    copyChecks.set(dest->copy, item.rel, CopyCheck::mismatch);
    state.failed.push_back(FailedFile{item.rel, dest->copy, sourceError});
    events.file(dest->copy, item.rel, "", CopyCheck::mismatch);
  }
}

void RunContext::failOnCopy(int copy, const BackupItem& item, const std::string& sha) {
  copyChecks.set(copy, item.rel, CopyCheck::mismatch);
  state.failed.push_back(FailedFile{item.rel, copy});
  events.file(copy, item.rel, sha, CopyCheck::mismatch);
}

bool RunContext::beginsAsHeld(const Destination& dest, const BackupItem& item,
                              const unsigned char* head, std::size_t n) const {
  // A few of the same-named files are looked at, each only at its start: enough to tell another
  // body's file from this one's, which a camera's header (its serial, the capture time) makes
  // differ within the first bytes. A file alike past them is caught by its hash.
  constexpr std::size_t lookedAt = 4;
  const std::size_t probe = std::min<std::size_t>(n, probeBytes);
  std::vector<char> start(probe);
  for (const std::string& path :
       heldOn(dest.copy).lookalikes(item.size, item.file.fingerprint, item.file.name, lookedAt)) {
    std::optional<fs::path> file = joinInside(dest.url, path);
    if (!file) continue;
    const int fd = openToRead(onCopy(dest.copy, *file), O_NOFOLLOW);
    if (fd < 0) continue;
    std::size_t got = 0;
    while (got < probe) {
      const ssize_t r = ::pread(fd, start.data() + got, probe - got, static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    if (got == probe && std::memcmp(start.data(), head, probe) == 0) return true;
  }
  return false;
}

std::optional<fs::path> RunContext::heldFile(int copy, const std::string& path) const {
  for (const Destination& dest : destinations) {
    if (dest.copy != copy) continue;
    std::optional<fs::path> file = joinInside(dest.url, path);
    if (file) file = onCopy(copy, *file);
    return file;
  }
  return std::nullopt;
}

std::string RunContext::hashOnCopy(const Destination& dest, const HeldEntry& entry) const {
  std::optional<fs::path> file = heldFile(dest.copy, entry.path);
  return file ? readBackOf(*file) : std::string();
}

bool RunContext::readsBackAs(const Destination& dest, const HeldEntry& entry,
                             const std::string& sha,
                             const std::vector<HeldReadBack>& readAhead) const {
  for (const HeldReadBack& back : readAhead) {
    if (back.copy != dest.copy || back.path != entry.path) continue;
    // Changed or replaced since it was read back: what that found no longer speaks for it.
    if (back.look.size >= 0 && heldLookAt(back.file) == back.look) return back.sha == sha;
    break;
  }
  return hashOnCopy(dest, entry) == sha;
}

HeldCandidates RunContext::heldCandidates(std::int64_t size, const SourceFile& file) const {
  // A few of the copy's files of its size and name: the card's hash tells which one to read, and
  // a file held under another name is read at its turn. Only files the copy held before the run:
  // one this run placed is another card file's (or, rarely, a twin read back at its turn), so a
  // copy that held nothing costs nothing here.
  constexpr std::size_t lookedAt = 16;
  HeldCandidates candidates;
  for (const auto& [copy, held] : heldBefore_) {
    if (copyChecks.isLost(copy)) continue;
    heldOn(copy).eachLookalike(
        size, file.fingerprint, file.name, lookedAt, held,
        [&](std::string_view sha, std::string_view path) { candidates.add(copy, sha, path); });
  }
  return candidates;
}

RunContext::CopyResult RunContext::copyItem(PlannedItem& planned) {
  const BackupItem& item = *planned.item;
  const std::string& rel = item.rel;
  const EngineHooks& hooks = context.hooks;
  checkpoint.at(rel, RunCheckpoint::Where::beforeItem);
  // What the copies hold is decided once the batch before is placed, should it hold the item.
  if (inFlightMayHold(item)) finishCommit();
  finishPlacingIfMoved();
  placeIfChecked();

  std::vector<const Destination*>& live = live_;
  copyChecks.live(live);
  if (live.empty()) return {};  // nothing to write, count or report
  // Already present on every copy, by the source's own fingerprint: then the source is not read
  // at all (a phone downloads nothing).
  if (item.file.fingerprint) {
    std::vector<HeldEntry> onCopies;
    for (const Destination* dest : live) {
      std::optional<HeldEntry> known =
          heldOn(dest->copy).withFingerprint(item.size, *item.file.fingerprint);
      if (!known || hashOnCopy(*dest, *known) != known->sha256) break;
      onCopies.push_back(std::move(*known));
    }
    if (onCopies.size() == live.size()) {
      for (std::size_t i = 0; i < live.size(); ++i) {
        copyChecks.set(live[i]->copy, rel, CopyCheck::alreadyPresent);
        events.file(live[i]->copy, rel, onCopies[i].sha256, CopyCheck::alreadyPresent,
                    onCopies[i].path);
      }
      ++state.alreadyPresent;
      return {};
    }
  }

  // A small card file was read whole and hashed ahead, on the reading thread: what it found stands
  // for the open and the reads here, and it was read where the source has it.
  std::optional<FileReadAhead> ahead;
  if (!source->isPhone()) ahead = cardAhead.take(rel);
  fs::path fetched;
  try {
    fetched = ahead ? std::move(ahead->file) : source->fileURL(item.file, staging);
  } catch (const EngineError& error) {
    // A stop while the source fetched the file ends the run; the file is not failed.
    if (error.kind() == EngineError::Case::stopped) throw;
    logf("could not fetch {}: {}", rel, error.what());
    failItem(item, error.message());
    return {};
  } catch (const std::exception& error) {
    logf("could not fetch {}: {}", rel, error.what());
    if (auto limit = openFileLimitIn(error)) throw openFileLimitError(*limit, rel);
    failItem(item, error.what());
    return {};
  }
  // One for the item, shared by its writes on every copy (a retry copies from it again).
  const auto readFrom = std::make_shared<const fs::path>(std::move(fetched));
  const fs::path& local = *readFrom;
  if (source->isPhone()) {
    tempFiles.push_back(local);
    if (fileSize(local) != item.size) {
      logf("{} arrived with {} bytes instead of {}", rel, fileSize(local), item.size);
      failItem(item, "it arrived with " + std::to_string(fileSize(local)) + " bytes instead of " +
                         std::to_string(item.size));
      return {};
    }
  }

  // One the read ahead could not hold whole is read here as any other.
  if (ahead && !ahead->whole && ahead->openError == 0 && ahead->readError == 0) ahead.reset();
  if (ahead && ahead->whole && ahead->openError == 0 && ahead->readError == 0) {
    if (std::optional<CopyResult> made = copyReadAhead(planned, live, *ahead, readFrom)) {
      return std::move(*made);
    }
  }
  // What became of the files handed to the maker threads is known before this one is written: a
  // copy lost there takes nothing more.
  if (!makers_.empty()) {
    settleMade();
    copyChecks.live(live);
    if (live.empty()) return {};
  }

  // Every copy gets a partial file while the source is read, but one that seems to hold the file
  // already (a file of its size and name) and whose file of that name begins as the source does:
  // that one is checked once the hash is known, and written only when none of its files has that
  // hash. A copy whose same-named file begins otherwise (a second camera body's card) is written
  // at once, as one holding other files of this size is: each loses its partial file again should
  // one of its files turn out to have the hash. So the source is read once. A copy that cannot
  // take a partial file is given up; the others go on.
  std::vector<const Destination*> sizeMatches;
  std::vector<PartialWriter> writers;
  const auto openWriter = [&](const Destination& dest) {
    try {
      writers.push_back(openPartialWriter(dest, planned));
    } catch (const std::exception& error) {
      logf("copy {} cannot take {}: {}", dest.copy, rel, error.what());
      // This computer has no handle left: no fault of the copy, which is not given up.
      if (auto limit = openFileLimitIn(error)) {
        abandonWriters(writers);
        throw openFileLimitError(*limit, rel);
      }
      if (nameTooLong(error)) {
        failOnCopy(dest.copy, item);
        return;
      }
      copyChecks.lose(dest.copy, rel, refusalOf(dest.copy, error));
      writers.emplace_back(dest, std::string(), std::string(), -1);
    }
  };
  for (const Destination* dest : live) {
    if (hashFirst(dest->copy, item)) {
      sizeMatches.push_back(dest);
    } else {
      journal.saveAnnouncedFirst();
      openWriter(*dest);
    }
  }

  // The source could not be read: the item fails on every copy still live, with the system's
  // words, and the partial files begun for it go (those of copies lost meanwhile stay for
  // recovery). The run goes on with the next item: one unreadable file of a card must not keep
  // the others from their copies, and the verdict still names it.
  const auto sourceFailed = [&](const std::string& why) {
    logf("could not read {}: {}", rel, why);
    abandonWriters(writers);
    for (const PartialWriter& writer : writers) {
      if (copyChecks.isLost(writer.dest.copy)) {
        events.file(writer.dest.copy, rel, "", CopyCheck::driveLost);
      }
    }
    failItem(item, why);
    return CopyResult{};
  };

  int in = -1;
  int error = ahead ? ahead->openError : 0;
  if (!ahead && (in = openToRead(local)) < 0) error = errno;
  // A link made on the card since it was listed: what it leads to is not the card's.
  if (in >= 0 && !openedWithin(in, sourceRoot)) {
    ::close(std::exchange(in, -1));
    error = ELOOP;
  }
  if (error != 0) {
    // No handle left on this computer is not the card's fault: the run ends saying so.
    if (isOpenFileLimit(error)) {
      abandonWriters(writers);
      throw openFileLimitError(error, rel);
    }
    return sourceFailed(std::strerror(error));
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closeIn{in};
  // A file read in one chunk gains nothing from a wider read-ahead: no call is spent on it.
  if (!ahead && item.size > request.chunkSize) ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Each copy gets the source's modification time: a phone's download is new, so its own date
  // (the one the phone reports) stands in.
  struct timespec modified = fileTimeOf(item.file.fileDate);
  if (!source->isPhone()) {
    if (auto own = ahead ? ahead->modified : modificationTimeOf(in)) modified = *own;
  }

  // Two chunk buffers taking turns across items: while one chunk is hashed on the hasher's thread
  // and written to every copy at once, each on a writing thread of its own, the next is read into
  // the other. An item's last chunk is still being written while the next item is read.
  const auto chunk = static_cast<std::size_t>(std::max(request.chunkSize, 1));
  if (buffers_[0].size() != chunk) {
    for (ChunkBuffer& buffer : buffers_) buffer = ChunkBuffer(chunk);
  }
  // A thread per live copy: those that seemed to hold the file may be written after the hash.
  while (writeThreads_.size() < live.size()) {
    writeThreads_.push_back(std::make_unique<BackgroundWriter>());
    writeOwners_.emplace_back();
  }
  if (!ahead) hasher_.begin();
  off_t offset = 0;
  int chunks = 0;
  const unsigned char* firstChunk = nullptr;  // the file's first chunk, while it is in hand
  // Whatever ends the item early (a hook's throw), no chunk may still be on its way into a file
  // whose writer goes.
  struct WritesEndFirst {
    std::vector<std::unique_ptr<BackgroundWriter>>& threads;
    ~WritesEndFirst() {
      if (std::uncaught_exceptions() == 0) return;
      for (const std::unique_ptr<BackgroundWriter>& thread : threads) thread->wait();
    }
  } writesEndFirst{writeThreads_};
  for (;; buffer_ ^= 1) {
    const ChunkBuffer& buffer = buffers_[buffer_];
    const unsigned char* data = buffer.data();
    ssize_t n;
    if (ahead) {
      // Read and hashed ahead: the whole file is one chunk, then its end.
      if (ahead->readError != 0) return sourceFailed(std::strerror(ahead->readError));
      data = ahead->bytes.data();
      n = chunks == 0 ? static_cast<ssize_t>(ahead->bytes.size()) : 0;
    } else {
      do n = ::read(in, buffer.data(), buffer.size());
      while (n < 0 && errno == EINTR);
    }
    if (n == 0) break;
    if (n < 0) {
      const int error = errno;
      return sourceFailed(std::strerror(error));
    }
    if (++chunks == 1) firstChunk = data;
    // The chunk before, in the other buffer, is written everywhere before this one is handed on.
    settleWrites(&writers);
    // More than one chunk: a copy that only seemed to hold the file is written from this one on
    // unless its same-named file begins with it. (A file of one chunk is written, when needed,
    // from the chunk still in hand once the hash is known.)
    if (chunks == 1 && static_cast<std::int64_t>(n) < item.size) {
      std::erase_if(sizeMatches, [&](const Destination* dest) {
        if (beginsAsHeld(*dest, item, data, static_cast<std::size_t>(n))) return false;
        openWriter(*dest);
        return true;
      });
    }
    // A short chunk is the file's last: nothing is left to overlap its hashing with, so it is
    // hashed on this thread once the copies have it.
    const bool shortChunk = n < static_cast<ssize_t>(buffer.size());
    if (!shortChunk) hasher_.add(data, static_cast<std::size_t>(n));
    // A small file read whole in one chunk is written on this thread, one copy after the other:
    // handing so few bytes to the writing threads costs more in thread switches than the writes
    // do. Its write-out is left to the batch's sync. A larger one (a photo of a few megabytes) goes
    // to the writing threads like any chunk: both copies take it while it is hashed here, and
    // while the next file is read.
    const bool wholeFile = chunks == 1 && shortChunk && n <= writtenHereLargest;
    for (std::size_t i = 0; i < writers.size(); ++i) {
      PartialWriter& writer = writers[i];
      if (!writer.isOpen()) continue;
      const int copy = writer.dest.copy;
      // Lost since the item began, through a late write error of the item before.
      if (copyChecks.isLost(copy)) {
        writer.close();
        copyChecks.lose(copy, rel);
        continue;
      }
      if (hooks.pullDrive && hooks.pullDrive(rel, copy)) {
        logf("copy {} failed while writing {}: {}", copy, rel, std::strerror(EACCES));
        writer.close();
        copyChecks.lose(copy, rel);
        continue;
      }
      if (wholeFile) {
        // As settleWrites treats a failed write: the copy is lost, its partial file stays listed.
        const int error = writeAllAt(writer.handle, data, static_cast<std::size_t>(n), offset);
        if (error != 0) {
          logf("copy {} failed while writing {}: {}", copy, rel, std::strerror(error));
          writer.close();
          copyChecks.lose(copy, rel, refusalOf(copy, error));
        }
        continue;
      }
      writeOwners_[i] = WriteOwner{writer.handle, rel};
      writeThreads_[i]->add(writer.handle, data, static_cast<std::size_t>(n), offset);
    }
    if (shortChunk && !ahead) hasher_.addHere(data, static_cast<std::size_t>(n));
    offset += n;
    // A large file: keep the card reading the chunks that follow while this one is written.
    if (n == static_cast<ssize_t>(buffer.size())) {
      ::posix_fadvise(in, offset, readAheadBytes, POSIX_FADV_WILLNEED);
    }
    if (hooks.afterChunk) hooks.afterChunk(rel);
    checkpoint.at(rel, RunCheckpoint::Where::afterChunk, &writers);
  }
  const std::string sha = ahead ? ahead->sha : hexString(hasher_.finish());
  if (inFlightMayHold(item, &sha)) finishCommit();

  // Written speculatively to a copy holding other files of this size: kept unless one of them
  // has the hash and still reads back with it.
  std::set<std::size_t> alreadyThere;
  for (std::size_t i = 0; i < writers.size(); ++i) {
    PartialWriter& writer = writers[i];
    if (!writer.isOpen()) continue;
    const std::optional<HeldEntry> known = heldOn(writer.dest.copy).withHash(item.size, sha);
    if (!known || hashOnCopy(*writer.dest, *known) != sha) continue;
    settleWrites(&writers);
    if (!writer.isOpen()) continue;
    writer.close();
    dropPartial(writer.dest.copy, writer.partial);
    copyChecks.set(writer.dest.copy, rel, CopyCheck::alreadyPresent);
    events.file(writer.dest.copy, rel, sha, CopyCheck::alreadyPresent, known->path);
    alreadyThere.insert(i);
  }

  // A copy that only seemed to hold the file gets it now, and it joins the batch: it is synced,
  // read back, placed and recorded with the others (its partial name was listed with them).
  std::vector<PartialWriter> filled;
  for (const Destination* match : sizeMatches) {
    const Destination& dest = *match;
    const std::optional<HeldEntry> known = heldOn(dest.copy).withHash(item.size, sha);
    if (known && hashOnCopy(dest, *known) == sha) {
      copyChecks.set(dest.copy, rel, CopyCheck::alreadyPresent);
      events.file(dest.copy, rel, sha, CopyCheck::alreadyPresent, known->path);
      continue;
    }
    journal.saveAnnouncedFirst();
    try {
      PartialWriter writer = openPartialWriter(dest, planned);
      if (chunks == 1) {
        // The whole file is still in the chunk just hashed: written from there on this thread,
        // as the other copies were.
        const int error =
            writeAllAt(writer.handle, firstChunk, static_cast<std::size_t>(offset), 0);
        if (error != 0) {
          throw std::system_error(error, std::generic_category(), "cannot write " + writer.partial);
        }
        filled.push_back(std::move(writer));
        continue;
      }
      // Its same-named file began as this one and yet holds other bytes: the only case that
      // reads the source again.
      // Through the handle it was made with: the batch syncs it through that handle too.
      rewriteFileInChunks(local, writer.handle, request.chunkSize);
      filled.push_back(std::move(writer));
    } catch (const std::exception& error) {
      logf("copy {} failed while taking {}: {}", dest.copy, rel, error.what());
      if (nameTooLong(error)) {
        failOnCopy(dest.copy, item, sha);
        continue;
      }
      copyChecks.lose(dest.copy, rel, refusalOf(dest.copy, error));
      events.file(dest.copy, rel, sha, CopyCheck::driveLost);
    }
  }

  CopyResult result = spareResult();
  for (std::size_t i = 0; i < writers.size(); ++i) {
    PartialWriter& writer = writers[i];
    if (alreadyThere.contains(i)) continue;
    if (writer.isOpen()) {
      writer.modified = modified;
      result.pending.push_back(PendingWrite{std::move(writer), planned.item, sha, readFrom});
    } else {
      events.file(writer.dest.copy, rel, sha, CopyCheck::driveLost);
    }
  }
  for (PartialWriter& writer : filled) {
    writer.modified = modified;
    result.pending.push_back(PendingWrite{std::move(writer), planned.item, sha, readFrom});
  }
  if (!result.pending.empty()) return result;
  if (std::all_of(live.begin(), live.end(), [&](const Destination* dest) {
        return copyChecks.of(dest->copy, rel) == CopyCheck::alreadyPresent;
      })) {
    ++state.alreadyPresent;
  }
  return {};
}

std::optional<RunContext::CopyResult> RunContext::copyReadAhead(
    PlannedItem& planned, const std::vector<const Destination*>& live, FileReadAhead& ahead,
    const std::shared_ptr<const fs::path>& readFrom) {
  const BackupItem& item = *planned.item;
  const std::string& rel = item.rel;
  const EngineHooks& hooks = context.hooks;
  // A hook that acts once a file's bytes are on every copy (a stop, a quit, a crash) finds them
  // there only when written here.
  if (makersRefused_ || hooks.afterChunk) return std::nullopt;
  try {
    for (const Destination* dest : live) {
      // Entered only once made: settleMade takes from every maker listed.
      if (!makers_.contains(dest->copy))
        makers_.emplace(dest->copy,
                        std::make_unique<PartialMaker>(8 * 1024 * 1024, anchors.root(dest->copy)));
    }
  } catch (const std::system_error& error) {
    logf("small files are written on the run's thread: {}", error.what());
    makersRefused_ = true;
    return std::nullopt;
  }
  const std::string& sha = ahead.sha;
  struct timespec modified = fileTimeOf(item.file.fileDate);
  if (ahead.modified) modified = *ahead.modified;
  // What the copies hold is decided once the batches that may hold it are placed.
  if (inFlightMayHold(item, &sha)) finishCommit();

  // A stop taken now leaves nothing of the item made.
  checkpoint.at(rel, RunCheckpoint::Where::afterChunk);

  const auto bytes = cardAhead.share(std::move(ahead.bytes));
  CopyResult result = spareResult();
  result.pending.reserve(live.size());
  for (const Destination* dest : live) {
    const int copy = dest->copy;
    // Lost since the item began, through a late failure of an item before.
    if (copyChecks.isLost(copy)) {
      copyChecks.lose(copy, rel);
      events.file(copy, rel, sha, CopyCheck::driveLost);
      continue;
    }
    // Already there: one of the copy's files of the size has the hash and still reads back so.
    const std::optional<HeldEntry> known = heldOn(copy).withHash(item.size, sha);
    if (known && readsBackAs(*dest, *known, sha, ahead.held)) {
      copyChecks.set(copy, rel, CopyCheck::alreadyPresent);
      events.file(copy, rel, sha, CopyCheck::alreadyPresent, known->path);
      continue;
    }
    if (hooks.pullDrive && hooks.pullDrive(rel, copy)) {
      logf("copy {} failed while writing {}: {}", copy, rel, std::strerror(EACCES));
      copyChecks.lose(copy, rel);
      events.file(copy, rel, sha, CopyCheck::driveLost);
      continue;
    }
    PlannedPlace* place = planned.placeOn(copy);
    if (!place) {
      logf("copy {} cannot take {}: not a folder inside the copy", copy, rel);
      copyChecks.lose(copy, rel);
      events.file(copy, rel, sha, CopyCheck::driveLost);
      continue;
    }
    // Listed and saved before the file exists; the batch's first names were saved together.
    journal.saveAnnouncedFirst();
    if (!journal.takeAnnounced(place->partial)) {
      journal.record.partials.push_back(place->partial);
      journal.save();
    }
    // Each copy's place serves its one write: its paths go with it.
    PartialWriter writer(*dest, std::move(place->target), std::move(place->partial), -1);
    writer.making = makers_.at(copy)->add(writer.partial, bytes);
    writer.modified = modified;
    // The last copy's write takes the hash read ahead itself; nothing here needs it after.
    std::string its = dest == live.back() ? std::move(ahead.sha) : sha;
    result.pending.push_back(
        PendingWrite{std::move(writer), planned.item, std::move(its), readFrom});
  }
  if (result.pending.empty() && std::all_of(live.begin(), live.end(), [&](const Destination* dest) {
        return copyChecks.of(dest->copy, rel) == CopyCheck::alreadyPresent;
      })) {
    ++state.alreadyPresent;
  }
  return result;
}

RunContext::CopyResult RunContext::spareResult() {
  CopyResult result;
  result.pending = std::move(spareWrites_);
  result.pending.clear();
  return result;
}

void RunContext::joinBatch(CopyResult&& copied) {
  for (PendingWrite& write : copied.pending) batch.push_back(std::move(write));
  spareWrites_ = std::move(copied.pending);
  spareWrites_.clear();
}

void RunContext::handOverMade() {
  for (auto& [copy, maker] : makers_) maker->handOver();
}

void RunContext::settleMade(bool mayThrow) {
  for (auto& [copy, maker] : makers_) {
    std::vector<PartialJob>& jobs = maker->takeAll();
    std::size_t next = 0;
    // Given up on because a file could not be made: the copy's later files count as never made
    // there, as when each was made in its turn.
    bool lostHere = false;
    const auto closeRest = [&] {
      for (std::size_t k = next; k < jobs.size(); ++k) {
        if (jobs[k].handle >= 0) ::close(jobs[k].handle);
      }
    };
    // The batch's writes being made on this copy are in the order they were handed over.
    for (auto write = batch.begin(); write != batch.end() && next < jobs.size();) {
      PartialWriter& writer = write->writer;
      if (writer.dest.copy != copy || writer.making == 0) {
        ++write;
        continue;
      }
      PartialJob& job = jobs[next++];
      writer.making = 0;
      const std::string& rel = write->item->rel;
      if (lostHere) {
        if (job.handle >= 0) {
          ::close(job.handle);
          dropPartial(copy, writer.partial);
        } else {
          journal.unlist(writer.partial);
        }
        write = batch.erase(write);
        continue;
      }
      // As copyItem deals with a copy that cannot take the file; the write leaves the batch.
      const auto failed = [&](const std::exception& error) {
        logf("copy {} cannot take {}: {}", copy, rel, error.what());
        const std::optional<int> noHandle = openFileLimitIn(error);
        // No handle left on this computer is no fault of the copy: the run ends saying so.
        if (noHandle && mayThrow) {
          closeRest();
          throw openFileLimitError(*noHandle, rel);
        }
        if (noHandle || nameTooLong(error)) {
          failOnCopy(copy, *write->item);
        } else {
          copyChecks.lose(copy, rel, refusalOf(copy, error));
          events.file(copy, rel, write->sha, CopyCheck::driveLost);
          lostHere = true;
        }
        return batch.erase(write);
      };
      if (job.openError == EEXIST) {
        // Another job's file stands at the first name: the next names are tried here, each listed
        // and saved first, and the bytes kept for it written there.
        journal.unlist(writer.partial);
        try {
          PartialWriter other = openPartialAt(*writer.dest, writer.target, 2);
          job.writeError = writeAllAt(other.handle, job.bytes->data(), job.bytes->size(), 0);
          other.modified = writer.modified;
          writer = std::move(other);
        } catch (const std::exception& error) {
          write = failed(error);
          continue;
        }
      } else if (job.openError != 0) {
        journal.unlist(writer.partial);
        journal.save();
        try {
          throwPartialRefused(*writer.dest, writer.partial, job.openError);
        } catch (const std::exception& error) {
          write = failed(error);
        }
        continue;
      } else {
        writer.handle = job.handle;
      }
      if (job.writeError != 0) {
        // As settleWrites treats a failed write: the copy is lost, its partial file stays listed.
        logf("copy {} failed while writing {}: {}", copy, rel, std::strerror(job.writeError));
        writer.close();
        copyChecks.lose(copy, rel, refusalOf(copy, job.writeError));
        events.file(copy, rel, write->sha, CopyCheck::driveLost);
        lostHere = true;
        write = batch.erase(write);
        continue;
      }
      ++write;
    }
    closeRest();
  }
}

}  // namespace vessik
