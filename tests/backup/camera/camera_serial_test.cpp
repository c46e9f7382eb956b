/*
 * Checks the readers that find out which camera made a file: make, model and serial from photos
 * and sidecar texts, and a camera id from MP4 boxes. Most cases build the bytes in memory with the
 * shared fixtures and hand them straight to the readers, so that single bytes can be damaged; the
 * last ones go through real files and the command-line tool. What cannot be read gives an empty
 * optional, not an exception. Many rows pin a limit by testing the last accepted value and the
 * first refused one.
 */
#include "engine/backup/camera/camera_serial.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/camera/camera_fixtures.hpp"
#include "engine/backup/camera/camera_serial_detail.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using namespace vessik::test::camera;
using CameraSerial::Identity;
using namespace std::string_literals;

namespace {

// A view, not a copy: the string has to outlive the span. A temporary is fine within one full
// expression, but a source that keeps the span needs a named string.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::optional<Identity> photo(std::string_view file) {
  return CameraSerial::identityOfHead(bytes(file));
}

Identity id(std::optional<std::string> make, std::optional<std::string> model,
            std::optional<std::string> serial) {
  return Identity{std::move(make), std::move(model), std::move(serial)};
}

// The s suffix keeps the written zero bytes, which a plain C string would end at. The fixtures add
// no terminator of their own.
const std::vector<Entry> nikonIfd0 = {{makeTag, "NIKON CORPORATION\0"s},
                                      {modelTag, "NIKON Z 6_2\0"s}};
// An entry that is not text comes first, so the reader has to step over it to reach the serial.
const std::vector<Entry> nikonExif = {{0x829a, "\0\0\0\x01"s, 5}, {serialTag, "6012345\0"s}};

}  // namespace

TEST(CameraSerial, JpegExifGivesMakeModelAndSerialInEitherByteOrder) {
  for (Order order : {Order::big, Order::little}) {
    std::string file = jpegWithExif(tiffBlock(order, nikonIfd0, nikonExif));
    EXPECT_EQ(photo(file), id("NIKON CORPORATION", "NIKON Z 6_2", "6012345"));
  }
  // Without an Exif directory only the serial is absent; make and model are still returned.
  std::string noSerial = jpegWithExif(tiffBlock(Order::big, nikonIfd0));
  EXPECT_EQ(photo(noSerial), id("NIKON CORPORATION", "NIKON Z 6_2", std::nullopt));
}

TEST(CameraSerial, AsciiValuesAreCutAtZeroTrimmedAndZerosMeanAbsent) {
  // The make is cut at its first zero byte to " Canon " with a tab, then trimmed of spaces and
  // tabs. Of two entries with the same tag the first decides, even when its value counts as
  // absent, so "123" does not replace "000000".
  std::vector<Entry> ifd0 = {{makeTag, " Canon \t\0\0\0   "s},  // padded
                             {modelTag, "EOS\n\0"s},            // line break stays
                             {serialTag, "000000\0"s},          // zeros only: absent
                             {serialTag, "123\0"s}};            // never looked at
  EXPECT_EQ(photo(jpegWithExif(tiffBlock(Order::little, ifd0))),
            id("Canon", "EOS\n", std::nullopt));
  // Short values sit inside the entry; invalid UTF-8 becomes U+FFFD.
  std::vector<Entry> inline_ = {{makeTag, "Ab\xff\0"s}, {modelTag, "0\0"s}};
  EXPECT_EQ(photo(jpegWithExif(tiffBlock(Order::big, inline_))),
            id("Ab\xef\xbf\xbd", std::nullopt, std::nullopt));
  // A value of another type is not read as text.
  std::vector<Entry> wrongType = {{makeTag, "Canon\0"s, 7}};
  // With its only entry refused the result is no identity at all, not an identity with three empty
  // fields.
  EXPECT_EQ(photo(jpegWithExif(tiffBlock(Order::big, wrongType))), std::nullopt);
}

