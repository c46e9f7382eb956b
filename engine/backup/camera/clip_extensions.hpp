#pragma once
// Which files are clips: one list for every part of the system that tells a clip from a photo
// (the capture dates, the per-file look, the notes run and the review checks), so a card's clips
// are never copied as clips yet described as nothing.

#include <filesystem>
#include <string>

#include "engine/backup/camera/camera_preset.hpp"

namespace vessik {

/// The clips the camera presets keep (mp4, mov, m4v, avi, mts, m2ts, mxf, insv, 360) and the
/// low-resolution proxies cameras write beside them (lrv): lower-case, without the dot.
const ExtensionSet& clipExtensions();

/// The lower-cased extension of a path's last component, without the dot; empty when it has none
/// (a hidden name such as ".mp4" has none).
std::string lowerExtension(const std::filesystem::path& file);

/// Whether lowerExtension(file) is in clipExtensions().
bool isClipFile(const std::filesystem::path& file);

}  // namespace vessik
