#pragma once
// The job journal: one small JSON file per copying job in the shared journal folder, naming the
// partial files the job has made and the files it placed whose manifest entries may not be
// written yet, so that the next job can finish the records (replay) and clean up (recover).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik {

/// Whether a folder may be touched now (the engine passes its volume inspector's isMounted: the
/// folder exists and its drive is attached).
using FolderFilter = std::function<bool(const std::filesystem::path&)>;

/// A file a job moved to its final name whose manifest entry may not be written yet.
struct JournalPlaced {
  /// The copy's root folder, whose manifest is to receive the entry.
  std::string copyRoot;
  std::string sha256;
  /// Relative to copyRoot.
  std::string path;
  std::int64_t size = 0;
  Date captureDate;
  std::string camera;
  std::string runId;
  std::string originalName;
  std::optional<std::string> fingerprint;

  static JournalPlaced make(std::string copyRoot, const ManifestEntry& entry);
  ManifestEntry entry() const;

  bool operator==(const JournalPlaced&) const = default;
};

struct JobJournal {
  static constexpr std::string_view partialSuffix = ".vessik-partial";

  std::string jobId;
  /// Absolute paths of partial files made or about to be made: final path + ".vessik-partial".
  std::vector<std::string> partials;
  std::vector<JournalPlaced> placed;
  /// True once the job ended with partial files still listed, and in journals rewritten by
  /// recovery.
  bool finished = false;

  /// folder/<jobId>.json
  static std::filesystem::path fileURL(const std::filesystem::path& folder,
                                       const std::string& jobId);

  /// Writes the journal atomically to fileURL(folder, jobId), creating the folder, and removes the
  /// temporary files of journal saves whose process died before their rename. Never fails:
  /// errors (and a job id that is not a plain file name) are logged, and false says the saved
  /// journal is not this one.
  bool save(const std::filesystem::path& folder) const;

  /// For each copy root that has entries to add: its manifest (as loaded) with the placed records
  /// of every readable journal appended whose copy root the filter accepts, whose file is still
  /// there with its recorded size, and which the manifest does not hold yet (same path and hash).
  /// Records whose path would leave the copy root are skipped and logged. Writes nothing; never
  /// fails.
  static std::map<std::string, Manifest> collectPlaced(const std::filesystem::path& folder,
                                                       const FolderFilter& filter);

  /// Writes what collectPlaced finds into each copy's manifest (Manifest::appendEntries), through
  /// the copy's root held open and found accepted by the filter once held. Never fails: a
  /// manifest that cannot be written is logged and skipped, its records left to the journals.
  static void replay(const std::filesystem::path& folder, const FolderFilter& filter);

  /// Cleans up after the other jobs of the folder, and rewrites each journal with what is left
  /// (finished) or deletes it. A listed partial file on an attached copy is deleted through its
  /// folder held open, and leaves the list once it is gone (also when its folder was never made);
  /// one that cannot be deleted, or whose copy is not attached, stays listed. A placed record of
  /// an attached copy leaves once the copy's manifest holds it or its file is not there with its
  /// recorded size; otherwise (a replay that could not write the manifest) it stays. Leaves alone
  /// the journal of currentJobId, every journal whose job still holds its JobLock (in any
  /// process), and every journal that cannot be read. A listed partial path that does not end in
  /// ".vessik-partial", or is not a plain absolute path, is dropped without deleting anything.
  /// Never fails.
  static void recover(const std::filesystem::path& folder, const std::string& currentJobId,
                      const FolderFilter& filter);

  bool operator==(const JobJournal&) const = default;
};

/// Compact form: keys in declaration order, dates as seconds since 2001.
json::Value toJson(const JournalPlaced& placed);
JournalPlaced journalPlacedFromJson(const json::Value& value, const json::Path& path = {});
json::Value toJson(const JobJournal& journal);
/// "jobId" required; "partials", "placed" and "finished" read as empty or false when missing or
/// null. Throws json::DecodeError.
JobJournal jobJournalFromJson(const json::Value& value);

/// Throws json::JsonError for text that is not valid UTF-8.
std::string encodeJobJournal(const JobJournal& journal);
/// Throws json::DecodeError when the text is not a journal.
JobJournal decodeJobJournal(std::string_view text);

}  // namespace vessik
