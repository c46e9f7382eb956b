/*
 * Checks the flags raised for files that deserve a second look: near duplicates, black or blurred
 * pictures, very short clips and empty files. Photos, clips and plain files are written to a
 * temporary folder and passed to the check as a list, whose order the flags follow. Single
 * pictures and the search for empty files on a card are tested directly. A RunControl that is
 * already stopped ends the check without flags.
 */
#include "engine/notes/review_check.hpp"

#include <gtest/gtest.h>

#include "engine/backup/records/run_control.hpp"
#include "support/media_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::FakeRecogniser;
using test::TempDir;

// The day is fixed, so photos made with it differ in time of day alone.
test::Tags takenAt(const std::string& time) {
  return {.make = {}, .model = {}, .dateTimeOriginal = "2024:05:03 " + time, .orientation = 0};
}

TEST(ReviewFlag, JsonHasThreeRequiredKeys) {
  ReviewFlag flag{"/a/b.mov", ReviewFlag::Reason::tooShort, "0.8 s"};
  // Keys come out in alphabetical order, whatever the order of the struct's fields.
  EXPECT_EQ(json::writeLine(toJson(flag)),
            "{\"detail\":\"0.8 s\",\"path\":\"/a/b.mov\",\"reason\":\"tooShort\"}");
  EXPECT_EQ(reviewFlagFromJson(toJson(flag)), flag);
  // All three keys are there; it is the unknown reason "odd" that can't be decoded.
  EXPECT_THROW(
      reviewFlagFromJson(json::parse("{\"path\":\"a\",\"reason\":\"odd\",\"detail\":\"\"}")),
      json::DecodeError);
}

TEST(ReviewCheck, SameShotChainsAndBreaks) {
  TempDir dir;
  FakeRecogniser recogniser;
  const cv::Mat scene = test::scene(800, 600, 3);
  cv::Mat other(600, 800, CV_8UC3, cv::Scalar(20, 200, 60));
  cv::randu(other(cv::Rect(0, 0, 800, 300)), 0, 255);
  // p2 and p3 follow 3 s and 2 s after the photo before them and are flagged. The same scene in
  // late.jpg comes 11 s after p3, which is too long a gap, so it starts a new chain.
  const auto p1 = test::writePhoto(dir / "p1.jpg", scene, takenAt("10:00:00"));
  const auto p2 = test::writePhoto(dir / "p2.jpg", scene, takenAt("10:00:03"));
  const auto p3 = test::writePhoto(dir / "p3.jpg", scene, takenAt("10:00:05"));
  const auto late = test::writePhoto(dir / "late.jpg", scene, takenAt("10:00:16"));
  const auto dark = test::writePhoto(
      dir / "dark.jpg", cv::Mat(600, 800, CV_8UC3, cv::Scalar(2, 2, 2)), takenAt("10:00:17"));
  const auto after = test::writePhoto(dir / "after.jpg", scene, takenAt("10:00:18"));
  // Just one second after the photo before it, but another picture: closeness in time alone isn't
  // enough.
  const auto different = test::writePhoto(dir / "diff.jpg", other, takenAt("10:00:19"));

  auto flags = ReviewCheck::check({p1, p2, p3, late, dark, after, different}, recogniser);
  ASSERT_EQ(flags.size(), 4u);
  EXPECT_EQ(flags[0], (ReviewFlag{p2.string(), ReviewFlag::Reason::nearDuplicate, "p1.jpg"}));
  // Each link names the photo directly before it, not the first of the series, so p3 points to p2
  // and not p1.
  EXPECT_EQ(flags[1], (ReviewFlag{p3.string(), ReviewFlag::Reason::nearDuplicate, "p2.jpg"}));
  EXPECT_EQ(flags[2].reason, ReviewFlag::Reason::black);
  EXPECT_EQ(flags[2].path, dark.string());
  // Pixels of 2 out of 255 are about 0.008, shown with two decimals.
  EXPECT_EQ(flags[2].detail, "brightness 0.01");
  // The black photo is passed over: the next photo is compared with the one before it.
  EXPECT_EQ(flags[3], (ReviewFlag{after.string(), ReviewFlag::Reason::nearDuplicate, "late.jpg"}));
  EXPECT_TRUE(ReviewCheck::check({}, recogniser).empty());
}