// Many rows carry the intact TIFF block, so an identity there would mean that the wrapping around
// it had not been checked.
TEST(CameraSerial, JpegWithoutUsableExifSegmentGivesNothing) {
  std::string tiff = tiffBlock(Order::big, nikonIfd0, nikonExif);
  std::string good = jpegWithExif(tiff);
  std::string afterScan = good;
  afterScan.insert(afterScan.size() - 2, "\xff\xe1"s + "\x00\x08"s + "Exif\0\0"s);
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"no APP1 segment", jpeg({{0xe2, exifPayload(tiff)}})},
      {"APP1 without the Exif mark", jpeg({{0xe1, "http://ns.example/\0"s + tiff}})},
      {"Exif without the two zero bytes", jpeg({{0xe1, "Exif\0x"s + tiff}})},
      {"first segment not starting with FF", "\xff\xd8\x00\xe1"s + good.substr(4)},
      {"Exif after the start of scan", jpeg({}) + "\xff\xe1\x00\x10"s + exifPayload(tiff)},
      {"segment length below 2", "\xff\xd8\xff\xe1\x00\x01"s + exifPayload(tiff)},
      {"too short for a segment", "\xff\xd8\xff"s},
      {"empty", ""},
      {"a TIFF file is not read as TIFF", tiff},
      {"Exif block shorter than a TIFF header", jpeg({{0xe1, "Exif\0\0MM\0*"s}})},
      {"Exif block with a bad byte order mark", jpeg({{0xe1, exifPayload("XX" + tiff.substr(2))}})},
  };
  for (const Case& c : cases) EXPECT_EQ(photo(c.file), std::nullopt) << c.name;
}

TEST(CameraSerial, LaterExifSegmentsFillTagsTheFirstLacks) {
  std::string first = exifPayload(tiffBlock(Order::big, {{makeTag, "First\0"s}}));
  std::string second = exifPayload(tiffBlock(Order::little, nikonIfd0, nikonExif));
  // Tags are filled one by one and the first find wins: the make stays "First", while model and
  // serial come from the second segment. Each segment follows its own byte order.
  EXPECT_EQ(photo(jpeg({{0xe1, first}, {0xe1, second}})), id("First", "NIKON Z 6_2", "6012345"));
  // A segment that claims more than the file holds is cut at the file's end and still read.
  std::string truncated = jpeg({}).substr(0, 2) + "\xff\xe1\x7f\xff"s + second;
  // The length 0x7fff claims 32,767 bytes where 124 follow.
  EXPECT_EQ(photo(truncated), id("NIKON CORPORATION", "NIKON Z 6_2", "6012345"));
}

TEST(CameraSerial, OnlyTheFirstHalfMegabyteOfAPhotoIsRead) {
  std::string exif = exifPayload(tiffBlock(Order::big, nikonIfd0));
  // Fillers sized so that the Exif segment ends exactly at the end of the head.
  std::vector<std::pair<std::uint8_t, std::string>> segments(8, {0xe2, std::string(65000, 'f')});
  // Bytes before the last filler: 2 for the start marker, 18 for the JFIF segment (4 of header, 14
  // of payload), and 4 + 65,000 for each of the eight fillers.
  std::size_t used = 2 + 18 + 8 * (4 + 65000);
  // The two fours are the headers of this filler and of the Exif segment after it.
  segments.push_back(
      {0xe2, std::string(CameraSerial::photoHeadSize - used - 4 - 4 - exif.size(), 'f')});
  segments.push_back({0xe1, exif});
  std::string atTheEdge = jpeg(segments);
  // Checks the arithmetic above first, since one byte off would make both expectations below
  // meaningless. The fillers hold only the letter f, so the search cannot stop early.
  ASSERT_EQ(atTheEdge.find("Exif") + exif.size(), CameraSerial::photoHeadSize);
  EXPECT_EQ(photo(atTheEdge), id("NIKON CORPORATION", "NIKON Z 6_2", std::nullopt));
  // The shift equals the length of the payload, so its "Exif" mark now starts exactly where the
  // head ends. The filler grows by 74 bytes and still fits a 16-bit segment length.
  segments.front().second += std::string(exif.size(), 'g');  // pushes the Exif segment past
  EXPECT_EQ(photo(jpeg(segments)), std::nullopt);
}

