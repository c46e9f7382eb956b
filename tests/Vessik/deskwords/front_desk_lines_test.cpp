/*
 * Checks the front desk's spoken lines: the headline and its second sentence, the greeting, the
 * arrivals label and the sentence about drives. Small helpers build guests in one state each, and
 * tables pair a desk with the words expected for it. The main table mixes states on purpose, since
 * what matters is which rule wins when several could apply. The greeting by date depends on the
 * process time zone, which its test sets itself.
 */
#include "Vessik/deskwords/front_desk_lines.hpp"

#include <gtest/gtest.h>

using namespace vessik;
using namespace vessik::app;

namespace {

DeskGuest lineGuest(const std::string& title, bool done = false, bool counting = false) {
  DeskGuest g;
  g.volume.url = "/media/me/" + title;
  g.volume.name = title;
  g.title = title;
  g.counting = counting;
  // While counting there is no number yet, so the count is empty rather than zero; otherwise 4
  // makes the card one with new files.
  g.newCount = counting ? std::nullopt : std::optional<int>{4};
  if (done) g.done = DeskDone{RunVerdict::clearCard(1), Date{1}, 1};
  return g;
}

// A path of its own keeps two cards with the same title apart as volumes.
DeskGuest named(const std::string& title, const std::string& path) {
  DeskGuest g = lineGuest(title);
  g.volume.url = path;
  return g;
}

DeskGuest finished(const std::string& title, const std::string& path) {
  DeskGuest g = named(title, path);
  g.done = DeskDone{RunVerdict::clearCard(1), Date{1}, 1};
  return g;
}

// trust set to true means the phone still has to be told to trust this computer.
PhoneGuest phone(bool trust, bool done) {
  PhoneGuest p{"Ana's iPhone", trust, std::nullopt};
  if (done) p.done = DeskDone{RunVerdict::clearCard(1), Date{1}, 1};
  return p;
}

constexpr const char* planFirst = "I'll show you the plan before anything is copied.";

}  // namespace

