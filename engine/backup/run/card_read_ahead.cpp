// Reading the card's small files ahead on four reading threads, each file read whole and hashed;
// copyItem, on the run's thread, takes them in order and hands their bytes to the copies' makers,
// whose last to write them gives the buffer back for the files after.

#include "engine/backup/run/card_read_ahead.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "engine/backup/store/file_hashing.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/core/resolved_path.hpp"
#include "engine/core/sha256.hpp"

namespace fs = std::filesystem;

namespace vessik {

std::vector<unsigned char> ReadBuffers::take() {
  std::lock_guard lock(mutex_);
  if (kept_.empty()) return {};
  std::vector<unsigned char> bytes = std::move(kept_.back());
  kept_.pop_back();
  keptRoom_ -= bytes.capacity();
  return bytes;
}

void ReadBuffers::give(std::vector<unsigned char> bytes) {
  bytes.clear();
  std::lock_guard lock(mutex_);
  if (keptRoom_ + bytes.capacity() > keptBytes_) return;
  keptRoom_ += bytes.capacity();
  kept_.push_back(std::move(bytes));
}

namespace {

// A file's bytes and where their buffer goes back, in the one allocation of their share.
struct SharedBytes {
  std::vector<unsigned char> bytes;
  std::shared_ptr<ReadBuffers> buffers;

  SharedBytes(std::vector<unsigned char> b, std::shared_ptr<ReadBuffers> to)
      : bytes(std::move(b)), buffers(std::move(to)) {}
  SharedBytes(const SharedBytes&) = delete;
  SharedBytes& operator=(const SharedBytes&) = delete;
  ~SharedBytes() { buffers->give(std::move(bytes)); }
};

}  // namespace

std::shared_ptr<const std::vector<unsigned char>> CardReadAhead::share(
    std::vector<unsigned char> bytes) const {
  auto shared = std::make_shared<SharedBytes>(std::move(bytes), buffers_);
  return std::shared_ptr<const std::vector<unsigned char>>(shared, &shared->bytes);
}

CardReadAhead::CardReadAhead(std::size_t largest, std::size_t windowBytes, std::size_t windowFiles,
                             HeldPlace place, std::string within)
    : largest_(largest),
      windowBytes_(windowBytes),
      buffers_(std::make_shared<ReadBuffers>(2 * windowBytes)),
      windowFiles_(std::max<std::size_t>(windowFiles, 1)),
      place_(std::move(place)),
      within_(std::move(within)) {
  threads_.reserve(readers);
  try {
    for (int i = 0; i < readers; ++i) threads_.push_back(newThread([this] { work(); }));
  } catch (const std::system_error&) {
    // One reader still reads every file; with none, take reads each file at its turn.
  }
}

CardReadAhead::~CardReadAhead() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  readerWakes_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  for (auto& [copy, reader] : copyReaders_) {
    reader->wakes.notify_all();
    if (reader->thread.joinable()) reader->thread.join();
  }
}

void CardReadAhead::add(std::string key, std::string file, HeldCandidates candidates) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (!place_) candidates = {};
    for (std::size_t i = 0; i < candidates.size(); ++i) startReaderLocked(candidates.copyAt(i));
    Entry& entry = entries_.push_back();
    entry.key = std::move(key);
    entry.file = std::move(file);
    entry.number = added_++;
    entry.candidates = std::move(candidates);
    // A reader waiting for room sleeps on until the window has drained.
    wake = !full_;
  }
  if (wake) readerWakes_.notify_one();
}

std::optional<FileReadAhead> CardReadAhead::take(const std::string& key) {
  std::unique_lock lock(mutex_);
  std::size_t found = 0;
  while (found < entries_.size() && entries_[found].key != key) ++found;
  if (found == entries_.size()) return std::nullopt;
  // What was asked for before it and not taken will not be: its room goes to the files after.
  for (std::size_t i = 0; i < found; ++i) {
    const Entry& entry = entries_[i];
    if (!entry.read) continue;
    readBytes_ -= entry.read->bytes.size();
    --readFiles_;
  }
  entries_.pop_front(found);
  if (!entries_.front().read && threads_.empty()) {
    fs::path file(std::move(entries_.front().file));
    FileReadAhead read = readFile(file);
    read.file = std::move(file);
    entries_.pop_front();
    return read;
  }
  if (!doneLocked(entries_.front())) {
    // Every file read and not taken came before it: the reader has room for it now.
    full_ = false;
    readerWakes_.notify_all();
    takerWaits_ = true;
    takerWakes_.wait(lock, [&] { return doneLocked(entries_.front()); });
    takerWaits_ = false;
  }
  FileReadAhead read = std::move(*entries_.front().read);
  readBytes_ -= read.bytes.size();
  --readFiles_;
  entries_.pop_front();
  // A reader waiting for room is woken once the window has drained to a quarter, not at every
  // file taken: a wake-up a file costs more in thread switches than reading ahead saves.
  if (full_ && readFiles_ * 4 <= windowFiles_ && readBytes_ * 4 <= windowBytes_) {
    full_ = false;
    lock.unlock();
    readerWakes_.notify_all();
  }
  return read;
}