TEST(CameraSerial, DirectoryLimits) {
  // Builds a directory of exactly n entries with the make last, so finding it means that the whole
  // directory was read. 511 entries is the most that still gives the make.
  auto many = [](int n) {
    std::vector<Entry> entries(n - 1, Entry{0x0100, "\0\0\0\x10"s, 4});
    entries.push_back({makeTag, "Sony\0"s});
    return jpegWithExif(tiffBlock(Order::big, entries));
  };
  EXPECT_EQ(photo(many(511)), id("Sony", std::nullopt, std::nullopt));
  EXPECT_EQ(photo(many(512)), std::nullopt);
}

TEST(CameraSerial, ExifPointersAreFollowedTwoDirectoriesDeep) {
  // Directories built by hand: 0 -> 1 -> 2 -> 3, the serial in the last one given.
  auto chain = [](int serialDepth) {
    // The header takes 8 bytes and each directory 2 + 12 + 4 = 18, so they start at 8, 26, 44 and
    // 62.
    std::string out("MM\0*\0\0\0\x08"s);
    for (int depth = 0; depth < 4; ++depth) {
      std::uint32_t here = static_cast<std::uint32_t>(out.size());
      put16(out, 1, Order::big);
      if (depth == serialDepth) {
        put16(out, serialTag, Order::big);
        put16(out, 2, Order::big);
        put32(out, 4, Order::big);
        // Four bytes with the terminator, so the value sits inside the entry and the directory
        // keeps its 18 bytes.
        out += "S12\0"s;
      } else {
        put16(out, exifPointerTag, Order::big);
        put16(out, 4, Order::big);
        put32(out, 1, Order::big);
        // Points just past this directory, where the next turn of the loop writes its own.
        put32(out, here + 18, Order::big);
      }
      put32(out, 0, Order::big);
    }
    return jpegWithExif(out);
  };
  // Directory 2 is reached by two pointers. Directory 3 would need a third, which is not followed.
  EXPECT_EQ(photo(chain(2)), id(std::nullopt, std::nullopt, "S12"));
  EXPECT_EQ(photo(chain(3)), std::nullopt);
}

TEST(CameraSerial, MalformedDirectoriesGiveNothing) {
  using CameraSerial::detail::asciiTag;
  using CameraSerial::detail::ByteOrder;
  std::string good = tiffBlock(Order::big, nikonIfd0);
  std::string selfLoop("MM\0*\0\0\0\x08"s);
  // Uses the largest entry count still accepted. A reader without a bound on depth would never
  // finish here.
  put16(selfLoop, 511, Order::big);
  for (int i = 0; i < 511; ++i) {  // every entry points back at the same directory
    put16(selfLoop, exifPointerTag, Order::big);
    put16(selfLoop, 4, Order::big);
    put32(selfLoop, 1, Order::big);
    put32(selfLoop, 8, Order::big);
  }
  std::string pastEnd = good;
  // 8 bytes of header, 2 of entry count and 8 into the entry lead to the value offset, whose last
  // byte is the lowest in big-endian order. The offset becomes 127 in a block of 68 bytes.
  pastEnd[8 + 2 + 8 + 3] = '\x7f';  // make's value offset far past the block
  std::string hugeCount = good;
  hugeCount[8 + 2 + 4] = '\xff';  // make's count 0xff0000xx
  // These rows call the tag reader directly because it takes the directory offset as an argument.
  // One offset is 2^64 - 2: adding the two bytes of the entry count wraps round to 0, so a bounds
  // check that adds first would let it pass.
  struct Case {
    const char* name;
    std::string block;
    std::uint64_t directory;
  } cases[] = {
      {"directory offset past the end", good, 1u << 20},
      {"directory offset at the last byte", good, good.size() - 1},
      {"directory offset near 2^64", good, ~0ull - 1},
      {"entries cut off", good.substr(0, 8 + 2 + 12 + 4), 8},
      {"value offset past the end", pastEnd, 8},
      {"huge value count", hugeCount, 8},
      {"zero entries", "MM\0*\0\0\0\x08\0\0"s, 8},
      {"directory pointing at itself", selfLoop, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asciiTag(bytes(c.block), ByteOrder::big, c.directory, 0, makeTag), std::nullopt)
        << c.name;
  }
  // The undamaged block is the control: it gives the make at depth 0, so the rows above fail
  // because of their damage. Starting at depth 3 is already past the limit.
  EXPECT_EQ(asciiTag(bytes(good), ByteOrder::big, 8, 0, makeTag), "NIKON CORPORATION");
  EXPECT_EQ(asciiTag(bytes(good), ByteOrder::big, 8, 3, makeTag), std::nullopt);
}

