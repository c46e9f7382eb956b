#pragma once
// How walkCard spreads its work, for tests that must reach every path of it on a small card.
// Internal to the store.

#include <cstddef>
#include <filesystem>

#include "engine/backup/store/card_walk.hpp"

namespace vessik::detail {

struct CardWalkTuning {
  /// A thread is started for every this many files still to be looked at (at most a few).
  std::size_t filesPerThread = 4096;
  /// False: every entry's type is read with a look, as on a file system whose listing gives none.
  bool listedTypes = true;
};

CardWalk walkCard(const std::filesystem::path& folder, bool countAll, const CardWalkTuning& tuning);

}  // namespace vessik::detail
