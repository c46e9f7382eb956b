#pragma once
// What a run did and whether the card may be formatted.
//
// JSON: every record is one object keyed by its field names, all keys written and required.
// The two verdict enumerations are an object with exactly one member named by the case, holding
// an object of the case's labelled values ("_0" for an unlabelled one, {} for none):
//   {"clearCard":{"copies":2}}   {"notSafe":{"_0":{"driveLost":{"copies":[1,2]}}}}
// The run history keeps verdicts in this form, so reading gives back exactly what was written.
// Two optional keys say more than the cases do, and are absent in what older runs wrote: a failed
// file's "sourceError", and the "refused" list of lost copies whose drive refused a file:
//   {"driveLost":{"copies":[2],"refused":[{"copy":2,"cause":"full","error":"No space left..."}]}}

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/backup/camera/clip_gap.hpp"
#include "engine/core/json_fields.hpp"

namespace vessik {

/// A file that could not be verified on one copy.
struct FailedFile {
  std::string sourcePath;  // the item's path relative to the source root
  int copy = 0;
  /// Set when the file could not be read from the source at all: the system's words for why.
  std::optional<std::string> sourceError;

  FailedFile() = default;
  FailedFile(std::string path, int copyNumber, std::optional<std::string> error = std::nullopt)
      : sourcePath(std::move(path)), copy(copyNumber), sourceError(std::move(error)) {}

  bool operator==(const FailedFile&) const = default;
};

/// A copy given up because it refused a file while its drive was still there.
struct CopyRefusal {
  int copy = 0;
  /// "notWritable" (read-only, no permission, something in the way of a folder), "full" (no space
  /// left), or "fileSystem" (another refusal, such as a file too large for the drive).
  std::string cause;
  std::string error;  // the system's words: "No space left on device"

  bool operator==(const CopyRefusal&) const = default;
};

/// Why the card must not be formatted.
struct NotSafeReason {
  struct Mismatch {
    std::vector<FailedFile> files;  // the summary's whole `failed` list
    bool operator==(const Mismatch&) const = default;
  };
  struct DriveLost {
    std::vector<int> copies;  // ascending
    /// The copies among them whose drive refused a file rather than went away, ascending.
    std::vector<CopyRefusal> refused;
    bool operator==(const DriveLost&) const = default;
  };
  struct CardChanged {
    bool operator==(const CardChanged&) const = default;
  };
  struct NothingVerified {
    bool operator==(const NothingVerified&) const = default;
  };

  std::variant<Mismatch, DriveLost, CardChanged, NothingVerified> value = NothingVerified{};

  static NotSafeReason mismatch(std::vector<FailedFile> files) {
    return {Mismatch{std::move(files)}};
  }
  static NotSafeReason driveLost(std::vector<int> copies, std::vector<CopyRefusal> refused = {}) {
    return {DriveLost{std::move(copies), std::move(refused)}};
  }
  static NotSafeReason cardChanged() { return {CardChanged{}}; }
  static NotSafeReason nothingVerified() { return {NothingVerified{}}; }

  bool operator==(const NotSafeReason&) const = default;
};

/// The answer of a run. A default value is notSafe(nothingVerified): nothing is ever called clear
/// by accident.
struct RunVerdict {
  struct ClearCard {
    int copies = 0;  // distinct physical disks holding a verified copy of everything
    bool operator==(const ClearCard&) const = default;
  };
  struct Partial {
    int verified = 0;  // distinct disks, fewer than required
    int required = 0;
    bool operator==(const Partial&) const = default;
  };
  struct NotSafe {
    NotSafeReason reason;
    bool operator==(const NotSafe&) const = default;
  };

  std::variant<ClearCard, Partial, NotSafe> value = NotSafe{};

  static RunVerdict clearCard(int copies) { return {ClearCard{copies}}; }
  static RunVerdict partial(int verified, int required) { return {Partial{verified, required}}; }
  static RunVerdict notSafe(NotSafeReason reason) { return {NotSafe{std::move(reason)}}; }

