/*
 * Answers questions about mounts, capacity and udev records from the paths and fixtures held in
 * DeviceSources. mounts() and udevProperties() read their file afresh on each call, and a file
 * that cannot be read gives an empty list or map.
 */
#include "engine/devices/device_sources.hpp"

#include <sys/statvfs.h>

#include "engine/core/atomic_file.hpp"

namespace fs = std::filesystem;

namespace vessik {

MountRoots DeviceSources::mountRoots() const {
  if (!roots) return MountRoots(MountRoots::system().roots(), mountInfo);
  return MountRoots(*roots, mountInfo);
}

bool DeviceSources::readsDevices() const {
  // Compared with a default-built value, so changing mountInfo alone turns device reading off
  // unless readDevices is set.
  return readDevices.value_or(mountInfo == DeviceSources{}.mountInfo);
}

std::optional<Capacity> DeviceSources::capacity(const fs::path& mountPoint) const {
  if (capacityFixture) return capacityFixture(mountPoint);
  struct statvfs st {};
  if (::statvfs(mountPoint.c_str(), &st) != 0) return std::nullopt;
  // Block counts are in units of f_frsize: 1000 available blocks of 4096 give 4096000 bytes.
  // Widened first so the product is 64-bit.
  auto fragment = static_cast<std::int64_t>(st.f_frsize);
  return Capacity{fragment * static_cast<std::int64_t>(st.f_bavail),
                  fragment * static_cast<std::int64_t>(st.f_blocks)};
}

std::vector<MountInfoEntry> DeviceSources::mounts() const {
  auto text = readWholeFile(mountInfo);
  if (!text) return {};
  return MountRoots::parseMountInfoEntries(*text);
}

DeviceProperties DeviceSources::udevProperties(const std::string& deviceName,
                                               const std::string& majorMinor) const {
  if (udevFixture) {
    auto it = udevFixture->find(deviceName);
    return it == udevFixture->end() ? DeviceProperties{} : it->second;
  }
  DeviceProperties properties;
  auto text = readWholeFile(udevData / ("b" + majorMinor));
  if (!text) return properties;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    // A last line without a newline still counts; start then passes the size and ends the loop.
    if (end == std::string::npos) end = text->size();
    std::string_view line(text->data() + start, end - start);
    start = end + 1;
    if (!line.starts_with("E:")) continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Splits at the first '=': "E:A=b=c" gives key "A" and value "b=c". emplace keeps the first of
    // repeated keys.
    properties.emplace(std::string(line.substr(2, eq - 2)), std::string(line.substr(eq + 1)));
  }
  return properties;
}

std::optional<std::string> blockDeviceName(const std::string& source) {
  if (!source.starts_with("/dev/")) return std::nullopt;
  std::error_code ec;
  fs::path resolved = fs::canonical(source, ec);
  // When the link cannot be resolved, the last component of the source as written serves instead.
  fs::path name = ec ? fs::path(source).filename() : resolved.filename();
  if (name.empty()) return std::nullopt;
  return name.string();
}

}  // namespace vessik
