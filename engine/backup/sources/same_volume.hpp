#pragma once
// Whether two identities of a file system (VolumeInspector::volumeUUID) name one drive, whichever
// form each was read in.

#include <optional>
#include <string>
#include <string_view>

namespace vessik {

/// Whether a and b name the same file system: equal texts, or a UUID and the "fsid:" number the
/// kernel folds from that UUID for ext2/3/4 (what a process that cannot read the device finds for
/// the drive another read the UUID of). Never throws.
bool sameVolume(std::string_view a, std::string_view b);

/// The "fsid:<16 hex digits>" that statfs gives for an ext2/3/4 file system of uuid (its two
/// 64-bit halves, read little-endian, exclusive-or'ed); nullopt when uuid is not 32 hex digits in
/// the 8-4-4-4-12 form.
std::optional<std::string> extFoldedID(std::string_view uuid);

}  // namespace vessik
