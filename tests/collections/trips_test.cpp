/*
 * Checks how dated photos are grouped into trips and how the trips are named. Notes are cut into
 * runs at long pauses; runs that are too short, or that make up nearly the whole folder, are
 * dropped. A trip is named by a place its files share, else by phrases from the file names, else
 * by its date range. Undated files can join later through the words in their names. Many tests add
 * a filler run, which counts as a trip itself, so expected totals are one higher than the run
 * under test would give.
 */
#include "engine/collections/trips.hpp"

#include <gtest/gtest.h>

#include "collections/note_fixtures.hpp"

using namespace vessik;
using namespace vessik::Collections;
using test::at;
using test::joined;
using test::photoNote;
using test::photoRun;
using test::takenAt;

namespace {

// Lies in 2024, the year of most runs here: their range names carry no year, while the run
// starting in 2023 shows one.
const Date tripReference = at("2024-12-01T00:00:00Z");

// Ten photos in January 2023: a second run, so that a run under test is never the whole folder.
std::vector<FileNote> filler() { return photoRun("filler/", at("2023-01-10T10:00:00Z"), 10); }

// The pointer reaches into the list passed in, so the caller must keep that list alive while using
// it. An id that is not found gives null, which callers check first.
const Trip* tripWithId(const std::vector<Trip>& list, const std::string& id) {
  for (const auto& trip : list) {
    if (trip.id == id) return &trip;
  }
  return nullptr;
}

// count notes a minute apart from start, named by name(i) for i from 0.
template <class Name>
std::vector<FileNote> namedRun(Date start, int count, Name name) {
  std::vector<FileNote> notes;
  for (int i = 0; i < count; ++i) {
    notes.push_back(
        takenAt(photoNote("run/" + std::string(name(i))), Date{start.secondsSince1970 + 60.0 * i}));
  }
  return notes;
}

}  // namespace

TEST(Trips, RunSizesAndTheWholeFolderRule) {
  const Date march = at("2024-03-09T10:00:00Z");
  struct Case {
    const char* name;
    std::vector<FileNote> notes;
    std::size_t trips;
  };
  // Lone dated photos on days of their own, far from the run.
  std::vector<FileNote> lone;
  for (int i = 0; i < 3; ++i) {
    // Ten days between these photos is far over the pause that cuts a run, so they raise the count
    // of dated files without forming a trip.
    lone.push_back(takenAt(photoNote("lone" + std::to_string(i) + ".jpg"),
                           Date{at("2022-01-01T00:00:00Z").secondsSince1970 + 10 * 86400.0 * i}));
  }
  // The limit on a run's share lies between the two middle cases: 10 of 12 dated files is about
  // 0.83 and counts as the whole folder, 10 of 13 is about 0.77 and is a trip. In the first case
  // the one trip is the filler.
  const std::vector<Case> cases = {
      {"nine photos are no trip", joined(photoRun("a/", march, 9), filler()), 1},
      {"ten photos are a trip", joined(photoRun("a/", march, 10), filler()), 2},
      {"one run of 10 among 12 dated is the whole folder",
       joined(photoRun("a/", march, 10), {lone[0], lone[1]}), 0},
      {"one run of 10 among 13 dated is a trip", joined(photoRun("a/", march, 10), lone), 1},
      {"one run alone is the whole folder", photoRun("a/", march, 40), 0},
      {"no notes", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trips(c.notes, tripReference).size(), c.trips) << c.name;
  }
}

TEST(Trips, ADayLongPauseCutsARun) {
  const Date start = at("2024-03-09T10:00:00Z");
  for (const auto& [gap, runs] :
       std::vector<std::pair<double, std::size_t>>{{86400, 1}, {86401, 0}}) {
    // Five photos, the pause, five more: one run of ten, or two runs too short for a trip.
    auto first = photoRun("a/", start, 5);
    // The first five photos are a minute apart, so the last is at 240 seconds and the pause is
    // exactly gap. 86400 seconds still joins the halves; one second more cuts them.
    auto second = photoRun("b/", Date{start.secondsSince1970 + 240 + gap}, 5);
    const auto found = trips(joined(joined(first, second), filler()), tripReference);
    EXPECT_EQ(found.size(), runs + 1) << gap;
  }
}

TEST(Trips, NewestFirstWithIdsFromTheFirstDay) {
  // The older run is passed first, so the order of the result cannot come from the input. Each run
  // is half of the dated files, so no filler is needed.
  const auto notes = joined(photoRun("march/", at("2024-03-09T10:00:00Z"), 10),
                            photoRun("june/", at("2024-06-02T08:00:00Z"), 10));
  const auto found = trips(notes, tripReference);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, "trip-2024-06-02");
  EXPECT_EQ(found[1].id, "trip-2024-03-09");
  // No place and no phrase: named by the range, coded by month letter and day.
  EXPECT_EQ(found[0].name, "Jun 2");
  EXPECT_EQ(found[0].code, "J02");
  EXPECT_EQ(found[1].name, "Mar 9");
  EXPECT_EQ(found[1].code, "M09");
  EXPECT_EQ(found[1].paths.size(), 10u);
  EXPECT_EQ(found[1].paths.front(), "march/0001.jpg");
  EXPECT_TRUE(std::is_sorted(found[1].paths.begin(), found[1].paths.end()));
}

