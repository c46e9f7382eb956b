/*
 * Checks how notes on photos and clips are grouped into one shoot per local day, and what a shoot
 * adds up from its notes. The tests build FileNote values in memory and hand them to
 * LibraryNotes::shoots for the grouping, or straight to Shoot for the counts, title and hash. The
 * expected hashes spell out the hashed text, so a change of its format fails here. The last test
 * takes the summaries file through a temporary folder.
 */
#include "engine/notes/shoot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/core/sha256.hpp"
#include "engine/notes/summaries.hpp"
#include "support/test_support.hpp"

namespace vessik {
namespace {

// 2024-05-03T00:00:00Z
constexpr double shootMay3 = 1714694400;

FileNote note(std::string path, double taken, FileNote::Kind kind = FileNote::Kind::photo) {
  FileNote n(std::move(path), kind, 10, Date{taken});
  n.taken = Date{taken};
  return n;
}

/// Sets TZ for one test and puts it back.
class ZoneScope {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv gave. When TZ
  // was unset, old_ stays "UTC" and the destructor sets that.
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_ = "UTC";
};

TEST(Shoots, GroupByLocalDayOldestFirstAndOrderByDateThenPath) {
  FileNote late = note("b.jpg", shootMay3 + 23.5 * 3600);
  FileNote night = note("a.jpg", shootMay3 + 24 * 3600 + 600);
  // Built without note(), so taken is not set here and the date given to the constructor decides:
  // 01:00 UTC, the earliest of its day.
  FileNote undated("z/old.jpg", FileNote::Kind::photo, 1, Date{shootMay3 + 3600});
  FileNote same1 = note("d2.jpg", shootMay3 + 7200);
  FileNote same2 = note("d1.jpg", shootMay3 + 7200);
  auto days = LibraryNotes::shoots({night, late, undated, same1, same2});
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].id, "2024-05-03");
  EXPECT_EQ(days[1].id, "2024-05-04");
  std::vector<std::string> paths;
  for (const auto& n : days[0].notes) paths.push_back(n.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"z/old.jpg", "d1.jpg", "d2.jpg", "b.jpg"}));
  EXPECT_EQ(days[0].first, Date{shootMay3 + 3600});
  EXPECT_EQ(days[0].last, Date{shootMay3 + 23.5 * 3600});
  EXPECT_TRUE(LibraryNotes::shoots({}).empty());
}

TEST(Shoots, DayBoundaryFollowsTheCurrentZone) {
  // New York is four hours behind UTC in May, so 27.5 h is 03:30 UTC on 4 May but still 23:30 on 3
  // May there. Grouped by UTC, both notes would share one day.
  ZoneScope zone("America/New_York");
  // 23:30 and 00:10 the next night, New York time.
  auto days = LibraryNotes::shoots(
      {note("a.jpg", shootMay3 + 27.5 * 3600), note("b.jpg", shootMay3 + 28 * 3600 + 600)});
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].id, "2024-05-03");
  EXPECT_EQ(days[1].id, "2024-05-04");
}

TEST(Shoot, CountsAndTiesFollowPlainOrder) {
  FileNote a = note("a.jpg", shootMay3);
  a.labels = {{"beach", 0.9}, {"beach", 0.8}, {"Beta", 0.1}};
  a.text = {"EXIT", "EXIT", "Beta"};
  a.camera = "Beta";
  a.place = "Porto";
  a.faces = 2;
  a.flags = {"out of focus"};
  FileNote b = note("b.jpg", shootMay3 + 1);
  b.labels = {{"Alpha", 0.5}};
  b.text = {"Alpha"};
  b.camera = "Alpha";
  b.place = "Lisbon";
  b.faces = 1;
  Shoot shoot("2024-05-03", {b, a});
  // "beach" stands twice in a's labels but counts once per note, so all three tie; byte order then
  // puts capitals before small letters.
  EXPECT_EQ(shoot.labelCounts,
            (std::vector<Shoot::Count>{{"Alpha", 1}, {"Beta", 1}, {"beach", 1}}));
  // EXIT sorts last of the three yet comes first, because both its occurrences in a count.
  EXPECT_EQ(shoot.words, (std::vector<std::string>{"EXIT", "Alpha", "Beta"}));
  EXPECT_EQ(shoot.cameras, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(shoot.place, "Lisbon");
  EXPECT_EQ(shoot.faces, 3);
  EXPECT_EQ(shoot.flagged, 1);
  EXPECT_EQ(shoot.title(), "2024-05-03 · Lisbon");

  Shoot empty("2024-05-03", {});
  EXPECT_TRUE(empty.notes.empty() && empty.labelCounts.empty() && empty.words.empty());
  EXPECT_FALSE(empty.place || empty.first || empty.last);
  EXPECT_EQ(empty.faces, 0);
  EXPECT_EQ(empty.title(), "2024-05-03");
}

TEST(Shoot, ClipSecondsAndClipLengthWords) {
  auto clips = [](std::vector<double> seconds) {
    std::vector<FileNote> notes;
    for (double s : seconds) {
      FileNote c =
          note("c" + std::to_string(notes.size()) + ".mp4", shootMay3, FileNote::Kind::clip);
      c.seconds = s;
      notes.push_back(c);
    }
    notes.push_back(note("photo.jpg", shootMay3));
    return Shoot("2024-05-03", notes);
  };
  // The sum is rounded, not each clip: 41.6 + 0.5 = 42.1 gives 42, where rounding each one half up
  // would give 42 + 1 = 43.
  Shoot mixed = clips({41.6, 0.5});
  EXPECT_EQ(mixed.clipSeconds, 42);
  EXPECT_EQ(mixed.clipLength(), "42 s");
  EXPECT_EQ(mixed.photoCount(), 1);
  EXPECT_EQ(mixed.clipCount(), 2);
  EXPECT_EQ(clips({}).clipLength(), std::nullopt);
  // Seconds are rounded before the unit is chosen: 89.5 becomes 90 and so 1.5 min, and 0.4 becomes
  // 0, which gives no length, compared here as "".
  const std::vector<std::pair<double, std::string>> table = {
      {89, "89 s"},     {89.5, "1.5 min"}, {90, "1.5 min"}, {720, "12 min"},
      {5399, "90 min"}, {5400, "1.5 h"},   {7200, "2 h"},   {0.4, ""}};
  for (const auto& [seconds, words] : table) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(clips({seconds}).clipLength().value_or(""), words);
  }
}

