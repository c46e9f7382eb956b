#include "look/desk_sound.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vessik::app {
namespace {

double peak(const std::vector<float>& samples, std::size_t from = 0,
            std::size_t to = static_cast<std::size_t>(-1)) {
  double p = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) {
    p = std::max(p, std::abs(static_cast<double>(samples[i])));
  }
  return p;
}

TEST(DeskSound, LengthsAndStrikePositions) {
  struct Row {
    DeskSound sound;
    std::int64_t frames;
    std::int64_t secondStrike;
  };
  const Row rows[] = {{{true, 0}, 15434, -1},   {{false, 0}, 15434, -1},
                      {{false, 1}, 132300, -1}, {{false, 2}, 140238, 7938},
                      {{true, 1}, 147735, -1},  {{true, 2}, 155673, 23372}};
  for (const Row& row : rows) {
    EXPECT_EQ(deskSoundFrames(row.sound), row.frames) << row.sound.stamp << row.sound.strikes;
    const auto buffer = synthesizeDeskSound(row.sound);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(static_cast<std::int64_t>(buffer->samples.size()), row.frames);
    EXPECT_EQ(buffer->sampleRate, 44100);
    if (row.secondStrike >= 0) {
      EXPECT_EQ(deskStrikeStart(row.sound, 1), row.secondStrike);
    }
  }
  EXPECT_EQ(deskStrikeStart({true, 1}, 0), 15434);
  EXPECT_EQ(deskStrikeStart({false, 1}, 0), 0);
}

TEST(DeskSound, LayersPeakAtTheirLevels) {
  const auto stamp = synthesizeDeskSound({true, 0});
  EXPECT_NEAR(peak(stamp->samples), 0.9, 1e-6);
  const auto bell = synthesizeDeskSound({false, 1});
  EXPECT_NEAR(peak(bell->samples), 0.8, 1e-6);
  // Neither stamp nor strikes: silence of the stamp's length.
  const auto silent = synthesizeDeskSound({false, 0});
  EXPECT_EQ(peak(silent->samples), 0);
  // The stamp alone: a click from the first frame, the thump from 1 543.
  EXPECT_NE(stamp->samples[1], 0.0f);
  // Where both layers sound at once the sum is clipped to ±1.
  const auto both = synthesizeDeskSound({true, 1});
  EXPECT_LE(peak(both->samples), 1.0);
  EXPECT_GT(peak(both->samples, 15434, 15434 + 2000), 0.5);
}

TEST(DeskSound, SameSoundTwiceIsIdentical) {
  EXPECT_EQ(*synthesizeDeskSound({true, 2}), *synthesizeDeskSound({true, 2}));
  EXPECT_EQ(deskNoise(5, 777), deskNoise(5, 777));
  for (double v : deskNoise(1000, 12345)) {
    EXPECT_GE(v, -1);
    EXPECT_LE(v, 1);
  }
  // Below 0 strikes counts as 0; over a minute is refused.
  EXPECT_EQ(*synthesizeDeskSound({false, -3}), *synthesizeDeskSound({false, 0}));
  EXPECT_FALSE(synthesizeDeskSound({false, 400}));
}

TEST(DeskSound, StampTrackPlacesTheSoundInSilence) {
  const auto track = stampTrack(2, 3.6, 6.0);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->samples.size(), 264600u);
  EXPECT_EQ(peak(track->samples, 0, 158760), 0);
  EXPECT_GT(peak(track->samples, 158760, 158760 + 100), 0);
  const auto sound = synthesizeDeskSound({true, 2});
  // Copied over the silence, not mixed, and cut at the track's end.
  EXPECT_EQ(track->samples[158760 + 5000], sound->samples[5000]);
  EXPECT_EQ(*stampTrack(5, 0, 1), *stampTrack(2, 0, 1));
  EXPECT_EQ(*stampTrack(-1, 0, 1), *stampTrack(0, 0, 1));
  // Before the track: the first frames are dropped.
  const auto early = stampTrack(0, -0.1, 1);
  EXPECT_EQ(early->samples[0], synthesizeDeskSound({true, 0})->samples[4410]);
  // Past the end, NaN or infinite: a silent track of the length asked for.
  for (double start : std::initializer_list<double>{7.0, NAN, INFINITY, -INFINITY, -1e300}) {
    const auto silent = stampTrack(1, start, 6.0);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->samples.size(), 264600u);
    EXPECT_EQ(peak(silent->samples), 0);
  }
  for (double length : std::initializer_list<double>{-1.0, NAN, INFINITY, 601.0}) {
    EXPECT_FALSE(stampTrack(1, 0, length));
  }
}

}  // namespace
}  // namespace vessik::app
