#pragma once
// Decoding a photo into a small upright copy: JPEG, PNG and TIFF through OpenCV (a JPEG at a
// reduced size straight from the decoder), HEIC/HEIF through libheif, raws through libraw. Never
// throws; a header claiming too many pixels is refused before decoding.

#include <filesystem>
#include <optional>

#include "engine/media/image.hpp"

namespace vessik::media {

/// The file's first image with its orientation applied, scaled down (never up) so that its
/// longer side is at most maxSide pixels. nullopt when the file cannot be decoded.
std::optional<Image> decodeThumbnail(const std::filesystem::path& file, int maxSide);

}  // namespace vessik::media
