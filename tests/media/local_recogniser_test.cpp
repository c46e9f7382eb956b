/*
 * Tests recognition on pictures made in memory, so what each one holds is known beforehand.
 * Helpers draw into an OpenCV matrix, toImage copies it into the engine's Image, and the tests
 * judge the texts, labels, faces or prints that come back. For shapes that only resemble a code,
 * OpenCV's own detector must first accept the picture, so that a missing label is the recogniser's
 * decision and not a poor drawing. Tests that need Tesseract's or OpenCV's data files skip
 * themselves where these are not installed.
 */
#include "engine/media/local_recogniser.hpp"

#include <gtest/gtest.h>

#include <opencv2/barcode.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <tuple>

#include "engine/media/face_scales.hpp"
#include "support/media_fixtures.hpp"

namespace vessik::media {
namespace {

// Takes 8-bit matrices of three channels only, since it copies three bytes a pixel; the result
// owns its bytes and does not depend on the matrix afterwards.
Image toImage(const cv::Mat& m) {
  // A view into a larger matrix has gaps between its rows; the clone packs them, so that the
  // single copy below reads pixels only.
  cv::Mat bgr = m.isContinuous() ? m : m.clone();
  Image out;
  out.width = bgr.cols;
  out.height = bgr.rows;
  out.bgr.assign(bgr.data, bgr.data + bgr.total() * 3);
  return out;
}

bool hasLabel(const Recognition& r, const std::string& name) {
  for (const auto& label : r.labels) {
    if (label.identifier == name) return true;
  }
  return false;
}

TEST(LocalRecogniser, ReadsRenderedText) {
  LocalRecogniser recogniser;
  if (!recogniser.textAvailable()) GTEST_SKIP() << "Tesseract's English data is not installed";
  cv::Mat image(300, 1000, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::putText(image, "PLATFORM EXIT", {40, 180}, cv::FONT_HERSHEY_SIMPLEX, 3, cv::Scalar(0, 0, 0),
              8);
  Recognition found = recogniser.recognise(toImage(image));
  bool read = false;
  for (const auto& text : found.texts) {
    // Looks for one word inside any text, so it does not matter whether the two words come back
    // together or apart.
    if (text.text.find("EXIT") != std::string::npos && text.confidence >= 0.6f) read = true;
  }
  EXPECT_TRUE(read);
  EXPECT_FALSE(hasLabel(found, "document"));  // two words are a sign, not a document
}

TEST(LocalRecogniser, APageOfTextIsADocument) {
  LocalRecogniser recogniser;
  if (!recogniser.textAvailable()) GTEST_SKIP() << "Tesseract's English data is not installed";
  cv::Mat page(1000, 800, CV_8UC3, cv::Scalar(255, 255, 255));
  // Baselines run from 70 to 920 in steps of 50, so all 18 lines fall within the page's 1000 rows.
  for (int line = 0; line < 18; ++line) {
    cv::putText(page, "The quick brown fox jumps over", {40, 70 + line * 50},
                cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(0, 0, 0), 2);
  }
  Recognition found = recogniser.recognise(toImage(page));
  EXPECT_TRUE(hasLabel(found, "document"));
  EXPECT_TRUE(hasLabel(found, "printed_page"));
}

TEST(LocalRecogniser, FaceDetectorLoadsAndFindsNoFaceInAScene) {
  LocalRecogniser recogniser;
  if (!recogniser.facesAvailable()) GTEST_SKIP() << "opencv-data's cascades are not installed";
  Recognition found = recogniser.recognise(toImage(test::scene(600, 400)));
  EXPECT_TRUE(found.faces.empty());
  EXPECT_FALSE(hasLabel(found, "people"));
  // A folder without cascades must not make construction fail: faces are reported as unavailable,
  // and recognise still answers, with none.
  LocalRecogniser missing("/nonexistent");
  EXPECT_FALSE(missing.facesAvailable());
  EXPECT_TRUE(missing.recognise(toImage(test::scene(200, 100))).faces.empty());
}

/// Drawn faces (an oval, brows, eyes, nose and mouth) of 40 to 200 pixels on a grey ground: enough
/// of a face for the cascade to find some and to come close on others.
cv::Mat drawnFaces(int width, int height, int seed) {
  cv::Mat image(height, width, CV_8UC3, cv::Scalar(120, 130, 140));
  // The same seed and size give the same drawing, which lets the last part of the scale test draw
  // the first picture again.
  cv::RNG random(seed);
  for (int face = 0; face < 5; ++face) {
    // Half the height of the oval, from 40 to 199, as the upper end is excluded: 100 gives a face
    // 160 wide and 200 high.
    const int s = 40 + random.uniform(0, 160);
    // Leaves out a face that cannot fit, so a small picture may hold fewer than five; at 300 by
    // 200, s has to be below 100. It also keeps the ranges for the centre below from being empty.
    if (2 * s >= width || 2 * s >= height) continue;
    const cv::Point c(random.uniform(s, width - s), random.uniform(s, height - s));
    // Places a feature in units of s from the centre, with y downwards: with s at 100, (-0.35,
    // -0.25) is 35 pixels left of the centre and 25 above it.
    const auto at = [&](double x, double y) {
      return c + cv::Point(static_cast<int>(x * s), static_cast<int>(y * s));
    };
    const auto size = [&](double w, double h) {
      return cv::Size(static_cast<int>(w * s), static_cast<int>(h * s));
    };
    const cv::Scalar dark(30, 30, 30);
    cv::ellipse(image, c, size(0.8, 1), 0, 0, 360, cv::Scalar(150, 180, 220), cv::FILLED);
    cv::ellipse(image, at(-0.35, -0.25), size(0.18, 0.08), 0, 0, 360, dark, cv::FILLED);
    cv::ellipse(image, at(0.35, -0.25), size(0.18, 0.08), 0, 0, 360, dark, cv::FILLED);
    cv::line(image, at(-0.5, -0.45), at(-0.15, -0.45), dark, std::max(2, s / 25));
    cv::line(image, at(0.15, -0.45), at(0.5, -0.45), dark, std::max(2, s / 25));
    cv::ellipse(image, at(0, 0.45), size(0.3, 0.08), 0, 0, 360, cv::Scalar(60, 60, 120),
                cv::FILLED);
    cv::line(image, at(0, -0.1), at(0, 0.2), cv::Scalar(110, 140, 180), std::max(2, s / 20));
  }
  cv::GaussianBlur(image, image, cv::Size(5, 5), 0);
  return image;
}

// The two searches may list the same rectangles in different orders; sorting by corner and then by
// size makes the lists comparable item by item.
std::vector<cv::Rect> sorted(std::vector<cv::Rect> rects) {
  std::sort(rects.begin(), rects.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
  });
  return rects;
}

// Asked one scale at a time, the cascade keeps one scale's buffers instead of every scale's; what
// it finds, grouped or not, must be what one call over every scale finds.
TEST(LocalRecogniser, FacesFoundScaleByScaleAreTheDetectorsOwn) {
  const std::string file = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
  // Two instances of one cascade, so neither search can leave state behind for the other.
  cv::CascadeClassifier atOnce;
  cv::CascadeClassifier byScale;
  if (!atOnce.load(file) || !byScale.load(file)) GTEST_SKIP() << "opencv-data is not installed";
  std::size_t candidates = 0;
  std::size_t faces = 0;
  for (const auto& [width, height, seed] :
       std::vector<std::tuple<int, int, int>>{{1024, 683, 1},
                                              {683, 1024, 2},
                                              {1024, 576, 3},
                                              {640, 360, 4},
                                              {300, 200, 5},
                                              {1024, 683, 6},
                                              {1024, 1024, 7}}) {
    cv::Mat grey;
    cv::cvtColor(drawnFaces(width, height, seed), grey, cv::COLOR_BGR2GRAY);
    cv::equalizeHist(grey, grey);
    // A twentieth of the shorter side, but at least 24: 1024 by 683 gives 34, while 300 by 200
    // would give 10 and gets 24.
    const int minSide = std::max(24, std::min(width, height) / 20);
    // With 0 the detector returns every raw window, ungrouped; with 5 it merges overlapping
    // windows and drops groups with too few. The first compares the search itself, the second the
    // grouping on top of it.
    for (const int neighbours : {0, 5}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", " +
                   std::to_string(neighbours) + " neighbours");
      std::vector<cv::Rect> expected;
      atOnce.detectMultiScale(grey, expected, 1.1, neighbours, 0, cv::Size(minSide, minSide));
      expected = sorted(expected);
      const std::vector<cv::Rect> found =
          sorted(facesScaleByScale(byScale, grey, 1.1, neighbours, minSide));
      if (neighbours == 0) {
        EXPECT_EQ(found, expected);
      } else {
        // The detector's own grouping rounds a group's mean its own way: a side may differ by a
        // pixel.
        ASSERT_EQ(found.size(), expected.size());
        // Pairing by index holds because both lists are sorted and their lengths were just
        // asserted equal.
        for (std::size_t i = 0; i < found.size(); ++i) {
          EXPECT_EQ(found[i].tl(), expected[i].tl());
          EXPECT_NEAR(found[i].width, expected[i].width, 1);
          EXPECT_NEAR(found[i].height, expected[i].height, 1);
        }
      }
      (neighbours == 0 ? candidates : faces) += expected.size();
    }
  }
  // Not a comparison of nothing: the drawings give the detector windows and faces to find.
  EXPECT_GT(candidates, 50u);
  EXPECT_GT(faces, 5u);

