/*
 * Derives a lock name from the card folder's device and inode, then takes that lock in the journal
 * folder while constructing.
 */
#include "engine/backup/store/card_lock.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/backup/sources/folder_source.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

/// The lock's file name for the card's folder, nullopt when that cannot be looked at.
std::optional<std::string> cardLockName(const fs::path& card) {
  // stat follows links, so a link to the card gives the card's own name: device 2049, inode 12
  // make card-801-12.lock.
  struct stat st {};
  if (::stat(card.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return fmt::format("card-{:x}-{}.lock", static_cast<unsigned long long>(st.st_dev),
                     static_cast<unsigned long long>(st.st_ino));
}

}  // namespace

CardLock::CardLock(const fs::path& journalFolder, const MediaSource& source,
                   const std::string& jobId) {
  // Only a FolderSource has a root to look at; for other sources lock_ stays empty.
  const auto* folder = dynamic_cast<const FolderSource*>(&source);
  if (!folder) return;
  const std::optional<std::string> name = cardLockName(folder->root());
  if (!name) return;
  // Reached only with a name, so a source that takes no lock creates no folder.
  fs::create_directories(journalFolder);
  lock_.emplace(journalFolder, *name,
                WriterLock::Named{fmt::format("process {} (job {})", ::getpid(), jobId),
                                  folder->root(), "copying " + folder->root().string()});
}

}  // namespace vessik
