/*
 * Checks the path text parser against a table of texts and the elements they must give, then the
 * scaling of a parsed path, then the parser's behaviour on random text. The table runs as one
 * parameterized test per row, built with the short helpers below so that a row reads like the path
 * it describes. Its rows show the rule for faulty text: parsing stops at the fault and the
 * elements built so far are kept.
 */
#include "look/path_data.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vessik::app {
namespace {

using PathKind = PathElement::Kind;

PathElement M(double x, double y) { return {PathKind::move, x, y}; }
PathElement L(double x, double y) { return {PathKind::line, x, y}; }
// The arguments follow the path text, control point first, while the element stores the end point
// first. Swapping them here would make the quad rows expect the wrong curve.
PathElement Q(double cx, double cy, double x, double y) { return {PathKind::quad, x, y, cx, cy}; }
PathElement Z() { return {PathKind::close}; }

struct Case {
  const char* name;
  std::string text;
  std::vector<PathElement> elements;
  // GoogleTest finds this by argument lookup and prints the row's name instead of the struct's raw
  // bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class PathDataTable : public ::testing::TestWithParam<Case> {};

TEST_P(PathDataTable, ParsesToItsElements) {
  EXPECT_EQ(parsePathData(GetParam().text).elements, GetParam().elements) << GetParam().text;
}

// Relative commands count from the current point. In the first lens h14 goes from 44,50 to 58,50;
// q1 9-7 9 then has its control at 59,59 and its end at 51,59, and q-8 0-7-9 leads back to 44,50.
// After a close the current point is the subpath's start, so l1 1 after a path begun at 1,1 ends
// at 2,2.
INSTANTIATE_TEST_SUITE_P(
    Texts, PathDataTable,
    ::testing::Values(
        Case{"empty", "", {}}, Case{"horizontal", "M56 34h8", {M(56, 34), L(64, 34)}},
        Case{"lenses",
             "M44 50h14q1 9-7 9q-8 0-7-9zM62 50h14q1 9-7 9q-8 0-7-9z",
             {M(44, 50), L(58, 50), Q(59, 59, 51, 59), Q(43, 59, 44, 50), Z(), M(62, 50), L(76, 50),
              Q(77, 59, 69, 59), Q(61, 59, 62, 50), Z()}},
        Case{"two open curves",
             "M48 55Q52 58 56 55M64 55Q68 58 72 55",
             {M(48, 55), Q(52, 58, 56, 55), M(64, 55), Q(68, 58, 72, 55)}},
        Case{"repeated pairs draw lines", "M10 10 20 20 30 30", {M(10, 10), L(20, 20), L(30, 30)}},
        Case{"relative move then relative lines", "m10 10 5 5", {M(10, 10), L(15, 15)}},
        Case{"numbers first", "10 20 L 30 40", {M(10, 20), L(30, 40)}},
        Case{"missing coordinate", "M0 0 L10", {M(0, 0)}},
        Case{"unsupported command", "M0 0 C1 1 2 2 3 3", {M(0, 0)}},
        Case{"tab ends the parse", "M0 0\tL5 5", {M(0, 0)}},
        Case{"exponent is a letter", "M1e2 0", {}},
        Case{"number after close", "M1 1L2 2Z 5", {M(1, 1), L(2, 2), Z()}},
        Case{"close returns to the start", "M1 1L5 1Zl1 1", {M(1, 1), L(5, 1), Z(), L(2, 2)}},
        Case{"vertical relative", "M0 0v5V2", {M(0, 0), L(0, 5), L(0, 2)}},
        Case{"minus splits numbers", "M9-7", {M(9, -7)}},
        Case{"second point splits numbers", "M1.5.5", {M(1.5, 0.5)}},
        Case{"leading plus", "M+3 4", {M(3, 4)}}, Case{"lone sign ends", "M- 4", {}},
        Case{"CR LF is one separator", "M1 1\r\nL2 2", {M(1, 1), L(2, 2)}},
        Case{"line separators", "M1\u20281\u2029L2\u00852", {M(1, 1), L(2, 2)}},
        Case{"non-ASCII letter stops", "M1 1 \u00e9 2 2", {M(1, 1)}},
        Case{"combining mark makes no digit", "M1 1 L2\u0301 2", {M(1, 1)}},
        Case{"too large for a double", "M1 1L" + std::string(400, '9') + " 1", {M(1, 1)}},
        Case{"symbol ends", "M1 1 #", {M(1, 1)}}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a test name, so other characters
      // become underscores. Two rows whose names differ just in such characters would collide.
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(PathData, ScalesToAFrameWithoutTranslation) {
  // The sizes are the one the path was drawn for, then the frame. Each axis has its own factor:
  // 120 by 160 into 120 by 80 keeps x at 60 and halves y from 80 to 40.
  const PathData path = parsePathData("M60 80");
  EXPECT_EQ(scaledPathData(path, 120, 160, 240, 320).elements, (std::vector{M(120, 160)}));
  EXPECT_EQ(scaledPathData(path, 120, 160, 120, 80).elements, (std::vector{M(60, 40)}));
}

// Whatever the bytes, the parse ends without reading past them, and keeps what it built.
TEST(PathData, RandomTextNeverBreaksTheParser) {
  // The seed is constant, so a failing round gives the same text on the next run.
  std::mt19937_64 random(20240503);
  // The first twelve pieces must stay the command letters, because the last kind of noise below
  // draws from those alone.
  const std::vector<std::string> pieces = {
      "M", "m",    "L",  "l", "H",      "h",      "V",      "v",    "Q",    "q",
      "Z", "z",    "C",  " ", ",",      ".",      "-",      "+",    "0",    "1",
      "9", "\r\n", "\t", "e", "\u0301", "\u00e9", "\u2028", "\xff", "\xc3", "\x80"};
  for (int round = 0; round < 10000; ++round) {
    std::string text;
    const int kind = round % 4;
    const int length = static_cast<int>(random() % 80);
    for (int i = 0; i < length; ++i) {
      switch (kind) {
        case 0:  // raw bytes
          text.push_back(static_cast<char>(random() % 256));
          break;
        case 1:  // path-like noise
          text += pieces[random() % pieces.size()];
          break;
        case 2:  // long digit runs
          text +=
              (random() % 10 == 0) ? "." : std::string(1, static_cast<char>('0' + random() % 10));
          break;
        default:  // combining marks on commands and numbers
          text += pieces[random() % 12];
          text += "\u0301\u0308";
          break;
      }
    }
    const PathData path = parsePathData(text);
    // A prefix of the text never builds more than the whole.
    const PathData prefix = parsePathData(text.substr(0, text.size() / 2));
    // The one extra allows for the cut itself: halving the text can drop the very bytes that made
    // the whole text's last element invalid.
    EXPECT_LE(prefix.elements.size(), path.elements.size() + 1) << round;
  }
}

}  // namespace
}  // namespace vessik::app
