/*
 * Checks how library notes are turned into an ordered list of collections, from the tests on a
 * single note, isTalkingHead and isScreenshot, up to a rebuild through ShootCollections::build.
 * Tests of the whole guess build notes with the shared fixtures, call guess with a fixed reference
 * date and compare ids, paths and codes through the small helpers. The expected order is trips,
 * talking heads, themes, documents, B-roll, photos, screenshots and Other. Theme and document
 * groups need three files to stay; smaller ones dissolve into B-roll and photos.
 */
#include "engine/collections/footage_guess.hpp"

#include <gtest/gtest.h>

#include "collections/note_fixtures.hpp"
#include "engine/collections/shoot_collections.hpp"

using namespace vessik;
using namespace vessik::Collections;
using Label = FileNote::Label;
using Source = FootageCollection::Source;
using test::at;
using test::clipNote;
using test::joined;
using test::labelled;
using test::photoNote;
using test::photoRun;
using test::talkingHead;

namespace {

// Lies in the same year as the trips, which is why their names carry no year, as in "Jun 2".
const Date reference = at("2024-12-01T00:00:00Z");

// Keeps the list's order, so comparing the result checks the order of the collections as well as
// which ones exist.
std::vector<std::string> ids(const std::vector<FootageCollection>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.id);
  return out;
}

// The pointer leads into the given list, so it holds only while that list lives unchanged; do not
// pass a temporary. An unknown id gives null.
const FootageCollection* find(const std::vector<FootageCollection>& list, std::string_view id) {
  for (const auto& c : list) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

using Paths = std::vector<std::string>;

// An unknown id gives an empty list, the same as a collection without files, so compare ids as
// well where that difference matters.
Paths pathsOf(const std::vector<FootageCollection>& list, std::string_view id) {
  const auto* c = find(list, id);
  return c ? c->paths : Paths{};
}

// Two trips of ten photos each (March and June), so that no single run is the whole folder.
std::vector<FileNote> twoTrips() {
  // The runs are almost three months apart, while the photos within each are one minute apart,
  // which makes two separate trips.
  return joined(photoRun("march/", at("2024-03-09T10:00:00Z"), 10),
                photoRun("june/", at("2024-06-02T10:00:00Z"), 10));
}

// Replaces the note's whole label list with this one label.
FileNote themed(FileNote note, const char* label, double score) {
  return labelled(std::move(note), {{label, score}});
}

}  // namespace

TEST(FootageGuess, TalkingHeadThresholds) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(FileNote&);
    bool talking;
  };
  // Each row after the first changes one field, so a failure points at one condition. Together
  // they fix the limits: a clip of at least 3 seconds with known sound, one or two faces, a face
  // area from 0.025 and face frames from 0.3. A missing value counts as a failed condition.
  const std::vector<Case> cases = {
      {"at every threshold", [](FileNote&) {}, true},
      {"2.9 seconds", [](FileNote& n) { n.seconds = 2.9; }, false},
      {"two faces", [](FileNote& n) { n.faces = 2; }, true},
      {"three faces", [](FileNote& n) { n.faces = 3; }, false},
      {"no faces", [](FileNote& n) { n.faces = 0; }, false},
      {"silent", [](FileNote& n) { n.audio = false; }, false},
      {"sound unknown", [](FileNote& n) { n.audio.reset(); }, false},
      {"no length", [](FileNote& n) { n.seconds.reset(); }, false},
      {"face area 0.0249", [](FileNote& n) { n.faceArea = 0.0249; }, false},
      {"no face area", [](FileNote& n) { n.faceArea.reset(); }, false},
      {"face frames 0.29", [](FileNote& n) { n.faceFrames = 0.29; }, false},
      {"no face frames", [](FileNote& n) { n.faceFrames.reset(); }, false},
      {"a photo", [](FileNote& n) { n.kind = FileNote::Kind::photo; }, false},
  };
  for (const auto& c : cases) {
    // This note sits exactly on the limits, so the unchanged first row shows that a value equal to
    // a limit still passes.
    FileNote note = clipNote("c.mov", 3.0);
    note.audio = true;
    note.faces = 1;
    note.faceArea = 0.025;
    note.faceFrames = 0.3;
    c.change(note);
    EXPECT_EQ(isTalkingHead(note), c.talking) << c.name;
  }
}

