/*
 * Converts a parity report to and from JSON; both directions share the codec below, which
 * therefore has to stand before the two functions that use it and name each field that is to
 * survive storage.
 */
#include "engine/mirror/parity_report.hpp"

#include "engine/core/json_fields.hpp"

namespace vessik {

template <>
inline constexpr auto json::codec<ParityReport> =
    json::record(json::field("missingOnB", &ParityReport::missingOnB),
                 json::field("bytesMissingOnB", &ParityReport::bytesMissingOnB),
                 json::field("missingOnA", &ParityReport::missingOnA),
                 json::field("bytesMissingOnA", &ParityReport::bytesMissingOnA));

json::Value toJson(const ParityReport& report) { return json::encode(report); }

ParityReport parityReportFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<ParityReport>(value, path);
}

}  // namespace vessik
