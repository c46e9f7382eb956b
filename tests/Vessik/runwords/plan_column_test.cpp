/*
 * Pins the wording and the small choices of the plan column: titles, questions, copy choosers,
 * folder rows and replies. The functions are called with plain values, mostly from tables of
 * cases, and no run state is shared between tests. The choosers work in two steps: copyChooser
 * builds the rows, then chooserTitles turns those rows into titles at the same positions. Paths,
 * blanks and text lengths get the closest attention, since that is where two different things can
 * come to read alike.
 */
#include "Vessik/runwords/plan_column.hpp"

#include <gtest/gtest.h>

using namespace vessik;
using namespace vessik::app;

namespace {

TEST(PlanColumn, FiledTitles) {
  // Only dayTag uses the tag; the "x" given with day is ignored. Spaces and tabs are trimmed, and
  // a tag of nothing else counts as no name.
  const std::tuple<FolderLayout, const char*, const char*> cases[] = {
      {FolderLayout::month, "", "By month"},
      {FolderLayout::day, "x", "By day"},
      {FolderLayout::custom, "", "By camera"},
      {FolderLayout::dayTag, " \t ", "By day and shoot name (no name yet)"},
      {FolderLayout::dayTag, " Trip ", "By day, named Trip"},
      {FolderLayout::dayTag, "Trip\n", "By day, named Trip\n"},  // line breaks are the user's
      {FolderLayout::asShot, "", "Keep camera folders and names"},
      {FolderLayout::place, "", "By place"},
  };
  for (const auto& [layout, tag, title] : cases) EXPECT_EQ(filedTitle(layout, tag), title);
}

TEST(PlanColumn, NamesMeta) {
  const CameraPreset& gopro = CameraPreset::gopro();
  const FolderCamera hero9{gopro, {"DCIM/100GOPRO"}, "HERO9 Black", "1"};
  const FolderCamera hero10{gopro, {"DCIM/101GOPRO"}, " GoPro  HERO10 BLACK ", "2"};
  const FolderCamera unknown{gopro, {"DCIM/102GOPRO"}, std::nullopt, "3"};
  // The engine's display name unless the user gave one: never the raw model code.
  const std::tuple<std::optional<std::string>, FolderCamera, const char*> names[] = {
      {std::nullopt, hero9, "GoPro HERO9 Black"},
      {" \t\n ", hero10, "GoPro HERO10 Black"},  // the brand word once, blanks folded
      {" Helmet\n", hero9, "Helmet"},
      {std::nullopt, unknown, "GoPro"},
  };
  // A given name is trimmed here with its line breaks, unlike the tag in filedTitle, and one of
  // blanks alone falls back to the camera's own name.
  for (const auto& [given, camera, name] : names) EXPECT_EQ(otherCameraName(given, camera), name);

  struct Case {
    std::vector<std::string> names;
    bool isNew;
    bool remember;
    RunMode mode;
    const char* line;
  };
  // "Remembered" or "not remembered" is added only for new names: the first row has remember set
  // but isNew false, and shows just the name. That row also shows that askFirst adds no words.
  const Case cases[] = {
      {{"Hero"}, false, true, RunMode::askFirst, "Hero"},
      {{"Hero", "HERO9 Black", "HERO10 Black"},
       true,
       true,
       RunMode::autopilot,
       "Hero, HERO9 Black and HERO10 Black · remembered for next time · Autopilot"},
      {{"Hero", "Helmet"},
       true,
       false,
       RunMode::autopilot,
       "Hero and Helmet · not remembered · Autopilot"},
  };
  for (const Case& c : cases) EXPECT_EQ(namesMeta(c.names, c.isNew, c.remember, c.mode), c.line);
  // One trailing underscore is removed, not all of them, so a prefix ending in two keeps one.
  EXPECT_EQ(presetPrefixValue("GOPR_"), "GOPR");
  EXPECT_EQ(presetPrefixValue("DJI__"), "DJI_");
  EXPECT_EQ(presetPrefixValue(""), "");
}

TEST(PlanColumn, QuestionStepAndChat) {
  // A stop before copying outranks the question counter, even with three questions open. A lone
  // question needs no counter and gets an empty string.
  EXPECT_EQ(questionStep(true, 3), "STOPPED BEFORE COPYING");
  EXPECT_EQ(questionStep(false, 1), "");
  EXPECT_EQ(questionStep(false, 3), "QUESTION 1 OF 3");
  using Role = PlanChatLine::Role;
  // Only what follows the last done line belongs to the current question. The done lines are 2 and
  // 4, so 5 and 6 remain.
  const std::vector<PlanChatLine> chat{{1, Role::vessik, "a"}, {2, Role::done, "b"},
                                       {3, Role::user, "c"},   {4, Role::done, "d"},
                                       {5, Role::vessik, "e"}, {6, Role::user, "f"}};
  const auto after = questionChat(chat);
  // Stops here on a wrong size, because after[0] is read next.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].text, "e");
  // With no done line the whole chat is kept; a chat that ends in one leaves nothing.
  EXPECT_EQ(questionChat({chat[0]}).size(), 1u);
  EXPECT_TRUE(questionChat({chat[0], chat[1]}).empty());

  // Up to five items are listed whole. From six on, five are shown and the rest counted: 12 - 5 =
  // 7, so "and 7 more".
  const std::vector<std::string> twelve{"1", "2", "3", "4",  "5",  "6",
                                        "7", "8", "9", "10", "11", "12"};
  EXPECT_EQ(questionItemLines({twelve.begin(), twelve.begin() + 5}).size(), 5u);
  EXPECT_EQ(questionItemLines({twelve.begin(), twelve.begin() + 6}).back(), "and 1 more");
  EXPECT_EQ(questionItemLines(twelve),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "and 7 more"}));
}

