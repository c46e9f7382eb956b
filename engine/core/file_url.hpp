#pragma once
// File URLs in the text form stored files use for folder locations ("file:///media/me/Backup").

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik {

/// "file://" followed by the path, percent-encoded except for the characters a URL path allows
/// (letters, digits and -._~!$&'()*+,;=:@/). Relative paths are made absolute first.
std::string fileURLString(const std::filesystem::path& path);

/// The local path of a "file://" URL (host empty or "localhost") or of a plain absolute path.
/// nullopt for any other scheme, a relative or empty path, a bad escape, or an escaped NUL.
std::optional<std::filesystem::path> pathFromFileURL(std::string_view text);

}  // namespace vessik