TEST(Trips, RangeSpansDaysAndYears) {
  // The step is 9 hours, well under a day, so the ten photos stay one run. Nine steps make 81
  // hours, which leads from Dec 30 10:00 to Jan 2 19:00.
  const auto notes = joined(photoRun("a/", at("2023-12-30T10:00:00Z"), 10, 3 * 3600 * 3), filler());
  const auto found = trips(notes, tripReference);
  const Trip* trip = tripWithId(found, "trip-2023-12-30");
  ASSERT_NE(trip, nullptr);
  EXPECT_EQ(trip->name, "Dec 30 to Jan 2, 2023");
}

TEST(Trips, ScreenshotsAndEmptyFilesNeverCount) {
  const Date march = at("2024-03-09T10:00:00Z");
  auto notes = joined(photoRun("a/", march, 9), filler());
  // A PNG, a screenshot name, a screenshot label and an empty file would make the tenth.
  auto png = takenAt(photoNote("a/shot.png"), march);
  auto named = takenAt(photoNote("a/Screen Shot 2024-03-09.jpg"), march);
  auto label = test::labelled(takenAt(photoNote("a/x.jpg"), march), {{"screenshot", 0.95}});
  auto empty = takenAt(photoNote("a/empty.jpg"), march);
  empty.flags = {"empty file"};
  for (const auto& extra : {png, named, label, empty}) {
    // A fresh copy for each extra keeps them from adding up. Nine photos plus one that counted
    // would make a second trip.
    auto list = notes;
    list.push_back(extra);
    EXPECT_EQ(trips(list, tripReference).size(), 1u) << extra.name;
  }
  // The same kind of label at 0.89 is too weak to mark a screenshot, so this note counts as the
  // tenth photo.
  auto lowLabel = test::labelled(takenAt(photoNote("a/y.jpg"), march), {{"screenshot", 0.89}});
  notes.push_back(lowLabel);
  EXPECT_EQ(trips(notes, tripReference).size(), 2u);
}

TEST(Trips, PlaceNamesATripWhenEnoughFilesShareIt) {
  const Date start = at("2024-03-09T10:00:00Z");
  for (const auto& [withPlace, name] :
       std::vector<std::pair<int, std::string>>{{3, "Lisbon, Mar 9"}, {2, "Mar 9"}}) {
    auto run = photoRun("a/", start, 20);
    // 3 of 20 files is a share of 0.15 and names the trip; 2 of 20 is 0.1 and leaves the date
    // range. The lone "Porto" shows that the files need not all agree.
    for (int i = 0; i < withPlace; ++i) run[i].place = "Lisbon";
    run[19].place = "Porto";
    const auto found = trips(joined(run, filler()), tripReference);
    const Trip* trip = tripWithId(found, "trip-2024-03-09");
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->name, name) << withPlace;
    if (withPlace == 3) {
      EXPECT_EQ(trip->code, "LSB");
    }
  }
}