TEST(FootageGuess, ScreenshotTests) {
  // The ending counts in capitals too, and with any name before it. File names must begin with the
  // screenshot words, so "my screenshot.jpg" fails. The label needs a score of at least 0.9 and
  // exact lower case, so "Screenshot" at 0.99 fails.
  EXPECT_TRUE(isScreenshot(photoNote("x/IMG_1.PNG")));
  EXPECT_TRUE(isScreenshot(photoNote("Screen Shot 2024-03-01 at 10.00.00.jpg")));
  EXPECT_TRUE(isScreenshot(photoNote("screenshot_1.jpg")));
  EXPECT_TRUE(isScreenshot(labelled(photoNote("a.jpg"), {{"screenshot", 0.9}})));
  EXPECT_FALSE(isScreenshot(labelled(photoNote("a.jpg"), {{"screenshot", 0.89}})));
  EXPECT_FALSE(isScreenshot(labelled(photoNote("a.jpg"), {{"Screenshot", 0.99}})));
  EXPECT_FALSE(isScreenshot(photoNote("my screenshot.jpg")));
}

TEST(FootageGuess, EmptyNotesGiveNothing) { EXPECT_TRUE(guess({}, reference).empty()); }

TEST(FootageGuess, EveryKindInOrderWithItsCode) {
  std::vector<FileNote> notes = twoTrips();
  notes.push_back(talkingHead("talk.mov"));
  // Three of each is the smallest group that stays. These photos have no capture date, which keeps
  // them out of the trips.
  for (int i = 0; i < 3; ++i) {
    notes.push_back(themed(photoNote("food" + std::to_string(i) + ".jpg"), "food", 0.8));
    notes.push_back(themed(photoNote("doc" + std::to_string(i) + ".jpg"), "receipt", 0.8));
  }
  notes.push_back(clipNote("plain.mov"));
  notes.push_back(photoNote("plain.jpg"));
  notes.push_back(photoNote("shot.png"));
  FileNote black = photoNote("black.jpg");
  // The flag sends the photo to Other in place of Photos.
  black.flags = {"all black"};
  notes.push_back(black);

  const auto list = guess(notes, reference);
  // The newer trip comes first, although twoTrips puts the March notes first.
  EXPECT_EQ(ids(list),
            (std::vector<std::string>{"trip-2024-06-02", "trip-2024-03-09", "talking-head", "food",
                                      "documents", "b-roll", "photos", "screenshots", "other"}));
  std::vector<std::string> codes;
  std::vector<std::string> names;
  std::vector<Source> sources;
  for (const auto& c : list) {
    codes.push_back(c.code);
    names.push_back(c.name);
    sources.push_back(c.source);
  }
  // A trip named by its date takes the month's first letter and the two-digit day, so Jun 2 gives
  // J02. The others keep the first letter and add the next consonants, so Documents gives DCM and
  // Other gives OTH.
  EXPECT_EQ(codes, (std::vector<std::string>{"J02", "M09", "TLK", "FDD", "DCM", "BRL", "PHT", "SCR",
                                             "OTH"}));
  EXPECT_EQ(names,
            (std::vector<std::string>{"Jun 2", "Mar 9", "Talking head", "Food & drink", "Documents",
                                      "B-roll", "Photos", "Screenshots", "Other"}));
  // Collections that rest on dates or on the file itself are marked files; those judged from
  // content, B-roll included, are marked guess.
  EXPECT_EQ(sources, (std::vector<Source>{Source::files, Source::files, Source::guess,
                                          Source::guess, Source::guess, Source::guess,
                                          Source::files, Source::files, Source::files}));
  EXPECT_EQ(pathsOf(list, "documents"), (Paths{"doc0.jpg", "doc1.jpg", "doc2.jpg"}));
  EXPECT_EQ(pathsOf(list, "photos"), (Paths{"plain.jpg"}));
  EXPECT_EQ(pathsOf(list, "other"), (Paths{"black.jpg"}));
}

TEST(FootageGuess, ScreenshotsByNameAndLabel) {
  const std::vector<FileNote> notes = {photoNote("a.PNG"),
                                       photoNote("Screen Shot 2024-03-01 at 10.00.00.jpg"),
                                       labelled(photoNote("b.jpg"), {{"screenshot", 0.89}})};
  const auto list = guess(notes, reference);
  // Paths come out sorted by byte, not in note order, so the capital S stands before the small a.
  EXPECT_EQ(pathsOf(list, "screenshots"),
            (Paths{"Screen Shot 2024-03-01 at 10.00.00.jpg", "a.PNG"}));
  EXPECT_EQ(pathsOf(list, "photos"), (Paths{"b.jpg"}));
}

