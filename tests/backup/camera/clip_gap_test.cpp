/*
 * Checks how missing numbers are found in runs of camera file names. The first test feeds lists of
 * paths and a preset to ClipGap::find and compares the gaps. The second checks what
 * ClipGap::clipNumber reads from a single name: the key of its run, its number and its digit
 * count. Names with different keys belong to different runs, so no gap is reported between them.
 */
#include "engine/backup/camera/clip_gap.hpp"

#include <gtest/gtest.h>

using namespace vessik;

namespace {
// Keeps three extensions, so a CR3 file between two JPG files does not fill the gap at its number.
const CameraPreset jpegs("test", "Test", "", {"jpg", "mp4", "mxf"}, {});
}  // namespace

TEST(ClipGapFind, GapsTable) {
  struct Case {
    const char* what;
    const CameraPreset& preset;
    std::vector<std::string> paths;
    // A gap holds the first missing number, the last missing number and the digit count: clips
    // 0045 and 0048 give {46, 47, 4}.
    std::vector<ClipGap> gaps;
  };
  const Case cases[] = {
      {"phones are never searched", CameraPreset::iphone(), {"IMG_0001.JPG", "IMG_0005.JPG"}, {}},
      {"GoPro chapters share their clip's number",
       CameraPreset::gopro(),
       {"DCIM/100GOPRO/GX010045.MP4", "DCIM/100GOPRO/GX020045.MP4", "DCIM/100GOPRO/GX010048.MP4"},
       {{46, 47, 4}}},
      {"GoPro photos and clips are one run",
       CameraPreset::gopro(),
       {"GOPR0045.JPG", "GX010047.MP4"},
       {{46, 46, 4}}},
      {"GoPro helpers do not close a gap",
       CameraPreset::gopro(),
       {"GX010045.MP4", "GL010046.LRV", "GX010047.MP4"},
       {{46, 46, 4}}},
      {"other GoPro names have no number",
       CameraPreset::gopro(),
       {"GX010045.MP4", "GA010046.MP4", "GX01046.MP4", "GX010047.MP4"},
       {{46, 46, 4}}},
      {"one missing photo", jpegs, {"IMG_0001.JPG", "IMG_0003.JPG"}, {{2, 2, 4}}},
      {"a step of 101 is no gap", jpegs, {"IMG_0001.JPG", "IMG_0102.JPG"}, {}},
      {"a step of 100 is", jpegs, {"IMG_0001.JPG", "IMG_0101.JPG"}, {{2, 100, 4}}},
      {"four and five digits are two runs", jpegs, {"IMG_0001.JPG", "IMG_00003.JPG"}, {}},
      {"six digits have no number", jpegs, {"IMG_123456.JPG", "IMG_123458.JPG"}, {}},
      {"a letter after the digits", jpegs, {"A001C002.MXF", "A001C004.MXF"}, {}},
      {"a space before the digits", jpegs, {"CLIP 0001.MP4", "CLIP 0003.MP4"}, {}},
      {"folders do not split a run; repeats count once",
       jpegs,
       {"DCIM/100/IMG_0001.JPG", "DCIM/101/IMG_0004.JPG", "DCIM/101/IMG_0001.JPG"},
       {{2, 3, 4}}},
      {"only kept extensions count",
       jpegs,
       {"IMG_0001.JPG", "IMG_0002.CR3", "IMG_0003.JPG"},
       {{2, 2, 4}}},
      {"case does not split a run", jpegs, {"img_0001.jpg", "IMG_0003.JPG"}, {{2, 2, 4}}},
      {"runs in key order, numbers ascending",
       jpegs,
       {"IMG_0010.JPG", "DSC00005.JPG", "IMG_0001.JPG", "DSC00001.JPG", "IMG_0005.JPG",
        "DSC00003.JPG"},
       {{2, 2, 5}, {4, 4, 5}, {2, 4, 4}, {6, 9, 4}}},
      {"digits alone, empty prefix", jpegs, {"0001.JPG", "0003.JPG"}, {{2, 2, 4}}},
      {"no numbered names", jpegs, {"notes.JPG", "A.MP4"}, {}},
      {"no names", jpegs, {}, {}},
  };
  for (const auto& c : cases) {
    // The whole list is compared, so order counts too. In the key order case the DSC gaps come
    // before the IMG_ ones, although an IMG_ file is listed first.
    EXPECT_EQ(ClipGap::find(c.paths, c.preset), c.gaps) << c.what;
  }
}

TEST(ClipGapNumbers, KeysNumbersAndDigits) {
  using N = ClipGap::Numbered;
  // The key is the prefix in upper case, then "#" and the digit count. The count keeps IMG_0001
  // and IMG_00003 in separate runs.
  EXPECT_EQ(ClipGap::clipNumber("DSC01234.JPG", jpegs), (N{"DSC#5", 1234, 5}));
  EXPECT_EQ(ClipGap::clipNumber("IMG_0042.JPG", jpegs), (N{"IMG_#4", 42, 4}));
  EXPECT_EQ(ClipGap::clipNumber("c-0042.mp4", jpegs), (N{"C-#4", 42, 4}));
  // All numbered GoPro names share one key, whatever their prefix. The two digits after the
  // letters are the chapter and are left out, so GX010045 and GX020045 are both clip 45.
  EXPECT_EQ(ClipGap::clipNumber("GH020045.MP4", CameraPreset::gopro()), (N{"gopro", 45, 4}));
  // The extension is not part of the key, and a name without one still has a number.
  EXPECT_EQ(ClipGap::clipNumber("IMG0042", jpegs), (N{"IMG#4", 42, 4}));
  // With the GoPro preset only its own name patterns are read, so an ordinary photo name has no
  // number.
  EXPECT_EQ(ClipGap::clipNumber("IMG_0042.JPG", CameraPreset::gopro()), std::nullopt);
  EXPECT_EQ(ClipGap::clipNumber("IMG.0042.JPG", jpegs), std::nullopt);  // a dot before them
  // Digits of other scripts match as digits but do not read as a number.
  EXPECT_EQ(ClipGap::clipNumber("IMG_\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4.JPG", jpegs), std::nullopt);
}
