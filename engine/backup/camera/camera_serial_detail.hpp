#pragma once
// The camera readers' inner steps, open to tests and fuzz targets; not for other code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/backup/camera/byte_source.hpp"

namespace vessik::CameraSerial::detail {

enum class ByteOrder { big, little };

/// Directories with 512 or more entries are refused.
inline constexpr std::uint32_t largestDirectory = 511;
/// The first directory is depth 0; the Exif pointer is followed down to depth 2.
inline constexpr int deepestDirectory = 2;
/// Entries one tag search may read across all its directories. Three full directories fit; a
/// file whose directories point at each other over and over (511 x 511 x 511 entries) would
/// otherwise cost seconds per tag.
inline constexpr int entryBudget = 3 * 512;

/// The ASCII value of tag in the directory at offset `directory` of a TIFF block, following
/// the Exif pointer (tag 34665) down to deepestDirectory. Nothing when absent, blank or "0...".
std::optional<std::string> asciiTag(std::span<const std::uint8_t> block, ByteOrder order,
                                    std::uint64_t directory, int depth, std::uint16_t tag);

struct BoxRange {
  std::uint64_t payloadStart;
  std::uint64_t end;
  bool operator==(const BoxRange&) const = default;
};

/// Box headers visited by one search before it gives up: far more than any real file has at one
/// level, and few enough that a file of tiny boxes cannot keep a reader busy for minutes.
inline constexpr std::uint64_t boxVisitLimit = 100000;

/// The first box of the given four-letter type among the boxes laid end to end from start to
/// end, reading only their headers.
std::optional<BoxRange> findBox(std::string_view type, ByteSource& source, std::uint64_t start,
                                std::uint64_t end);

}  // namespace vessik::CameraSerial::detail