TEST(CameraSerial, RawPhotoBoxesGiveIdentityAndBodySerial) {
  std::string cmt1 = tiffBlock(Order::little, nikonIfd0);
  std::string cmt2 = tiffBlock(Order::little, {{serialTag, "0231002468\0"s}});
  std::string file = cmtFile(cmt1, cmt2);
  // Make and model come from the first block and the serial from the second, which has it in its
  // directory 0 without an Exif pointer.
  EXPECT_EQ(photo(file), id("NIKON CORPORATION", "NIKON Z 6_2", "0231002468"));
  EXPECT_EQ(CameraSerial::bodySerialOfHead(bytes(file)), "0231002468");

  // Stray "CMT2" bytes before the real box: the photo reader stops at the first, the body
  // serial reader goes on to the real box.
  std::string stray = box("free", "....CMT2" + std::string(40, 'x'));
  std::string withStray = stray + file;
  // Only the serial is lost, since make and model do not depend on "CMT2".
  EXPECT_EQ(photo(withStray), id("NIKON CORPORATION", "NIKON Z 6_2", std::nullopt));
  EXPECT_EQ(CameraSerial::bodySerialOfHead(bytes(withStray)), "0231002468");

  struct Case {
    const char* name;
    std::string file;
  } none[] = {
      {"no boxes", std::string(100, 'a')},
      {"CMT2 at the very start has no size before it", "CMT2" + cmt2},
      {"size of 8 or less", std::string("\0\0\0\x08", 4) + "CMT2" + cmt2},
      {"payload not TIFF", box("CMT2", "XX" + cmt2.substr(2))},
      {"payload shorter than 8 bytes", box("CMT2", "II*\0\x08")},
      {"size past the end is cut to the head", std::string("\x7f\0\0\0", 4) + "CMT2" + "II*\0"s},
  };
  // Both readers get the same bytes, so neither may accept what the other refuses.
  for (const Case& c : none) {
    EXPECT_EQ(CameraSerial::bodySerialOfHead(bytes(c.file)), std::nullopt) << c.name;
    EXPECT_EQ(photo(c.file), std::nullopt) << c.name;
  }
}

