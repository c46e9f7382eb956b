#include "engine/backup/store/card_snapshot.hpp"

#include <charconv>
#include <cstdint>
#include <iterator>

#include "engine/core/json_fields.hpp"
#include "engine/core/sha256.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// The whole seconds of a time, truncated toward zero from its integer parts: going through a
// double could round x.9999999 up into the next second.
std::int64_t wholeSeconds(const struct timespec& time) {
  std::int64_t seconds = time.tv_sec;
  if (seconds < 0 && time.tv_nsec > 0) ++seconds;
  return seconds;
}

void appendNumber(std::string& line, std::int64_t number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  line.append(digits, end);
}

}  // namespace

CardSnapshot CardSnapshot::take(const fs::path& folder) {
  return of(walkCard(folder, false).files);
}

CardSnapshot CardSnapshot::of(const std::deque<WalkedFile>& files) {
  // Hashed line by line as fromLines does, without holding the lines.
  Sha256 hash;
  std::string line;
  for (std::size_t i = 0; i < files.size(); ++i) {
    line.assign(files[i].rel).append(1, '|');
    appendNumber(line, files[i].own.size);
    line.append(1, '|');
    appendNumber(line, wholeSeconds(files[i].own.modified));
    if (i > 0) hash.update("\n");
    hash.update(line);
  }
  return CardSnapshot{static_cast<int>(files.size()), hexString(hash.finish())};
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
