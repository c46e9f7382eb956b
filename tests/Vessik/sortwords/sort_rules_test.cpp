// Where a sorted folder's notes live, the sorter's lines, renames and volume labels.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Vessik/sortwords/notes_location.hpp"
#include "Vessik/sortwords/sort_state.hpp"
#include "engine/core/json.hpp"
#include "engine/core/sha256.hpp"

namespace vessik::app {
namespace {

// These tests fix three kinds of rules: where the notes of a sorted folder are kept, how the
// sorter's state turns into JSON and sentences, and how trip names and volumes are labelled. The
// notes tests work out the expected paths with the same SHA-256 helper that the program has, so
// they check the layout of the path and not the hash itself. Tests with grouped numbers hold a
// RulesLocaleScope, which sets ICU's process-wide default locale and puts the old one back on
// leaving the test.
class RulesLocaleScope {
 public:
  explicit RulesLocaleScope(const char* name) : before_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  ~RulesLocaleScope() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  icu::Locale before_;
};

const std::filesystem::path userData = "/home/me/.local/share/Vessik";

TEST(NotesLocation, HexPairsAreTwoLowerCaseDigitsPerByte) {
  // The braces zero all 32 bytes. 0x0a is there to show that a small byte keeps its leading zero,
  // without which the pairs would no longer line up with the bytes.
  std::array<std::uint8_t, 32> digest{};
  digest[0] = 0x00;
  digest[1] = 0x0a;
  digest[2] = 0xff;
  const auto pairs = hexPairs(digest);
  ASSERT_EQ(pairs.size(), 32u);
  EXPECT_EQ(pairs[0], "00");
  EXPECT_EQ(pairs[1], "0a");
  EXPECT_EQ(pairs[2], "ff");
}

TEST(NotesLocation, InternalUnknownAndCardFoldersKeepNotesInTheUserDataFolder) {
  // The place is named after the folder plus the first ten hex digits of the hash of its full
  // path. The hash is taken over the tidy path, without a trailing slash or dots, which is why the
  // untidy spellings below must lead to the same place.
  const std::string hex = sha256Hex("/home/me/Pictures/Trip").substr(0, 10);
  const std::filesystem::path expected = userData / "Folder notes" / ("Trip " + hex);
  struct Case {
    std::filesystem::path folder;
    std::optional<bool> internal;
    bool card;
    std::optional<std::filesystem::path> notes;
  };
  // Only a folder known to be external and not on a card gets no place here. An unknown drive
  // counts as internal, and the card flag outweighs an external one. The root has no last part to
  // be named after, so "_" takes its place.
  const std::vector<Case> cases = {
      {"/home/me/Pictures/Trip", true, false, expected},
      {"/home/me/Pictures/Trip", std::nullopt, false, expected},
      // Standardized first: the same folder always gives the same place.
      {"/home/me/Pictures/Trip/", true, false, expected},
      {"/home/me/Pictures/./Other/../Trip", true, false, expected},
      {"/media/me/Backup/Trip", false, false, std::nullopt},
      // Nothing is ever written on a card, so a card's folder is treated as internal.
      {"/media/me/EOS_DIGITAL/DCIM", false, true,
       userData / "Folder notes" /
           ("DCIM " + sha256Hex("/media/me/EOS_DIGITAL/DCIM").substr(0, 10))},
      {"/", true, false, userData / "Folder notes" / ("_ " + sha256Hex("/").substr(0, 10))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(notesFolder(c.folder, c.internal, c.card, userData), c.notes) << c.folder;
}

TEST(NotesLocation, TwoFoldersOfOneNameGetTwoPlaces) {
  const auto a = notesFolder("/home/me/A/Trip", true, false, userData);
  const auto b = notesFolder("/home/me/B/Trip", true, false, userData);
  ASSERT_TRUE(a && b);
  // The last parts are equal, so only the hash of the full path keeps the two folders' notes
  // apart.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->filename().string().substr(0, 5), "Trip ");
}

TEST(SortState, StatesTakeTheConventionsEnumForm) {
  // A state without values is a bare string, and one with values is an object under the state's
  // name. A value without a name of its own gets the key "_0", as in failed.
  EXPECT_EQ(json::writeLine(toJson(SortState::idle())), R"("idle")");
  EXPECT_EQ(json::writeLine(toJson(SortState::looking(1, 4))),
            R"({"looking":{"done":1,"total":4}})");
  EXPECT_EQ(json::writeLine(toJson(SortState::stopped(0, 4))),
            R"({"stopped":{"looked":0,"total":4}})");
  EXPECT_EQ(json::writeLine(toJson(SortState::failed("No."))), R"({"failed":{"_0":"No."}})");
  EXPECT_TRUE(SortState::naming(0, 0).busy());
  EXPECT_FALSE(SortState::planning().busy());
}

TEST(SortState, StatusLineForEveryState) {
  RulesLocaleScope english("en_US");
  struct Case {
    SortState state;
    bool stopping;
    std::optional<std::string> line;
  };
  // Looking turns to "grouping" as soon as done equals total. A stop at 0 has its own sentence,
  // because nothing was looked at and so nothing was saved.
  const std::vector<Case> cases = {
      {SortState::idle(), false, std::nullopt},
      {SortState::failed("x"), false, std::nullopt},
      {SortState::finding(), false, "Sorting Photos · finding photos and clips"},
      {SortState::looking(1234, 5000), false, "Sorting Photos · 1,234 of 5,000"},
      {SortState::looking(5000, 5000), false, "Sorting Photos · grouping"},
      {SortState::naming(1, 3), false, "Sorting Photos · naming 1 of 3"},
      {SortState::planning(), false, "Photos is ready to sort · See the plan"},
      {SortState::stopped(1200, 3000), false,
       "Stopped sorting Photos at 1,200 of 3,000. Sort it again to carry on."},
      {SortState::stopped(0, 3000), false,
       "Stopped before Vessik looked inside Photos. Nothing was saved."},
      // Stopping wins whatever the state.
      {SortState::looking(1, 2), true, "Stopping Photos · grouping what Vessik looked at"},
      {SortState::idle(), true, "Stopping Photos · grouping what Vessik looked at"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(statusLine(c.state, "Photos", c.stopping), c.line)
        << json::writeLine(toJson(c.state));
}

TEST(SortState, SentencesQuoteTheFolderAndCounts) {
  RulesLocaleScope english("en_US");
  EXPECT_EQ(nothingToSortSentence("Trip"), "There are no photos or clips in Trip.");
  EXPECT_EQ(onlyInCloudSentence(1200, "Trip"),
            "The 1,200 photos and clips in Trip are only in iCloud. Download them in the file "
            "manager first, and Vessik will sort them.");
  EXPECT_EQ(folderGoneSentence("Trip"),
            "Trip isn't there any more. Plug it back in and sort it again; what's done is saved.");
  EXPECT_EQ(readyBody(12),
            "Vessik looked at 12 photos and clips. See the plan before anything "
            "is saved.");
}

TEST(SortState, RenameKeepsOnlyATripsDateRange) {
  struct Case {
    const char* id;
    const char* name;
    const char* suffix;
  };
  // The suffix keeps its leading comma and space, so it can follow a new name directly. It starts
  // at the comma before the month: "Porto, Lisbon, Mar 3" gives ", Mar 3", and a year after a
  // second comma still belongs to it. A lower-case month is not taken for a date.
  const std::vector<Case> cases = {
      {"trip-2025-03-03", "Lisbon, Mar 3 to Mar 9", ", Mar 3 to Mar 9"},
      {"trip-2025-03-03", "Lisbon, Mar 3", ", Mar 3"},
      {"trip-2025-12-30", "Ski, Dec 30 to Jan 2, 2023", ", Dec 30 to Jan 2, 2023"},
      {"trip-2025-03-03", "Lisbon", ""},
      {"trip-2025-03-03", "Lisbon, march 3", ""},
      {"trip-2025-03-03", "Porto, Lisbon, Mar 3", ", Mar 3"},
      {"photos", "Photos, Mar 3", ""},
      {"trip-x", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(renameSuffix(c.id, c.name), c.suffix) << c.name;
}

TEST(SortState, VolumeLineJoinsTheTrimmedNameAndCapacity) {
  RulesLocaleScope english("en_US");
  MountedVolume volume;
  // The steps below build on one volume, so their order matters: the blank name is tried while the
  // capacity is still set, and the last check needs both to be missing.
  volume.name = "  Untitled \n";
  EXPECT_EQ(mountedVolumeLine(volume), "Untitled");
  // Sizes are decimal, so 64,000,000,000 bytes read as 64 GB; in units of 1024 it would be about
  // 59.6.
  volume.capacityBytes = 64'000'000'000;
  EXPECT_EQ(mountedVolumeLine(volume), "Untitled · 64 GB");
  volume.name = " ";
  EXPECT_EQ(mountedVolumeLine(volume), "64 GB");
  volume.capacityBytes.reset();
  EXPECT_EQ(mountedVolumeLine(volume), std::nullopt);
}

}  // namespace
}  // namespace vessik::app
