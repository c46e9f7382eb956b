#pragma once
// A card's fingerprint: a hash of its whole listing, taken before a run and after it.
// It proves the card was not changed while the run read it.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backup/store/card_walk.hpp"
#include "engine/core/json.hpp"

namespace vessik {

struct CardSnapshot {
  int count = 0;
  /// SHA-256 of the listing text, 64 lower-case hex characters.
  std::string listingHash;

  /// Lists the visible files under folder (collectRelativePaths), sorts them in plain string
  /// order and hashes one line per file, "rel|size|whole seconds of modification", joined with
  /// line feeds (no final one). Never fails: an unreadable folder gives count 0 and the hash of the
  /// empty text. Reads attributes only, never contents.
  static CardSnapshot take(const std::filesystem::path& folder);

  /// The snapshot of files as walkCard gives them (sorted), from each file's own look: what take
  /// gives for the folder they were walked from.
  static CardSnapshot of(const std::deque<WalkedFile>& files);

  /// count = lines.size(); the hash of the lines joined with line feeds, in the order given.
  static CardSnapshot fromLines(const std::vector<std::string>& lines);

  bool operator==(const CardSnapshot&) const = default;
};

json::Value toJson(const CardSnapshot& snapshot);
/// Strict: both keys required. Throws json::DecodeError.
CardSnapshot cardSnapshotFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik
