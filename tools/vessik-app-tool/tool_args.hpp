#pragma once
// The small argument readers and fixture pieces the tool's commands share.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vessik::app::tool {

/// The label of every path outside the fixture's drives.
inline constexpr const char* thisComputer = "This computer";

/// The non-empty parts of text between separators.
std::vector<std::string> splitList(const std::string& text, char by);
/// A finite, non-negative number of seconds; throws std::invalid_argument otherwise.
double secondsArg(const std::string& text);
/// A non-negative whole number of bytes; throws std::invalid_argument otherwise.
std::int64_t bytesArg(const std::string& text);

/// LABEL=DIR[@UUID]; the UUID is "U-" + LABEL when not given, DIR made absolute and normal.
struct VolumeArg {
  std::string label;
  std::filesystem::path dir;
  std::string uuid;
};
VolumeArg volumeArg(const std::string& text);

/// A path as a mount table writes it: space, tab, line feed and backslash as octal escapes.
std::string mountEscaped(const std::string& path);
/// Free (or, with total, all) bytes of the file system holding path, asked of its nearest
/// existing folder; none when the file system does not answer.
std::optional<std::int64_t> spaceOf(std::filesystem::path path, bool total);

}  // namespace vessik::app::tool
