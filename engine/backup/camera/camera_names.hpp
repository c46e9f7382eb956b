#pragma once
// From what a file or card says about its camera to the engine's vocabulary: the preset for a
// make and model, the preset for a maker's DCIM folder name, and the short display name the
// system shows and stores for a camera ("Nikon Z 6_2"). Pure; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "engine/backup/camera/camera_preset.hpp"

namespace vessik::CameraNames {

/// The catalog preset for a make (searched for brand names; the model only counts for Pentax);
/// nullopt when no brand is recognised. Missing text counts as empty.
std::optional<CameraPreset> preset(const std::optional<std::string>& make,
                                   const std::optional<std::string>& model);

/// The preset whose folder-name suffix ends this folder name ("100NIKON", "100_FUJI"); nullopt
/// when none does.
std::optional<CameraPreset> presetForDcimFolder(std::string_view folderName);

/// The preset's make followed by the model's words, without leading brand words and with
/// all-capital words longer than three characters recased ("LUMIX" -> "Lumix"); the preset's make
/// alone without a model.
std::string displayName(const std::optional<std::string>& make,
                        const std::optional<std::string>& model, const CameraPreset& preset);

}  // namespace vessik::CameraNames
