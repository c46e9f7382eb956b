/*
 * Turns fixture folders into mount table lines and udev answers, and answers disk questions by
 * volume label. add builds up both tables in memory, and nothing reaches a DeviceSources until
 * writeTo. DiskAnswers is filled by read, one flag at a time, and its queries fall back to the
 * real file system for sizes not given.
 */
#include "fixture_mounts.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/core/atomic_file.hpp"
#include "tool_args.hpp"

namespace fs = std::filesystem;

namespace vessik::app::tool {

void FixtureMounts::add(const std::string& prefix, int n, const std::string& label,
                        const fs::path& dir, const std::string& uuid, const char* fileSystem) {
  const std::string device = prefix + std::to_string(n);
  // With n = 1 the line starts "41 1 8:16 /", so volumes with different n get different mount ids
  // and device numbers.
  table += std::to_string(40 + n) + " 1 8:" + std::to_string(n * 16) + " / " +
           mountEscaped(dir.string()) + " rw - " + fileSystem + " /dev/" + device + " rw\n";
  udev[device] = {{"ID_FS_LABEL", label}, {"ID_FS_UUID", uuid}};
}

void FixtureMounts::writeTo(DeviceSources& sources) const {
  sources.udevFixture = udev;
  writeFileAtomically(sources.mountInfo, table);
}

bool holds(const fs::path& folder, const fs::path& path) {
  const fs::path rel = path.lexically_relative(folder);
  // The folder itself gives "." and counts as held; /a/bc against /a/b gives "../bc" and does not,
  // which a plain prefix test would get wrong.
  return !rel.empty() && *rel.begin() != "..";
}

bool DiskAnswers::read(const std::string& flag, const std::function<std::string()>& value) {
  auto labelBytes = [&](std::map<std::string, std::int64_t>& into) {
    const std::string text = value();
    // The last '=' splits, so a label may contain one: "A=B=5" is label "A=B" with 5 bytes.
    const auto eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) throw std::invalid_argument("expected LABEL=BYTES");
    into[text.substr(0, eq)] = bytesArg(text.substr(eq + 1));
  };
  if (flag == "--free")
    labelBytes(free);
  else if (flag == "--total")
    labelBytes(total);
  else if (flag == "--internal")
    internal.insert(value());
  else if (flag == "--same-disk")
    sameDisk.push_back(splitList(value(), ','));
  else
    return false;
  return true;
}

std::string DiskAnswers::deviceID(std::string label) const {
  // With A,B on one disk, both labels answer "disk:A"; a label in no group keeps its own name.
  for (const auto& group : sameDisk)
    if (std::find(group.begin(), group.end(), label) != group.end()) label = group.front();
  return "disk:" + label;
}

std::optional<std::int64_t> DiskAnswers::freeBytes(const std::string& label,
                                                   const fs::path& path) const {
  const auto found = free.find(label);
  return found != free.end() ? std::optional(found->second) : spaceOf(path, false);
}

std::optional<std::int64_t> DiskAnswers::totalBytes(const std::string& label,
                                                    const fs::path& path) const {
  const auto found = total.find(label);
  return found != total.end() ? std::optional(found->second) : spaceOf(path, true);
}

bool DiskAnswers::isInternal(const std::string& label) const {
  return label == thisComputer || internal.count(label) > 0;
}

}  // namespace vessik::app::tool
