#pragma once
// What a drive listing yields: the files a mirror carries and the folders it takes whole.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/json_fields.hpp"

namespace vessik {

/// One listed file. `path` is relative to the drive's root ("/" between components, letter case
/// as on disk); `size` is at least 1. `sha256` (64 lower-case hex) is set only in a plan made
/// with thorough checking, for a file whose full hash was known.
struct MirrorFile {
  std::string path;
  std::int64_t size = 0;
  std::optional<std::string> sha256;

  bool operator==(const MirrorFile&) const = default;
};

/// The bytes of all `files`.
std::int64_t totalSize(const std::vector<MirrorFile>& files);

/// One folder taken whole (a library, bundle or system folder): neither compared nor copied.
/// `bytes` totals every file inside it at any depth, hidden files included.
struct MirrorSkip {
  std::string path;
  std::int64_t bytes = 0;

  bool operator==(const MirrorSkip&) const = default;
};

/// {"path", "size", "sha256"}; an absent hash is left out.
template <>
inline constexpr auto json::codec<MirrorFile> = json::record(json::field("path", &MirrorFile::path),
                                                             json::field("size", &MirrorFile::size),
                                                             json::field("sha256",
                                                                         &MirrorFile::sha256));
template <>
inline constexpr auto json::codec<MirrorSkip> =
    json::record(json::field("path", &MirrorSkip::path), json::field("bytes", &MirrorSkip::bytes));

json::Value toJson(const MirrorFile& file);
/// Requires "path" and "size"; throws json::DecodeError.
MirrorFile mirrorFileFromJson(const json::Value& value, const json::Path& path = {});

/// {"path", "bytes"}, both required.
json::Value toJson(const MirrorSkip& skip);
MirrorSkip mirrorSkipFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