CardReadAhead::Entry& CardReadAhead::Entries::push_back() {
  if (count_ == slots_.size()) {
    std::vector<Entry> grown(std::max<std::size_t>(16, 2 * slots_.size()));
    for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move((*this)[i]);
    slots_.swap(grown);
    head_ = 0;
  }
  ++count_;
  return (*this)[count_ - 1];
}

void CardReadAhead::Entries::pop_front(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // Emptied as the entry made in the slot next expects it.
    Entry& entry = front();
    entry.key.clear();
    entry.file.clear();
    entry.read.reset();
    entry.claimed = false;
    entry.candidates = {};
    entry.heldPending = 0;
    head_ = (head_ + 1) & (slots_.size() - 1);
    --count_;
  }
}

CardReadAhead::Entry* CardReadAhead::entryLocked(std::uint64_t number) {
  // In the order asked for, one number after another: only the first ones are ever let go.
  if (entries_.empty() || number < entries_.front().number) return nullptr;
  const std::uint64_t at = number - entries_.front().number;
  return at < entries_.size() ? &entries_[at] : nullptr;
}

CardReadAhead::Entry* CardReadAhead::unclaimedLocked() {
  // Those taken past before a reader came to them are gone: the next is the first one left.
  if (!entries_.empty()) unclaimed_ = std::max(unclaimed_, entries_.front().number);
  return entryLocked(unclaimed_);
}

bool CardReadAhead::roomLocked() const {
  return readFiles_ < windowFiles_ && readBytes_ + largest_ <= windowBytes_;
}

void CardReadAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Entry* next = nullptr;
    readerWakes_.wait(lock, [&] {
      if (ending_) return true;
      if (full_) return false;
      if (!roomLocked()) {
        full_ = true;
        return false;
      }
      next = unclaimedLocked();
      return next != nullptr;
    });
    if (ending_) return;
    next->claimed = true;
    ++unclaimed_;
    const std::uint64_t number = next->number;
    std::string text = next->file;
    const HeldCandidates candidates = std::move(next->candidates);
    lock.unlock();
    fs::path file(std::move(text));
    FileReadAhead read = readFile(file);
    read.file = std::move(file);
    std::vector<HeldRead> heldReads = heldReadsOf(read, candidates, number);
    lock.lock();
    // Taken past meanwhile: its bytes are dropped.
    Entry* entry = entryLocked(number);
    if (!entry) continue;
    readBytes_ += read.bytes.size();
    ++readFiles_;
    entry->read = std::move(read);
    for (HeldRead& held : heldReads) {
      CopyReader& reader = *copyReaders_.at(held.back.copy);
      if (!reader.thread.joinable()) continue;
      ++entry->heldPending;
      reader.waiting.push_back(std::move(held));
      reader.wakes.notify_one();
    }
    if (takerWaits_ && entry == &entries_.front() && doneLocked(*entry)) {
      takerWakes_.notify_one();
    }
  }
}

FileReadAhead CardReadAhead::readFile(const fs::path& file) const {
  FileReadAhead read;
  const int fd = openToRead(file);
  if (fd < 0 || !openedWithin(fd, within_)) {
    read.openError = fd < 0 ? errno : ELOOP;
    if (fd >= 0) ::close(fd);
    return read;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) == 0) read.modified = st.st_mtim;
  std::size_t got = 0;
  try {
    // Read straight into the file's own buffer, sized as the file is now: a buffer of the bound
    // for every file would be mapped from the system and given back each time. One byte more
    // than the size tells a file that grew meanwhile, which is read on up to one byte past the
    // bound: a file that grew past it is told by that byte.
    const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    read.bytes = buffers_->take();
    read.bytes.resize(std::min(size, largest_) + 1);
    for (;;) {
      if (got == read.bytes.size()) {
        if (got > largest_) return FileReadAhead{};
        read.bytes.resize(largest_ + 1);
      }
      const std::size_t asked = read.bytes.size() - got;
      const ssize_t n = ::read(fd, read.bytes.data() + got, asked);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read.readError = errno;
        read.bytes = {};
        return read;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      // Short, and all the file held when opened: its end, without a read that finds nothing.
      if (static_cast<std::size_t>(n) < asked && got >= size) break;
    }
    if (got > largest_) return FileReadAhead{};
    read.bytes.resize(got);
  } catch (const std::bad_alloc&) {
    return FileReadAhead{};
  }
  Sha256 digest;
  digest.update(read.bytes.data(), read.bytes.size());
  read.sha = hexString(digest.finish());
  read.whole = true;
  return read;
}

}  // namespace vessik
