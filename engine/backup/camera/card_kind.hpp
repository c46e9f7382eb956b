#pragma once
// Cards without a "DCIM" folder, recognised by their folder layout: professional video cameras,
// cinema cameras and audio recorders.

#include <filesystem>
#include <optional>

#include "engine/backup/camera/camera_preset.hpp"

namespace vessik {

struct CardKind {
  CameraPreset preset;  // the preset whose naming and file rules fit the card
  bool operator==(const CardKind&) const = default;

  /// The kind of card mounted at root, or nothing when the layout is not one it knows or root is
  /// a backup copy (it holds "vessik-manifest.json"). Reads only listings and folder types: each
  /// listing keeps the first 200 visible names in plain string order, it looks at most two levels
  /// below root, and symbolic links below root are not followed. Never throws or logs; a path that
  /// cannot be examined counts as missing. Safe from any thread.
  static std::optional<CardKind> detect(const std::filesystem::path& root);

  /// Names a listing keeps.
  static constexpr std::size_t listingLimit = 200;
};

}  // namespace vessik