TEST(FootageGuess, TalkingHeadsJoinAThemeAtHalfAScore) {
  const auto water = [](const char* path, double score) {
    return themed(talkingHead(path), "water", score);
  };
  // Just under a half, the clip stays out of the water group and is found only among the talking
  // heads.
  const auto low = guess({water("t.mov", 0.49)}, reference);
  EXPECT_EQ(ids(low), (std::vector<std::string>{"talking-head"}));

  // At 0.5 the clip joins the water group; with two more water clips the group stays.
  const std::vector<FileNote> notes = {water("t.mov", 0.5), themed(clipNote("w1.mov"), "sea", 0.1),
                                       themed(clipNote("w2.mov"), "lake", 0.2)};
  const auto list = guess(notes, reference);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"talking-head", "water"}));
  EXPECT_EQ(pathsOf(list, "water"), (Paths{"t.mov", "w1.mov", "w2.mov"}));
  EXPECT_EQ(pathsOf(list, "talking-head"), (Paths{"t.mov"}));
}

TEST(FootageGuess, SmallGroupsDissolve) {
  const auto food = [](std::string path) {
    return themed(photoNote(std::move(path)), "food", 0.7);
  };
  // With two photos the food group dissolves and both land in Photos; the third photo below is
  // what keeps it.
  const auto two = guess({food("a.jpg"), food("b.jpg")}, reference);
  EXPECT_EQ(ids(two), (std::vector<std::string>{"photos"}));
  EXPECT_EQ(pathsOf(two, "photos"), (Paths{"a.jpg", "b.jpg"}));

  const auto three = guess({food("a.jpg"), food("b.jpg"), food("c.jpg")}, reference);
  EXPECT_EQ(ids(three), (std::vector<std::string>{"food"}));
  EXPECT_EQ(three[0].name, "Food & drink");

  // A talking head and another clip of a dissolved group: the head stays only in its list.
  const auto mixed = guess(
      {themed(talkingHead("t.mov"), "dog", 0.9), themed(clipNote("c.mov"), "cat", 0.9)}, reference);
  EXPECT_EQ(ids(mixed), (std::vector<std::string>{"talking-head", "b-roll"}));
  EXPECT_EQ(pathsOf(mixed, "b-roll"), (Paths{"c.mov"}));

  // Two documents dissolve too: the photo goes to the photos, the clip to B-roll.
  const auto documents =
      guess({themed(photoNote("d.jpg"), "paper", 0.9), themed(clipNote("d.mov"), "paper", 0.9)},
            reference);
  EXPECT_EQ(ids(documents), (std::vector<std::string>{"b-roll", "photos"}));
}

TEST(FootageGuess, ThemeGroupsBySizeThenTableOrder) {
  std::vector<FileNote> notes;
  const auto add = [&](const char* label, int count) {
    for (int i = 0; i < count; ++i) {
      notes.push_back(
          themed(photoNote(std::string(label) + std::to_string(i) + ".jpg"), label, 0.6));
    }
  };
  add("dog", 5);    // animals, last in the table
  add("beach", 5);  // water
  add("cake", 6);   // events
  const auto list = guess(notes, reference);
  // Events leads with six files. Water and animals tie at five, and the table's order settles it,
  // although the dog notes were added first.
  EXPECT_EQ(ids(list), (std::vector<std::string>{"events", "water", "animals"}));
}