  LocalRecogniser recogniser;
  const cv::Mat drawn = drawnFaces(1024, 683, 1);
  cv::Mat grey;
  cv::cvtColor(drawn, grey, cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grey, grey);
  std::vector<cv::Rect> expected;
  // The 34 is minSide for this size, 683 / 20, so the recogniser's count is held against the same
  // search as the first picture's.
  atOnce.detectMultiScale(grey, expected, 1.1, 5, 0, cv::Size(34, 34));
  // Without a face to find, the count below would compare zero with zero and no "people" label
  // would be due.
  ASSERT_FALSE(expected.empty());
  const Recognition found = recogniser.recognise(toImage(drawn));
  EXPECT_EQ(found.faces.size(), expected.size());
  EXPECT_TRUE(hasLabel(found, "people"));
}

/// The bars of an EAN-13 number (13 digits, check digit included), 2 pixels a module (the size
/// the detector looks for).
cv::Mat drawnEan13(const std::string& digits) {
  // Seven modules for each digit. The other two forms are derived from these: right() swaps bars
  // and spaces, and the G form is that result read backwards.
  static const char* const left[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                     "0110001", "0101111", "0111011", "0110111", "0001011"};
  // The first digit has no bars of its own; it picks the row saying which of the next six use L
  // and which G. For 4 the row is LGLLGG, so in 4006381333931 the first 0 is drawn as 0001101 and
  // the second as 0100111.
  static const char* const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                       "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  const auto right = [](int d) {
    std::string r = left[d];
    for (char& c : r) c = c == '0' ? '1' : '0';
    return r;
  };
  std::string bits = "101";
  for (int i = 1; i <= 6; ++i) {
    const int d = digits[i] - '0';
    if (parity[digits[0] - '0'][i - 1] == 'L') {
      bits += left[d];
    } else {
      const std::string r = right(d);
      bits += std::string(r.rbegin(), r.rend());
    }
  }
  bits += "01010";
  for (int i = 7; i <= 12; ++i) bits += right(digits[i] - '0');
  bits += "101";
  // The modules come to 3 + 42 + 5 + 42 + 3 = 95, which makes the picture 270 wide, with 40 white
  // pixels on either side of the bars.
  cv::Mat image(300, static_cast<int>(bits.size()) * 2 + 80, CV_8UC3, cv::Scalar(255, 255, 255));
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1')
      cv::rectangle(image, cv::Rect(40 + static_cast<int>(i) * 2, 50, 2, 200), cv::Scalar(0, 0, 0),
                    cv::FILLED);
  return image;
}

