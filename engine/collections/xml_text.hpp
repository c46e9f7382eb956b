#pragma once
// What both project formats share: frame counts at 30 frames a second and a clip's file name.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/collections/editor_export.hpp"

namespace vessik::EditorExport {

inline constexpr int framesPerSecond = 30;

/// seconds at 30 frames a second, rounded half away from zero, at least 1; none for a length
/// that is not finite or whose count (times 100) would not fit 64 bits.
std::optional<std::int64_t> frameCount(double seconds);

/// The clip's frame count, the default length's for a clip without a usable length.
std::int64_t clipFrames(const Clip& clip);

/// The escaped last component of the clip's path.
std::string clipName(const Clip& clip);

}  // namespace vessik::EditorExport
