/*
 * Checks how a plugged-in card becomes a guest at the desk and how guests are then ranked.
 * guestFor combines the volume, the detected camera, the match with a saved plan and any earlier
 * backup; rank, orderedGuests and primaryGuest work on the finished guests. Further cases cover
 * the profile used for counting and the notes about its result. The number test changes the
 * process-wide ICU locale and puts it back.
 */
#include "Vessik/deskwords/guest_rules.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace vessik;
using namespace vessik::app;

namespace {

MountedVolume card(const std::string& name) {
  MountedVolume volume;
  volume.url = "/media/me/" + name;
  volume.name = name;
  volume.isCard = true;
  return volume;
}

// An empty newCount and the counting flag are set separately, so a guest can have no number
// without being marked as counting.
DeskGuest guest(const std::string& name, std::optional<int> newCount, bool autopilot = false,
                bool done = false, bool counting = false) {
  DeskGuest g;
  g.volume = card(name);
  g.title = name;
  g.newCount = newCount;
  g.autopilot = autopilot;
  g.counting = counting;
  if (done) g.done = DeskDone{RunVerdict::clearCard(2), Date{1}, 2};
  return g;
}

std::vector<std::string> names(const std::vector<DeskGuest>& guests) {
  std::vector<std::string> out;
  for (const DeskGuest& g : guests) out.push_back(g.volume.name);
  return out;
}

CardCamera camera(const CameraPreset& preset, bool looksLikeCamera = true) {
  CardCamera c;
  c.preset = preset;
  c.model = "HERO12 Black";
  c.looksLikeCamera = looksLikeCamera;
  return c;
}

SavedPlan plan(RunMode mode) { return SavedPlan{"Helmet cam", "HC_", "{yyyy}", mode}; }

}  // namespace

TEST(GuestRules, RankAndDisplayOrder) {
  // Arrival order: new files, backed up, nothing new, autopilot, counting, nothing new again.
  const std::vector<DeskGuest> guests = {
      guest("A", 5),       guest("B", 3, false, true), guest("C", 0),
      guest("D", 7, true), guest("E", std::nullopt),   guest("F", 0),
  };
  // Autopilot ranks 0, new or unknown counts 1, nothing new 2 and backed up 3.
  const int ranks[] = {1, 3, 2, 0, 1, 2};
  for (std::size_t i = 0; i < guests.size(); ++i) EXPECT_EQ(guests[i].rank(), ranks[i]) << i;
  // Guests of equal rank keep their order of arrival: A before E, and C before F.
  EXPECT_EQ(names(orderedGuests(guests)), (std::vector<std::string>{"D", "A", "E", "C", "F", "B"}));
  // A backed-up autopilot card still goes last.
  EXPECT_EQ(guest("G", 0, true, true).rank(), 3);
}

