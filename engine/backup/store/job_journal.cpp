// The job journal as a job keeps it: its records, its noted files and its saves.
// On the job's own thread, and a save on the run's placing thread too (saveEncoded).

#include "engine/backup/store/job_journal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <span>
#include <utility>

#include "engine/backup/store/job_journal_detail.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace journal_detail {

bool writeJournal(const JobJournal& journal, const fs::path& file) {
  try {
    writeDataAtomically(encodeJobJournal(journal), file);
    return true;
  } catch (const std::exception& e) {
    // The job goes on without this step's protection; say so.
    logf("could not save the job journal {}: {}", file.string(), e.what());
    return false;
  }
}

std::string_view madeText(const FileIdentity& identity, std::span<char, 48> buffer) {
  char* const first = buffer.data();
  char* const last = first + buffer.size();
  if (identity.inode != 0 && identity.generation != 0) {
    char* end = std::to_chars(first, last, identity.inode).ptr;
    *end++ = ':';
    end = std::to_chars(end, last, identity.generation).ptr;
    return {first, end};
  }
  if (identity.birth != 0) {
    constexpr std::string_view born = "born:";
    std::copy(born.begin(), born.end(), first);
    return {first, std::to_chars(first + born.size(), last, identity.birth).ptr};
  }
  return {};
}

