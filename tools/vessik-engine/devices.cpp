// volumes, disk PATH..., camera DIR: the devices layer over the system's mount table, sysfs and
// udev, or over fixtures:
//   [--mountinfo FILE] [--sysfs DIR] [--udev FILE] [--roots DIR,...] [--copy-uuid UUID]...
// --udev is a JSON object from device name ("sdb1") to its properties. Absent values are left out.

#include <cstdio>
#include <set>

#include "engine/core/atomic_file.hpp"
#include "engine/core/json.hpp"
#include "engine/devices/card_detection.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/devices/volume_listing.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {
namespace {

// Shared by volumes and disk, so a fixture option added here is accepted by both; sourcesFrom must
// then read it as well.
const std::set<std::string> sourceOptions{"mountinfo", "sysfs", "udev", "roots", "copy-uuid"};

void printLine(const json::Value& value) { std::printf("%s\n", json::writeLine(value).c_str()); }

/// nullopt (after a line on stderr) when --udev cannot be read.
std::optional<DeviceSources> sourcesFrom(const Options& options) {
  // Only the options that were given are assigned, so every other field keeps the value
  // DeviceSources starts with.
  DeviceSources sources;
  if (auto v = options.value("mountinfo")) sources.mountInfo = *v;
  if (auto v = options.value("sysfs")) sources.sysfs = *v;
  if (auto v = options.value("roots")) {
    std::vector<std::filesystem::path> roots;
    std::size_t from = 0;
    // Splits at commas and drops empty pieces. For "/a,,/b" (6 characters) from goes 0, 3, 4, 7:
    // it takes "/a", skips the empty piece at 3, takes "/b" and stops at 7. Stepping past the end
    // is what finishes the loop, since the last piece has no comma after it.
    while (from <= v->size()) {
      std::size_t to = v->find(',', from);
      if (to == std::string::npos) to = v->size();
      if (to > from) roots.emplace_back(v->substr(from, to - from));
      from = to + 1;
    }
    // Assigned even when no piece was left, so --roots with an empty value means an empty list,
    // not the default.
    sources.roots = roots;
  }
  if (auto v = options.value("udev")) {
    auto text = readWholeFile(*v);
    try {
      // Thrown inside the try so that an unreadable file, bad JSON and a value that is not an
      // object all reach the one handler below and give the same form of message.
      if (!text) throw std::runtime_error("cannot read it");
      auto value = json::parse(*text);
      std::map<std::string, DeviceProperties> fixture;
      if (!value.is_object()) throw std::runtime_error("not an object");
      // Flattens {"sdb1":{"ID_BUS":"usb"}} into fixture["sdb1"]["ID_BUS"] = "usb". The device
      // entry is created by the inner assignment, so a device with no properties gets no entry at
      // all.
      for (const auto& [device, properties] : value.items())
        for (const auto& [key, property] : properties.items())
          fixture[device][key] = property.get<std::string>();
      sources.udevFixture = fixture;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "vessik-engine: --udev %s: %s\n", v->c_str(), error.what());
      return std::nullopt;
    }
  }
  return sources;
}

