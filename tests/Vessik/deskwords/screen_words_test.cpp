/*
 * Checks the small decisions and texts of the desk's screens: who is waiting, which folder task to
 * recommend, tile and row wording, stamps, folder drops and which phone to show. The functions get
 * plain facts or callbacks, so folders and phones are made up here and the callbacks record what
 * was asked of them. Tests that compare dates or grouped numbers hold an English object, because
 * those texts follow the process-wide ICU locale.
 */
#include "Vessik/deskwords/screen_words.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

/// US English for dates and grouping while it lives.
class English {
 public:
  // The old locale is stored by the initialiser, before the body replaces it; the destructor
  // depends on that order.
  English() : before_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  ~English() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  icu::Locale before_;
};

DeskGuest screenGuest(std::optional<int> newCount, std::optional<int> safe) {
  DeskGuest g;
  g.volume.url = "/m/a";
  g.title = "GoPro";
  g.make = "Sony";
  g.newCount = newCount;
  g.alreadySafe = safe;
  return g;
}

const DeskDone done{RunVerdict::clearCard(2), Date{1'700'000'000}, 2};  // 22:13:20 UTC

}  // namespace

TEST(ScreenWords, SomeoneWaiting) {
  DeskGuest waiting = screenGuest(3, 0), autopilot = screenGuest(3, 0),
            finished = screenGuest(3, 0);
  autopilot.autopilot = true;
  finished.done = done;
  // The second field is true while the phone still needs trust, so it is true for untrusted.
  const PhoneGuest trusted{"P", false, std::nullopt}, untrusted{"P", true, std::nullopt},
      backedUp{"P", false, done};
  EXPECT_FALSE(someoneWaiting({}, std::nullopt));
  EXPECT_TRUE(someoneWaiting({waiting}, std::nullopt));
  EXPECT_FALSE(someoneWaiting({autopilot, finished}, std::nullopt));
  // A finished card does not hide a phone that is ready and not yet backed up.
  EXPECT_TRUE(someoneWaiting({finished}, trusted));
  EXPECT_FALSE(someoneWaiting({}, untrusted));
  EXPECT_FALSE(someoneWaiting({}, backedUp));
}

TEST(ScreenWords, TheRecommendation) {
  struct Case {
    int files, loose, overlapping;
    FolderTask task;
  };
  // Loose files tip the choice by their share, not their number: 20 of 200 is a tenth and means
  // tidy, 19 of 200 falls just short, and 25 of 300 is only about 8 percent. One overlap is enough
  // for tidy with no loose file, and an empty folder gets sort.
  const Case cases[] = {
      {200, 20, 0, FolderTask::tidy}, {200, 19, 0, FolderTask::sort},
      {300, 25, 0, FolderTask::sort}, {300, 0, 1, FolderTask::tidy},
      {0, 0, 0, FolderTask::sort},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recommendedTask(c.files, c.loose, c.overlapping), c.task) << c.files << c.loose;
  EXPECT_EQ(highlightedTask(200, 20, 0, false), FolderTask::tidy);
  // The last flag takes the highlight away even where tidy would be recommended.
  EXPECT_EQ(highlightedTask(200, 20, 0, true), std::nullopt);
}

TEST(ScreenWords, TidyStatusAndRecentRows) {
  English english;
  EXPECT_EQ(tidyStatusLine(DeskTidyStage::checkIn, "Desktop", 0, 0), "Looking inside Desktop");
  EXPECT_EQ(tidyStatusLine(DeskTidyStage::plan, "Desktop", 0, 0),
            "Desktop is ready to tidy · See the plan");
  EXPECT_EQ(tidyStatusLine(DeskTidyStage::carry, "Desktop", 1200, 5000),
            "Tidying Desktop · 1,200 of 5,000");
  EXPECT_EQ(tidyStatusLine(DeskTidyStage::other, "", 0, 0), "");

  // Four sorts and two tidies (one undone): newest first; a sort without roots is "s".
  const std::vector<RecentSortFacts> sorts = {
      {{"/a", "/b"}, Date{10}}, {{}, Date{40}}, {{"/c"}, Date{20}}, {{"/d"}, Date{5}}};
  const std::vector<RecentTidyFacts> tidies = {{"/t1", Date{30}, false}, {"/t2", Date{50}, true}};
  std::vector<std::string> ids;
  for (const RecentRow& row : recentRows(sorts, tidies)) ids.push_back(row.id);
  // The undone tidy /t2 is the newest, at 50, and is left out. The rest run 40, 30, 20, 10, 5, and
  // a sort with several roots is named by its first, so /a and /b give "s/a".
  EXPECT_EQ(ids, (std::vector<std::string>{"s", "t/t1", "s/c", "s/a", "s/d"}));
  EXPECT_EQ(seeAllSortedTitle(0), std::nullopt);
  EXPECT_EQ(seeAllSortedTitle(3), "See all sorted");
  // The number appears from four on; at three the plain title is enough.
  EXPECT_EQ(seeAllSortedTitle(4), "See all 4 sorted");
}

TEST(ScreenWords, TileLines) {
  English english;
  EXPECT_EQ(countLine(screenGuest(0, 0)), "Nothing new");
  EXPECT_EQ(countLine(screenGuest(1, 5)), "1 new clip · 5 already safe");
  EXPECT_EQ(countLine(screenGuest(12, 0)), "12 new clips");
  // Both counts must be known, or the tile shows no line at all.
  EXPECT_EQ(countLine(screenGuest(12, std::nullopt)), std::nullopt);
  EXPECT_EQ(countLine(screenGuest(std::nullopt, std::nullopt)), std::nullopt);

  DeskGuest g = screenGuest(1, 0);
  g.isNew = true;
  EXPECT_EQ(guestBadge(g), "NEW CAMERA");
  g.maybeName = "Blue cam";
  // The name to confirm wins over the new camera badge, and a finished backup removes both.
  EXPECT_EQ(guestBadge(g), "IS THIS BLUE CAM?");
  g.done = done;
  EXPECT_EQ(guestBadge(g), std::nullopt);

  // The short time of the current locale and zone (ICU puts a narrow space before PM).
  EXPECT_EQ(doneLine(done), "Done at " + shortTimeText(done.at) + " · 2 copies");
  // Five characters stop before the space and PM, whose exact form belongs to ICU. The expected
  // hour is that of 22:13 UTC in a zone such as UTC.
  EXPECT_EQ(shortTimeText(done.at).substr(0, 5), "10:13");
  EXPECT_EQ(doneLine({RunVerdict::clearCard(1), done.at, 1}),
            "Done at " + shortTimeText(done.at) + " · 1 copy");
  // "0 copies" and "2 copies" are equally long, so the whole line has the length of
  // doneLine(done), and eight characters back from its end is where the count begins.
  EXPECT_EQ(doneLine({RunVerdict::clearCard(0), done.at, 0}).substr(doneLine(done).size() - 8),
            "0 copies");
  // Missing trust comes first, even for a phone with a finished backup.
  EXPECT_EQ(phoneStatusLine({"P", true, done}), "iPhone · unlock it and tap Trust");
  EXPECT_EQ(phoneStatusLine({"P", false, std::nullopt}), "iPhone · read-only");
  EXPECT_EQ(phoneStatusLine({"P", false, done}), doneLine(done));
}

TEST(ScreenWords, RowAndStripTexts) {
  English english;
  // An absent drive says so, whatever free space is on record.
  EXPECT_EQ(copyRowState({"Copy 1", "A", "812 GB", false}), "not plugged in");
  EXPECT_EQ(copyRowState({"Copy 1", "A", "812 GB", true}), "812 GB free");
  EXPECT_EQ(copyRowState({"Copy 1", "A", std::nullopt, true}), "plugged in");
  SpareDrive drive;
  EXPECT_EQ(spareDriveDetail(drive), "Not a copy yet");
  drive.free = "1.9 TB";
  EXPECT_EQ(spareDriveDetail(drive), "1.9 TB free · not a copy yet");

  const Date march4{1'772'600'000};  // 2026-03-04 05:33 UTC
  EXPECT_EQ(recentSortDetail(1204, 7, march4), " · 1,204 items · 7 collections · Mar 4");
  EXPECT_EQ(recentTidyDetail(1300, 12, march4), " · 1,300 files · 12 folders · Mar 4");

  RunRecord record;
  record.date = march4;
  record.camera = "Blue cam";
  record.media = 212;
  record.copies = {"A", "B"};
  record.verifiedCopies = 2;
  record.verdict = RunVerdict::partial(1, 2);
  // The line compares verified copies with the two names listed and ignores the verdict, which is
  // already partial here; one verified copy turns it into "1 of 2 copies".
  EXPECT_EQ(detailLine(record), "Mar 4, 2026 · Blue cam · 212 clips · 2 copies");
  record.media = 1;
  record.verifiedCopies = 1;
  EXPECT_EQ(detailLine(record), "Mar 4, 2026 · Blue cam · 1 clip · 1 of 2 copies");

  EXPECT_FALSE(isPhoneRun(record));
  EXPECT_EQ(stampKind(record.verdict, isPhoneRun(record)), "partial");
  record.cameraID = CameraPreset::iphone().id + ":serial";
  EXPECT_TRUE(isPhoneRun(record));
  EXPECT_EQ(stampKind(record.verdict, isPhoneRun(record)), "partialPhone");
  // The colon after the preset id is what marks a phone, so an id that merely begins with the same
  // letters is not one.
  record.cameraID = CameraPreset::iphone().id + "serial";
  EXPECT_FALSE(isPhoneRun(record));
  EXPECT_EQ(stampKind(RunVerdict::clearCard(2), true), "clearPhone");
  // A default verdict must never look like a success.
  EXPECT_EQ(stampKind(RunVerdict{}, false), "notSafe");
}

TEST(ScreenWords, ReachabilityAsksUntilTheFirstHit) {
  std::vector<fs::path> asked;
  auto exists = [&](const fs::path& path) {
    asked.push_back(path);
    return path == "/b";
  };
  EXPECT_TRUE(reachable({"/a", "/b", "/c"}, exists));
  // The search stops at the first hit, so /c is never asked about.
  EXPECT_EQ(asked, (std::vector<fs::path>{"/a", "/b"}));
  EXPECT_FALSE(reachable({}, exists));
}

TEST(ScreenWords, FolderDrop) {
  std::vector<fs::path> dropped;
  auto isFolder = [](const fs::path& path) { return path.filename() != "file.jpg"; };
  auto take = [&](const fs::path& path) {
    dropped.push_back(path);
    return path != "/refused";
  };
  struct Case {
    std::vector<std::optional<fs::path>> items;
    bool accepted;
  };
  const Case cases[] = {
      {{}, false},
      {{fs::path("/a"), fs::path("/b")}, true},            // the first decides
      {{fs::path("/x/file.jpg"), fs::path("/b")}, false},  // a file first: refused
      {{std::nullopt, fs::path("/b")}, false},             // not a local file
      {{fs::path("/refused")}, false},                     // drop's own answer
  };
  for (const Case& c : cases) EXPECT_EQ(acceptFolderDrop(c.items, isFolder, take), c.accepted);
  // Only a folder in first place reaches take. Its refusal is passed on, and /b is not tried in
  // any case.
  EXPECT_EQ(dropped, (std::vector<fs::path>{"/a", "/refused"}));
}

TEST(ScreenWords, ThePhoneTheDeskShows) {
  struct Case {
    std::optional<std::string> name, waitingFor;
    std::optional<PhoneGuest> phone;
  };
  // The phone needs trust only when the name being waited for is its own. The earlier backup is
  // handed through either way, and an empty name counts as no phone.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},  // a phone without a name is no phone
      {"Ana", std::nullopt, PhoneGuest{"Ana", false, done}},
      {"Ana", "Ana", PhoneGuest{"Ana", true, done}},
      {"Ana", "Ben", PhoneGuest{"Ana", false, done}},  // another phone waits for trust
  };
  for (const Case& c : cases)
    EXPECT_EQ(phoneGuestFor(c.name, c.waitingFor, done), c.phone) << c.name.value_or("none");
}
