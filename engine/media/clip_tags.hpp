#pragma once
// A clip container's own metadata tags ("creation_time", "location", "make", and QuickTime's
// "com.apple.quicktime.*" keys), read with libavformat: the container is opened and its header
// read, no stream is probed or decoded. Never throws; safe from any thread.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vessik::media {

/// nullopt when the file is not a regular file or libavformat cannot open it.
std::optional<std::map<std::string, std::string>> readClipTags(const std::filesystem::path& file);

}  // namespace vessik::media
