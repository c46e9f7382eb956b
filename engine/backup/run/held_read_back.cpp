// Reading back the copies' files that may already hold a card's small file, on a thread per copy
// kept for the run: the card's hash names the one file to read, and what it found goes to the
// file's entry, which copyReadAhead takes on the run's thread.

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "engine/backup/run/card_read_ahead.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/new_thread.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// The files one pass of a copy's thread reads back: the drive reads on across them, and what was
// read is handed on before the next pass.
constexpr std::size_t readBackGroup = 64;

}  // namespace

HeldLook heldLookAt(const fs::path& file) {
  struct stat st {};
  const HandleAndRest at = handleAndRest(file.c_str());
  if (::fstatat(at.handle, at.rest, &st, 0) != 0) return HeldLook{};
  const auto nanoseconds = [](const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return HeldLook{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim),
                  nanoseconds(st.st_ctim)};
}

std::vector<CardReadAhead::HeldRead> CardReadAhead::heldReadsOf(const FileReadAhead& read,
                                                                const HeldCandidates& candidates,
                                                                std::uint64_t number) const {
  std::vector<HeldRead> reads;
  if (!read.whole) return reads;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates.shaAt(i) != read.sha) continue;
    const int copy = candidates.copyAt(i);
    const bool asked = std::any_of(reads.begin(), reads.end(),
                                   [&](const HeldRead& held) { return held.back.copy == copy; });
    if (asked) continue;
    std::string path(candidates.pathAt(i));
    std::optional<fs::path> file = place_(copy, path);
    if (!file) continue;
    HeldRead held;
    held.number = number;
    held.back.copy = copy;
    held.back.path = std::move(path);
    held.back.file = std::move(*file);
    held.size = static_cast<std::int64_t>(read.bytes.size());
    reads.push_back(std::move(held));
  }
  return reads;
}

void CardReadAhead::startReaderLocked(int copy) {
  auto [found, added] = copyReaders_.try_emplace(copy);
  if (!added) return;
  found->second = std::make_unique<CopyReader>();
  CopyReader& reader = *found->second;
  try {
    reader.thread = newThread([this, &reader] { readBack(reader); });
  } catch (const std::system_error&) {
    // No thread: the run's thread reads the copy's files back at their turn.
  }
}

void CardReadAhead::readBack(CopyReader& reader) {
  std::vector<HeldRead> group;
  std::vector<fs::path> files;
  std::vector<std::int64_t> sizes;
  std::unique_lock lock(mutex_);
  for (;;) {
    reader.wakes.wait(lock, [&] { return ending_ || !reader.waiting.empty(); });
    if (ending_) return;
    group.clear();
    while (!reader.waiting.empty() && group.size() < readBackGroup) {
      group.push_back(std::move(reader.waiting.front()));
      reader.waiting.pop_front();
    }
    lock.unlock();
    files.clear();
    sizes.clear();
    for (HeldRead& held : group) {
      // Looked at first: a change from here on shows when the run's thread looks again.
      held.back.look = heldLookAt(held.back.file);
      files.push_back(held.back.file);
      sizes.push_back(held.size);
    }
    std::vector<std::string> shas = sha256OfFiles(
        files, static_cast<std::int64_t>(std::max<std::size_t>(largest_, 4096)),
        static_cast<std::int64_t>(windowBytes_), readBackGroup, reader.hashing, &sizes);
    lock.lock();
    for (std::size_t i = 0; i < group.size(); ++i) {
      // Taken past meanwhile: what was read back is dropped.
      Entry* entry = entryLocked(group[i].number);
      if (!entry) continue;
      group[i].back.sha = std::move(shas[i]);
      entry->read->held.push_back(std::move(group[i].back));
      if (--entry->heldPending == 0 && takerWaits_ && entry == &entries_.front()) {
        takerWakes_.notify_one();
      }
    }
  }
}

}  // namespace vessik
