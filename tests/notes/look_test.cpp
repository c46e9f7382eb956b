/*
 * Pins down how a photo or clip is turned into the fields of a FileNote. Recognition results are
 * filtered into a Tally, which gathers over several frames, and finishLook then rounds and trims
 * that tally into the note. The photo and clip looks run the same path from real media files
 * written to a temporary folder, with a fake recogniser supplying the answers and counting its
 * calls. Digit masking, the text-keeping rule and the choice of clip frames are checked on their
 * own with plain values.
 */
#include "engine/notes/look.hpp"

#include <gtest/gtest.h>

#include "engine/notes/library_notes.hpp"
#include "support/media_fixtures.hpp"

namespace vessik {
namespace {

using LibraryNotes::Tally;
using test::FakeRecogniser;
using test::TempDir;

// Mid-grey pixels, three bytes each. The cast comes first so that the multiplication is done in
// std::size_t and not in int.
media::Image blank(int w = 100, int h = 100) {
  media::Image image;
  image.width = w;
  image.height = h;
  image.bgr.assign(static_cast<std::size_t>(w) * h * 3, 128);
  return image;
}

TEST(Look, MaskDigits) {
  // Six digits are the least that get masked, and the last four stay readable. A single space, dot
  // or hyphen keeps a run going, so "1 2 3 4 5 6 7" counts as seven digits, while the double
  // spaces in "12  34  56" split it into short runs that stay as they are. Letters touching a run
  // don't protect it.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"Call 555-123-4567", "Call ••••4567"},
      {"12345", "12345"},
      {"123456", "••••3456"},
      {"12  34  56", "12  34  56"},
      {"1 2 3 4 5 6 7", "••••4567"},
      {"IBAN 12.34.56.78 and 99", "IBAN ••••5678 and 99"},
      {"a1234567b 7654321", "a••••4567b ••••4321"},
      {"no digits", "no digits"},
      {"", ""},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(LibraryNotes::maskDigits(in), out) << in;
}

TEST(Look, VisionFiltersLabelsAndTexts) {
  FakeRecogniser recogniser;
  // Underscores in label names become spaces, "object" and "structure" are dropped despite high
  // scores, and so is "beach" at 0.19. The repeated "dog" keeps its higher score, 0.7.
  recogniser.answer = [](const media::Image&) {
    media::Recognition r;
    r.labels = {{"printed_page", 0.5}, {"object", 0.9}, {"beach", 0.19},
                {"dog", 0.4},          {"dog", 0.7},    {"structure", 0.99}};
    // Texts are trimmed and double quotes become single ones, so the first entry and the last end
    // up equal and are kept once. The two-letter text, the one scored 0.5, the one of digits and a
    // space, and the one of 61 characters are left out.
    r.texts = {{"  \"Exit\" here \n", 0.9f},
               {"ab", 0.9f},
               {"Call 555-123-4567", 0.8f},
               {"low", 0.5f},
               {"1234 5", 0.9f},
               {std::string(61, 'x'), 0.9f},
               {"Exit' here", 0.9f},
               {"'Exit' here", 0.9f}};
    r.faces = {{0, 0, 0.5, 0.2}, {0.5, 0.5, 0.2, 0.2}};
    return r;
  };
  Tally tally;
  LibraryNotes::lookWithVision(blank(), tally, recogniser);
  LibraryNotes::lookWithVision(blank(), tally, recogniser);  // the same texts count once
  EXPECT_EQ(tally.labels, (std::map<std::string, double>{{"printed page", 0.5}, {"dog", 0.7}}));
  EXPECT_EQ(tally.texts, (std::vector<std::string>{"'Exit' here", "Call ••••4567", "Exit' here"}));
  // Two looks at two faces give 2, not 4: the tally holds a count for one frame and doesn't add
  // frames up.
  EXPECT_EQ(tally.faces, 2);
  // One area per look, that of the largest face: 0.5 × 0.2 = 0.1. The smaller face, 0.2 × 0.2 =
  // 0.04, is not added to it.
  EXPECT_EQ(tally.faceAreas, (std::vector<double>{0.1, 0.1}));
}

TEST(Look, FinishRoundsAndLimits) {
  Tally tally;
  // Scores run from 0.005 for l0 to 0.905 for l9. The eight highest survive, best first, so l1 and
  // l0 fall out, and 0.905 is rounded to 0.91.
  for (int i = 0; i < 10; ++i) tally.labels["l" + std::to_string(i)] = 0.1 * i + 0.005;
  for (int i = 0; i < 8; ++i) tally.texts.push_back("text " + std::to_string(i));
  tally.faces = 3;
  // The zero stands for a frame without a face. Three of four frames have one, hence 0.75, and the
  // middle of the three real areas 0.02, 0.05 and 0.10 is 0.05.
  tally.faceAreas = {0.02, 0.10, 0, 0.05};
  FileNote note("a.jpg", FileNote::Kind::photo, 1, Date{});
  LibraryNotes::finishLook(tally, note);
  ASSERT_EQ(note.labels.size(), 8u);
  EXPECT_EQ(note.labels[0].name, "l9");
  EXPECT_DOUBLE_EQ(note.labels[0].score, 0.91);
  EXPECT_EQ(note.labels[7].name, "l2");
  EXPECT_EQ(note.text.size(), 6u);
  EXPECT_EQ(note.faces, 3);
  EXPECT_EQ(note.faceArea, 0.05);
  EXPECT_EQ(note.faceFrames, 0.75);

  // With an even number of areas there is no single middle one; the larger of the two is taken,
  // not their mean of 0.06.
  Tally two;
  two.faceAreas = {0.02, 0.10};
  FileNote other("b.jpg", FileNote::Kind::photo, 1, Date{});
  LibraryNotes::finishLook(two, other);
  EXPECT_EQ(other.faceArea, 0.1);
  EXPECT_EQ(other.faceFrames, 1.0);
  // The note from the step before is reused on purpose: it still holds 0.1, so a stray write of
  // zero would show.
  Tally none;
  none.faceAreas = {0, 0};
  LibraryNotes::finishLook(none, other);
  EXPECT_EQ(other.faceArea, 0.1);  // left as it was: no face found
}

TEST(Look, KeepsText) {
  // Builds a note from the two things varied here, the file name and the labels.
  auto with = [](std::string name, std::vector<FileNote::Label> labels) {
    FileNote note(std::move(name), FileNote::Kind::photo, 1, Date{});
    note.labels = std::move(labels);
    return LibraryNotes::keepsText(note);
  };
  EXPECT_FALSE(with("a/b.PNG", {}));
  EXPECT_FALSE(with("Screen Shot 2024-05-01.jpg", {}));
  EXPECT_FALSE(with("screenshot_1.jpg", {}));
  // The limit for a page-like label is 0.3 and includes it: 0.3 and 0.31 drop the text, 0.29 keeps
  // it. Other labels don't matter, however high they score.
  EXPECT_FALSE(with("a.jpg", {{"document", 0.31}}));
  EXPECT_FALSE(with("a.mov", {{"printed page", 0.3}}));
  EXPECT_TRUE(with("a.jpg", {{"document", 0.29}}));
  EXPECT_TRUE(with("a.jpg", {{"people", 0.9}}));
}

TEST(Look, ClipFrameTimes) {
  // Times are the middles of equal slices: 1.2 s in two slices of 0.6 s gives 0.3 and 0.9. This
  // keeps clear of the very first and last frames.
  EXPECT_EQ(LibraryNotes::clipFrameTimes(1.2), (std::vector<double>{0.3, 0.9}));
  EXPECT_EQ(LibraryNotes::clipFrameTimes(45), (std::vector<double>{7.5, 22.5, 37.5}));
  // The counts here fit two frames plus one for each full 30 seconds, up to eight: 59.9 s gives 3,
  // 60 s gives 4, 179 s gives 7. Ten minutes would give 22 and is held at 8, so the slices grow to
  // 75 s.
  EXPECT_EQ(LibraryNotes::clipFrameTimes(59.9).size(), 3u);
  EXPECT_EQ(LibraryNotes::clipFrameTimes(60).size(), 4u);
  EXPECT_EQ(LibraryNotes::clipFrameTimes(90).size(), 5u);
  EXPECT_EQ(LibraryNotes::clipFrameTimes(179).size(), 7u);
  auto tenMinutes = LibraryNotes::clipFrameTimes(600);
  ASSERT_EQ(tenMinutes.size(), 8u);
  EXPECT_DOUBLE_EQ(tenMinutes[0], 37.5);
  EXPECT_DOUBLE_EQ(tenMinutes[1] - tenMinutes[0], 75);
}

TEST(Look, PhotoLookFillsSizeCameraAndFlags) {
  TempDir dir;
  FakeRecogniser recogniser;
  recogniser.answer = [](const media::Image&) {
    media::Recognition r;
    r.labels = {{"beach", 0.876}};
    r.faces = {{0.1, 0.1, 0.5, 0.5}};
    return r;
  };
  const auto sharp = test::writePhoto(
      dir / "a.jpg", test::scene(2000, 1500),
      {.make = "SONY", .model = "ILCE-7M4", .dateTimeOriginal = {}, .orientation = 0});
  FileNote note("a.jpg", FileNote::Kind::photo, 1, Date{});
  LibraryNotes::lookAtPhoto(sharp, note, recogniser);
  EXPECT_EQ(note.width, 2000);
  EXPECT_EQ(note.height, 1500);
  EXPECT_TRUE(note.camera.has_value());
  // The look rounds scores to two places through the same finishing step: 0.876 becomes 0.88.
  EXPECT_EQ(note.labels, (std::vector<FileNote::Label>{{"beach", 0.88}}));
  EXPECT_EQ(note.faces, 1);
  EXPECT_EQ(note.faceArea, 0.25);
  EXPECT_EQ(note.faceFrames, 1.0);
  EXPECT_TRUE(note.flags.empty());

  // A make without a model is enough for a camera name; a photo with neither leaves the field
  // unset.
  const auto makeOnly =
      test::writePhoto(dir / "m.jpg", test::scene(300, 200),
                       {.make = "Canon", .model = {}, .dateTimeOriginal = {}, .orientation = 0});
  FileNote m("m.jpg", FileNote::Kind::photo, 1, Date{});
  LibraryNotes::lookAtPhoto(makeOnly, m, recogniser);
  EXPECT_TRUE(m.camera.has_value());
  const auto untagged = test::writePhoto(dir / "u.jpg", test::scene(300, 200));
  FileNote u("u.jpg", FileNote::Kind::photo, 1, Date{});
  LibraryNotes::lookAtPhoto(untagged, u, recogniser);
  EXPECT_FALSE(u.camera.has_value());

  // A flat picture has no sharp edges either, yet the expected list holds "all black" alone.
  const auto black =
      test::writePhoto(dir / "black.jpg", cv::Mat(600, 800, CV_8UC3, cv::Scalar(3, 3, 3)));
  cv::Mat soft;
  // A zero kernel size makes OpenCV derive it from the sigma, here 8.
  cv::GaussianBlur(test::scene(800, 600), soft, cv::Size(0, 0), 8);
  const auto blurred = test::writePhoto(dir / "soft.jpg", soft);
  FileNote b("black.jpg", FileNote::Kind::photo, 1, Date{});
  LibraryNotes::lookAtPhoto(black, b, recogniser);
  EXPECT_EQ(b.flags, (std::vector<std::string>{"all black"}));
  FileNote s("soft.jpg", FileNote::Kind::photo, 1, Date{});
  LibraryNotes::lookAtPhoto(blurred, s, recogniser);
  EXPECT_EQ(s.flags, (std::vector<std::string>{"out of focus"}));

  // These bytes are no image. The recogniser would report a beach and a face for whatever it is
  // given, so an unchanged note also shows that no answer was applied.
  test::writeFile(dir / "noise.jpg", std::string(3000, '\x33'));
  FileNote n("noise.jpg", FileNote::Kind::photo, 1, Date{});
  const FileNote before = n;
  LibraryNotes::lookAtPhoto(dir / "noise.jpg", n, recogniser);
  EXPECT_EQ(n, before);
}

TEST(Look, ClipLook) {
  TempDir dir;
  FakeRecogniser recogniser;
  ASSERT_TRUE(test::writeClip(dir / "a.mov", 45, "testsrc=size=320x240:rate=5", true));
  ASSERT_TRUE(test::writeClip(dir / "short.mp4", 1.2, "testsrc=size=320x240:rate=10"));
  ASSERT_TRUE(test::writeClip(dir / "black.mp4", 3, "color=black:size=320x240:rate=10"));
  ASSERT_TRUE(test::writeClip(dir / "sound.mov", 2, "", true));
  test::writeFile(dir / "broken.mov", std::string(5000, '\x11'));

  FileNote a("a.mov", FileNote::Kind::clip, 1, Date{});
  LibraryNotes::lookAtClip(dir / "a.mov", a, recogniser);
  EXPECT_EQ(a.seconds, 45.0);
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.height, 240);
  EXPECT_EQ(a.audio, true);
  // One call per chosen frame: 45 s gives three times, as in ClipFrameTimes, and the 1.2 s clip
  // below gives two. The counter is shared, so it is set back to zero in between.
  EXPECT_EQ(recogniser.calls, 3);
  EXPECT_TRUE(a.flags.empty());

