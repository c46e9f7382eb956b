/*
 * Checks the plain records of a tidy: what a scan and a plan can tell about themselves, how errors
 * and sizes read as text, and whether records survive being written as JSON. The queries are
 * worked out from the lists in the record, so each test fills a scan or plan by hand and compares
 * counts, order and grouping. For JSON, a record is encoded and decoded and must equal the
 * original, while input with a missing size or an unknown reason is refused.
 */
#include <gtest/gtest.h>

#include "engine/tidy/tidy_error.hpp"
#include "engine/tidy/tidy_plan_records.hpp"
#include "engine/tidy/tidy_scan_records.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

using test::may3;
using test::tidyFile;

TEST(TidyScanRecords, AnEmptyScanHasNoCountsCamerasOrDates) {
  TidyScan scan;
  EXPECT_EQ(scan.totalCount(), 0);
  EXPECT_EQ(scan.totalBytes(), 0);
  EXPECT_EQ(scan.looseFiles(), 0);
  EXPECT_TRUE(scan.undatedFiles().empty());
  EXPECT_TRUE(scan.cameras().empty());
  // The dates are optional, so a scan without files gives none instead of some earliest possible
  // date.
  EXPECT_FALSE(scan.firstDate());
  EXPECT_FALSE(scan.lastDate());
  EXPECT_TRUE(scan.skippedFiles(TidySkipReason::duplicate).empty());
}

TEST(TidyScanRecords, QueriesCountFilesSkipsAndDates) {
  TidyScan scan;
  scan.files = {tidyFile("a.jpg", 5, may3(2)), tidyFile("2024/b.jpg", 7),
                tidyFile("2024/c.jpg", 1, may3(0))};
  scan.skipped = {TidySkip{"d.lrv", TidySkipReason::helper, 3, {}},
                  TidySkip{"e.jpg", TidySkipReason::duplicate, 5, "a.jpg"}};
  // Skipped files count too: three files and two skips make 5, and 5 + 7 + 1 + 3 + 5 bytes make
  // 21.
  EXPECT_EQ(scan.totalCount(), 5);
  EXPECT_EQ(scan.totalBytes(), 21);
  // Loose files are those without a folder in their path. d.lrv and e.jpg lie at the top as well
  // but are skipped, so a.jpg alone counts.
  EXPECT_EQ(scan.looseFiles(), 1);
  ASSERT_EQ(scan.undatedFiles().size(), 1u);
  EXPECT_EQ(scan.undatedFiles()[0].rel, "2024/b.jpg");
  // First and last go by time and not by position: the later date stands first in the list.
  EXPECT_EQ(scan.firstDate(), may3(0));
  EXPECT_EQ(scan.lastDate(), may3(2));
  ASSERT_EQ(scan.skippedFiles(TidySkipReason::duplicate).size(), 1u);
  EXPECT_EQ(scan.skippedFiles(TidySkipReason::duplicate)[0].of, "a.jpg");
}

TEST(TidyScanRecords, CamerasByCountThenNameWithTheFirstFilesPreset) {
  TidyScan scan;
  // Takes the file by value, so each entry gets its own changed copy.
  auto withPreset = [](TidyFile f, std::optional<std::string> preset) {
    f.presetID = std::move(preset);
    return f;
  };
  scan.files = {withPreset(tidyFile("1", 1, {}, "sony"), std::nullopt),
                withPreset(tidyFile("2", 1, {}, "GoPro"), "gopro"),
                withPreset(tidyFile("3", 1, {}, "GoPro"), std::nullopt),
                tidyFile("4", 1, {}, "GoPro"),
                tidyFile("5", 1, {}, "sony"),
                tidyFile("6", 1),
                withPreset(tidyFile("7", 1, {}, "Sony"), "sony"),
                tidyFile("8", 1, {}, "Sony")};
  // Higher counts come first. Sony and sony are separate cameras with two files each, and the
  // capital sorts first in byte order. GoPro keeps the preset of file 2 although 3 and 4 have
  // none, and file 6 has no camera and is counted nowhere.
  std::vector<TidyCamera> expected = {TidyCamera{"GoPro", "gopro", 3},
                                      TidyCamera{"Sony", "sony", 2},
                                      TidyCamera{"sony", std::nullopt, 2}};
  EXPECT_EQ(scan.cameras(), expected);
}

