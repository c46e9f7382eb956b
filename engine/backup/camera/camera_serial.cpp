/*
 * Finds a camera's make, model and serial or ID in the bytes its files carry, along three paths.
 * Photo heads are cut into TIFF blocks, taken from JPEG Exif segments or from CMT1 and CMT2 boxes,
 * and the directories in each block are walked for a text tag. Sidecar text is matched against
 * patterns, and MP4 files are walked box by box with positioned reads. Offsets and sizes come from
 * the data itself, so they are compared with the bytes at hand before use. The functions at the
 * end wrap these paths in neverThrowing, which turns an exception into nullopt.
 */
#include "engine/backup/camera/camera_serial.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/backup/camera/camera_serial_detail.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik::CameraSerial {

using detail::ByteOrder;

namespace {

constexpr std::uint16_t makeTag = 271;
constexpr std::uint16_t modelTag = 272;
constexpr std::uint16_t bodySerialTag = 42033;
constexpr std::uint16_t exifPointerTag = 34665;
constexpr std::uint16_t asciiType = 2;

using Bytes = std::span<const std::uint8_t>;

// Callers check that the bytes are there.
std::uint32_t read16(Bytes b, std::uint64_t at, ByteOrder order) {
  return order == ByteOrder::big ? (b[at] << 8) | b[at + 1] : b[at] | (b[at + 1] << 8);
}

std::uint32_t read32(Bytes b, std::uint64_t at, ByteOrder order) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // Takes the bytes from most to least significant in either order: little-endian data is read
    // from at + 3 down to at.
    std::uint32_t byte = b[at + (order == ByteOrder::big ? i : 3 - i)];
    v = (v << 8) | byte;
  }
  return v;
}

std::uint64_t read64BigEndian(const std::uint8_t* b) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return v;
}

// A value made only of zeros is treated as no value, both for tags and for sidecar text. Empty
// text gives false here, so callers test for it separately.
bool onlyZeroDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

// Searches one directory and, through Exif pointers, the directories below it. The budget is
// passed by reference, so the whole search draws on a single allowance.
std::optional<std::string> tagValue(Bytes block, ByteOrder order, std::uint64_t directory,
                                    int depth, std::uint16_t tag, int& budget) {
  // A pointer may lead back to its own directory; this limit ends such a loop.
  if (depth > detail::deepestDirectory) return std::nullopt;
  const std::uint64_t size = block.size();
  // Written as a subtraction after the first test, so that no sum with an offset from the file is
  // needed.
  if (directory > size || size - directory < 2) return std::nullopt;
  std::uint32_t count = read16(block, directory, order);
  if (count == 0 || count > detail::largestDirectory) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The depth limit alone would still let many pointers per directory multiply the work at each
    // level; the shared budget bounds the total number of entries visited.
    if (--budget < 0) return std::nullopt;
    // Two bytes of count come first, then 12 bytes per entry. For a directory at 8, entry 1 starts
    // at 22, with its type at 24, its count at 26 and its value at 30.
    std::uint64_t e = directory + 2 + 12ull * i;
    if (e + 8 > size) return std::nullopt;
    std::uint32_t entryTag = read16(block, e, order);
    std::uint32_t type = read16(block, e + 2, order);
    std::uint64_t valueCount = read32(block, e + 4, order);
    if (entryTag == tag && type == asciiType && valueCount >= 1) {
      std::uint64_t valueAt = e + 8;
      // Up to four bytes sit in the entry itself, and longer values are stored elsewhere with
      // their offset here. "ABC" with its closing zero has count 4 and is inline; "Sony" with its
      // zero has count 5 and is reached through the offset.
      if (valueCount > 4) {
        if (e + 12 > size) return std::nullopt;
        valueAt = read32(block, e + 8, order);
      }
      if (valueAt + valueCount > size) return std::nullopt;
      auto value = block.subspan(valueAt, valueCount);
      // The text ends at the first zero byte, or at the full count when there is none.
      auto zero = std::find(value.begin(), value.end(), std::uint8_t{0});
      std::string_view raw(reinterpret_cast<const char*>(value.data()),
                           static_cast<std::size_t>(zero - value.begin()));
      std::string text(trimBlanks(replacingInvalidUtf8(raw)));
      // A blank or all-zero value ends the search of this directory, but a parent directory goes
      // on with its remaining entries.
      if (text.empty() || onlyZeroDigits(text)) return std::nullopt;
      return text;
    }
    if (entryTag == exifPointerTag && e + 12 <= size) {
      // A miss below the pointer is not final: the loop continues with the entries that follow it.
      auto found = tagValue(block, order, read32(block, e + 8, order), depth + 1, tag, budget);
      if (found) return found;
    }
  }
  return std::nullopt;
}