// Leaves the key out when there is no value, so readers of the output test for the key's presence
// and do not meet a null.
template <class T>
void putOptional(json::Value& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

json::Value volumeJson(const MountedVolume& v) {
  json::Value out = json::Value::object();
  out["url"] = v.url.string();
  out["name"] = v.name;
  putOptional(out, "uuid", v.uuid);
  out["isCard"] = v.isCard;
  out["isInternal"] = v.isInternal;
  out["isEjectable"] = v.isEjectable;
  out["isReadOnly"] = v.isReadOnly;
  out["isRoot"] = v.isRoot;
  putOptional(out, "freeBytes", v.freeBytes);
  putOptional(out, "capacityBytes", v.capacityBytes);
  return out;
}

int runVolumes(const Args& args) {
  auto options = Options::parse(args, sourceOptions);
  if (!options || !options->positional().empty()) return usageError("volumes");
  auto sources = sourcesFrom(*options);
  // sourcesFrom has already explained the failure on stderr, so only the status is returned,
  // without a usage line.
  if (!sources) return 2;
  auto copies = options->values("copy-uuid");
  std::set<std::string> copyUUIDs(copies.begin(), copies.end());
  // The callback refers to the local set and returns a copy of it on each call, so copyUUIDs has
  // to outlive every call listVolumes makes. Collecting the values into a set first also merges
  // repeated --copy-uuid options.
  auto volumes = listVolumes(*sources, [&] { return copyUUIDs; });
  json::Value out = json::Value::object();
  // Created before the loop so that a system with no volumes, drives or cards prints empty arrays
  // instead of missing keys.
  out["volumes"] = json::Value::array();
  out["drives"] = json::Value::array();
  out["cards"] = json::Value::array();
  for (const auto& v : volumes) {
    out["volumes"].push_back(volumeJson(v));
    if (v.isCard) out["cards"].push_back(v.url.string());
    // Each volume is in "volumes"; "cards" and "drives" are picked from those and never overlap. A
    // read-only disk that is not a card, or the root volume when it is not a card, is therefore
    // listed in "volumes" alone.
    if (!v.isCard && !v.isReadOnly && !v.isRoot) out["drives"].push_back(v.url.string());
  }
  printLine(out);
  return 0;
}

int runDisk(const Args& args) {
  auto options = Options::parse(args, sourceOptions);
  if (!options || options->positional().empty()) return usageError("disk");
  auto sources = sourcesFrom(*options);
  if (!sources) return 2;
  // One inspector answers for all the paths, so they are all judged against the same sources.
  DiskInspector inspector(*sources);
  for (const auto& path : options->positional()) {
    json::Value out = json::Value::object();
    out["path"] = path;
    // The mounted, internal and root-path answers are printed for every path, whereas the device
    // id and the two sizes can be absent, so a path without them still gets its line.
    out["isMounted"] = inspector.isMounted(path);
    putOptional(out, "deviceID", inspector.deviceID(path));
    putOptional(out, "freeBytes", inspector.freeBytes(path));
    putOptional(out, "totalBytes", inspector.totalBytes(path));
    out["isInternal"] = inspector.isInternal(path);
    out["volumeRootPath"] = inspector.volumeRootPath(path);
    printLine(out);
  }
  return 0;
}

int runCamera(const Args& args) {
  // Takes only the card's UUID: this command builds no DeviceSources, so the fixture options of
  // the other two do not apply to it.
  auto options = Options::parse(args, {"uuid"});
  if (!options || options->positional().size() != 1) return usageError("camera");
  std::filesystem::path card = options->positional()[0];
  CardIdentifier identifier;
  CardCamera camera = identifier.identify(card, options->value("uuid"));
  json::Value out = json::Value::object();
  out["preset"] = camera.preset.id;
  putOptional(out, "model", camera.model);
  putOptional(out, "serial", camera.serial);
  putOptional(out, "make", camera.make);
  out["looksLikeCamera"] = camera.looksLikeCamera;
  out["keepsNames"] = camera.keepsNames;
  out["isFusion"] = camera.isFusion;
  putOptional(out, "fusionOnly", camera.fusionOnly);
  // Set before the loop so that a card with a single camera prints an empty array.
  out["others"] = json::Value::array();
  for (const auto& other : camera.others) {
    json::Value o = json::Value::object();
    o["id"] = other.id();
    o["folders"] = other.folders;
    putOptional(o, "model", other.model);
    putOptional(o, "serial", other.serial);
    out["others"].push_back(o);
  }
  out["displayName"] = camera.displayName();
  putOptional(out, "bodyKey", camera.bodyKey());
  // Must be given the same card and UUID as identify above, or the printed key would belong to a
  // different lookup than the camera it is printed with.
  out["cacheKey"] = identifier.cacheKey(card, options->value("uuid"));
  printLine(out);
  return 0;
}

// Used by volumes alone. The disk command spells out its own text without --copy-uuid, because
// runDisk does not read that option.
const char* sourceUsage =
    "[--mountinfo FILE] [--sysfs DIR] [--udev FILE] [--roots DIR,...] [--copy-uuid UUID]...";

const bool registeredVolumes = registerCommand("volumes", sourceUsage, runVolumes);
const bool registeredDisk = registerCommand(
    "disk", "PATH... [--mountinfo FILE] [--sysfs DIR] [--udev FILE] [--roots DIR,...]", runDisk);
const bool registeredCamera = registerCommand("camera", "DIR [--uuid UUID]", runCamera);

}  // namespace
}  // namespace vessik::tool