  recogniser.calls = 0;
  FileNote s("short.mp4", FileNote::Kind::clip, 1, Date{});
  LibraryNotes::lookAtClip(dir / "short.mp4", s, recogniser);
  EXPECT_EQ(s.seconds, 1.2);
  EXPECT_EQ(s.audio, false);
  EXPECT_EQ(recogniser.calls, 2);
  // The size is asserted first because reading flags[0] of an empty vector would be undefined.
  // Further flags are allowed after this one.
  ASSERT_FALSE(s.flags.empty());
  EXPECT_EQ(s.flags[0], "very short");

  FileNote k("black.mp4", FileNote::Kind::clip, 1, Date{});
  LibraryNotes::lookAtClip(dir / "black.mp4", k, recogniser);
  EXPECT_EQ(k.flags, (std::vector<std::string>{"all black"}));

  FileNote v("sound.mov", FileNote::Kind::clip, 1, Date{});
  LibraryNotes::lookAtClip(dir / "sound.mov", v, recogniser);
  EXPECT_TRUE(v.seconds.has_value());
  EXPECT_EQ(v.audio, true);
  // A clip with sound but no picture still gets its length and audio mark. Size and face area stay
  // unset, and the lack of frames isn't taken for a black picture.
  EXPECT_FALSE(v.width || v.height || v.faceArea);
  EXPECT_TRUE(v.flags.empty());

  FileNote broken("broken.mov", FileNote::Kind::clip, 1, Date{});
  const FileNote before = broken;
  LibraryNotes::lookAtClip(dir / "broken.mov", broken, recogniser);
  EXPECT_EQ(broken, before);
}

}  // namespace
}  // namespace vessik