TEST(TidyScanRecords, JsonLeavesOutAbsentFieldsAndRefusesUnknownReasons) {
  TidySkip skip{"a/b.jpg", TidySkipReason::notHere, 0, std::nullopt};
  json::Value encoded = toJson(skip);
  // An absent optional is left out altogether and not written as null.
  EXPECT_FALSE(encoded.contains("of"));
  EXPECT_EQ(tidySkipFromJson(encoded), skip);
  // A reason the reader doesn't know must fail, because a silent default would change why a file
  // was left out.
  encoded["reason"] = "lost";
  EXPECT_THROW(tidySkipFromJson(encoded), json::DecodeError);

  TidyScan scan;
  scan.root = "/media/me/Card Folder";
  TidyFile file = tidyFile("x.jpg", 9, may3());
  file.fileDate = may3(-1);
  file.place = "Lyon";
  scan.files = {file};
  scan.skipped = {TidySkip{"y", TidySkipReason::duplicate, 9, "x.jpg"}};
  scan.folders = 2;
  scan.packages = {"Trip.photoslibrary"};
  // Goes through real text and back, so the writer and the parser are tested along with the
  // record's own conversion.
  EXPECT_EQ(tidyScanFromJson(json::parse(json::writePretty(toJson(scan)))), scan);
  json::Value noSize = toJson(file);
  noSize.erase("size");
  EXPECT_THROW(tidyFileFromJson(noSize), json::DecodeError);
}

