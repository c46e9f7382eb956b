#include "engine/backup/store/job_journal.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <set>
#include <unordered_set>
#include <utility>

#include "engine/backup/store/file_tools.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

constexpr std::string_view journalExtension = ".json";

/// The names in the folder ending in ".json", in listing order; empty when it cannot be listed.
std::vector<std::string> journalNames(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() > journalExtension.size() && endsWith(name, journalExtension)) {
      names.emplace_back(name);
    }
  }
  ::closedir(dir);
  return names;
}

std::optional<JobJournal> readJournal(const fs::path& file) {
  auto bytes = readWholeFile(file);
  if (!bytes) return std::nullopt;
  try {
    return decodeJobJournal(*bytes);
  } catch (const json::DecodeError&) {
  } catch (const nlohmann::json::exception&) {
  }
  return std::nullopt;
}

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

bool somethingAt(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

/// A partial path recovery may delete: absolute, no ".", ".." or empty components, and named as a
/// partial file. Journals are files on disk; what they name must not reach beyond that.
bool isDeletablePartial(const std::string& path) {
  if (!endsWith(path, JobJournal::partialSuffix)) return false;
  return path.size() > 1 && path.front() == '/' && isContainedRelativePath(path.substr(1));
}

}  // namespace

JournalPlaced JournalPlaced::make(std::string copyRoot, const ManifestEntry& entry) {
  return JournalPlaced{std::move(copyRoot), entry.sha256,       entry.path,
                       entry.size,          entry.captureDate,  entry.camera,
                       entry.runId,         entry.originalName, entry.fingerprint};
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
  return writeJournal(*this, fileURL(folder, jobId));
}

std::map<std::string, Manifest> JobJournal::collectPlaced(const fs::path& folder,
                                                          const FolderFilter& filter) {
  std::map<std::string, Manifest> manifests;
  std::map<std::string, std::unordered_set<std::string>> keys;
  std::set<std::string> added;
  for (const auto& name : journalNames(folder)) {
    auto journal = readJournal(folder / name);
    if (!journal) continue;
    for (const auto& record : journal->placed) {
      const fs::path root = record.copyRoot;
      if (!filter(root)) continue;
      auto file = joinInside(root, record.path);
      if (!file) {
        logf("skipped a placed file of journal {} whose path leads outside its copy: {}", name,
             record.path);
        continue;
      }
      if (!somethingAt(*file)) continue;
      std::int64_t size = fileSize(*file);
      if (size != record.size) continue;

      auto found = manifests.find(record.copyRoot);
      if (found == manifests.end()) {
        found = manifests.emplace(record.copyRoot, Manifest::load(root)).first;
        auto& rootKeys = keys[record.copyRoot];
        for (const auto& entry : found->second.entries) rootKeys.insert(entry.mergeKey());
      }
      ManifestEntry entry = record.entry();
      entry.size = size;
      if (!keys[record.copyRoot].insert(entry.mergeKey()).second) continue;
      found->second.entries.push_back(std::move(entry));
      added.insert(record.copyRoot);
    }
  }
  std::map<std::string, Manifest> result;
  for (const auto& root : added) result.emplace(root, std::move(manifests[root]));
  return result;
}

void JobJournal::replay(const fs::path& folder, const FolderFilter& filter) {
  for (const auto& [root, manifest] : collectPlaced(folder, filter)) {
    try {
      Manifest::appendEntries(manifest.entries, root);
    } catch (const std::exception& e) {
      logf("could not record the files an earlier job placed on {}: {}", root, e.what());
    }
  }
}

void JobJournal::recover(const fs::path& folder, const std::string& currentJobId,
                         const FolderFilter& filter) {
  const std::string ownName = currentJobId + std::string(journalExtension);
  for (const auto& name : journalNames(folder)) {
    if (name == ownName) continue;
    const std::string stem = name.substr(0, name.size() - journalExtension.size());
    // A job that still holds its lock is running: its partial files are being written.
    std::optional<JobLock> lock;
    try {
      lock = JobLock::tryAcquire(folder, stem);
    } catch (const std::exception& e) {
      logf("left the job journal {} alone: {}", name, e.what());
      continue;
    }
    if (!lock) continue;

    const fs::path file = folder / name;
    auto journal = readJournal(file);
    if (!journal) continue;

    std::vector<std::string> partials;
    for (const auto& partial : journal->partials) {
      if (!isDeletablePartial(partial)) {
        if (!endsWith(partial, partialSuffix)) continue;
        logf("dropped a partial file of journal {} that is not a plain absolute path: {}", name,
             partial);
        continue;
      }
      const fs::path path = partial;
      if (filter(path.parent_path())) {
        ::unlink(path.c_str());  // already gone is fine
      } else {
        partials.push_back(partial);
      }
    }
    std::vector<JournalPlaced> placed;
    for (const auto& record : journal->placed) {
      if (!filter(fs::path(record.copyRoot))) placed.push_back(record);
    }

    if (partials.empty() && placed.empty()) {
      ::unlink(file.c_str());
      continue;
    }
    // Rewritten under the name it was found by, whatever job id it holds.
    JobJournal shrunk{journal->jobId, std::move(partials), std::move(placed), true};
    writeJournal(shrunk, file);
  }
}

// The journal is a compact file: dates as seconds since 2001.
constexpr json::DateStyle kJournalDates = json::DateStyle::secondsSince2001;

template <>
inline constexpr auto json::codec<JournalPlaced> = json::record(
    json::field("copyRoot", &JournalPlaced::copyRoot),
    json::field("sha256", &JournalPlaced::sha256), json::field("path", &JournalPlaced::path),
    json::field("size", &JournalPlaced::size),
    json::field("captureDate", &JournalPlaced::captureDate),
    json::field("camera", &JournalPlaced::camera), json::field("runId", &JournalPlaced::runId),
    json::field("originalName", &JournalPlaced::originalName),
    json::field("fingerprint", &JournalPlaced::fingerprint));

template <>
inline constexpr auto json::codec<JobJournal> =
    json::record(json::field("jobId", &JobJournal::jobId),
                 json::field("partials", &JobJournal::partials).orDefault(),
                 json::field("placed", &JobJournal::placed).orDefault(),
                 json::field("finished", &JobJournal::finished).orDefault());

json::Value toJson(const JournalPlaced& placed) { return json::encode(placed, kJournalDates); }

JournalPlaced journalPlacedFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<JournalPlaced>(value, path, kJournalDates);
}

json::Value toJson(const JobJournal& journal) { return json::encode(journal, kJournalDates); }

JobJournal jobJournalFromJson(const json::Value& value) {
  return json::decode<JobJournal>(value, {}, kJournalDates);
}

std::string encodeJobJournal(const JobJournal& journal) {
  return json::writeCompact(toJson(journal));
}

JobJournal decodeJobJournal(std::string_view text) { return jobJournalFromJson(json::parse(text)); }

}  // namespace vessik