/// A QR code's modules drawn 10 pixels each on a white margin, as a colour image.
cv::Mat drawnCode(const cv::Mat& modules) {
  cv::Mat large;
  // Nearest-neighbour scaling keeps each module a hard-edged square; an interpolating mode would
  // put grey between them.
  cv::resize(modules, large, cv::Size(), 10, 10, cv::INTER_NEAREST);
  cv::Mat framed(large.rows + 100, large.cols + 100, CV_8UC1, cv::Scalar(255));
  large.copyTo(framed(cv::Rect(50, 50, large.cols, large.rows)));
  cv::Mat bgr;
  cv::cvtColor(framed, bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

// The detectors find code-like shapes that are no code; only a code that reads is labelled.
TEST(LocalRecogniser, CodesAreLabelledOnlyWhenTheyRead) {
  LocalRecogniser recogniser;
  cv::Mat code;
  cv::QRCodeEncoder::create()->encode("https://example.invalid/ticket", code);
  EXPECT_TRUE(hasLabel(recogniser.recognise(toImage(drawnCode(code))), "qr_code"));

  // The three finder squares kept, noise where the data was: shaped like a code, reads as none.
  cv::Mat fake = code.clone();
  // The loops count modules inside a border two modules wide, which is added back when a module is
  // written.
  const int quiet = 2, side = code.rows - 2 * quiet;
  // The same generator goes on to draw the stripes further down, so an extra draw in between would
  // change them too.
  cv::RNG random(3);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // A finder square is 7 modules wide with a light separator of 1, hence 8. The bottom right
      // corner has none and is filled with noise.
      const bool finder = (x < 8 && y < 8) || (x >= side - 8 && y < 8) || (x < 8 && y >= side - 8);
      if (!finder) fake.at<uchar>(y + quiet, x + quiet) = random.uniform(0, 2) ? 255 : 0;
    }
  const cv::Mat fakeImage = drawnCode(fake);
  cv::Mat grey;
  cv::cvtColor(fakeImage, grey, cv::COLOR_BGR2GRAY);
  std::vector<cv::Point2f> corners;
  ASSERT_TRUE(cv::QRCodeDetector().detect(grey, corners));  // the shape the detector takes
  EXPECT_FALSE(hasLabel(recogniser.recognise(toImage(fakeImage)), "qr_code"));

  // The last digit is a valid check digit: the weighted sum of the first twelve is 89, and 1
  // brings it to 90.
  EXPECT_TRUE(hasLabel(recogniser.recognise(toImage(drawnEan13("4006381333931"))), "barcode"));
  // Stripes of random widths: a barcode's look, no barcode's digits.
  cv::Mat stripes(300, 600, CV_8UC3, cv::Scalar(255, 255, 255));
  // Each column is black or white by chance, and black neighbours run together into wider bars.
  for (int x = 100; x < 500; ++x)
    if (random.uniform(0, 2)) cv::line(stripes, {x, 60}, {x, 240}, cv::Scalar(0, 0, 0), 1);
  std::vector<cv::Point2f> bars;
  ASSERT_TRUE(cv::barcode::BarcodeDetector().detect(stripes, bars) && !bars.empty());
  const Recognition striped = recogniser.recognise(toImage(stripes));
  EXPECT_FALSE(hasLabel(striped, "barcode"));
  EXPECT_FALSE(hasLabel(striped, "qr_code"));
}

// Thumbnails and icons on a card: the system's barcode detector takes the process down on a
// side of 41 to 50 pixels, so those sizes must come back with an answer.
TEST(LocalRecogniser, SmallPicturesOfEverySizeAreLookedAtWithoutAFault) {
  LocalRecogniser recogniser;
  // Covers both ends of the range, 41 and 50, on one side only or on both, and sizes just beyond
  // it. A crash would end the whole test program, so coming back at all is the main check.
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {64, 48}, {48, 48}, {100, 44}, {41, 200}, {50, 64}, {63, 63}, {64, 64}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_FALSE(hasLabel(recogniser.recognise(toImage(test::scene(width, height))), "barcode"));
  }
}