TEST(PlanColumn, ChecksToggle) {
  // Five checks fit without a toggle. The sixth is hidden until all are asked for, and the title
  // gives the full count, 6, not the one hidden.
  const std::tuple<int, bool, int, const char*> cases[] = {
      {5, false, 5, ""},
      {6, false, 5, "Show all 6 checks"},
      {6, true, 6, "Show fewer"},
      {0, false, 0, ""},
  };
  for (const auto& [count, all, shown, title] : cases) {
    EXPECT_EQ(shownChecks(count, all), shown);
    EXPECT_EQ(checksToggleTitle(count, all), title);
  }
}

TEST(PlanColumn, TargetTexts) {
  const std::filesystem::path home = "/home/me";
  const CopyTarget computer{"This computer", "/home/me/Videos/Vessik"};
  auto volume = [](const char* url, const char* name, std::optional<std::string> uuid,
                   std::optional<std::int64_t> free) {
    MountedVolume v;
    v.url = url;
    v.name = name;
    v.uuid = std::move(uuid);
    v.freeBytes = free;
    return v;
  };
  // Red's free space is unknown, so its text must leave out the brackets rather than show a zero.
  const std::vector<MountedVolume> volumes{
      volume("/media/me/Blue", "Blue", "U-Blue", 1'200'000'000'000),
      volume("/media/me/Red", "Red", "U-Red", std::nullopt),
      volume("/", "root", std::nullopt, std::nullopt),
  };
  struct Case {
    CopyTarget target;
    const char* text;
  };
  // A drive's text depends on whether its volume is mounted, while a folder on a drive shows drive
  // and folder either way. "/home/me2" begins with the same letters as the home folder but lies
  // outside it, so it must not be shortened to "~".
  const Case cases[] = {
      {computer, "This computer › Videos/Vessik"},
      {{"Blue", "/media/me/Blue", "U-Blue", "Blue", ""}, "Blue (1.2 TB free)"},
      {{"Red", "/media/me/Red/", "U-Red", "Red", ""}, "Red"},
      {{"Green", "/media/me/Green", "U-Green", "Green", ""}, "Green (not plugged in)"},
      {{"Clips", "/media/me/Blue/Clips", "U-Blue", "Blue", "Clips"}, "Blue › Clips"},
      {{"Clips", "/media/me/Gone/Clips", "U-Gone", "Gone", "Clips"}, "Gone › Clips"},
      // A folder without a volume never reads as a drive without one (the root's).
      {{"Footage", "/home/me/Footage", std::nullopt, std::nullopt, ""}, "~/Footage"},
      {{"Other", "/home/me2/Footage", std::nullopt, std::nullopt, ""}, "/home/me2/Footage"},
      {{"Home", "/home/me/", std::nullopt, std::nullopt, ""}, "~"},
      {{"Root", "/", std::nullopt, std::nullopt, ""}, "/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(targetText(c.target, volumes, computer, home), c.text) << c.target.url;
}

TEST(PlanColumn, CopyChoosers) {
  const CopyTarget blue{"Blue", "/media/me/Blue"};
  const CopyTarget blueSlash{"Blue", "/media/me/Blue/"};
  const CopyTarget red{"Red", "/media/me/Red"};
  const CopyTarget elsewhere{"Else", "/srv/else"};
  // Blue is offered with a trailing slash while the copies use it without one, so the rows match
  // only if paths are compared apart from that slash.
  const std::vector<CopyTarget> choices{blueSlash, red};
  using Kind = ChooserRow::Kind;

  // Copy 1 gets the two choices and the row for picking a folder, but no row for going without it.
  const auto first = copyChooser(1, {blue, red}, choices);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_TRUE(first[0].selected);  // the same folder across a trailing "/"
  EXPECT_FALSE(first[1].selected);
  EXPECT_EQ(first[2].kind, Kind::chooseFolder);

  // Blue is left out because copy 1 uses it, which leaves Red, the folder row and the row for no
  // second copy.
  const auto second = copyChooser(2, {blue, red}, choices);
  ASSERT_EQ(second.size(), 3u);  // copy 1's folder is not offered
  EXPECT_EQ(second[0].target->label, "Red");
  EXPECT_TRUE(second[0].selected);
  EXPECT_EQ(second[2].kind, Kind::noSecondCopy);

  // A copy in a folder that isn't among the choices must not mark Red as selected.
  const auto unlisted = copyChooser(2, {blue, elsewhere}, choices);
  EXPECT_FALSE(unlisted[0].selected);
  // Both choices stay, so 2 + 1 folder row + 1 row for no second copy = 4.
  EXPECT_EQ(copyChooser(2, {}, choices).size(), 4u);  // nothing left out without copy 1

  EXPECT_EQ(chooserHeading(1, 1), "WHERE COPIES GO");
  EXPECT_EQ(chooserHeading(2, 2), "COPY 2");
}

// Two drives named T7 (the copy's own and another, as after "Choose another drive") read apart:
// which one holds the copy and each drive's size; alike in both, each says where it is.
TEST(PlanColumn, TwoDrivesOfOneNameReadApartInTheChooser) {
  // Name and free space are the same for both drives on purpose, so only path, id and capacity can
  // tell them apart.
  auto volume = [](const char* url, const char* uuid, std::int64_t capacity) {
    MountedVolume v;
    v.url = url;
    v.name = "T7";
    v.uuid = uuid;
    v.freeBytes = 93'000'000;
    v.capacityBytes = capacity;
    return v;
  };
  const CopyTarget mine{"T7", "/media/me/T7", "U-1", "T7", ""};
  const CopyTarget other{"T7", "/media/me/T71", "U-2", "T7", ""};
  const CopyTarget red{"Red", "/media/me/Red", "U-Red", "Red", ""};
  // Gives both T7 targets the same words, so chooserTitles has to add the difference itself.
  const auto words = [](const CopyTarget& target) { return target.label + " (93 MB free)"; };
  const auto titles = [&](const std::vector<CopyTarget>& copies,
                          const std::vector<MountedVolume>& volumes) {
    return chooserTitles(copyChooser(1, copies, {mine, other, red}), copies, volumes, words);
  };
  // The capacities differ, so the size is enough and no path is added. Red's name is unique and
  // stays as it is; the empty last title belongs to the row for choosing a folder.
  const std::vector<MountedVolume> sized{volume("/media/me/T7", "U-1", 500'000'000'000),
                                         volume("/media/me/T71", "U-2", 100'000'000)};
  EXPECT_EQ(titles({mine}, sized),
            (std::vector<std::string>{"T7 (93 MB free) · Copy 1 · 500 GB drive",
                                      "T7 (93 MB free) · 100 MB drive", "Red (93 MB free)", ""}));
  // With equal sizes the path is added as well. Copy 1 is now Red, so neither T7 is marked, and
  // Red needs no mark because nothing else shares its name.
  const std::vector<MountedVolume> same{volume("/media/me/T7", "U-1", 100'000'000),
                                        volume("/media/me/T71", "U-2", 100'000'000)};
  EXPECT_EQ(titles({red}, same),
            (std::vector<std::string>{"T7 (93 MB free) · 100 MB drive · /media/me/T7",
                                      "T7 (93 MB free) · 100 MB drive · /media/me/T71",
                                      "Red (93 MB free)", ""}));
}

TEST(PlanColumn, GoLineAndMonthsAndMore) {
  // A second copy is offered only from one copy, with the flag set and a number above zero. Two
  // copies offer the way back to one, and three offer nothing.
  EXPECT_EQ(goLineExtra(1, true, 40), GoExtra::addSecondCopy);
  EXPECT_EQ(goLineExtra(3, true, 40), GoExtra::none);
  EXPECT_EQ(goLineExtra(1, true, 0), GoExtra::none);
  EXPECT_EQ(goLineExtra(1, false, 40), GoExtra::none);
  EXPECT_EQ(goLineExtra(2, true, 40), GoExtra::backToOneCopy);

  using M = MonthStyle;
  // For "en" the local month names would repeat the English ones, so that style is dropped; an
  // empty language keeps it. A layout by day offers no month styles at all.
  EXPECT_EQ(monthStylesOffered(FolderLayout::month, "en"), (std::vector{M::english, M::numbers}));
  EXPECT_EQ(monthStylesOffered(FolderLayout::asShot, "de"),
            (std::vector{M::english, M::local, M::numbers}));
  EXPECT_EQ(monthStylesOffered(FolderLayout::month, ""),
            (std::vector{M::english, M::local, M::numbers}));
  EXPECT_TRUE(monthStylesOffered(FolderLayout::day, "de").empty());

  EXPECT_EQ(moreFoldersLine(3), "and 3 more folders");
  EXPECT_EQ(moreFoldersLine(1), "and 1 more folder");
  EXPECT_EQ(moreFoldersLine(0), "");
}

// Rows cut where they read alike: two shooting days of one long shoot name keep their dates.
TEST(PlanColumn, FolderRowsAreCutWhereTheyReadAlike) {
  using Rows = std::vector<std::string>;
  // The name is longer than most of the widths below, so the rows must be cut, and cutting from
  // the wrong end would lose the dates.
  const std::string shoot = "Grandmothers-ninetieth-birthday-garden-party";
  const std::string day1 = "2024/2024-06-01-" + shoot, day2 = "2024/2024-06-02-" + shoot;
  struct Case {
    const char* name;
    Rows folders;
    // The limit includes the ellipsis: at 30, "2024/2024-06-01-Grandmothers-" is 29 characters and
    // the ellipsis the 30th.
    int chars;
    Rows shown;
  };
  // Where the cut falls depends on where rows differ. The Lisbon rows cut at the end to 12 would
  // both read "Trips/Portu" and an ellipsis, so their shared start goes instead. The accented rows
  // would come out too short if bytes were counted, as "é" takes two in UTF-8.
  const Case cases[] = {
      {"two days: the shoot name goes, the dates stay",
       {day1, day2},
       30,
       {"2024/2024-06-01-Grandmothers-\u2026", "2024/2024-06-02-Grandmothers-\u2026"}},
      {"a lone row keeps its date", {day1}, 20, {"2024/2024-06-01-Gra\u2026"}},
      {"rows that fit are whole", {day1, day2}, 60, {day1, day2}},
      {"differing ends: the shared start goes",
       {"Trips/Portugal/Lisbon/day-one", "Trips/Portugal/Lisbon/day-two"},
       12,
       {"\u2026bon/day-one", "\u2026bon/day-two"}},
      {"too narrow for the differing part: cut at the end",
       {"2024/a-" + shoot, "2024/b-" + shoot + "-x"},
       8,
       {"2024/a-\u2026", "2024/b-\u2026"}},
      {"a row of one character or none is left as it is", {day1}, 1, {day1}},
      {"characters, not bytes",
       {"2024/Café-été-à-Lyon", "2024/Café-été-à-Nice"},
       12,
       {"\u2026-été-à-Lyon", "\u2026-été-à-Nice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cutFolderRows(c.folders, c.chars), c.shown);
  }
}

TEST(PlanColumn, WhatASendReplies) {
  // Typed text wins and is trimmed. A blank draft with a suggestion sends "yes"; without one there
  // is no reply. In each row the button is enabled exactly when there is a reply, so the two
  // functions must change together.
  const std::tuple<const char*, bool, std::optional<std::string>, bool> cases[] = {
      {"  keep both \n", false, "keep both", true},
      {" \t\n", true, "yes", true},
      {"", false, std::nullopt, false},
      {"   ", false, std::nullopt, false},  // the symbol turns brass, the button stays off
  };
  for (const auto& [draft, suggestion, reply, enabled] : cases) {
    EXPECT_EQ(replyToSend(draft, suggestion), reply) << draft;
    EXPECT_EQ(sendEnabled(draft, suggestion), enabled) << draft;
  }
}

TEST(PlanColumn, PanelLines) {
  // This title names the layout alone, without the "(no name yet)" that filedTitle adds for an
  // empty tag.
  EXPECT_EQ(layoutChoiceTitle(FolderLayout::dayTag), "By day and shoot name");
  // Eight places are listed before the note starts counting: 9 - 8 = 1 and 500 - 8 = 492.
  EXPECT_EQ(morePlacesNote(8), "");
  EXPECT_EQ(morePlacesNote(9), "and 1 more places");
  EXPECT_EQ(morePlacesNote(500), "and 492 more places");
  // The place's own name is added only when it was given a different one. An empty new name counts
  // as no change.
  EXPECT_EQ(placeCountLabel("Lyon", "Lyon", 12), "12");
  EXPECT_EQ(placeCountLabel("Lyon", "", 12), "12");
  EXPECT_EQ(placeCountLabel("Lyon", "Home", 12), "Lyon · 12");
  EXPECT_EQ(placeReadingLine(0, 0), "Reading where they were shot: 0 of 0");
}

}  // namespace
