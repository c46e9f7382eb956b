// The tray's fan: how many thumbnails, their turns and offsets, and the count.

#include "Vessik/library/tray_fan.hpp"

#include <gtest/gtest.h>

namespace vessik::app {
namespace {

TEST(TrayFan, FansAtMostThreeWithTheTopOneStraight) {
  using T = TrayFan::Thumb;
  const std::vector<std::pair<std::size_t, TrayFan>> cases = {
      {0, {{}, 0}},
      {1, {{T{0, 0, 8}}, 1}},
      {2, {{T{-4, 0, 8}, T{0, 6, 4}}, 2}},
      {5, {{T{-8, 0, 8}, T{-4, 6, 4}, T{0, 12, 0}}, 5}},
      {10000, {{T{-8, 0, 8}, T{-4, 6, 4}, T{0, 12, 0}}, 10000}},
  };
  for (const auto& [checked, fan] : cases) EXPECT_EQ(trayFan(checked), fan) << checked;
}

}  // namespace
}  // namespace vessik::app
