#pragma once
// The assistant's meet card, saved as a picture. Stands in until sharing is built: nothing is
// rendered or saved.

#include <filesystem>
#include <optional>

#include "Vessik/foundation/vessik_setup.hpp"

namespace vessik::app {

struct MeetCard {
  /// The saved file, or nullopt when nothing was saved.
  static std::optional<std::filesystem::path> savePNG(const VessikSetup&) { return std::nullopt; }
};

}  // namespace vessik::app