TEST(CameraSerial, SidecarIdentity) {
  std::string device = R"(<Device manufacturer="Sony" modelName="ILCE-7M4" serialNo="0012345"/>)";
  EXPECT_EQ(CameraSerial::identityOfText(sidecarXml(device)), id("Sony", "ILCE-7M4", "0012345"));
  std::string shouting = R"(<DEVICE MANUFACTURER="Sony" MODELNAME="ILCE-7M4" SERIALNO="0012345"/>)";
  // Element and attribute names match in either letter case; the values keep theirs.
  EXPECT_EQ(CameraSerial::identityOfText(sidecarXml(shouting)), id("Sony", "ILCE-7M4", "0012345"));
  // The serial of zeros in the attribute counts as absent, so the search goes on to the
  // SerialNumber element, whose text is trimmed of spaces and line breaks.
  std::string zeros = R"(<Device manufacturer="Canon" serialNo="0000"/>)"
                      "\n<SerialNumber>\n  A1B2 \n</SerialNumber>";
  EXPECT_EQ(CameraSerial::identityOfText(sidecarXml(zeros)), id("Canon", std::nullopt, "A1B2"));
  // The stray last byte is not valid UTF-8 and must not spoil the matches before it.
  std::string elements = "<Manufacturer> RED </Manufacturer><ModelName>V-RAPTOR</ModelName>\xff";
  EXPECT_EQ(CameraSerial::identityOfText(elements), id("RED", "V-RAPTOR", std::nullopt));
  // The tag name has to end after "Device"; a longer name that starts the same way is another
  // element.
  EXPECT_EQ(CameraSerial::identityOfText("<Devices manufacturer=\"X\"/>"), std::nullopt);
  EXPECT_EQ(CameraSerial::identityOfText(""), std::nullopt);
}

TEST(CameraSerial, SidecarMatchesBeyondTheFirst64KiBAreNotSeen) {
  // The element is 26 characters long and only 20 are left before the limit, so its end is cut
  // off. With 30 blanks fewer it ends 24 characters before the limit and is found.
  std::string padding(CameraSerial::textHeadSize - 20, ' ');
  EXPECT_EQ(CameraSerial::identityOfText(padding + "<ModelName>FX6</ModelName>"), std::nullopt);
  EXPECT_EQ(CameraSerial::identityOfText(padding.substr(30) + "<ModelName>FX6</ModelName>"),
            id(std::nullopt, "FX6", std::nullopt));
}

TEST(CameraSerial, SidecarFullOfUnclosedDeviceTagsEndsWithNothing) {
  // Without a bound on the matcher's work this text takes seconds per pattern.
  std::string text;
  while (text.size() < CameraSerial::textHeadSize) text += "<Device";
  EXPECT_EQ(CameraSerial::identityOfText(text), std::nullopt);
}

namespace {

std::optional<std::string> mp4ID(std::string_view file) {
  MemoryByteSource source(bytes(file));
  return CameraSerial::cameraIDFromMP4(source);
}

}  // namespace