TEST(Shoot, SummaryHashCoversTheDaysContentOnly) {
  FileNote p1 = note("x/p1.jpg", shootMay3 + 3600);
  p1.place = "Lisbon";
  p1.camera = "Camera A";
  p1.labels = {{"beach", 0.9}};
  p1.text = {"EXIT"};
  p1.faces = 3;
  FileNote p2 = note("x/p2.jpg", shootMay3 + 7200);
  p2.labels = {{"beach", 0.7}};
  FileNote c = note("x/c.mp4", shootMay3 + 9000, FileNote::Kind::clip);
  c.seconds = 42;
  const Shoot shoot("2024-05-03", {p1, p2, c});
  EXPECT_EQ(shoot.summaryHash(), sha256Hex("2024-05-03|Lisbon|2|1|3|0|42|Camera A|beach=2|EXIT"));
  EXPECT_EQ(shoot.summaryHash().size(), 64u);

  FileNote renamed = p2;
  renamed.path = "y/other.jpg";
  renamed.name = "other.jpg";
  renamed.taken = Date{shootMay3 + 80000};
  EXPECT_EQ(Shoot("2024-05-03", {p1, renamed, c}).summaryHash(), shoot.summaryHash());

  std::vector<FileNote> changed(5, p2);
  changed[0].faces = 1;
  changed[1].labels.push_back({"dog", 0.2});
  changed[2].text = {"STOP"};
  changed[3].camera = "Camera B";
  // With p1 in Lisbon the two places tie at one note each. Albufeira wins because it sorts first;
  // a name sorting after Lisbon would leave the shoot's place, and so the hash, unchanged.
  changed[4].place = "Albufeira";
  for (const auto& other : changed) {
    EXPECT_NE(Shoot("2024-05-03", {p1, other, c}).summaryHash(), shoot.summaryHash());
  }
  Shoot noPlace("2024-05-03", {note("a.jpg", shootMay3)});
  EXPECT_EQ(noPlace.summaryHash(), sha256Hex("2024-05-03||1|0|0|0|0"));
}

TEST(Summaries, ReadBackAndMalformedFilesGiveNothing) {
  test::TempDir root;
  EXPECT_TRUE(LibraryNotes::readSummaries(root.path()).empty());
  LibraryNotes::Summaries summaries{{"2024-05-03", {"h", "A day by/the sea.", "agent"}}};
  const std::string text = LibraryNotes::summariesText(summaries);
  EXPECT_NE(text.find("by\\/the sea"), std::string::npos);
  test::writeFile(root / "Vessik Notes/summaries.json", text);
  EXPECT_EQ(LibraryNotes::readSummaries(root.path()), summaries);
  // One bad entry voids the whole file: in the last text "a" is complete, but "b" is a number, so
  // "a" is dropped too.
  for (const char* bad : {"{", "[]", "{\"2024-05-03\":{\"hash\":\"h\",\"text\":\"t\"}}",
                          "{\"a\":{\"hash\":\"h\",\"text\":\"t\",\"by\":\"rules\"},\"b\":3}"}) {
    test::writeFile(root / "Vessik Notes/summaries.json", bad);
    EXPECT_TRUE(LibraryNotes::readSummaries(root.path()).empty()) << bad;
  }
}

}  // namespace
}  // namespace vessik
