#include "engine/mirror/mirror_summary.hpp"

namespace vessik {

json::Value toJson(const MirrorSummary& summary) {
  json::Value out = json::Value::object();
  out["copiedToA"] = summary.copiedToA;
  out["copiedToB"] = summary.copiedToB;
  out["bytesCopied"] = summary.bytesCopied;
  out["failed"] =
      json::arrayOf(summary.failed, [](const FailedFile& f) { return vessik::toJson(f); });
  return out;
}

MirrorSummary mirrorSummaryFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  return MirrorSummary{o.integer("copiedToA"), o.integer("copiedToB"), o.int64("bytesCopied"),
                       o.array<FailedFile>("failed", [](const json::Value& v, const json::Path& p) {
                         return failedFileFromJson(v, p);
                       })};
}

}  // namespace vessik
