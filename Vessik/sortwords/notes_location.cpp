/*
 * Works out a folder's notes path from its standardized path and that path's hash, without
 * creating anything. The same path must always standardize the same way, or its notes would be
 * looked for under another name.
 */
#include "Vessik/sortwords/notes_location.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "engine/core/sha256.hpp"

namespace vessik::app {

std::vector<std::string> hexPairs(const std::array<std::uint8_t, 32>& digest) {
  std::vector<std::string> pairs;
  pairs.reserve(digest.size());
  for (std::uint8_t byte : digest) {
    // Two hex digits and the closing null.
    char text[3];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(byte));
    pairs.emplace_back(text);
  }
  return pairs;
}

std::filesystem::path standardizedFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  // If the path can't be made absolute, it is used as given instead of throwing.
  if (error) absolute = folder;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::optional<std::filesystem::path> notesFolder(const std::filesystem::path& folder,
                                                 std::optional<bool> internal, bool onCard,
                                                 const std::filesystem::path& userData) {
  // An unknown internal does not equal false, so it passes on to the user's data folder.
  if (internal == false && !onCard) return std::nullopt;
  const std::filesystem::path path = standardizedFolder(folder);
  Sha256 hash;
  // Hashing the whole path keeps folders that share a last component apart.
  hash.update(path.string());
  std::string hex;
  for (const std::string& pair : hexPairs(hash.finish())) hex += pair;
  const std::string last = path.filename().string();
  // The root folder has no last component; a name must never be empty, "." or "..".
  const bool unnamed = last.empty() || last == "." || last == "..";
  const std::string_view name = unnamed ? std::string_view("_") : std::string_view(last);
  return userData / "Folder notes" / fmt::format("{} {}", name, hex.substr(0, 10));
}

}  // namespace vessik::app
