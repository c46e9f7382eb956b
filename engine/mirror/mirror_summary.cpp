/*
 * Converts the outcome of a mirror to and from JSON through one field list, so both directions use
 * the same keys; renaming a key here makes summaries stored under the old one fail to decode.
 */
#include "engine/mirror/mirror_summary.hpp"

#include "engine/core/json_fields.hpp"

namespace vessik {

template <>
inline constexpr auto json::codec<MirrorSummary> =
    json::record(json::field("copiedToA", &MirrorSummary::copiedToA),
                 json::field("copiedToB", &MirrorSummary::copiedToB),
                 json::field("bytesCopied", &MirrorSummary::bytesCopied),
                 json::field("failed", &MirrorSummary::failed));

json::Value toJson(const MirrorSummary& summary) { return json::encode(summary); }

MirrorSummary mirrorSummaryFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<MirrorSummary>(value, path);
}

}  // namespace vessik