TEST(TidyError, MessagesCarryTheirSentences) {
  EXPECT_EQ(TidyError::notEnoughSpace(2'500'000'000, 1'200'000'000).message(),
            "Not enough room: 2.5 GB needed, 1.2 GB free.");
  EXPECT_EQ(TidyError::sourceMissing().message(),
            "The folder isn't there. Is the drive plugged in?");
  EXPECT_EQ(TidyError::cameraCard().code(), "cameraCard");
  EXPECT_EQ(TidyError::nothingToUndo().message(), "There's nothing to undo here.");
  EXPECT_EQ(TidyError::stopped().message(), "Stopped.");
  // Units are decimal: 67,108,864 / 1,000,000 gives 67.1 MB, where counting in steps of 1024 would
  // give 64. A zero after the point is dropped, as in 12 KB.
  EXPECT_EQ(fileByteCount(512), "512 bytes");
  EXPECT_EQ(fileByteCount(67'108'864), "67.1 MB");
  EXPECT_EQ(fileByteCount(12'000), "12 KB");
}

// Every move weighs 10 bytes and has a date unless a test passes nullopt, which keeps the sums
// below easy to follow.
TidyMove move(std::string from, std::string to, TidyMove::Kind kind = TidyMove::Kind::placed,
              std::optional<Date> date = may3()) {
  TidyMove m;
  m.from = std::move(from);
  m.to = std::move(to);
  m.size = 10;
  m.kind = kind;
  m.date = date;
  return m;
}

TEST(TidyPlanRecords, AnEmptyPlanHasNothingToShow) {
  TidyPlan plan;
  EXPECT_EQ(plan.bytesToMove(), 0);
  EXPECT_EQ(plan.numberedMoves(), 0);
  EXPECT_EQ(plan.undatedMoves(), 0);
  EXPECT_TRUE(plan.landings(3).empty());
  EXPECT_TRUE(plan.folderOrigins().empty());
}

TEST(TidyPlanRecords, LandingsGroupByFolderInCodeOrderWithTheFirstNames) {
  TidyPlan plan;
  for (int i = 1; i <= 5; ++i) {
    plan.moves.push_back(move("s/" + std::to_string(i), "Undated/" + std::to_string(i) + ".jpg"));
  }
  plan.moves.push_back(move("t", "top.jpg", TidyMove::Kind::numbered));
  plan.moves.push_back(move("u", "2024/a.jpg", TidyMove::Kind::undated, std::nullopt));
  plan.moves.push_back(move("v", "later/b.jpg"));
  auto landings = plan.landings(3);
  // Folders are sorted by byte value, so Undated comes before later: capitals have lower codes
  // than small letters.
  ASSERT_EQ(landings.size(), 4u);
  EXPECT_EQ(landings[0], (TidyLanding{"", 1, {"top.jpg"}}));
  EXPECT_EQ(landings[1].folder, "2024");
  // The count covers all five files, while the names stop at the limit of 3 passed in.
  EXPECT_EQ(landings[2], (TidyLanding{"Undated", 5, {"1.jpg", "2.jpg", "3.jpg"}}));
  EXPECT_EQ(landings[3].folder, "later");
  // A limit of 0 drops the names but keeps the folder, which is still found at index 2.
  EXPECT_TRUE(plan.landings(0)[2].names.empty());
  // Five moves from the loop and three after it make 8 x 10 = 80 bytes.
  EXPECT_EQ(plan.bytesToMove(), 80);
  EXPECT_EQ(plan.numberedMoves(), 1);
  EXPECT_EQ(plan.undatedMoves(), 1);
}

TEST(TidyPlanRecords, FolderOriginsNeedTwoSourceFolders) {
  TidyPlan plan;
  plan.moves = {move("b/1.jpg", "2024/1.jpg"),
                move("a/2.jpg", "2024/2.jpg", TidyMove::Kind::numbered),
                move("c/3.jpg", "2025/3.jpg"), move("top.jpg", "2025/top.jpg"),
                move("d/4.jpg", "2025/4.jpg", TidyMove::Kind::undated, std::nullopt)};
  // 2024 receives files from a and b, listed in sorted order and not in order of moves. 2025 is
  // absent because c is its only source that counts: top.jpg comes from no folder, and the undated
  // 4.jpg is left out.
  std::map<std::string, std::vector<std::string>> expected = {{"2024", {"a", "b"}}};
  EXPECT_EQ(plan.folderOrigins(), expected);
}

TEST(TidyPlanRecords, PlansAndOptionsSurviveTheirJson) {
  TidyPlan plan;
  plan.source = "/data/Photos";
  plan.target = "/data/Photos tidied";
  plan.moves = {move("a.jpg", "2024/a.jpg"),
                move("b.jpg", "Undated/b.jpg", TidyMove::Kind::undated, std::nullopt)};
  // Only the first move gets a digest and a camera, and only the second lacks a date, so optional
  // fields are tested both filled and absent.
  plan.moves[0].sha256 = std::string(64, 'a');
  plan.moves[0].camera = "GoPro";
  plan.alreadyThere = {"c.jpg"};
  plan.skipped = {TidySkip{"d.jpg", TidySkipReason::duplicate, 4, "c.jpg"}};
  plan.newFolders = {"2024"};
  plan.foldersBefore = 1;
  plan.foldersAfter = 3;
  EXPECT_EQ(tidyPlanFromJson(json::parse(json::writePretty(toJson(plan)))), plan);
  EXPECT_FALSE(toJson(plan.moves[1]).contains("date"));

  TidyOptions options;
  options.pattern = "{yyyy}";
  options.prefixes = {{"GoPro", "GP_"}};
  options.undated = TidyOptions::Undated::fileDate;
  options.mode = TidyMode::inPlace;
  options.timeZone = "Europe/Paris";
  options.monthLocale = "fr_FR";
  options.placeNames = {{"Lyon", "Home"}};
  EXPECT_EQ(tidyOptionsFromJson(toJson(options)), options);
}

}  // namespace
}  // namespace vessik
