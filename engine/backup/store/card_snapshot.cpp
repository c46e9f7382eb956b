#include "engine/backup/store/card_snapshot.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/backup/store/file_tools.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/text.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

/// Whole seconds of a file's modification time, truncated toward zero. Taken from the integer
/// parts of the time: going through a double could round x.9999999 up into the next second.
std::int64_t modificationSeconds(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  std::int64_t seconds = st.st_mtim.tv_sec;
  if (seconds < 0 && st.st_mtim.tv_nsec > 0) ++seconds;
  return seconds;
}

}  // namespace

CardSnapshot CardSnapshot::take(const fs::path& folder) {
  std::vector<std::string> paths;
  collectRelativePaths(folder, "", paths);

  // Plain string order: NFC first, then bytes; the raw bytes break ties between two spellings of
  // one name so the order never depends on the listing's.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(paths.size());
  for (auto& rel : paths) keyed.emplace_back(nfc(rel), std::move(rel));
  std::sort(keyed.begin(), keyed.end());

  std::vector<std::string> lines;
  lines.reserve(keyed.size());
  for (const auto& [key, rel] : keyed) {
    fs::path file = folder / rel;
    lines.push_back(rel + "|" + std::to_string(fileSize(file)) + "|" +
                    std::to_string(modificationSeconds(file)));
  }
  return fromLines(lines);
}

CardSnapshot CardSnapshot::fromLines(const std::vector<std::string>& lines) {
  Sha256 hash;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) hash.update("\n");
    hash.update(lines[i]);
  }
  return CardSnapshot{static_cast<int>(lines.size()), hexString(hash.finish())};
}

template <>
inline constexpr auto json::codec<CardSnapshot> =
    json::record(json::field("count", &CardSnapshot::count),
                 json::field("listingHash", &CardSnapshot::listingHash));

json::Value toJson(const CardSnapshot& snapshot) { return json::encode(snapshot); }

CardSnapshot cardSnapshotFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<CardSnapshot>(value, path);
}

}  // namespace vessik