TEST(ReviewCheck, StillFlagNeedsSizeForBlur) {
  cv::Mat soft;
  cv::GaussianBlur(test::scene(800, 600), soft, cv::Size(0, 0), 8);
  auto image = [](const cv::Mat& m) {
    media::Image out;
    out.width = m.cols;
    out.height = m.rows;
    // Copies the pixels as one block, which needs a Mat without gaps between its rows. A view into
    // part of a larger Mat would not do.
    out.bgr.assign(m.data, m.data + m.total() * 3);
    return out;
  };
  cv::Mat small200, small256;
  cv::resize(soft, small200, cv::Size(200, 150), 0, 0, cv::INTER_AREA);
  cv::resize(soft, small256, cv::Size(256, 192), 0, 0, cv::INTER_AREA);
  // Shrinking makes a soft picture look sharper, so both are blurred again. They are then equally
  // soft, and the size decides: 200 pixels wide gets no flag, 256 does.
  cv::GaussianBlur(small200, small200, cv::Size(0, 0), 3);
  cv::GaussianBlur(small256, small256, cv::Size(0, 0), 3);
  EXPECT_FALSE(ReviewCheck::stillFlag(image(small200), "/x.jpg"));
  auto flag = ReviewCheck::stillFlag(image(small256), "/x.jpg");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->reason, ReviewFlag::Reason::blurry);
  EXPECT_TRUE(flag->detail.starts_with("sharpness "));
}

TEST(ReviewCheck, ClipsEmptyVanishedAndUnreadableFiles) {
  TempDir dir;
  FakeRecogniser recogniser;
  ASSERT_TRUE(test::writeClip(dir / "short.mp4", 0.84, "testsrc=size=320x240:rate=25"));
  ASSERT_TRUE(test::writeClip(dir / "black.mov", 3, "color=black:size=320x240:rate=10"));
  ASSERT_TRUE(test::writeClip(dir / "fine.mov", 3, "testsrc=size=320x240:rate=10"));
  test::writeFile(dir / "empty.txt", "");
  test::writeFile(dir / "notes.txt", "words");
  // Looking this name up fails with an error, which is not the same as a file that is gone:
  // gone.jpg is passed over without a flag, while this one is reported.
  const fs::path unreadable = dir / std::string(300, 'x');  // a name too long to look up
  auto flags =
      ReviewCheck::check({dir / "short.mp4", dir / "black.mov", dir / "fine.mov", dir / "empty.txt",
                          dir / "notes.txt", dir / "gone.jpg", unreadable},
                         recogniser);
  ASSERT_EQ(flags.size(), 4u);
  EXPECT_EQ(flags[0],
            (ReviewFlag{(dir / "short.mp4").string(), ReviewFlag::Reason::tooShort, "0.8 s"}));
  EXPECT_EQ(flags[1].reason, ReviewFlag::Reason::black);
  EXPECT_EQ(flags[2],
            (ReviewFlag{(dir / "empty.txt").string(), ReviewFlag::Reason::empty, "0 bytes"}));
  EXPECT_EQ(flags[3], (ReviewFlag{unreadable.string(), ReviewFlag::Reason::empty,
                                  ReviewCheck::unreadableDetail}));

  RunControl control;
  // Stopped before the start, so even a file flagged above yields nothing.
  control.stop();
  EXPECT_TRUE(ReviewCheck::check({dir / "empty.txt"}, recogniser, &control).empty());
}

TEST(ReviewCheck, EmptyFilesOnACard) {
  TempDir card;
  // Files starting with "._" are macOS companions of the real file and are skipped even when
  // empty. The empty text file isn't reported either, and IMG_0003.JPG has content.
  test::writeFile(card / "DCIM/._IMG_0001.JPG", "");
  test::writeFile(card / "DCIM/IMG_0002.JPG", "");
  test::writeFile(card / "DCIM/IMG_0001.JPG", "");
  test::writeFile(card / "DCIM/C0001.MP4", "");
  test::writeFile(card / "NOTES.TXT", "");
  test::writeFile(card / "DCIM/IMG_0003.JPG", "data");
  auto flags = ReviewCheck::emptyFiles(card.path());
  ASSERT_EQ(flags.size(), 3u);
  // The result is sorted by path, not by the order in which the files were made.
  EXPECT_EQ(flags[0].path, (card / "DCIM/C0001.MP4").string());
  EXPECT_EQ(flags[1].path, (card / "DCIM/IMG_0001.JPG").string());
  EXPECT_EQ(flags[2].path, (card / "DCIM/IMG_0002.JPG").string());
  EXPECT_EQ(flags[2].detail, "on the card, not copied");
  // A folder that doesn't exist gives an empty list and no exception.
  EXPECT_TRUE(ReviewCheck::emptyFiles(card / "missing").empty());
}

}  // namespace
}  // namespace vessik
