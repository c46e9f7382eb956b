#pragma once
// The result of comparing drive A with drive B: what each lacks of the other, and what the
// application asks of it. Paths of missing files are relative to the drive they lie on.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/core/json.hpp"
#include "engine/mirror/mirror_file.hpp"

namespace vessik {

/// The missing files of one side gathered by folder ("" for the top level).
struct MissingFolder {
  std::string folder;
  int files = 0;
  std::int64_t bytes = 0;

  bool operator==(const MissingFolder&) const = default;
};

struct MirrorPlan {
  Destination a;
  Destination b;
  std::vector<MirrorFile> missingOnA;  // files of B that A lacks, in B's listing order
  std::vector<MirrorFile> missingOnB;  // files of A that B lacks, in A's listing order
  int filesOnA = 0;
  int filesOnB = 0;
  std::int64_t bytesOnA = 0;
  std::int64_t bytesOnB = 0;
  std::vector<MirrorSkip> skippedOnA;
  std::vector<MirrorSkip> skippedOnB;
  /// Paths of missingOnA under which A already holds a file the comparison did not match.
  std::vector<std::string> clashesOnA;
  std::vector<std::string> clashesOnB;

  /// A copy that copies one way only: toAOnly keeps missingOnA and clashesOnA and empties the B
  /// side; false keeps the B side. Drives, counts, totals and skips stay.
  MirrorPlan oneWay(bool toAOnly) const;
  std::int64_t bytesMissingOnA() const;
  std::int64_t bytesMissingOnB() const;
  /// Nothing missing on either side; skipped folders play no part.
  bool isInStep() const;
  /// The missing files of side 1 (missingOnA) or of any other side (missingOnB) by folder: most
  /// files first, equal counts in plain string order of the folder. Canonically equivalent folder
  /// names are one folder.
  std::vector<MissingFolder> missingFolders(int side) const;

  bool operator==(const MirrorPlan&) const = default;
};

/// The twelve keys in field order.
json::Value toJson(const MirrorPlan& plan);
/// Every key required; throws json::DecodeError.
MirrorPlan mirrorPlanFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
