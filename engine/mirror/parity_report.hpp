#pragma once
// How far two backup copies are out of step, told from their manifests alone.

#include <cstdint>

#include "engine/core/json.hpp"

namespace vessik {

struct ParityReport {
  int missingOnB = 0;  // distinct contents verified on A and not on B
  std::int64_t bytesMissingOnB = 0;
  int missingOnA = 0;  // distinct contents verified on B and not on A
  std::int64_t bytesMissingOnA = 0;

  bool operator==(const ParityReport&) const = default;
};

/// {"missingOnB", "bytesMissingOnB", "missingOnA", "bytesMissingOnA"}.
json::Value toJson(const ParityReport& report);
/// All four keys required; throws json::DecodeError.
ParityReport parityReportFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