  bool operator==(const RunVerdict&) const = default;
};

/// The verdict rule; the first test that applies decides:
///   card check did not match  -> notSafe(cardChanged)
///   any failed file           -> notSafe(mismatch(failed))
///   any lost copy             -> notSafe(driveLost(lost, ascending; with the refusals of
///                                lost copies, ascending))
///   else n = distinct disks among verifiedCopies (a copy's diskIDs entry, or "copy:<n>" when it
///   has none): n = 0 -> notSafe(nothingVerified); n >= max(requiredCopies, 1) -> clearCard(n);
///   otherwise partial(n, requiredCopies).
/// Pure; never fails.
RunVerdict decideVerdict(bool cardCheckMatched, const std::vector<FailedFile>& failed,
                         const std::set<int>& lost, const std::vector<int>& verifiedCopies,
                         int requiredCopies, const std::map<int, std::string>& diskIDs,
                         const std::map<int, CopyRefusal>& refused = {});

/// What a run did; the payload of the run's last event.
struct RunSummary {
  std::string jobId;
  RunVerdict verdict;
  int requiredCopies = 0;
  int media = 0;                         // media items the run went through
  std::int64_t bytes = 0;                // their total size
  int copied = 0;                        // items written and verified by this run
  int alreadyPresent = 0;                // items every target copy already held
  int helpersSkipped = 0;                // helper files left on the source
  std::vector<std::string> junkSkipped;  // junk paths, in listing order
  std::vector<int> verifiedCopies;       // in request order
  std::vector<int> waitingCopies;        // not mounted when prepared, in request order
  std::vector<int> lostCopies;           // drive failed during the run, ascending
  std::vector<std::vector<int>> sameDiskGroups;
  std::vector<FailedFile> failed;  // in the order the failures happened
  int cardCountBefore = 0;
  int cardCountAfter = 0;
  bool cardUntouched = false;              // same count and listing hash before and after
  std::vector<std::string> dateFallbacks;  // items dated by modification date, in item order
  std::vector<ClipGap> clipGaps;
  std::int64_t bytesCopied = 0;  // total size of the items counted in `copied`
  /// Links on the source that lead outside it, in listing order: skipped, never read. Written
  /// only when there is one; read as none when missing or null.
  std::vector<std::string> linksOutside;

  bool operator==(const RunSummary&) const = default;
};

template <>
inline constexpr auto json::codec<FailedFile> = json::record(
    json::field("sourcePath", &FailedFile::sourcePath), json::field("copy", &FailedFile::copy),
    json::field("sourceError", &FailedFile::sourceError));

template <>
inline constexpr auto json::codec<CopyRefusal> =
    json::record(json::field("copy", &CopyRefusal::copy), json::field("cause", &CopyRefusal::cause),
                 json::field("error", &CopyRefusal::error));

json::Value toJson(const FailedFile& file);
json::Value toJson(const NotSafeReason& reason);
json::Value toJson(const RunVerdict& verdict);
/// The twenty keys in field order, and "linksOutside" when there is one.
json::Value toJson(const RunSummary& summary);
/// Appends what json::writeCompact(toJson(summary)) writes between its braces, straight from the
/// fields (a summary may name every file of a card). Throws json::JsonError as the writer does;
/// out then holds part of the text.
void appendJsonMembers(std::string& out, const RunSummary& summary);

/// Each throws json::DecodeError: keyNotFound / valueNotFound / typeMismatch for a missing, null
/// or wrong-typed key. A verdict or reason whose object names no known case, or more than one,
/// is a typeMismatch described as "Invalid number of keys found, expected one.".
FailedFile failedFileFromJson(const json::Value& value, const json::Path& path = {});
NotSafeReason notSafeReasonFromJson(const json::Value& value, const json::Path& path = {});
RunVerdict runVerdictFromJson(const json::Value& value, const json::Path& path = {});
RunSummary runSummaryFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
