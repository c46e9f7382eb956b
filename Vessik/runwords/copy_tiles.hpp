#pragma once
// The carry column's tile of one copy: its drive, its room, what is happening to it and how far
// it has got.

#include <optional>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

/// None when the run has no destination with this copy number.
std::optional<TileState> copyTile(const RunView& view, int copy);

}  // namespace vessik::app