TEST(DeskLines, TheRulesInOrder) {
  // The title stays GoPro; the question must use the suggested name, Helmet cam.
  DeskGuest maybe = named("GoPro", "/m/a");
  maybe.maybeName = "Helmet cam";
  DeskGuest fresh = named("Sony", "/m/b");
  fresh.isNew = true;
  struct Case {
    const char* what;
    std::vector<DeskGuest> guests;
    std::optional<PhoneGuest> phone;
    DeskLines lines;
  };
  // With several waiting cards the first two are named and the third, DJI, is left out. If the
  // second has the first one's title it becomes "the other GoPro". In this table the greeting is
  // heard only while a card is being counted, and a phone that needs trust speaks on an empty
  // desk.
  const Case cases[] = {
      {"phone needs trust",
       {},
       phone(true, false),
       {"Unlock your iPhone and tap Trust.", "I'll move on by myself the moment it lets me in."}},
      {"a waiting card silences the phone",
       {named("GoPro", "/m/a")},
       phone(false, false),
       {"GoPro is waiting.", planFirst}},
      {"phone waiting",
       {},
       phone(false, false),
       {"Ana's iPhone is waiting.", "I never delete anything from your phone."}},
      {"phone backed up",
       {},
       phone(false, true),
       {"Ana's iPhone is backed up.",
        "You can unplug it. I never delete anything from your phone."}},
      {"empty desk", {}, std::nullopt, {"Plug in a card, or sort a folder.", ""}},
      {"counting wins over a name to confirm",
       {maybe, lineGuest("Sony", false, true)},
       std::nullopt,
       {"Good morning. Checking the lobby.", "Counting what's new."}},
      {"one finished card",
       {lineGuest("GoPro", true)},
       std::nullopt,
       {"GoPro is done.", "Eject when you're ready."}},
      {"two finished cards",
       {finished("GoPro", "/m/a"), finished("Sony", "/m/b")},
       std::nullopt,
       {"All done.", "Eject when you're ready."}},
      {"a name to confirm", {maybe}, std::nullopt, {"Is this Helmet cam?", planFirst}},
      {"a new camera", {fresh}, std::nullopt, {"A new camera. Let's set it up.", planFirst}},
      {"one waiting", {named("GoPro", "/m/a")}, std::nullopt, {"GoPro is waiting.", planFirst}},
      {"two cameras",
       {named("GoPro", "/m/a"), named("Sony", "/m/b"), named("DJI", "/m/c")},
       std::nullopt,
       {"GoPro first, then Sony.", planFirst}},
      {"two cards of one camera",
       {named("GoPro", "/m/a"), named("GoPro", "/m/b")},
       std::nullopt,
       {"GoPro first, then the other GoPro.", planFirst}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(deskLines(c.guests, c.phone, "Good morning"), c.lines) << c.what;
  // A card short of its copies is not done: the user keeps it, as its hand back said.
  const auto shortOf = [](const std::string& title, const std::string& path) {
    // One of two copies was made, which the line repeats as "1 of 2 copies".
    DeskGuest g = named(title, path);
    g.done = DeskDone{RunVerdict::partial(1, 2), Date{1}, 1};
    return g;
  };
  const DeskGuest partial = shortOf("Canon", "/m/c");
  // A lone short card gets its own sentence. From two cards on the wording is "All done but", even
  // when no card is complete, and the advice turns plural with the number of short cards.
  const Case shortOfCopies[] = {
      {"one card short of a copy",
       {partial},
       std::nullopt,
       {"Canon has 1 of 2 copies.", "Keep the card until the other drive gets its copy."}},
      {"one of two cards short",
       {finished("GoPro", "/m/a"), partial},
       std::nullopt,
       {"All done but Canon.", "Keep that card until the other drive gets its copy."}},
      {"two cards short",
       {partial, shortOf("Sony", "/m/s")},
       std::nullopt,
       {"All done but Canon and Sony.",
        "Keep those cards until the other drive gets their copies."}},
  };
  for (const Case& c : shortOfCopies)
    EXPECT_EQ(deskLines(c.guests, c.phone, "Good morning"), c.lines) << c.what;
  // Once the card is done, the phone speaks, before any "All done.".
  EXPECT_EQ(deskLines({lineGuest("GoPro", true)}, phone(false, false), "Good morning").line,
            "Ana's iPhone is waiting.");
}

TEST(DeskLines, GreetingByHour) {
  // The pairs sit on both sides of each change, 3/4, 11/12 and 17/18; 0 and 23 show that evening
  // runs across midnight.
  const std::pair<int, const char*> hours[] = {
      {0, "Good evening"},    {3, "Good evening"},    {4, "Good morning"},  {11, "Good morning"},
      {12, "Good afternoon"}, {17, "Good afternoon"}, {18, "Good evening"}, {23, "Good evening"},
  };
  for (auto [hour, text] : hours) EXPECT_EQ(greetingForHour(hour), text) << hour;
  // The hour is the local one: 2023-11-14 22:13:20 UTC is morning in Tokyo.
  setenv("TZ", "Asia/Tokyo", 1);
  // The C library has to read TZ again after the change, or local time could still follow the
  // earlier zone.
  tzset();
  // Tokyo is nine hours ahead, so the clock there shows 07:13.
  EXPECT_EQ(greetingAt(Date{1'700'000'000}), "Good morning");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(greetingAt(Date{1'700'000'000}), "Good evening");
}

TEST(DeskLines, ArrivalsDrivesAndJoining) {
  EXPECT_EQ(arrivalsLabel(0, false), std::nullopt);
  // The flag adds one arrival of its own: 0 cards give 1, and 2 cards give 3.
  EXPECT_EQ(arrivalsLabel(0, true), "1 ARRIVAL");
  EXPECT_EQ(arrivalsLabel(2, true), "3 ARRIVALS");

  EXPECT_EQ(joinedWithAnd({}), "");
  EXPECT_EQ(joinedWithAnd({"A"}), "A");
  EXPECT_EQ(joinedWithAnd({"A", "B"}), "A and B");
  EXPECT_EQ(joinedWithAnd({"A", "B", "C"}), "A, B and C");

  MountedVolume archive, travel;
  archive.name = "Archive";
  archive.freeBytes = 1'200'000'000'000;
  travel.name = "Travel";
  // A true first argument silences the sentence altogether, before the drives are looked at.
  EXPECT_EQ(drivesSentence(true, {}), std::nullopt);
  EXPECT_EQ(drivesSentence(false, {}),
            "No drives plugged in. You'll pick a copy on your first backup.");
  EXPECT_EQ(drivesSentence(false, {travel}),
            "I see 1 drive: Travel. You'll pick your copies on your first backup.");
  // 1,200,000,000,000 bytes read as 1.2 TB; Travel has no known free space, so it gets no
  // brackets.
  EXPECT_EQ(drivesSentence(false, {archive, travel}),
            "I see 2 drives: Archive (1.2 TB free) and Travel. You'll pick your copies on your "
            "first backup.");
}