TEST(CameraSerial, Mp4CameraID) {
  // Each of the 16 bytes becomes two lower-case hex digits. An id of 15 or 17 bytes is refused,
  // not padded or cut, and sixteen zero bytes count as no id.
  EXPECT_EQ(mp4ID(mp4(cameraIDBytes())), "000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(mp4ID(mp4(cameraIDBytes().substr(0, 15))), std::nullopt);
  EXPECT_EQ(mp4ID(mp4(cameraIDBytes() + "x")), std::nullopt);
  EXPECT_EQ(mp4ID(mp4(std::string(16, '\0'))), std::nullopt);
  // "CAME" outside udta, or udta outside moov, is not looked at.
  EXPECT_EQ(mp4ID(box("moov", box("CAME", cameraIDBytes()))), std::nullopt);
  EXPECT_EQ(mp4ID(box("udta", box("CAME", cameraIDBytes()))), std::nullopt);
  // Box types are compared exactly, so "came" is not "CAME".
  EXPECT_EQ(mp4ID(box("moov", box("udta", box("came", cameraIDBytes())))), std::nullopt);
}

TEST(CameraSerial, Mp4BoxSizeForms) {
  std::string came = box("CAME", cameraIDBytes());
  std::string expected = "000102030405060708090a0b0c0d0e0f";
  // The 64-bit form has a header of 16 bytes, not 8. Reading the contents from the wrong place
  // would miss the boxes inside, here on two levels.
  EXPECT_EQ(mp4ID(box("ftyp", "isom") + box64("moov", box64("udta", came))), expected);
  // Size 0: the box runs to the end of its parent.
  std::string toEnd = "\0\0\0\0udta"s + came;
  EXPECT_EQ(mp4ID(box("moov", toEnd)), expected);
  // At the top level the parent is the file, so a moov of size 0 runs to the end of the file.
  EXPECT_EQ(mp4ID(box("free", "") + "\0\0\0\0moov"s + box("udta", came)), expected);
}

TEST(CameraSerial, MalformedBoxesGiveNothing) {
  std::string came = box("CAME", cameraIDBytes());
  std::string udta = box("udta", came);
  std::string pastParent = box("udta", box("free", "x") + came);
  // Byte 11 is the lowest byte of the size of free, after the 8-byte header of udta. The size goes
  // from 9 to 64, while udta has 33 bytes of contents.
  pastParent[11] = '\x40';  // free claims 64 bytes inside a parent that has fewer
  std::string huge64 = "\0\0\0\x01moov"s;
  put64(huge64, ~0ull);
  huge64 += udta;
  std::string small64 = "\0\0\0\x01moov"s;
  // One less than the 16 bytes the header itself takes.
  put64(small64, 15);
  small64 += udta;
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"size below the header", "\0\0\0\x07moov"s + udta},
      {"size 1 but no room for the 64-bit size", "\0\0\0\x01moov"s},
      {"64-bit size below 16", small64},
      {"64-bit size that overflows", huge64},
      {"size past the end of the file", "\0\0\x10\0moov"s + udta},
      {"size past the parent's end, wanted box after it", box("moov", pastParent)},
      {"truncated header", "\0\0\0"s},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mp4ID(c.file), std::nullopt) << c.name;
}

TEST(CameraSerial, BoxSearchGivesUpAfterItsVisitLimit) {
  using CameraSerial::detail::boxVisitLimit;
  using CameraSerial::detail::findBox;
  std::string file;
  // With one box fewer than the limit in front, moov is the last box the search may visit. One
  // more filler, below, puts it just out of reach.
  for (std::uint64_t i = 0; i < boxVisitLimit - 1; ++i) file += "\0\0\0\x08skip"s;
  std::string found = file + box("moov", "");
  MemoryByteSource within(bytes(found));
  EXPECT_TRUE(findBox("moov", within, 0, found.size()));
  std::string tooFar = file + "\0\0\0\x08skip"s + box("moov", "");
  MemoryByteSource beyond(bytes(tooFar));
  EXPECT_FALSE(findBox("moov", beyond, 0, tooFar.size()));
}

TEST(CameraSerial, LargeMp4IsIdentifiedFromBoxHeadersAlone) {
  // moov after a 4 GiB media box, in a sparse file: only headers and the id may be read.
  test::TempDir dir;
  auto path = dir / "C0001.MP4";
  std::string head = box("ftyp", "isom\0\0\0\0isomiso2"s) + "\0\0\0\x01mdat"s;
  // The size counts its own 16 header bytes and is above 2^32, so it needs the 64-bit form.
  const std::uint64_t mdatSize = (4ull << 30) + 16;
  put64(head, mdatSize);
  std::string moov =
      box("moov", box("mvhd", std::string(100, '\0')) + box("udta", box("CAME", cameraIDBytes())));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  // The head ends with the 16-byte mdat header, so mdat starts at head.size() - 16 = 24 and moov
  // follows mdatSize bytes later.
  off_t moovAt = static_cast<off_t>(head.size() - 16 + mdatSize);
  // Writing far past the end leaves a hole, so the file takes up little space on a file system
  // with sparse files.
  ASSERT_EQ(::pwrite(fd, moov.data(), moov.size(), moovAt), static_cast<ssize_t>(moov.size()));
  ::close(fd);

  auto file = FileByteSource::open(path);
  ASSERT_TRUE(file);
  // Sits between the reader and the file and counts each read, which shows whether the contents of
  // mdat were touched.
  CountingByteSource counting(*file);
  EXPECT_EQ(CameraSerial::cameraIDFromMP4(counting), "000102030405060708090a0b0c0d0e0f");
  // ftyp, mdat, moov, mvhd, udta and CAME headers, then the id.
  EXPECT_EQ(counting.reads, 7u);
  // A header is at most 16 bytes and so is the id, which allows 7 * 16 = 112 bytes in total.
  EXPECT_LE(counting.bytesRead, 7u * 16);
  EXPECT_EQ(CameraSerial::cameraIDFromMP4(path), "000102030405060708090a0b0c0d0e0f");
}

