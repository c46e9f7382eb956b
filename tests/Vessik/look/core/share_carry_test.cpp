/*
 * Reads two animated scenes as pure functions of a time in seconds and compares their fields with
 * known values. ShareRunCarry gives the source's drop, the climbing count and the flight of the
 * tiles; ShareTicketSlot gives the later change from the carry to the ticket and its stamp.
 * Neither needs an earlier call, so the times can be sampled in whatever order a test likes.
 */
#include "look/share_carry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vessik::app;

TEST(ShareRunCarry, SourceDropsInWhileTheCountClimbs) {
  struct Case {
    double t;
    long long count;
    double e;
    long long shown;
  };
  // A time below 0 or NaN gives the start of the scene. At 0.35, half of the 0.7 s drop, e is 1 -
  // 0.5³ = 0.875. The count rows fit a climb from 0.8 to 2.8 s: at 1.8 half of 200 is shown.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : std::vector<Case>{{0, 200, 0, 0},
                                         {-1, 200, 0, 0},
                                         {nan, 200, 0, 0},
                                         {0.35, 200, 0.875, 0},
                                         {0.7, 200, 1, 0},
                                         {1.8, 200, 1, 100},
                                         {1.8, 3, 1, 2},  // 1.5 rounds away from zero
                                         {2.8, 3, 1, 3},
                                         {9, 200, 1, 200},
                                         {2, 0, 1, 0}}) {
    const ShareRunCarry scene = ShareRunCarry::at(c.t, c.count);
    EXPECT_NEAR(scene.e, c.e, 1e-9) << c.t;
    EXPECT_EQ(scene.count, c.shown) << c.t << " " << c.count;
  }
}

TEST(ShareRunCarry, EachTileFliesOnceSwingingToItsSide) {
  // Visible only inside its own flight: tile 0 within 0.8–1.4 s, tile 11 within 2.2–2.8 s.
  for (const auto& [tile, from, to] : {std::tuple{0, 0.8, 1.4}, std::tuple{11, 2.2, 2.8}}) {
    // Steps of 0.01 s from 0 to 4 s. The first and last tenth of a second inside a flight are left
    // unchecked, since the opacity may still be changing there: tile 0 must be fully opaque
    // between 0.9 and 1.3 s.
    for (int k = 0; k <= 400; ++k) {
      const double t = k / 100.0;
      const double opacity = ShareRunCarry::at(t, 5).tiles[tile].opacity;
      const bool inside = t > from && t < to;
      if (!inside) {
        EXPECT_NEAR(opacity, 0, 1e-9) << tile << " at " << t;
      } else if (t > from + 0.1 && t < to - 0.1) {
        EXPECT_EQ(opacity, 1) << tile << " at " << t;
      }
    }
  }
  // Halfway through its flight tile 1 is right of its lane, tile 0 left, both turned their way.
  const ShareRunCarry half0 = ShareRunCarry::at(ShareRunCarry::tileStart(0) + 0.3, 5);
  // A flight lasts 0.6 s, so 0.3 s after its start is the middle.
  const ShareRunCarry half1 = ShareRunCarry::at(ShareRunCarry::tileStart(1) + 0.3, 5);
  EXPECT_NEAR(half1.tiles[1].x, 40, 1e-9);
  EXPECT_NEAR(half0.tiles[0].x, -40, 1e-9);
  EXPECT_GT(half1.tiles[1].angle, 0);
  EXPECT_LT(half0.tiles[0].angle, 0);
  EXPECT_NEAR(half0.tiles[0].scale, 0.7, 1e-9);
  // From the top of its flight into the middle of the drive row.
  EXPECT_NEAR(ShareRunCarry::at(0, 5).tiles[3].y, 74.6, 1e-9);
  EXPECT_NEAR(ShareRunCarry::at(5, 5).tiles[3].y, 375, 1e-9);
}

TEST(ShareTicketSlot, CarryGivesWayToTheTicketThenTheStamp) {
  struct Case {
    double t;
    double carry;
    double offset;
    double ticket;
    double stamp;
    bool saluting;
  };
  // At 3.25 s the carry's opacity is 0.125 and the ticket's offset 760 × 0.125 = 95, so both
  // follow the same curve. The ticket's opacity is 0 or 1 in these rows and is compared exactly.
  // The salute waits until after the stamp is down: false at 3.72, true at 3.75.
  for (const Case& c : std::vector<Case>{{2.9, 1, 760, 0, 0, false},
                                         {3.25, 0.125, 95, 1, 0, false},
                                         {3.5, 0, 0, 1, 0, false},
                                         {3.66, 0, 0, 1, 0.5, false},
                                         {3.72, 0, 0, 1, 1, false},
                                         {3.75, 0, 0, 1, 1, true},
                                         {6, 0, 0, 1, 1, true}}) {
    const ShareTicketSlot slot = ShareTicketSlot::at(c.t);
    EXPECT_NEAR(slot.carryOpacity, c.carry, 1e-9) << c.t;
    EXPECT_NEAR(slot.ticketOffset, c.offset, 1e-9) << c.t;
    EXPECT_EQ(slot.ticketOpacity, c.ticket) << c.t;
    EXPECT_NEAR(slot.stamp, c.stamp, 1e-9) << c.t;
    EXPECT_EQ(slot.saluting, c.saluting) << c.t;
  }
}
