#pragma once
// Small byte fixtures for the camera readers: TIFF blocks, JPEGs with an Exif segment, boxes of
// the ISO media layout. Header-only so that the fuzz seed maker can build the same files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vessik::test::camera {

enum class Order { big, little };

inline void put16(std::string& out, std::uint32_t v, Order order) {
  if (order == Order::big) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
  } else {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
  }
}

inline void put32(std::string& out, std::uint32_t v, Order order) {
  for (int i = 0; i < 4; ++i) {
    int shift = order == Order::big ? 24 - 8 * i : 8 * i;
    out += static_cast<char>(v >> shift);
  }
}

inline void put64(std::string& out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
}

/// One directory entry. The value is stored as given (add the trailing NUL yourself); a value of
/// more than four bytes goes to the data area after the directories.
struct Entry {
  std::uint16_t tag;
  std::string value;
  std::uint16_t type = 2;
};

inline constexpr std::uint16_t makeTag = 271;
inline constexpr std::uint16_t modelTag = 272;
inline constexpr std::uint16_t serialTag = 42033;
inline constexpr std::uint16_t exifPointerTag = 34665;

/// A TIFF block: header, directory 0 at offset 8 and, when exif is not empty, an Exif directory
/// that directory 0 points to (the pointer entry comes last).
inline std::string tiffBlock(Order order, std::vector<Entry> ifd0,
                             const std::vector<Entry>& exif = {}) {
  const bool hasExif = !exif.empty();
  const std::uint32_t ifd0Count = static_cast<std::uint32_t>(ifd0.size()) + (hasExif ? 1 : 0);
  const std::uint32_t ifd0Size = 2 + 12 * ifd0Count + 4;
  const std::uint32_t exifAt = 8 + ifd0Size;
  const std::uint32_t exifSize = hasExif ? 2 + 12 * static_cast<std::uint32_t>(exif.size()) + 4 : 0;
  std::uint32_t dataAt = exifAt + exifSize;
  std::string data;
  auto directory = [&](const std::vector<Entry>& entries, bool pointer) {
    std::string out;
    put16(out, static_cast<std::uint32_t>(entries.size()) + (pointer ? 1 : 0), order);
    for (const Entry& e : entries) {
      put16(out, e.tag, order);
      put16(out, e.type, order);
      put32(out, static_cast<std::uint32_t>(e.value.size()), order);
      if (e.value.size() <= 4) {
        std::string inline_ = e.value;
        inline_.resize(4, '\0');
        out += inline_;
      } else {
        put32(out, dataAt + static_cast<std::uint32_t>(data.size()), order);
        data += e.value;
      }
    }
    if (pointer) {
      put16(out, exifPointerTag, order);
      put16(out, 4, order);  // LONG
      put32(out, 1, order);
      put32(out, exifAt, order);
    }
    put32(out, 0, order);  // no next directory
    return out;
  };
  std::string out = order == Order::big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  put32(out, 8, order);
  out += directory(ifd0, hasExif);
  if (hasExif) out += directory(exif, false);
  return out + data;
}

/// A JPEG: SOI, a JFIF APP0 segment, the given segments (marker byte and payload), a tiny scan.
inline std::string jpeg(const std::vector<std::pair<std::uint8_t, std::string>>& segments) {
  std::string out("\xff\xd8", 2);
  auto segment = [&](std::uint8_t marker, std::string_view payload) {
    out += '\xff';
    out += static_cast<char>(marker);
    put16(out, static_cast<std::uint32_t>(payload.size() + 2), Order::big);
    out += payload;
  };
  segment(0xe0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  for (const auto& [marker, payload] : segments) segment(marker, payload);
  segment(0xda, std::string("\x01\x01\0\0?\0", 6));
  out += std::string("\x12\x34\x56", 3);
  out += "\xff\xd9";
  return out;
}

inline std::string exifPayload(std::string_view tiff) {
  return std::string("Exif\0\0", 6) + std::string(tiff);
}

inline std::string jpegWithExif(std::string_view tiff) { return jpeg({{0xe1, exifPayload(tiff)}}); }

/// A box with a 32-bit size.
inline std::string box(std::string_view type, std::string_view payload) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(payload.size() + 8), Order::big);
  return out + std::string(type) + std::string(payload);
}

/// A box with the 64-bit size form (32-bit size 1).
inline std::string box64(std::string_view type, std::string_view payload) {
  std::string out;
  put32(out, 1, Order::big);
  out += type;
  put64(out, payload.size() + 16);
  return out + std::string(payload);
}

/// A raw photo in the box layout: "CMT1" (directory 0) and "CMT2" (Exif directory) inside a uuid
/// box after "ftyp".
inline std::string cmtFile(std::string_view cmt1, std::string_view cmt2) {
  std::string inner = box("CMT1", cmt1) + box("CMT2", cmt2);
  using namespace std::string_view_literals;
  return box("ftyp",
             "crx \x00\x00\x00\x01"
             "crx isom"sv) +
         box("uuid", std::string(16, '\x85') + inner);
}

inline std::string cameraIDBytes() {
  std::string id;
  for (int i = 0; i < 16; ++i) id += static_cast<char>(i);
  return id;
}

/// An MP4 with the camera id in moov/udta/CAME, after a media box of mdatSize payload bytes.
inline std::string mp4(std::string_view came, std::size_t mdatSize = 64) {
  std::string moov = box("moov", box("mvhd", std::string(100, '\0')) +
                                     box("udta", box("\xa9xyz", "abc") + box("CAME", came)));
  using namespace std::string_view_literals;
  return box("ftyp",
             "isom\0\0\0\0"
             "isomiso2"sv) +
         box("mdat", std::string(mdatSize, '\x5a')) + moov;
}

inline std::string sidecarXml(std::string_view device) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NonRealTimeMeta>\n  ") +
         std::string(device) + "\n</NonRealTimeMeta>\n";
}

}  // namespace vessik::test::camera
