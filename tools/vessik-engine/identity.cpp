// identity FILE: what the camera readers find in one file, as JSON, or "none".

#include <cstdio>

#include "engine/backup/camera/camera_serial.hpp"
#include "engine/core/json.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {
namespace {

// Fields the reader did not find are left out, so an identity with none of the three becomes {}.
json::Value identityJson(const CameraSerial::Identity& identity) {
  json::Value out = json::Value::object();
  if (identity.make) out["make"] = *identity.make;
  if (identity.model) out["model"] = *identity.model;
  if (identity.serial) out["serial"] = *identity.serial;
  return out;
}

int runIdentity(const Args& args) {
  auto options = Options::parse(args, {});
  if (!options || options->positional().size() != 1) return usageError("identity");
  const std::string& path = options->positional()[0];
  json::Value found = json::Value::object();
  // Every reader is tried on the same file, and a hit does not stop the later ones. Each has its
  // own key, so answers that disagree are shown side by side.
  if (auto photo = CameraSerial::identity(path)) found["photo"] = identityJson(*photo);
  if (auto serial = CameraSerial::bodySerial(path)) found["bodySerial"] = *serial;
  if (auto sidecar = CameraSerial::identityFromText(path))
    found["sidecar"] = identityJson(*sidecar);
  if (auto id = CameraSerial::cameraIDFromMP4(path)) found["cameraID"] = *id;
  // Empty only when no reader returned anything. An identity without fields still adds its key
  // with {}, and then JSON is printed, not "none".
  if (found.empty()) {
    std::puts("none");
  } else {
    std::puts(json::writePretty(found).c_str());
  }
  return 0;
}

const bool registeredIdentity = registerCommand("identity", "FILE", runIdentity);

}  // namespace
}  // namespace vessik::tool