TEST(GuestRules, PrimaryGuestSkipsCountingAutopilotAndDone) {
  struct Case {
    std::vector<DeskGuest> guests;
    std::optional<std::string> primary;
  };
  // The answer is the volume's path, not its name. C is chosen with nothing new because A is on
  // autopilot and B is done; B with 9 new files beats A, which came first; and once B is counting,
  // its 9 no longer helps it.
  const Case cases[] = {
      {{}, std::nullopt},
      {{guest("A", std::nullopt, false, false, true), guest("B", std::nullopt, false, false, true)},
       std::nullopt},
      {{guest("A", 4, true), guest("B", 2, false, true), guest("C", 0)}, "/media/me/C"},
      {{guest("A", 0), guest("B", 9)}, "/media/me/B"},
      {{guest("A", 0), guest("B", 9, false, false, true)}, "/media/me/A"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(primaryGuest(cases[i].guests), cases[i].primary) << i;
}

TEST(GuestRules, GuestFromCameraMatchAndShelf) {
  const MountedVolume volume = card("GOPRO");
  const DeskDone done{RunVerdict::clearCard(1), Date{5}, 1};

  const DeskGuest fresh = guestFor(volume, camera(CameraPreset::gopro()), PlanMatch::fresh(), {});
  EXPECT_TRUE(fresh.isNew);
  EXPECT_EQ(fresh.title, camera(CameraPreset::gopro()).displayName());
  EXPECT_FALSE(fresh.maybeName);
  EXPECT_FALSE(fresh.autopilot);
  EXPECT_TRUE(fresh.counting);
  EXPECT_EQ(fresh.make, CameraPreset::gopro().make);

  // A known card takes the saved plan's name as its title and, with no earlier backup, the plan's
  // autopilot too.
  const DeskGuest known = guestFor(volume, camera(CameraPreset::gopro()),
                                   PlanMatch::known(plan(RunMode::autopilot)), {});
  EXPECT_EQ(known.title, "Helmet cam");
  EXPECT_TRUE(known.autopilot);
  EXPECT_FALSE(known.isNew);

  // Backed up already, or not looking like a camera: no autopilot.
  EXPECT_FALSE(guestFor(volume, camera(CameraPreset::gopro()),
                        PlanMatch::byModel(plan(RunMode::autopilot)), done)
                   .autopilot);
  EXPECT_FALSE(guestFor(volume, camera(CameraPreset::gopro(), false),
                        PlanMatch::known(plan(RunMode::autopilot)), {})
                   .autopilot);

  // An unconfirmed match only suggests the name. The title stays the camera's own, and the plan's
  // autopilot is held back.
  const DeskGuest confirm = guestFor(volume, camera(CameraPreset::gopro()),
                                     PlanMatch::confirm(plan(RunMode::autopilot)), {});
  EXPECT_EQ(confirm.maybeName, "Helmet cam");
  EXPECT_EQ(confirm.title, camera(CameraPreset::gopro()).displayName());
  EXPECT_FALSE(confirm.autopilot);

  const DeskGuest generic = guestFor(volume, camera(CameraPreset::other()), PlanMatch::fresh(), {});
  EXPECT_EQ(generic.make, "Camera");
}

TEST(GuestRules, VolumeLineAndCountProfile) {
  MountedVolume volume = card("  CARD \n");
  volume.capacityBytes = 64'000'000'000;
  // The volume is captured by reference, so each call sees the changes made just before it.
  const auto line = [&] {
    return guestFor(volume, CardCamera{}, PlanMatch::fresh(), {}).volumeLine;
  };
  EXPECT_EQ(line(), "CARD · 64 GB");
  volume.capacityBytes.reset();
  // The separator goes together with the capacity.
  EXPECT_EQ(line(), "CARD");
  volume.name = " ";
  EXPECT_EQ(line(), std::nullopt);

  // A saved plan's name, prefix and folder pattern take the place of the preset's; without a plan
  // the preset's prefix and a year and month pattern are used.
  const CameraProfile saved = countProfile(camera(CameraPreset::gopro()), plan(RunMode::askFirst));
  EXPECT_EQ(saved.name, "Helmet cam");
  EXPECT_EQ(saved.prefix, "HC_");
  EXPECT_EQ(saved.folderPattern, "{yyyy}");
  EXPECT_EQ(saved.tag, "");
  const CameraProfile fresh = countProfile(camera(CameraPreset::gopro()), std::nullopt);
  EXPECT_EQ(fresh.prefix, CameraPreset::gopro().prefix);
  EXPECT_EQ(fresh.folderPattern, "{yyyy}/{yyyy}-{mm}-{month}");
}

TEST(GuestRules, CountNotes) {
  // Numbers are grouped in the user's locale.
  const icu::Locale before = icu::Locale::getDefault();
  // ICU calls do nothing when handed a failed status, so it must start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  PlanReport report;
  report.wouldCopy = 1200;
  report.alreadySafe = 30;
  EXPECT_EQ(countNote(report, card("GOPRO")),
            "GOPRO: 1,200 new, 30 already safe. Counted by the engine.");
  EXPECT_EQ(countFailedNote(card("GOPRO")), "GOPRO: the engine couldn't count it.");
  // The default locale belongs to the whole process, and later tests would otherwise inherit US
  // grouping. A failed EXPECT does not leave the test, so this line is still reached.
  icu::Locale::setDefault(before, status);
}
