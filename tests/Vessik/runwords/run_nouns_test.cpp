/*
 * Checks which noun counts a run's media, how a number is written with it, and which copies are
 * reported as waiting. Each test fills in just the parts of the run state that matter to it, such
 * as phone name, camera, targets or preflight, and leaves the rest at their defaults.
 */
#include "Vessik/runwords/run_nouns.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/backup/camera/camera_preset.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

// The id is set again after the lookup, so an id that withId does not find still reaches the
// camera, with the other preset fields at their defaults.
CardCamera cameraWithPreset(const std::string& id) {
  CardCamera camera;
  if (const CameraPreset* preset = CameraPreset::withId(id)) camera.preset = *preset;
  camera.preset.id = id;
  return camera;
}

// A phone name outranks the preset: "zoom" alone gives takes, but with a phone name it gives
// items.
TEST(RunNouns, TheNounFollowsTheSourceAndThePreset) {
  struct Case {
    std::optional<std::string> phone;
    std::optional<std::string> preset;
    const char* singular;
    const char* plural;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "clip", "clips"},
      {std::nullopt, "gopro", "clip", "clips"},
      {std::nullopt, "zoom", "take", "takes"},
      {std::nullopt, "recorder", "take", "takes"},
      {"Ana's iPhone", "zoom", "item", "items"},
      {"Ana's iPhone", std::nullopt, "item", "items"},
  };
  for (const Case& c : cases) {
    // A new state for each row, so a phone or camera from the row before cannot decide the noun.
    auto state = std::make_unique<RunState>();
    state->phoneName = c.phone;
    if (c.preset) state->camera = cameraWithPreset(*c.preset);
    EXPECT_EQ(mediaNouns(*state), std::make_pair(std::string(c.singular), std::string(c.plural)))
        << c.preset.value_or("none");
  }
}

// The noun is worked out from the state at each call, so the same state moves from clip to take to
// item as a camera and then a phone are set.
TEST(RunNouns, CountTextHasNoGrouping) {
  RunState state;
  EXPECT_EQ(countText(state, 1), "1 clip");
  EXPECT_EQ(countText(state, 0), "0 clips");
  EXPECT_EQ(countText(state, 1234), "1234 clips");
  state.camera = cameraWithPreset("zoom");
  EXPECT_EQ(countText(state, 2), "2 takes");
  state.phoneName = "Phone";
  EXPECT_EQ(countText(state, 1), "1 item");
}

// Targets alone make nothing wait. The result keeps the preflight's order and lists copy 3 even
// though the state has two targets.
TEST(RunNouns, OnlyThePreflightSaysACopyWaits) {
  RunState state;
  state.copyCount = 2;
  state.targets = {{"A", "/media/a"}, {"B", "/media/b"}};
  EXPECT_TRUE(waitingCopies(state).empty());
  state.preflight = PreflightEvent{{{2, "B", CopyState::waiting, {}},
                                    {1, "A", CopyState::mounted, {}},
                                    {3, "C", CopyState::waiting, {}}},
                                   {}};
  EXPECT_EQ(waitingCopies(state), (std::vector<int>{2, 3}));
}

}  // namespace