TEST(FootageGuess, TripsShareFilesWithOtherCollections) {
  auto notes = twoTrips();
  // Inside a trip: a talking head also stands in the talking heads, a black photo also in Other,
  // and a themed photo only in the trip.
  notes[0] = talkingHead("march/0001.mov");
  // The line above replaced the whole note, so the date must be set again, or the clip would fall
  // out of the trip.
  notes[0].taken = at("2024-03-09T10:00:00Z");
  notes[1].flags = {"all black"};
  notes[3] = labelled(notes[3], {{"food", 0.9}});
  // Outside: a screenshot that is a document goes to the screenshots; an empty file only to Other.
  notes.push_back(labelled(photoNote("doc.png"), {{"paper", 0.9}}));
  // Taken between the second and third March photos, so by date it would belong to the trip.
  FileNote empty = test::takenAt(photoNote("march/empty.jpg"), at("2024-03-09T10:01:30Z"));
  empty.flags = {"empty file"};
  notes.push_back(empty);

  const auto list = guess(notes, reference);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"trip-2024-06-02", "trip-2024-03-09",
                                                 "talking-head", "screenshots", "other"}));
  const Paths march = pathsOf(list, "trip-2024-03-09");
  // Ten and not eleven: the talking head and the black photo count, the empty file does not.
  EXPECT_EQ(march.size(), 10u);
  EXPECT_EQ(march.front(), "march/0001.mov");
  EXPECT_EQ(pathsOf(list, "talking-head"), (Paths{"march/0001.mov"}));
  EXPECT_EQ(pathsOf(list, "other"), (Paths{"march/0002.jpg", "march/empty.jpg"}));
  EXPECT_EQ(pathsOf(list, "screenshots"), (Paths{"doc.png"}));
}

TEST(FootageGuess, DocumentsInsideTripsAreGroupedToo) {
  auto notes = twoTrips();
  // Unlike the food photo in the test above, documents in a trip also form a group of their own,
  // and the trip keeps its id.
  for (int i = 0; i < 3; ++i) notes[i] = labelled(notes[i], {{"document", 0.8}});
  const auto list = guess(notes, reference);
  EXPECT_EQ(ids(list),
            (std::vector<std::string>{"trip-2024-06-02", "trip-2024-03-09", "documents"}));
}

TEST(FootageGuess, TripCodeTakesTLKFirst) {
  auto notes = twoTrips();
  // The first three notes are March photos; a place on three of the ten is enough to name the
  // trip.
  for (int i = 0; i < 3; ++i) notes[i].place = "Talk";
  notes.push_back(talkingHead("t.mov"));
  const auto list = guess(notes, reference);
  const auto* trip = find(list, "trip-2024-03-09");
  ASSERT_NE(trip, nullptr);
  EXPECT_EQ(trip->name, "Talk, Mar 9");
  EXPECT_EQ(trip->code, "TLK");
  // Codes are given in list order, so the trip takes TLK. Talking head then moves on to its next
  // consonant, N, for the last letter.
  EXPECT_EQ(find(list, "talking-head")->code, "TLN");
}

TEST(FootageGuess, BuildKeepsTheUsersNamesOnly) {
  auto notes = twoTrips();
  notes.push_back(photoNote("plain.jpg"));
  ShootCollections previous = ShootCollections::build(std::nullopt, "", notes, reference);
  // The rename is trimmed to "Lisbon", and the code LSB is made from the new name.
  ASSERT_TRUE(previous.rename("trip-2024-03-09", " Lisbon "));
  // A suggested name is not the user's own, so the rebuild goes back to "Photos".
  ASSERT_TRUE(previous.applySuggestedName("photos", "Odds and ends"));
  // Marked as the user's, yet dropped by the rebuild, because the guess gives no collection with
  // this id to carry the name over to.
  previous.collections.emplace_back("gone", "Gone", "GNX", Source::user, Paths{"x"});

  const Date later = at("2024-12-02T00:00:00Z");
  const auto rebuilt = ShootCollections::build(previous, "sub", notes, later);
  EXPECT_EQ(rebuilt.made, later);
  EXPECT_EQ(rebuilt.folder, "sub");
  EXPECT_EQ(ids(rebuilt.collections),
            (std::vector<std::string>{"trip-2024-06-02", "trip-2024-03-09", "photos"}));
  EXPECT_EQ(rebuilt.collections[1].name, "Lisbon");
  EXPECT_EQ(rebuilt.collections[1].source, Source::user);
  EXPECT_EQ(rebuilt.collections[1].code, "LSB");
  EXPECT_EQ(rebuilt.collections[2].name, "Photos");
}

TEST(FootageGuess, DuplicateNotePathsAndMissingFields) {
  // The same path twice stands twice in its list; notes with only required fields never fail.
  const std::vector<FileNote> notes = {photoNote("a.jpg"), photoNote("a.jpg"),
                                       clipNote("c.mov", {})};
  const auto list = guess(notes, reference);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"b-roll", "photos"}));
  EXPECT_EQ(pathsOf(list, "photos"), (Paths{"a.jpg", "a.jpg"}));
}
