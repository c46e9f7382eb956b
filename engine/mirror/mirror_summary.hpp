#pragma once
// What carrying a mirror plan out did.

#include <cstdint>
#include <vector>

#include "engine/backup/records/run_summary.hpp"
#include "engine/core/json.hpp"

namespace vessik {

struct MirrorSummary {
  int copiedToA = 0;
  int copiedToB = 0;
  std::int64_t bytesCopied = 0;  // both drives together
  /// sourcePath relative to the drive it came from; copy 1 when A was receiving, 2 for B; in the
  /// order the run met them.
  std::vector<FailedFile> failed;

  /// No file failed; the counts play no part.
  bool isClean() const { return failed.empty(); }

  bool operator==(const MirrorSummary&) const = default;
};

/// {"copiedToA", "copiedToB", "bytesCopied", "failed"}, all required when read.
json::Value toJson(const MirrorSummary& summary);
MirrorSummary mirrorSummaryFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