std::optional<std::string> madeText(const FileIdentity& identity) {
  std::array<char, 48> buffer;
  const std::string_view text = madeText(identity, buffer);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace journal_detail

using journal_detail::journalExtension;
using journal_detail::madeText;
using journal_detail::writeJournal;

JournalNotSaved::JournalNotSaved(const fs::path& journal, std::string_view nextJob)
    : std::runtime_error("could not save the job journal " + journal.string() +
                         ", so no more files were placed; the files written stay for the next " +
                         std::string(nextJob)) {}

JournalPlaced JournalPlaced::make(std::string copyRoot, const ManifestEntry& entry,
                                  std::optional<std::string> volume) {
  return JournalPlaced{std::move(copyRoot), entry.sha256,     entry.path,  entry.size,
                       entry.captureDate,   entry.camera,     entry.runId, entry.originalName,
                       entry.fingerprint,   std::move(volume)};
}

void JournalPlaced::assign(std::string_view root, const ManifestEntry& entry,
                           const std::string* drive) {
  const auto assignOptional = [](std::optional<std::string>& to, const std::string* from) {
    if (!from) {
      to.reset();
    } else if (to) {
      to->assign(*from);
    } else {
      to.emplace(*from);
    }
  };
  copyRoot.assign(root);
  sha256.assign(entry.sha256);
  path.assign(entry.path);
  size = entry.size;
  captureDate = entry.captureDate;
  camera.assign(entry.camera);
  runId.assign(entry.runId);
  originalName.assign(entry.originalName);
  assignOptional(fingerprint, entry.fingerprint ? &*entry.fingerprint : nullptr);
  assignOptional(volume, drive);
}

ManifestEntry JournalPlaced::entry() const {
  return ManifestEntry{sha256, path, size, captureDate, camera, runId, originalName, fingerprint};
}

fs::path JobJournal::fileURL(const fs::path& folder, const std::string& jobId) {
  return folder / (jobId + std::string(journalExtension));
}

bool JobJournal::save(const fs::path& folder) const {
  if (jobId.empty() || safeComponent(jobId) != jobId) {
    logf("not saving a job journal under the name {}", jobId);
    return false;
  }
  // What the saves of jobs that died before their rename left in the folder goes with this one.
  removeStaleTemporaries(folder,
                         [](std::string_view name) { return endsWith(name, journalExtension); });
  return writeJournal(*this, fileURL(folder, jobId));
}

bool JobJournal::saveEncoded(const fs::path& folder, const std::string& jobId,
                             std::string_view text) {
  if (jobId.empty() || safeComponent(jobId) != jobId) {
    logf("not saving a job journal under the name {}", jobId);
    return false;
  }
  removeStaleTemporaries(folder,
                         [](std::string_view name) { return endsWith(name, journalExtension); });
  const fs::path file = fileURL(folder, jobId);
  try {
    writeDataAtomically(text, file);
    return true;
  } catch (const std::exception& e) {
    logf("could not save the job journal {}: {}", file.string(), e.what());
    return false;
  }
}

std::optional<std::string> JobJournal::volumeOf(const std::string& copyRoot) const {
  auto found = drives.find(copyRoot);
  if (found == drives.end()) return std::nullopt;
  return found->second;
}

void JobJournal::noteMade(std::string_view partial, const FileIdentity& own) {
  std::array<char, 48> buffer;
  const std::string_view text = madeText(own, buffer);
  if (text.empty()) return;
  made.try_emplace(std::string(partial)).first->second.assign(text);
}

void JobJournal::noteMade(std::string_view partial, const FileIdentity& own, SpareMade& spare) {
  if (spare.empty()) return noteMade(partial, own);
  std::array<char, 48> buffer;
  const std::string_view text = madeText(own, buffer);
  if (text.empty()) return;
  SpareMade::value_type& entry = spare.back();
  entry.key().assign(partial);
  entry.mapped().assign(text);
  auto inserted = made.insert(std::move(entry));
  spare.pop_back();
  if (!inserted.inserted) {
    inserted.position->second.assign(text);
    spare.push_back(std::move(inserted.node));  // noted before: its memory stays spare
  }
}

namespace {

// forgetUnlistedMade, the entries forgotten kept in spare and the table made in the room of
// table, where given.
void forgetUnlisted(JobJournal& journal, JobJournal::SpareMade* spare,
                    std::vector<std::uint64_t>* table) {
  auto& made = journal.made;
  if (made.empty()) return;
  const std::size_t held = made.size();
  // The listed names by their hashes, open addressing in a table at most half full: a running job
  // calls this once a batch with thousands of names listed, which sorting them or a set of them
  // cost more than the rest of the batch's journal work. A slot holds a name's place plus one in
  // its low half (0 for none) and its hash's high half, which tells most other names from it
  // without reading them.
  const std::vector<std::string>& partials = journal.partials;
  std::size_t mask = 15;
  while (mask + 1 < 2 * partials.size()) mask = 2 * mask + 1;
  std::vector<std::uint64_t> fresh;
  std::vector<std::uint64_t>& slots = table ? *table : fresh;
  slots.assign(mask + 1, 0);
  const auto hashOf = partialNameHash;
  const auto tagOf = [](std::size_t hash) { return static_cast<std::uint64_t>(hash) >> 32 << 32; };
  for (std::size_t i = 0; i < partials.size(); ++i) {
    const std::size_t hash = hashOf(partials[i]);
    std::size_t slot = hash & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = tagOf(hash) | static_cast<std::uint32_t>(i + 1);
  }
  const auto listed = [&](const std::string& name) {
    const std::size_t hash = hashOf(name);
    const std::uint64_t tag = tagOf(hash);
    for (std::size_t slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
      if ((slots[slot] & ~std::uint64_t{0xffffffff}) != tag) continue;
      if (partials[static_cast<std::uint32_t>(slots[slot]) - 1] == name) return true;
    }
    return false;
  };
  for (auto noted = made.begin(); noted != made.end();) {
    if (listed(noted->first)) {
      ++noted;
    } else if (spare && spare->size() < held) {
      spare->push_back(made.extract(noted++));
    } else {
      noted = made.erase(noted);
    }
  }
}

}  // namespace

void JobJournal::forgetUnlistedMade() { forgetUnlisted(*this, nullptr, nullptr); }

void JobJournal::forgetUnlistedMade(SpareMade& spare) { forgetUnlisted(*this, &spare, nullptr); }

void JobJournal::forgetUnlistedMade(SpareMade& spare, std::vector<std::uint64_t>& table) {
  forgetUnlisted(*this, &spare, &table);
}

}  // namespace vessik