// The threshold's derivation is beside it; these pairs hold it to account.
TEST(LocalRecogniser, PrintDistanceSeparatesSameShotsFromOtherScenes) {
  LocalRecogniser recogniser;
  const float threshold = recogniser.sameShotDistance();
  EXPECT_FLOAT_EQ(threshold, 0.25f);
  std::vector<cv::Mat> scenes;
  for (int seed = 1; seed <= 12; ++seed) scenes.push_back(test::scene(1024, 768, seed));
  // Each starts at the far end from what it looks for, so that measured distances take over: the
  // largest from 0, the smallest from 1.
  float worstSame = 0;
  float closestOther = 1;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const cv::Mat& original = scenes[i];
    std::vector<cv::Mat> variants;
    cv::Mat shifted;
    // Moves the picture 20 pixels to the right; the strip this uncovers on the left repeats the
    // edge column.
    cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 20, 0, 1, 0);
    cv::warpAffine(original, shifted, shift, original.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    variants.push_back(shifted);
    // Signed 16-bit, because the noise is centred on 0 and half of it is negative; converting back
    // to 8 bits clamps sums below 0 or above 255.
    cv::Mat noise(original.size(), CV_16SC3);
    cv::randn(noise, 0, 12);
    cv::Mat grainy;
    original.convertTo(grainy, CV_16SC3);
    grainy += noise;
    grainy.convertTo(grainy, CV_8UC3);
    variants.push_back(grainy);
    cv::Mat brighter;
    // Each value becomes 1.25 times itself plus 15, clamped: 100 turns into 140, and 200 would be
    // 265 and stays at 255.
    original.convertTo(brighter, -1, 1.25, 15);
    variants.push_back(brighter);

    auto print = recogniser.featurePrint(toImage(original));
    ASSERT_TRUE(print);
    for (const auto& variant : variants) {
      auto other = recogniser.featurePrint(toImage(variant));
      ASSERT_TRUE(other);
      worstSame = std::max(worstSame, *recogniser.printDistance(*print, *other));
    }
    // Starting after i takes each pair of scenes once and never a scene with itself: 66 pairs for
    // 12 scenes.
    for (std::size_t j = i + 1; j < scenes.size(); ++j) {
      auto other = recogniser.featurePrint(toImage(scenes[j]));
      closestOther = std::min(closestOther, *recogniser.printDistance(*print, *other));
    }
  }
  std::printf("worst same-shot distance %.3f, closest other scene %.3f\n", worstSame, closestOther);
  EXPECT_LT(worstSame, threshold);
  EXPECT_GT(closestOther, threshold);
  // These two prints are equal, yet the answer is no distance at all rather than 0, so callers
  // have to check before using the value.
  EXPECT_FALSE(recogniser.printDistance(FeaturePrint{{1, 2}}, FeaturePrint{{1, 2}}));
}

}  // namespace
}  // namespace vessik::media