std::optional<ByteOrder> tiffByteOrder(Bytes block) {
  // Eight bytes cover the byte-order mark and the directory offset at position 4, so tiffTag can
  // read that offset without a check of its own.
  if (block.size() < 8) return std::nullopt;
  if (block[0] == 'M' && block[1] == 'M') return ByteOrder::big;
  if (block[0] == 'I' && block[1] == 'I') return ByteOrder::little;
  return std::nullopt;
}

// A TIFF block: the tag from its first directory (the offset at position 4) and below.
std::optional<std::string> tiffTag(Bytes block, std::uint16_t tag) {
  auto order = tiffByteOrder(block);
  if (!order) return std::nullopt;
  return detail::asciiTag(block, *order, read32(block, 4, *order), 0, tag);
}

// Positions of name in head, from 4 on, each at most once, in order.
std::optional<std::size_t> findName(Bytes head, std::string_view name, std::size_t from) {
  // Callers start at 4 or later, which leaves room before any hit for the box's four size bytes
  // that boxPayload reads.
  if (head.size() < 8 || from + 4 > head.size()) return std::nullopt;
  auto it = std::search(head.begin() + static_cast<std::ptrdiff_t>(from), head.end(), name.begin(),
                        name.end(),
                        [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  if (it == head.end()) return std::nullopt;
  return static_cast<std::size_t>(it - head.begin());
}

// The payload of the box whose type sits at i, when the box holds more than its header.
std::optional<Bytes> boxPayload(Bytes head, std::size_t i) {
  std::uint64_t size = read32(head, i - 4, ByteOrder::big);
  // The size counts from four bytes before the type. With the type at 24 and size 100, the box
  // spans 20 to 120 and its payload starts at 28; a box running past the head is cut at the head's
  // end.
  std::uint64_t end = std::min<std::uint64_t>(i - 4 + size, head.size());
  if (size <= 8 || i + 4 >= end) return std::nullopt;
  return head.subspan(i + 4, end - (i + 4));
}

std::vector<Bytes> metadataBlocks(Bytes h) {
  std::vector<Bytes> blocks;
  // A JPEG is judged by its segments alone and returns early, so stray CMT1 or CMT2 letters in it
  // are never taken for boxes.
  if (h.size() >= 2 && h[0] == 0xff && h[1] == 0xd8) {
    static constexpr std::array<std::uint8_t, 6> exif = {'E', 'x', 'i', 'f', 0, 0};
    std::uint64_t p = 2;
    // Stops at the start-of-scan marker, where compressed image data follows and segment lengths
    // no longer apply.
    while (p + 4 <= h.size() && h[p] == 0xff && h[p + 1] != 0xda) {
      std::uint64_t length = read16(h, p + 2, ByteOrder::big);
      // The length includes its own two bytes, so anything smaller is malformed.
      if (length < 2) break;
      std::uint64_t end = std::min<std::uint64_t>(p + 2 + length, h.size());
      // The body must hold the six Exif bytes and at least one more. For a segment at 2 with
      // length 16, the body starts at 6, the TIFF block at 12, and the next marker is expected at
      // 20.
      if (h[p + 1] == 0xe1 && end - (p + 4) >= 7 &&
          std::equal(exif.begin(), exif.end(), h.begin() + static_cast<std::ptrdiff_t>(p + 4))) {
        blocks.push_back(h.subspan(p + 10, end - (p + 10)));
      }
      p += 2 + length;
    }
    return blocks;
  }
  // Only the first occurrence of each name is tried, and CMT1 goes before CMT2, which makes it the
  // preferred block for every tag.
  for (std::string_view name : {"CMT1", "CMT2"}) {
    auto i = findName(h, name, 4);
    if (!i) continue;
    if (auto payload = boxPayload(h, *i)) blocks.push_back(*payload);
  }
  return blocks;
}

Bytes limited(Bytes bytes, std::size_t limit) { return bytes.first(std::min(bytes.size(), limit)); }

// An identity with no field set becomes nullopt, so an Identity that is returned has at least one
// of the three.
std::optional<Identity> answer(Identity identity) {
  if (!identity.make && !identity.model && !identity.serial) return std::nullopt;
  return identity;
}

std::optional<Identity> photoIdentity(Bytes head) {
  auto blocks = metadataBlocks(limited(head, photoHeadSize));
  // Each tag is looked up on its own across all blocks, so the make may come from one block and
  // the serial from another.
  auto firstAnswer = [&](std::uint16_t tag) -> std::optional<std::string> {
    for (Bytes block : blocks) {
      if (auto value = tiffTag(block, tag)) return value;
    }
    return std::nullopt;
  };
  Identity identity;
  identity.make = firstAnswer(makeTag);
  identity.model = firstAnswer(modelTag);
  identity.serial = firstAnswer(bodySerialTag);
  return answer(std::move(identity));
}

// Unlike the photo identity, keeps looking past a "CMT2" box that gives no serial: the first
// occurrence may be stray bytes inside other data.
std::optional<std::string> headBodySerial(Bytes head) {
  head = limited(head, photoHeadSize);
  // Resuming one byte past the last hit tries each occurrence once and ends the loop at the end of
  // the head.
  for (auto i = findName(head, "CMT2", 4); i; i = findName(head, "CMT2", *i + 1)) {
    auto payload = boxPayload(head, *i);
    if (!payload || payload->size() < 8) continue;
    if (auto serial = tiffTag(*payload, bodySerialTag)) return serial;
  }
  return std::nullopt;
}

struct SidecarPatterns {
  std::vector<Regex> make, model, serial;
};

const SidecarPatterns& sidecarPatterns() {
  // Compiled once on first use and shared afterwards.
  static const SidecarPatterns patterns = [] {
    auto compile = [](std::initializer_list<const char*> sources) {
      std::vector<Regex> out;
      for (const char* source : sources) {
        // A pattern that does not compile is left out, and the others still work.
        if (auto regex = Regex::make(source, /*ignoreCase=*/true)) out.push_back(*regex);
      }
      return out;
    };
    SidecarPatterns p;
    // In each list the attribute form on the Device element comes before the separate element. The
    // value must be group 1, since firstMatch reads that group; this is why the serial pattern's
    // alternatives use non-capturing groups.
    p.make = compile({R"re(<Device\b[^>]*?\bmanufacturer="([^"]+)")re",
                      R"re(<Manufacturer>([^<]+)</Manufacturer>)re"});
    p.model = compile({R"re(<Device\b[^>]*?\bmodelName="([^"]+)")re",  //
                       R"re(<ModelName>([^<]+)</ModelName>)re"});
    p.serial = compile({R"re(<Device\b[^>]*?\bserialNo="([^"]+)")re",
                        R"re(<Serial(?:No|Number)>([^<]+)</Serial(?:No|Number)>)re"});
    return p;
  }();
  return patterns;
}

std::optional<std::string> firstMatch(const std::vector<Regex>& patterns, std::string_view text) {
  for (const Regex& pattern : patterns) {
    auto captured = pattern.firstGroup(text, 1);
    if (!captured) continue;
    std::string value(trimWhitespace(*captured));
    // An empty or all-zero capture does not end the search; the next pattern gets its turn.
    if (value.empty() || onlyZeroDigits(value)) continue;
    return value;
  }
  return std::nullopt;
}

std::optional<Identity> textIdentity(std::string_view head) {
  // Cutting at a byte limit can split a character, so invalid UTF-8 is replaced before the
  // patterns run.
  std::string text = replacingInvalidUtf8(head.substr(0, textHeadSize));
  const SidecarPatterns& p = sidecarPatterns();
  Identity identity;
  identity.make = firstMatch(p.make, text);
  identity.model = firstMatch(p.model, text);
  identity.serial = firstMatch(p.serial, text);
  return answer(std::move(identity));
}

std::string hexString(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first, so 0x1f becomes "1f" and the text is twice as long as the bytes.
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

std::optional<std::string> mp4CameraID(ByteSource& source) {
  auto length = source.length();
  if (!length) return std::nullopt;
  // Each search is confined to the payload of the box found before it, so a CAME box counts only
  // inside udta inside moov.
  auto moov = detail::findBox("moov", source, 0, *length);
  if (!moov) return std::nullopt;
  auto udta = detail::findBox("udta", source, moov->payloadStart, moov->end);
  if (!udta) return std::nullopt;
  auto came = detail::findBox("CAME", source, udta->payloadStart, udta->end);
  // Only a payload of exactly cameraIDLength bytes is accepted; a shorter or longer one gives no
  // ID.
  if (!came || came->end - came->payloadStart != cameraIDLength) return std::nullopt;
  std::array<std::uint8_t, cameraIDLength> id{};
  auto got = source.readAt(came->payloadStart, id);
  // A short read would leave zeros at the end of the array and yield a wrong ID.
  if (!got || *got < id.size()) return std::nullopt;
  if (std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; })) {
    return std::nullopt;
  }
  return hexString(id);
}

// The readers promise never to throw; the only thing that could is a failed allocation.
template <class F>
auto neverThrowing(F&& read) noexcept -> decltype(read()) {
  try {
    // The callable has to return an optional, because the handler answers with nullopt. Callers
    // cannot tell an exception from a plain miss.
    return read();
  } catch (...) {
    return std::nullopt;
  }
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

namespace detail {

std::optional<std::string> asciiTag(std::span<const std::uint8_t> block, ByteOrder order,
                                    std::uint64_t directory, int depth, std::uint16_t tag) {
  // Every top-level lookup starts with a fresh budget, so one costly tag search does not starve
  // the next.
  int budget = entryBudget;
  return tagValue(block, order, directory, depth, tag, budget);
}

// Walks sibling boxes from start without entering them, reading just their headers. A box at 0
// with size 24 has its payload from 8 to 24, and the next header is read at 24.
std::optional<BoxRange> findBox(std::string_view type, ByteSource& source, std::uint64_t start,
                                std::uint64_t end) {
  if (type.size() != 4) return std::nullopt;
  std::uint64_t p = start;
  for (std::uint64_t visited = 0; p <= end && end - p >= 8; ++visited) {
    // Caps the number of headers read, since a long run of tiny boxes would otherwise mean one
    // read for each.
    if (visited == boxVisitLimit) return std::nullopt;
    // Never more than the range holds: a 64-bit size that would lie past the range's end
    // is refused below either way.
    std::array<std::uint8_t, boxHeaderRead> header{};
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(header.size(), end - p));
    auto got = source.readAt(p, std::span(header).first(want));
    // Eight bytes are enough for an ordinary header, so a small last box still passes with fewer
    // than 16.
    if (!got || *got < 8) return std::nullopt;
    std::uint64_t z = read32(header, 0, ByteOrder::big);
    std::uint64_t headerLength = 8;
    std::uint64_t size = z;
    if (z == 0) {
      // A 64-bit size needs all 16 header bytes; when fewer arrived, a z of 1 falls through to the
      // last branch and is refused like any other size below 8.
      size = end - p;  // runs to the end of its parent
    } else if (z == 1 && *got == header.size()) {
      size = read64BigEndian(header.data() + 8);
      headerLength = 16;
      if (size < 16) return std::nullopt;
    } else if (z < 8) {
      return std::nullopt;
    }
    // Compared with the bytes left rather than by adding to p, because a 64-bit size could make
    // that sum wrap.
    if (size > end - p) return std::nullopt;
    if (std::equal(type.begin(), type.end(), header.begin() + 4,
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return BoxRange{p + headerLength, p + size};
    }
    // The size is at least 8 here, so the walk always moves forward, and it stays within end
    // because of the check above.
    p += size;
  }
  return std::nullopt;
}

}  // namespace detail

std::optional<Identity> identityOfHead(std::span<const std::uint8_t> head) {
  return neverThrowing([&] { return photoIdentity(head); });
}

std::optional<std::string> bodySerialOfHead(std::span<const std::uint8_t> head) {
  return neverThrowing([&] { return headBodySerial(head); });
}

std::optional<Identity> identityOfText(std::string_view head) {
  return neverThrowing([&] { return textIdentity(head); });
}

std::optional<std::string> cameraIDFromMP4(ByteSource& source) {
  return neverThrowing([&] { return mp4CameraID(source); });
}

std::optional<Identity> identity(const std::filesystem::path& file) {
  return neverThrowing([&]() -> std::optional<Identity> {
    // Only the first photoHeadSize bytes are read, so metadata that starts later in the file is
    // not found.
    auto head = readHead(file, photoHeadSize);
    if (!head) return std::nullopt;
    return photoIdentity(*head);
  });
}

std::optional<std::string> bodySerial(const std::filesystem::path& file) {
  return neverThrowing([&]() -> std::optional<std::string> {
    auto head = readHead(file, photoHeadSize);
    if (!head) return std::nullopt;
    return headBodySerial(*head);
  });
}

std::optional<Identity> identityFromText(const std::filesystem::path& file) {
  return neverThrowing([&]() -> std::optional<Identity> {
    auto head = readHead(file, textHeadSize);
    if (!head) return std::nullopt;
    return textIdentity(asText(*head));
  });
}

std::optional<std::string> cameraIDFromMP4(const std::filesystem::path& file) {
  return neverThrowing([&]() -> std::optional<std::string> {
    // Works on the open file instead of a head, because the boxes are reached by offset and may
    // lie anywhere in it.
    auto source = FileByteSource::open(file);
    if (!source) return std::nullopt;
    return mp4CameraID(*source);
  });
}

}  // namespace vessik::CameraSerial
