// identity FILE: what the camera readers find in one file, as JSON, or "none".

#include <cstdio>

#include "engine/backup/camera_serial.hpp"
#include "engine/core/json.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {
namespace {

json::Value identityJson(const CameraSerial::Identity& identity) {
  json::Value out = json::Value::object();
  if (identity.make) out["make"] = *identity.make;
  if (identity.model) out["model"] = *identity.model;
  if (identity.serial) out["serial"] = *identity.serial;
  return out;
}

int runIdentity(const Args& args) {
  if (args.size() != 1) return usageError("identity");
  const std::string& file = args[0];
  json::Value found = json::Value::object();
  if (auto photo = CameraSerial::identity(file)) found["photo"] = identityJson(*photo);
  if (auto serial = CameraSerial::bodySerial(file)) found["bodySerial"] = *serial;
  if (auto sidecar = CameraSerial::identityFromText(file))
    found["sidecar"] = identityJson(*sidecar);
  if (auto id = CameraSerial::cameraIDFromMP4(file)) found["cameraID"] = *id;
  if (found.empty()) {
    std::puts("none");
  } else {
    std::puts(json::writePretty(found).c_str());
  }
  return 0;
}

const bool registered = registerCommand("identity", "FILE", runIdentity);

}  // namespace
}  // namespace vessik::tool
