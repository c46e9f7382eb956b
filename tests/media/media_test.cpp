/*
 * Checks the media readers one at a time against small fixtures with known answers: photo
 * thumbnails and metadata, clip details and grabbed frames, then the brightness and sharpness
 * measures on pictures built in memory. File tests write into their own temporary folder, so they
 * share no state and can run in any order. Damaged inputs are mostly made by cutting or
 * overwriting the bytes of a good fixture, so that fixture has to be written and read back first.
 * A reader reports failure by giving an empty result, not by throwing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/media/clip_reader.hpp"
#include "engine/media/image_decode.hpp"
#include "engine/media/image_measures.hpp"
#include "engine/media/image_metadata.hpp"
#include "support/media_fixtures.hpp"
#include "support/test_support.hpp"

namespace vessik::media {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Three bytes a pixel with no padding between rows. Widening the width first makes the whole
// product a size_t: 2000 x 10 gives 60,000 bytes.
Image solid(int width, int height, unsigned char value) {
  Image image;
  image.width = width;
  image.height = height;
  image.bgr.assign(static_cast<std::size_t>(width) * height * 3, value);
  return image;
}

TEST(ImageDecode, ThumbnailIsUprightAndAtMost1024) {
  TempDir dir;
  const auto plain = test::writePhoto(dir / "a.jpg", test::scene(4000, 3000));
  auto thumb = decodeThumbnail(plain, 1024);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 1024);
  EXPECT_EQ(thumb->height, 768);
  EXPECT_EQ(thumb->bgr.size(), 1024u * 768 * 3);

  // Exif orientation 6 means the stored picture needs a quarter turn to stand upright, so 4000 x
  // 3000 is shown as 3000 x 4000 and fits 1024 as 768 x 1024.
  const auto turned = test::writePhoto(
      dir / "b.jpg", test::scene(4000, 3000),
      test::Tags{.make = {}, .model = {}, .dateTimeOriginal = {}, .orientation = 6});
  thumb = decodeThumbnail(turned, 1024);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 768);
  EXPECT_EQ(thumb->height, 1024);

  const auto png = test::writePhoto(dir / "c.png", test::scene(300, 200));
  thumb = decodeThumbnail(png, 1024);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 300);  // never scaled up
  EXPECT_EQ(thumb->height, 200);
}

TEST(ImageDecode, DamagedAndHostileFilesGiveNothing) {
  TempDir dir;
  const auto good = test::writePhoto(dir / "good.jpg", test::scene(640, 480));
  const std::string bytes = test::readFile(good);
  test::writeFile(dir / "truncated.jpg", bytes.substr(0, bytes.size() / 3));
  std::string noise(50000, '\0');
  // The same bytes on every run: 0, 138, 25 and so on. The remainder never passes 250, so no 0xFF,
  // and with it no JPEG marker, can turn up by chance.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) % 251);
  for (const char* name : {"noise.jpg", "noise.png", "noise.heic", "noise.dng", "noise.tif"}) {
    test::writeFile(dir / name, noise);
  }
  test::writeFile(dir / "empty.jpg", "");
  // A JPEG whose frame header claims 65535 x 65535 pixels.
  std::string huge = bytes;
  // Finds the first frame header (0xC0 to 0xCF, but not 0xC4, which holds Huffman tables). After
  // the two marker bytes come two of length and one of precision, so height sits at i + 5 and
  // width at i + 7. The bound keeps i + 8 inside the string.
  for (std::size_t i = 0; i + 9 < huge.size(); ++i) {
    if (static_cast<unsigned char>(huge[i]) == 0xFF &&
        (static_cast<unsigned char>(huge[i + 1]) & 0xF0) == 0xC0 &&
        static_cast<unsigned char>(huge[i + 1]) != 0xC4) {
      huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = static_cast<char>(0xFF);
      break;
    }
  }
  test::writeFile(dir / "huge.jpg", huge);
  // A PNG whose header claims 100,000 x 100,000 pixels.
  const std::string png = test::readFile(test::writePhoto(dir / "p.png", test::scene(64, 64)));
  std::string hugePng = png;
  // Big-endian 0x000186A0, which is 100,000. A PNG has an 8-byte signature, then the first chunk's
  // length and type, so width starts at byte 16 and height at byte 20.
  const char claim[] = {0, 1, static_cast<char>(0x86), static_cast<char>(0xA0)};
  std::copy(claim, claim + 4, hugePng.begin() + 16);
  std::copy(claim, claim + 4, hugePng.begin() + 20);
  test::writeFile(dir / "huge.png", hugePng);

  for (const char* name : {"noise.jpg", "noise.png", "noise.heic", "noise.dng", "noise.tif",
                           "empty.jpg", "huge.jpg", "huge.png", "missing.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(decodeThumbnail(dir / name, 1024));
    EXPECT_NO_THROW(readImageMetadata(dir / name));
  }
  // A third of a JPEG may still yield a partial picture, so either result is accepted; only an
  // exception fails.
  EXPECT_NO_THROW(decodeThumbnail(dir / "truncated.jpg", 1024));
}

TEST(ImageMetadata, MakeModelDateAndSize) {
  TempDir dir;
  const auto file = test::writePhoto(
      dir / "a.jpg", test::scene(640, 480),
      {.make = "SONY ", .model = "ILCE-7M4", .dateTimeOriginal = "2024:05:03 10:15:00"});
  auto metadata = readImageMetadata(file);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->width, 640);
  EXPECT_EQ(metadata->height, 480);
  // The fixture's make ends in a space, which the reader has to trim.
  EXPECT_EQ(metadata->make, "SONY");
  EXPECT_EQ(metadata->model, "ILCE-7M4");
  EXPECT_EQ(metadata->dateTimeOriginal, "2024:05:03 10:15:00");
  // Exif's date carries no zone here and is read as if it were UTC. Dashes in the date, or fields
  // left blank, give nothing.
  EXPECT_EQ(exifDateTime("2024:05:03 10:15:00"), parseIso8601("2024-05-03T10:15:00Z"));
  EXPECT_FALSE(exifDateTime("2024-05-03 10:15:00"));
  EXPECT_FALSE(exifDateTime("    :  :     :  :  "));
  EXPECT_FALSE(readImageMetadata(dir / "missing.jpg"));
}

TEST(ClipReader, DurationSizeSoundAndRotation) {
  TempDir dir;
  ASSERT_TRUE(test::writeClip(dir / "a.mp4", 3, "testsrc=size=320x240:rate=10", true));
  // A white square in the top left corner, shown turned a quarter counter-clockwise.
  ASSERT_TRUE(test::writeClip(
      dir / "turned.mov", 2,
      "color=black:size=320x240:rate=10,drawbox=x=0:y=0:w=40:h=40:color=white:t=fill", false, 90));
  auto info = readClipInfo(dir / "a.mp4");
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->seconds, 3, 0.1);
  EXPECT_TRUE(info->hasVideo);
  EXPECT_EQ(info->width, 320);
  EXPECT_EQ(info->height, 240);
  EXPECT_EQ(info->audioTracks, 1);

  info = readClipInfo(dir / "turned.mov");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 240);
  EXPECT_EQ(info->height, 320);
  EXPECT_EQ(info->audioTracks, 0);

  // The shown size of 240 x 320 fits 160 as 120 x 160, so the 40-pixel square shrinks to about 20
  // and covers rows 140 to 159 at the left.
  FrameGrabber grabber(dir / "turned.mov", 160);
  ASSERT_TRUE(grabber.ready());
  auto frame = grabber.grab(1.0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 120);
  EXPECT_EQ(frame->height, 160);
  auto at = [&](int x, int y) { return frame->bgr[(static_cast<std::size_t>(y) * 120 + x) * 3]; };
  EXPECT_GT(at(3, 156), 200);  // bottom left, as the ffmpeg command shows it
  EXPECT_LT(at(3, 3), 50);
  // Asks for an earlier time than the last grab, so the grabber must be able to go back.
  EXPECT_TRUE(grabber.grab(0.1));
}

TEST(ClipReader, DamagedClipsGiveNothing) {
  TempDir dir;
  ASSERT_TRUE(test::writeClip(dir / "a.mp4", 3, "testsrc=size=320x240:rate=10", true));
  const std::string bytes = test::readFile(dir / "a.mp4");
  test::writeFile(dir / "truncated.mp4", bytes.substr(0, bytes.size() / 2));
  test::writeFile(dir / "head.mp4", bytes.substr(0, 64));
  test::writeFile(dir / "empty.mov", "");
  test::writeFile(dir / "noise.mov", std::string(4096, '\x5a'));
  for (const char* name : {"truncated.mp4", "head.mp4", "empty.mov", "noise.mov", "none.mov"}) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW({
      auto info = readClipInfo(dir / name);
      FrameGrabber grabber(dir / name, 512);
      for (double t : {0.0, 1.0, 2.5, 1e9, -5.0, std::nan("")}) grabber.grab(t);
      if (info) {
        EXPECT_TRUE(std::isfinite(info->seconds));
      }
    });
  }
  EXPECT_FALSE(readClipInfo(dir / "noise.mov"));
  EXPECT_FALSE(readClipInfo(dir / "empty.mov"));
}

TEST(ImageMeasures, BrightnessAndSharpness) {
  EXPECT_DOUBLE_EQ(brightness(solid(100, 50, 0)), 0);
  EXPECT_DOUBLE_EQ(brightness(solid(100, 50, 255)), 1);
  // 51 / 255 is 0.2.
  EXPECT_NEAR(brightness(solid(2000, 10, 51)), 0.2, 1e-9);
  EXPECT_DOUBLE_EQ(brightness(Image{}), 1);
  EXPECT_DOUBLE_EQ(sharpness(solid(600, 400, 90)), 0);
  // Two columns leave no interior pixel to measure, so sharpness is infinite, as for an empty
  // picture.
  EXPECT_TRUE(std::isinf(sharpness(solid(2, 100, 9))));
  EXPECT_TRUE(std::isinf(sharpness(Image{})));

  // A single bright pixel in the middle of a 3x3 copy: L is 4 x 255 at the one interior pixel.
  Image dot = solid(3, 3, 0);
  // Pixel 4 of a 3 x 3 picture is row 1, column 1: the centre.
  for (int c = 0; c < 3; ++c) dot.bgr[4 * 3 + c] = 255;
  EXPECT_DOUBLE_EQ(sharpness(dot), 0);  // one interior pixel: no spread
  auto grey = greyPixels(dot, 512);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->bytes[4], 255);

  cv::Mat sharp = test::scene(800, 600);
  cv::Mat blurred;
  cv::GaussianBlur(sharp, blurred, cv::Size(0, 0), 6);
  auto toImage = [](const cv::Mat& m) {
    Image out;
    out.width = m.cols;
    out.height = m.rows;
    // Copies the pixels as one block, which needs an 8-bit, three-channel Mat whose rows follow
    // each other without gaps.
    out.bgr.assign(m.data, m.data + m.total() * 3);
    return out;
  };
  EXPECT_GT(sharpness(toImage(sharp)), 30);
  EXPECT_LT(sharpness(toImage(blurred)), 30);
}

}  // namespace
}  // namespace vessik::media
