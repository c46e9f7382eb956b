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

/// The size and whole seconds of the modification time of the item at path (a link's own), from
/// one look at it; both 0 when it cannot be read. The seconds are truncated toward zero from the
/// integer parts of the time: going through a double could round x.9999999 up into the next second.
std::pair<std::int64_t, std::int64_t> sizeAndSeconds(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {0, 0};
  std::int64_t seconds = st.st_mtim.tv_sec;
  if (seconds < 0 && st.st_mtim.tv_nsec > 0) ++seconds;
  return {static_cast<std::int64_t>(st.st_size), seconds};
}

}  // namespace

CardSnapshot CardSnapshot::take(const fs::path& folder) {
  std::vector<std::string> paths;
  collectRelativePaths(folder, "", paths);

  // Plain string order: NFC first, then bytes; the raw bytes break ties between two spellings of
  // one name so the order never depends on the listing's. The NFC form is kept only where it
  // differs (empty otherwise): a card's names are mostly plain ASCII.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(paths.size());
  for (auto& rel : paths) {
    std::string key = nfc(rel);
    if (key == rel) key.clear();
    keyed.emplace_back(std::move(key), std::move(rel));
  }
  paths = {};
  const auto keyOf = [](const std::pair<std::string, std::string>& item) -> const std::string& {
    return item.first.empty() ? item.second : item.first;
  };
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    const int order = keyOf(a).compare(keyOf(b));
    return order != 0 ? order < 0 : a.second < b.second;
  });

  // Hashed line by line as fromLines does, without holding the lines.
  Sha256 hash;
  std::string line;
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    const std::string& rel = keyed[i].second;
    const auto [size, seconds] = sizeAndSeconds(folder / rel);
    line.assign(rel)
        .append("|")
        .append(std::to_string(size))
        .append("|")
        .append(std::to_string(seconds));
    if (i > 0) hash.update("\n");
    hash.update(line);
  }
  return CardSnapshot{static_cast<int>(keyed.size()), hexString(hash.finish())};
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
