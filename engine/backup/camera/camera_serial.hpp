#pragma once
// Who made a file, read straight from its bytes: make, model and body serial number of a photo
// (the Exif data of a JPEG, the "CMT1"/"CMT2" boxes of a raw photo), the same from the XML file a
// video camera writes beside its clips, and the 16-byte camera id in an MP4's moov/udta/CAME box.
//
// Every reader reads a bounded head of its file (or, for MP4, only box headers), writes nothing,
// never throws and never logs: any failure answers nothing. Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/backup/camera/byte_source.hpp"

namespace vessik::CameraSerial {

/// Never all three absent: a reader answers nothing instead.
struct Identity {
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> serial;
  bool operator==(const Identity&) const = default;
};

inline constexpr std::size_t photoHeadSize = 524288;
inline constexpr std::size_t textHeadSize = 65536;
inline constexpr std::size_t boxHeaderRead = 16;
inline constexpr std::size_t cameraIDLength = 16;

/// Make (tag 271), model (272) and body serial (42033) from the first 512 KiB of a JPEG's Exif
/// segments, or of the "CMT1" and "CMT2" boxes of a raw photo. A TIFF file is not read as one.
std::optional<Identity> identity(const std::filesystem::path& file);
/// The body serial number from the first "CMT2" box, in the first 512 KiB, that gives one.
std::optional<std::string> bodySerial(const std::filesystem::path& file);
/// Make, model and serial from the first 64 KiB of an XML sidecar.
std::optional<Identity> identityFromText(const std::filesystem::path& file);
/// The moov/udta/CAME payload as 32 lower-case hexadecimal digits. Reads only 16-byte box headers
/// and the 16-byte payload, however large the file.
std::optional<std::string> cameraIDFromMP4(const std::filesystem::path& file);

/// The same readers over bytes in hand: the head of a file (only its first photoHeadSize or
/// textHeadSize bytes are looked at), or a source of positioned reads for MP4.
std::optional<Identity> identityOfHead(std::span<const std::uint8_t> head);
std::optional<std::string> bodySerialOfHead(std::span<const std::uint8_t> head);
std::optional<Identity> identityOfText(std::string_view head);
std::optional<std::string> cameraIDFromMP4(ByteSource& source);

}  // namespace vessik::CameraSerial