TEST(Trips, TripNameFromPlacesAndPhrases) {
  const Date start = at("2024-03-09T10:00:00Z");
  struct Case {
    const char* name;
    std::vector<FileNote> run;
    std::optional<std::string> words;
  };
  const auto beach = [](int i) {
    return i < 3 ? "Beach day - " + std::to_string(100 + i) + ".jpg"
                 : "IMG_" + std::to_string(1000 + i) + ".JPG";
  };
  // Each of the five names comes up in 4 of 20 notes, a share of 0.2, so they fail for holding no
  // phrase and not for being rare.
  const auto noPhrases = [](int i) {
    const char* names[] = {"001.jpg", "2024-03-09.jpg", "GOPR0001.MP4", "2024-03-09 Beach day.jpg",
                           "Sea.jpg"};
    return std::string(names[i % 5]);
  };
  // Each phrase is in 4 notes, so all three tie. Plain order then picks Alpine and Market, and
  // Zebra drops out although it is seen first.
  const auto three = [](int i) {
    const char* names[] = {"Zebra walk", "Alpine hike", "Market stroll"};
    return i < 12 ? std::string(names[i % 3]) + "_" + std::to_string(i) + ".jpg"
                  : "IMG_" + std::to_string(i) + ".JPG";
  };
  // Two notes of 20 are 0.1, below the needed share; counting all four mentions would give 0.2 and
  // a name.
  const auto onceEach = [](int i) {
    // One note naming the phrase twice counts once.
    return i < 2 ? std::string("Harbour view - Harbour view.jpg")
                 : "IMG_" + std::to_string(i) + ".JPG";
  };
  // Taken apart, each spelling is in 1 of 20 notes; taken together they reach 3 of 20, the same
  // 0.15 as the beach case.
  const auto mixedCase = [](int i) {
    const char* names[] = {"Old Town 1.jpg", "old town 2.jpg", "Old town 3.jpg"};
    return i < 3 ? std::string(names[i]) : "IMG_" + std::to_string(i) + ".JPG";
  };
  const std::vector<Case> cases = {
      {"a phrase in 3 of 20", namedRun(start, 20, beach), "Beach day"},
      {"numbers, dates and capitals are no phrases", namedRun(start, 20, noPhrases), std::nullopt},
      {"two best phrases in plain order", namedRun(start, 20, three),
       "Alpine hike and Market stroll"},
      {"a phrase counts once per note", namedRun(start, 20, onceEach), std::nullopt},
      {"phrases count without case and keep their first form", namedRun(start, 20, mixedCase),
       "Old Town"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tripName(c.run), c.words) << c.name;
  }

  // A place shared by 0.15 of the run wins over phrases; a tie goes to the smaller place.
  auto run = namedRun(start, 20, beach);
  // Two places with 2 of 20 files each do not add up to 0.2, so the phrase still names the run.
  // The third Sintra reaches 0.15, and the third Cascais makes the tie. These steps build on one
  // another.
  run[5].place = "Sintra";
  run[6].place = "Sintra";
  run[7].place = "Cascais";
  run[8].place = "Cascais";
  EXPECT_EQ(tripName(run), "Beach day");
  run[9].place = "Sintra";
  EXPECT_EQ(tripName(run), "Sintra");
  run[10].place = "Cascais";
  EXPECT_EQ(tripName(run), "Cascais");
}

TEST(Trips, FileNameKeyTable) {
  struct Case {
    const char* name;
    std::optional<std::string> key;
  };
  // The key drops the last extension, splits at characters that are not letters and joins the
  // lower-cased words with spaces; "tar" stays since just ".gz" is cut. It needs at least two
  // words and more than three letters in all. Both spellings of "é" must give the same bytes, or
  // equal names would not meet.
  const std::vector<Case> cases = {
      {"Rome trip day 1 004.jpg", "rome trip day"},
      {"Rome trip 004.jpg", "rome trip"},
      {"IMG_1234.JPG", std::nullopt},
      {"GOPR0001.MP4", std::nullopt},
      {"DSC_0001_2.jpg", std::nullopt},  // one word holds letters
      {"A_B_C.jpg", std::nullopt},       // three letters are too few
      {"Ab_Cde.jpg", "ab cde"},
      {"2024-03-09 Beach.jpg", std::nullopt},
      {"Beach-Day.tar.gz", "beach day tar"},
      {"caf\xc3\xa9 du port.jpg", "caf\xc3\xa9 du port"},
      {"cafe\xcc\x81 du port.jpg", "caf\xc3\xa9 du port"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileNameKey(c.name), c.key) << c.name;
  }
}

TEST(Trips, UndatedFilesJoinByTheRunsLabel) {
  const Date start = at("2024-03-09T10:00:00Z");
  const auto rome = [](int i) {
    return i < 6 ? "Rome trip day " + std::to_string(i) + ".jpg"
                 : "IMG_" + std::to_string(i) + ".JPG";
  };
  auto undated = photoNote("later/Rome trip day 99.jpg");
  auto undatedScreenshot = photoNote("later/Rome trip day 98.png");
  auto undatedOther = photoNote("later/Paris trip day 1.jpg");
  // 6 of 20 names with the key "rome trip day" are a share of 0.3 and let the undated file join; 5
  // of 20, or 0.25, do not.
  for (const auto& [labelled, joins] : std::vector<std::pair<int, bool>>{{6, true}, {5, false}}) {
    auto run = namedRun(start, 20, rome);
    // The replacement keeps the time of the note it stands in for, so the run still has 20 photos
    // and nothing but the share of the label changes.
    if (labelled == 5) run[5] = takenAt(photoNote("run/IMG_5.JPG"), *run[5].taken);
    auto notes = joined(joined(run, filler()), {undated, undatedScreenshot, undatedOther});
    const auto found = trips(notes, tripReference);
    const Trip* trip = tripWithId(found, "trip-2024-03-09");
    ASSERT_NE(trip, nullptr);
    const auto& paths = trip->paths;
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "later/Rome trip day 99.jpg"), joins ? 1 : 0)
        << labelled;
    // Its name gives the same key as the file that joins, but a PNG is left out as a screenshot.
    // The Paris file is a photo whose key differs.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "later/Rome trip day 98.png"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "later/Paris trip day 1.jpg"), 0);
  }
}
