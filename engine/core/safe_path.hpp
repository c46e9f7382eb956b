#pragma once
// Names and paths that come from outside (a card, a phone, a drive, a manifest, a journal) must
// never leave the folder they belong in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik {

/// One safe path component: "/" and NUL become "-", and "", "." and ".." become "_".
std::string safeComponent(std::string_view name);

/// True when rel is a relative path whose components are all non-empty and none is "." or "..".
bool isContainedRelativePath(std::string_view rel);

/// root / rel when rel is contained (see above); nullopt otherwise. No file system access.
std::optional<std::filesystem::path> joinInside(const std::filesystem::path& root,
                                                std::string_view rel);
/// joinInside's text, for a caller that needs no path made of it (a path is split into its parts
/// when made).
std::optional<std::string> joinInsideText(std::string_view root, std::string_view rel);

}  // namespace vessik
