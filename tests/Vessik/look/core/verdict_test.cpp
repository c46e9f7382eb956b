/*
 * Covers two separate pieces: the texts, symbol and tone a verdict gives for its kind and number
 * of copies, and the sizing of a slot that holds a tilted child. The slot test passes in a
 * measuring function that records the widths offered to it, so it can check both the final size
 * and how the search for it went.
 */
#include "look/verdict.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "look/rotated_slot.hpp"

namespace vessik::app {
namespace {

using K = Verdict::Kind;

TEST(Verdict, WordsSubLinesSymbolsAndTones) {
  struct Row {
    Verdict verdict;
    const char* word;
    const char* subLine;
    const char* symbol;
    Verdict::Tone tone;
  };
  // The number of copies shows in the clear rows, where 1 takes the singular and 0 the plural. The
  // partial and unsafe rows leave it out, as their texts don't mention it.
  const Row rows[] = {
      {{K::clearCard, 1},
       "CLEAR TO FORMAT",
       "IN YOUR CAMERA \u00B7 1 COPY",
       "checkmark",
       Verdict::Tone::good},
      {{K::clearCard, 2},
       "CLEAR TO FORMAT",
       "IN YOUR CAMERA \u00B7 2 COPIES",
       "checkmark",
       Verdict::Tone::good},
      {{K::clearPhone, 3},
       "BACKED UP",
       "3 COPIES \u00B7 LIVE PHOTOS PAIRED",
       "checkmark",
       Verdict::Tone::good},
      {{K::clearPhone, 0},
       "BACKED UP",
       "0 COPIES \u00B7 LIVE PHOTOS PAIRED",
       "checkmark",
       Verdict::Tone::good},
      {{K::partial}, "1 OF 2 COPIES", "KEEP THE CARD", "exclamationmark", Verdict::Tone::caution},
      {{K::notSafe}, "NOT SAFE YET", "DON\u2019T FORMAT", "xmark", Verdict::Tone::failure},
      {{K::partialPhone},
       "1 OF 2 COPIES",
       "ONE MORE COPY TO GO",
       "exclamationmark",
       Verdict::Tone::caution},
      {{K::notSafePhone},
       "NOT SAFE YET",
       "KEEP THEM ON YOUR PHONE",
       "xmark",
       Verdict::Tone::failure},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.verdict.word(), row.word);
    EXPECT_EQ(row.verdict.subLine(), row.subLine);
    EXPECT_EQ(row.verdict.symbol(), row.symbol);
    EXPECT_EQ(row.verdict.tone(), row.tone);
  }
  EXPECT_EQ(paperInk(Verdict::Tone::failure), "#C23030");
  // Copies count in a comparison just where the text shows them: two partial verdicts with 1 and 5
  // copies are equal, two clear ones with 1 and 2 are not.
  EXPECT_TRUE((Verdict{K::partial, 1} == Verdict{K::partial, 5}));
  EXPECT_FALSE((Verdict{K::clearCard, 1} == Verdict{K::clearCard, 2}));
  EXPECT_TRUE((Verdict{K::clearCard}.isClear()));
  EXPECT_FALSE((Verdict{K::notSafePhone}.isClear()));
}

TEST(RotatedSlot, KeepsTheTiltedBoxInsideItsWidth) {
  int proposals = 0;
  std::vector<double> proposed;
  // A child that takes any width it is offered and stays 40 high.
  const MeasureChild child = [&](std::optional<double> width) {
    if (!width) return SlotSize{300, 40};
    ++proposals;
    proposed.push_back(*width);
    return SlotSize{*width, 40};
  };
  // The slot is given -8 degrees and the sums here use +8, because the box around a tilted
  // rectangle is the same for both directions.
  const double theta = 8 * M_PI / 180;
  // Room enough: the ideal size, and the slot is the rotated box.
  const SlotSize roomy = rotatedSlotSize(child, 1000, -8);
  // About 297.1 + 5.6 = 302.6, well under 1000, so no narrower width has to be tried.
  EXPECT_NEAR(roomy.width, 300 * std::cos(theta) + 40 * std::sin(theta), 1e-9);
  EXPECT_NEAR(roomy.height, 300 * std::sin(theta) + 40 * std::cos(theta), 1e-9);
  EXPECT_EQ(proposals, 0);
  // Narrow: the child is narrowed until its rotated width fits.
  const SlotSize narrow = rotatedSlotChildSize(child, 200, -8);
  // The child would fit exactly at about 196.3 wide, (200 - 5.6) / 0.990. The search may stop up
  // to half a point over.
  EXPECT_LE(narrow.width * std::cos(theta) + 40 * std::sin(theta), 200.5);
  EXPECT_LE(proposals, 6);
  // Narrower than 40: never fewer than 40 offered, and at most six proposals.
  proposals = 0;
  proposed.clear();
  rotatedSlotChildSize(child, 10, -8);
  // A child 40 wide still needs about 45 when tilted, so a slot of 10 can't be met and the search
  // uses up its tries.
  EXPECT_EQ(proposals, 6);
  for (double p : proposed) EXPECT_GE(p, 40);
  // No child width given (no proposal): the ideal size; no child: 0 × 0.
  EXPECT_EQ(rotatedSlotChildSize(child, std::nullopt, -8), (SlotSize{300, 40}));
  // An infinite width is treated like no width at all.
  EXPECT_EQ(rotatedSlotChildSize(child, INFINITY, -8), (SlotSize{300, 40}));
}

}  // namespace
}  // namespace vessik::app
