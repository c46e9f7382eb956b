/*
 * Compares two file system identities that may be written in different forms. Equal texts match at
 * once; otherwise exactly one must carry the "fsid:" prefix, and the other is parsed as a UUID,
 * folded into that form and compared as text.
 */
#include "engine/backup/sources/same_volume.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace vessik {

namespace {

int uuidDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> extFoldedID(std::string_view uuid) {
  if (uuid.size() != 36) return std::nullopt;
  std::uint8_t bytes[16] = {};
  std::size_t n = 0;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (uuid[i] != '-') return std::nullopt;
      continue;
    }
    // i stands on a pair's high digit and the extra ++i below passes its low one; a hyphen inside
    // a pair gives -1 and is refused.
    const int high = uuidDigit(uuid[i]);
    const int low = i + 1 < uuid.size() ? uuidDigit(uuid[i + 1]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(high << 4 | low);
    ++i;
  }
  if (n != 16) return std::nullopt;
  const auto half = [&](std::size_t at) {
    std::uint64_t value = 0;
    // Starts at the last byte, so bytes[at] ends up lowest whatever the host's byte order.
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
  };
  const std::uint64_t folded = half(0) ^ half(8);
  // Low 32 bits first: 0x1122334455667788 becomes fsid:5566778811223344.
  return fmt::format("fsid:{:08x}{:08x}", static_cast<std::uint32_t>(folded),
                     static_cast<std::uint32_t>(folded >> 32));
}

bool sameVolume(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Only one side can be the kernel's number: two numbers or two UUIDs that differ are two drives.
  const bool aNumber = a.starts_with("fsid:");
  if (aNumber == b.starts_with("fsid:")) return false;
  const std::optional<std::string> folded = extFoldedID(aNumber ? b : a);
  return folded && *folded == (aNumber ? a : b);
}

}  // namespace vessik
