// A JPEG's head: read up to its scan, and a photo's facts from it the same as from the whole file.

#include "engine/media/jpeg_head.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "devices/devices_fixture.hpp"
#include "engine/core/unique_fd.hpp"
#include "engine/media/capture_metadata.hpp"

namespace vessik::media {
namespace {

namespace fs = std::filesystem;

std::string segment(unsigned char marker, const std::string& body) {
  const std::size_t length = body.size() + 2;
  return std::string{'\xff', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xff)} +
         body;
}

std::string comment(std::size_t size, char fill) { return segment(0xFE, std::string(size, fill)); }

JpegHead headOf(const fs::path& file, std::string& head, std::size_t bound = std::size_t{4} << 20) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  return readJpegHead(fd.get(), head, bound);
}

class JpegHeads : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string tagged;    // a small JPEG with a date, a position and a camera in its Exif
  std::size_t scan = 0;  // where its start-of-scan marker begins

  void SetUp() override {
    test::writeTaggedJpeg(dir / "tagged.jpg",
                          {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                            {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                            {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                            {"Exif.Image.Make", "Canon"}}});
    tagged = test::readFile(dir / "tagged.jpg");
    scan = tagged.rfind("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
  }
};

// Every shape of file: the head is read up to the scan (or the file's end), and the facts read
// from it are those of the whole file, nothing where the whole file answers nothing.
TEST_F(JpegHeads, FactsFromTheHeadAreTheWholeFilesFacts) {
  struct Case {
    const char* name;
    std::string bytes;
    JpegHead kind;
    std::size_t headSize;  // 0: the whole file
    bool facts;
  };
  const std::string scanData(1 << 20, '\x5a');
  const std::string padded =
      tagged.substr(0, 2) + comment(60000, 'c') + segment(0xE0, "JFIF") + tagged.substr(2);
  // Junk between two segments and fill bytes before a marker, as some writers leave them.
  std::string junk = tagged;
  junk.insert(scan, "\x01\x02\xff\xff");
  const std::vector<Case> cases = {
      {"as written", tagged, JpegHead::read, scan + 4, true},
      {"a megabyte of picture", tagged + scanData, JpegHead::read, scan + 4, true},
      {"comments before the Exif", padded + scanData, JpegHead::read,
       scan + 4 + padded.size() - tagged.size(), true},
      {"junk and fill before the scan", junk + scanData, JpegHead::read, scan + 8, true},
      {"ends before its scan", tagged.substr(0, scan), JpegHead::read, 0, true},
      {"ends inside its Exif", tagged.substr(0, 40), JpegHead::read, 0, false},
      {"a segment shorter than its length",
       tagged.substr(0, 2) + std::string("\xff\xe1\x00\x01", 4) + tagged.substr(2),
       JpegHead::readFile, 0, false},
      {"not a JPEG", "II*\0" + tagged, JpegHead::notJpeg, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "case.jpg";
    test::writeFile(file, c.bytes);
    std::string head = "left from the file before";
    EXPECT_EQ(headOf(file, head), c.kind);
    if (c.kind == JpegHead::read) {
      EXPECT_EQ(head.size(), c.headSize ? c.headSize : c.bytes.size());
      EXPECT_EQ(head, c.bytes.substr(0, head.size()));
    }
    const auto fromFile = readPhotoFacts(file);
    EXPECT_EQ(fromFile, readPhotoFactsFromBytes(c.bytes));
    EXPECT_EQ(fromFile && fromFile->dateTimeOriginal.text, c.facts);
  }
}

// A head longer than the bound is not read whole: the file itself is read, with the same facts.
TEST_F(JpegHeads, AHeadPastTheBoundIsReadFromTheFile) {
  std::string big = tagged.substr(0, 2);
  for (int i = 0; i < 70; ++i) big += comment(65000, static_cast<char>('a' + i % 26));
  big += tagged.substr(2);
  const fs::path file = dir / "big.jpg";
  test::writeFile(file, big);
  std::string head;
  EXPECT_EQ(headOf(file, head, 1 << 20), JpegHead::readFile);
  EXPECT_LE(head.size(), std::size_t{1} << 20);
  EXPECT_EQ(headOf(file, head), JpegHead::readFile);  // over 4 MiB before the scan
  const auto facts = readPhotoFacts(file);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->dateTimeOriginal.text, std::optional<std::string>("2024:05:01 10:00:00"));
  EXPECT_EQ(facts, readPhotoFactsFromBytes(big));
}

}  // namespace
}  // namespace vessik::media
