#include "engine/backup/store/job_journal.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <set>
#include <unordered_set>
#include <utility>

#include "engine/backup/store/file_tools.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/anchored_folder.hpp"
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

bool isFolder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// The folder held open and found accepted by the filter, in that order: what is done through the
/// handle then reaches the drive that was checked, even when it goes meanwhile. nullopt when the
/// folder cannot be held, the filter rejects it, or its path no longer leads to what was held.
std::optional<AnchoredFolder> holdAccepted(const fs::path& folder, const FolderFilter& filter) {
  std::optional<AnchoredFolder> held;
  try {
    held.emplace(folder);
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  if (!filter(folder) || !held->stillThere()) return std::nullopt;
  return held;
}

/// Whether a partial file an earlier job listed is gone from its drive: deleted now through its
/// folder held on an attached drive, or never made there (its folder is missing, the nearest one
/// above it being on an attached drive). False, so that it stays listed, while its drive is not
/// attached or the file could not be deleted.
bool partialGone(const fs::path& partial, const FolderFilter& filter) {
  const fs::path folder = partial.parent_path();
  fs::path existing = folder;
  while (!isFolder(existing) && existing.has_relative_path()) existing = existing.parent_path();
  std::optional<AnchoredFolder> held = holdAccepted(existing, filter);
  if (!held) return false;
  if (existing != folder) return true;
  if (::unlinkat(held->fd(), partial.filename().c_str(), 0) == 0 || errno == ENOENT) return true;
  logf("could not remove the partial file {}: {}", partial.string(), std::strerror(errno));
  return false;
}

/// The records of one copy root that may leave a journal now: those its manifest holds, and those
/// whose file is not on the copy with its recorded size (no manifest will ever take them). None
/// while the copy is not attached, nor a record whose file cannot be looked at.
std::vector<bool> recordsTaken(const std::string& copyRoot,
                               const std::vector<const JournalPlaced*>& records,
                               const FolderFilter& filter) {
  std::vector<bool> taken(records.size(), false);
  const fs::path root = copyRoot;
  std::optional<AnchoredFolder> held = holdAccepted(root, filter);
  if (!held) return taken;
  std::unordered_set<std::string> wanted;
  for (const JournalPlaced* record : records) wanted.insert(record->entry().mergeKey());
  std::unordered_set<std::string> recorded;
  if (std::optional<manifest_cache::Held> manifest =
          manifest_cache::held(root, held->handlePath())) {
    std::string key;
    manifest->forEachKey([&](std::string_view path, std::string_view sha) {
      key.assign(path).append("|").append(sha);
      if (wanted.contains(key)) recorded.insert(key);
    });
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const JournalPlaced& record = *records[i];
    if (recorded.contains(record.entry().mergeKey())) {
      taken[i] = true;
      continue;
    }
    std::optional<fs::path> file = joinInside(root, record.path);
    if (!file) {
      taken[i] = true;  // never recorded: its path leads outside its copy
      continue;
    }
    struct stat st {};
    if (::stat(held->through(*file).c_str(), &st) != 0) {
      taken[i] = errno == ENOENT || errno == ENOTDIR;
    } else {
      taken[i] = !S_ISREG(st.st_mode) || st.st_size != record.size;
    }
  }
  return taken;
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
  // What the saves of jobs that died before their rename left in the folder goes with this one.
  removeStaleTemporaries(folder,
                         [](std::string_view name) { return endsWith(name, journalExtension); });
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
    // Written through the root as held and checked: never into a mount point folder its drive
    // has left since it was read.
    std::optional<AnchoredFolder> held = holdAccepted(root, filter);
    if (!held) {
      logf("left the files an earlier job placed on {} for later: its drive went", root);
      continue;
    }
    try {
      Manifest::appendEntries(manifest.entries, root, held->through(root));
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
      if (!partialGone(partial, filter)) partials.push_back(partial);
    }
    // A record leaves only once a manifest holds it (a replay that could not write one leaves it
    // for the next job), or when its file is not there to be recorded.
    std::map<std::string, std::vector<const JournalPlaced*>> byRoot;
    for (const auto& record : journal->placed) byRoot[record.copyRoot].push_back(&record);
    std::set<const JournalPlaced*> taken;
    for (const auto& [root, records] : byRoot) {
      const std::vector<bool> gone = recordsTaken(root, records, filter);
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (gone[i]) taken.insert(records[i]);
      }
    }
    std::vector<JournalPlaced> placed;
    for (const auto& record : journal->placed) {
      if (!taken.contains(&record)) placed.push_back(record);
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
  // Written straight from the records, byte for byte what the general compact writer gives: a job
  // saves its journal a few times a batch, and a tree of up to a thousand records each time cost
  // more than the copying of small files.
  const auto text = [](std::string& out, std::string_view key, std::string_view value) {
    out += key;
    json::appendString(out, value, true);
  };
  std::string out;
  out.reserve(128 + journal.partials.size() * 96 + journal.placed.size() * 320);
  text(out, R"({"jobId":)", journal.jobId);
  out += R"(,"partials":[)";
  for (std::size_t i = 0; i < journal.partials.size(); ++i) {
    text(out, i == 0 ? "" : ",", journal.partials[i]);
  }
  out += R"(],"placed":[)";
  for (std::size_t i = 0; i < journal.placed.size(); ++i) {
    const JournalPlaced& p = journal.placed[i];
    text(out, i == 0 ? R"({"copyRoot":)" : R"(,{"copyRoot":)", p.copyRoot);
    text(out, R"(,"sha256":)", p.sha256);
    text(out, R"(,"path":)", p.path);
    out += R"(,"size":)";
    out += std::to_string(p.size);
    const double date = p.captureDate.secondsSinceReference();
    if (!std::isfinite(date)) throw json::JsonError("number is not finite");
    out += R"(,"captureDate":)";
    out += json::Value(date).dump();  // the general writer's spelling of a double
    text(out, R"(,"camera":)", p.camera);
    text(out, R"(,"runId":)", p.runId);
    text(out, R"(,"originalName":)", p.originalName);
    if (p.fingerprint) text(out, R"(,"fingerprint":)", *p.fingerprint);
    out += '}';
  }
  out += R"(],"finished":)";
  out += journal.finished ? "true}" : "false}";
  return out;
}

JobJournal decodeJobJournal(std::string_view text) { return jobJournalFromJson(json::parse(text)); }

}  // namespace vessik