TEST(CameraSerial, FilesThatCannotBeReadGiveNothingWithoutBlocking) {
  test::TempDir dir;
  auto fifo = dir / "pipe.jpg";
  // A plain open of a pipe for reading waits for a writer, and none ever comes here, so a reader
  // that does not guard against this would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const auto& path : {dir / "missing.jpg", dir.path(), fifo}) {
    EXPECT_EQ(CameraSerial::identity(path), std::nullopt) << path;
    EXPECT_EQ(CameraSerial::bodySerial(path), std::nullopt) << path;
    EXPECT_EQ(CameraSerial::identityFromText(path), std::nullopt) << path;
    EXPECT_EQ(CameraSerial::cameraIDFromMP4(path), std::nullopt) << path;
  }
}

TEST(CameraSerial, FileReadersAndTheIdentityCommand) {
  test::TempDir dir;
  test::writeFile(dir / "a.jpg", jpegWithExif(tiffBlock(Order::big, nikonIfd0, nikonExif)));
  test::writeFile(dir / "a.cr3", cmtFile(tiffBlock(Order::big, nikonIfd0),
                                         tiffBlock(Order::big, {{serialTag, "77\0"s}})));
  test::writeFile(dir / "a.xml", sidecarXml(R"(<Device manufacturer="Sony" modelName="FX3"/>)"));
  test::writeFile(dir / "a.mp4", mp4(cameraIDBytes(), 1000));
  test::writeFile(dir / "a.txt", "nothing here");
  EXPECT_EQ(CameraSerial::identity(dir / "a.jpg"),
            id("NIKON CORPORATION", "NIKON Z 6_2", "6012345"));
  EXPECT_EQ(CameraSerial::bodySerial(dir / "a.cr3"), "77");
  EXPECT_EQ(CameraSerial::identityFromText(dir / "a.xml"), id("Sony", "FX3", std::nullopt));
  EXPECT_EQ(CameraSerial::cameraIDFromMP4(dir / "a.mp4"), "000102030405060708090a0b0c0d0e0f");

  // The serial shows up twice because the tool reports the body serial reader and the photo reader
  // separately, and both find it in this file.
  auto cr3 = test::runTool("identity " + test::shellQuote((dir / "a.cr3").string()));
  EXPECT_EQ(cr3.status, 0);
  EXPECT_EQ(
      cr3.out,
      "{\n  \"bodySerial\" : \"77\",\n  \"photo\" : {\n    \"make\" : \"NIKON CORPORATION\",\n"
      "    \"model\" : \"NIKON Z 6_2\",\n    \"serial\" : \"77\"\n  }\n}\n");
  auto mp4 = test::runToolOk("identity " + test::shellQuote((dir / "a.mp4").string()));
  // Looks only for the camera id, so other keys in the output are left open.
  EXPECT_NE(mp4.out.find("\"cameraID\" : \"000102030405060708090a0b0c0d0e0f\""), std::string::npos);
  EXPECT_EQ(test::runToolOk("identity " + test::shellQuote((dir / "a.txt").string())).out,
            "none\n");
  EXPECT_EQ(test::runTool("identity").status, 2);
}
