#include "engine/mirror/parity_report.hpp"

namespace vessik {

json::Value toJson(const ParityReport& report) {
  json::Value out = json::Value::object();
  out["missingOnB"] = report.missingOnB;
  out["bytesMissingOnB"] = report.bytesMissingOnB;
  out["missingOnA"] = report.missingOnA;
  out["bytesMissingOnA"] = report.bytesMissingOnA;
  return out;
}

ParityReport parityReportFromJson(const json::Value& value, const json::Path& path) {
  json::Object object(value, path);
  return ParityReport{object.integer("missingOnB"), object.int64("bytesMissingOnB"),
                      object.integer("missingOnA"), object.int64("bytesMissingOnA")};
}

}  // namespace vessik
