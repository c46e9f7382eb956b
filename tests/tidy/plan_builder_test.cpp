/*
 * Checks how Tidy turns a scan into moves, with real files in temporary folders because planning
 * compares names and contents on disk. The BuildPlan tests pass files already paired with a folder
 * and look at prefixes, shortening, numbering and matches at the target. The Plan tests go one
 * level up, where folder, prefix and target come from options and mounts. Fixture::add keeps disk
 * and scan in step; writeFile alone touches only the disk.
 */
#include "engine/tidy/plan_builder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/tidy/planning.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::may3;
using test::TempDir;
using test::tidyFile;
using test::writeFile;
using Tidy::PlannedFile;

/// A source folder whose files hold their own names as content (so equal names hash equal).
struct Fixture {
  TempDir source;
  TempDir target;
  TidyScan scan;

  // Returns a copy, so later changes to scan.files do not reach it. An explicit std::nullopt as
  // date makes the file undated; leaving it out gives may3().
  TidyFile add(const std::string& rel, std::optional<std::string> content = std::nullopt,
               std::optional<Date> date = may3()) {
    std::string bytes = content.value_or(rel);
    writeFile(source / rel, bytes);
    TidyFile file = tidyFile(rel, static_cast<std::int64_t>(bytes.size()), date);
    scan.files.push_back(file);
    return file;
  }
};

std::vector<std::string> targets(const TidyPlan& plan) {
  std::vector<std::string> out;
  for (const auto& m : plan.moves) out.push_back(m.to);
  return out;
}

// Only the MOV name is taken, yet the HEIC becomes _2 as well. Numbering each file alone would
// give IMG_0001.HEIC beside IMG_0001_2.MOV and split the pair.
TEST(BuildPlan, ABundleTakesOneNumberForAllItsFiles) {
  Fixture f;
  f.scan.root = f.source.path();
  auto heic = f.add("IMG_0001.HEIC");
  auto mov = f.add("IMG_0001.MOV");
  writeFile(f.target / "2024/IMG_0001.MOV", "someone else's");
  auto plan = Tidy::buildPlan({{heic, "2024"}, {mov, "2024"}}, f.scan, f.target.path(),
                              TidyMode::copy, "", {});
  EXPECT_EQ(targets(plan),
            (std::vector<std::string>{"2024/IMG_0001_2.HEIC", "2024/IMG_0001_2.MOV"}));
  EXPECT_EQ(plan.moves[0].kind, TidyMove::Kind::numbered);
  EXPECT_EQ(plan.numberedMoves(), 2);
}

// A.JPG and a.jpg would be one file on a file system that ignores case, so the later one is
// numbered, in its own spelling.
TEST(BuildPlan, ClaimsIgnoreLetterCaseAndPrefixesAreNotDoubled) {
  Fixture f;
  f.scan.root = f.source.path();
  auto upper = f.add("a/A.JPG");
  auto lower = f.add("b/a.jpg");
  auto gopro = f.add("c/gopr_0042.mp4");
  auto plain = f.add("c/clip.mp4");
  // Both clips get GOPR_, but gopr_0042.mp4 already begins with it apart from case and stays as it
  // is.
  auto prefix = [](const TidyFile& file) {
    return file.rel.find(".mp4") != std::string::npos ? "GOPR_" : "";
  };
  auto plan = Tidy::buildPlan({{upper, "x"}, {lower, "x"}, {gopro, "x"}, {plain, "x"}}, f.scan,
                              f.target.path(), TidyMode::copy, "", prefix);
  EXPECT_EQ(targets(plan), (std::vector<std::string>{"x/A.JPG", "x/a_2.jpg", "x/gopr_0042.mp4",
                                                     "x/GOPR_clip.mp4"}));
}

TEST(BuildPlan, PrefixesCannotAddAFolderLevel) {
  Fixture f;
  f.scan.root = f.source.path();
  auto file = f.add("a.jpg");
  auto plan = Tidy::buildPlan({{file, "x"}}, f.scan, f.target.path(), TidyMode::copy, "",
                              [](const TidyFile&) { return "../up/"; });
  // Slashes in the prefix become hyphens, so the file stays directly in x.
  EXPECT_EQ(targets(plan), (std::vector<std::string>{"x/..-up-a.jpg"}));
}

TEST(BuildPlan, LongNamesAreCutAtWholeCharactersToFitUtf16AndBytes) {
  Fixture f;
  f.scan.root = f.source.path();
  // 80 three-byte characters plus "e" + a combining accent (one character of three bytes).
  std::string stem;
  for (int i = 0; i < 80; ++i) stem += "\xe6\x97\xa5";
  stem += "e\xcc\x81";
  // The stem has 80 * 3 + 3 = 243 bytes, 247 with the extension, but only 86 UTF-16 units in all,
  // so the byte length forces the cut.
  auto wide = f.add(stem + ".jpg", std::string("w"));
  auto ascii = f.add(std::string(250, 'a') + ".jpg", std::string("a"));
  // Takes the very name the 250-letter file is cut to, 231 + 4 = 235 bytes. The _2 then goes on
  // top of that limit.
  writeFile(f.target / ("x/" + std::string(231, 'a') + ".jpg"), "other");
  auto plan =
      Tidy::buildPlan({{wide, "x"}, {ascii, "x"}}, f.scan, f.target.path(), TidyMode::copy, "", {});
  ASSERT_EQ(plan.moves.size(), 2u);
  std::string wideName = plan.moves[0].to.substr(2);
  EXPECT_LE(wideName.size(), 235u);
  EXPECT_EQ(wideName.substr(wideName.size() - 4), ".jpg");
  // The accented e goes first as a whole, leaving 240 bytes; three more characters must go to
  // reach 77 * 3 + 4 = 235. A cut by bytes could end inside a character.
  EXPECT_EQ(wideName, std::string(stem.substr(0, 77 * 3)) + ".jpg");
  EXPECT_EQ(plan.moves[1].to, "x/" + std::string(231, 'a') + "_2.jpg");
  EXPECT_EQ(plan.shortened, (std::vector<std::string>{wide.rel, ascii.rel}));
  EXPECT_TRUE(Tidy::nameFits(std::string(248, 'a'), ".jpg") == false);
  EXPECT_EQ(Tidy::dropLastCharacter("ae\xcc\x81"), "a");
}

// The settled file is listed second and still keeps its name, because files that need no move
// claim theirs first. In list order it would be pushed to x_2.jpg.
TEST(BuildPlan, InPlaceFilesAlreadyThereClaimTheirNamesFirst) {
  Fixture f;
  f.scan.root = f.source.path();
  auto incoming = f.add("loose/x.jpg", std::string("new"));
  auto settled = f.add("2024/x.jpg", std::string("old"));
  auto plan = Tidy::buildPlan({{incoming, "2024"}, {settled, "2024"}}, f.scan, f.source.path(),
                              TidyMode::inPlace, "", {});
  EXPECT_EQ(targets(plan), (std::vector<std::string>{"2024/x_2.jpg"}));
  EXPECT_EQ(plan.alreadyThere, (std::vector<std::string>{"2024/x.jpg"}));
  // Before: loose and 2024; the root holds no file itself and is not counted.
  EXPECT_EQ(plan.foldersBefore, 2);
  EXPECT_EQ(plan.foldersAfter, 1);
  EXPECT_TRUE(plan.newFolders.empty());
}

TEST(BuildPlan, IdenticalFilesAtTheTargetAreDuplicatesInPlaceAndAlreadyThereInCopies) {
  Fixture f;
  f.scan.root = f.source.path();
  auto same = f.add("in/a.jpg", std::string("same"));
  auto differ = f.add("in/b.jpg", std::string("mine"));
  writeFile(f.source / "2024/a.jpg", "same");
  // Four bytes like "mine", so equal size must not pass for equal content.
  writeFile(f.source / "2024/b.jpg", "else");
  auto inPlace = Tidy::buildPlan({{same, "2024"}, {differ, "2024"}}, f.scan, f.source.path(),
                                 TidyMode::inPlace, "", {});
  // The skip records the size, 4 bytes, and the path of the file it matches.
  EXPECT_EQ(inPlace.duplicates(),
            (std::vector<TidySkip>{{"in/a.jpg", TidySkipReason::duplicate, 4, "2024/a.jpg"}}));
  EXPECT_EQ(targets(inPlace), (std::vector<std::string>{"2024/b_2.jpg"}));

  writeFile(f.target / "2024/a.jpg", "same");
  writeFile(f.target / "2024/b.jpg", "else");
  auto copy = Tidy::buildPlan({{same, "2024"}, {differ, "2024"}}, f.scan, f.target.path(),
                              TidyMode::copy, "", {});
  // When copying, the same match means the work is done, so the file is listed by its source path
  // and is no duplicate.
  EXPECT_EQ(copy.alreadyThere, (std::vector<std::string>{"in/a.jpg"}));
  EXPECT_EQ(targets(copy), (std::vector<std::string>{"2024/b_2.jpg"}));
  EXPECT_TRUE(copy.duplicates().empty());
  EXPECT_EQ(copy.foldersAfter, 1);
}

// The plain HEIC name holds other content, but under _2 both files match, so the pair counts as
// copied instead of becoming _3. All contents are five bytes long, so size cannot decide.
TEST(BuildPlan, ABundleAlreadyCopiedUnderANumberIsNotCopiedAgain) {
  Fixture f;
  f.scan.root = f.source.path();
  auto heic = f.add("IMG_1.HEIC", std::string("still"));
  auto mov = f.add("IMG_1.MOV", std::string("clip!"));
  writeFile(f.target / "x/IMG_1.HEIC", "other");
  writeFile(f.target / "x/IMG_1_2.HEIC", "still");
  writeFile(f.target / "x/IMG_1_2.MOV", "clip!");
  auto copy =
      Tidy::buildPlan({{heic, "x"}, {mov, "x"}}, f.scan, f.target.path(), TidyMode::copy, "", {});
  EXPECT_TRUE(copy.moves.empty());
  EXPECT_EQ(copy.alreadyThere, (std::vector<std::string>{"IMG_1.HEIC", "IMG_1.MOV"}));
}

TEST(BuildPlan, UndatedFilesStayUndatedAndNewFoldersStopAtExistingOnes) {
  Fixture f;
  f.scan.root = f.source.path();
  auto dated = f.add("a.jpg", std::string("1"));
  auto undated = f.add("b.jpg", std::string("2"), std::nullopt);
  // Also creates the Undated folder, which is why newFolders below does not list it.
  writeFile(f.target / "Undated/b.jpg", "x");
  fs::create_directories(f.target / "2023");
  auto plan = Tidy::buildPlan({{dated, "2024/2024-05-May"},
                               {dated, "2023/05"},
                               {undated, "Undated", TidyMove::Kind::undated}},
                              f.scan, f.target.path(), TidyMode::copy, "", {});
  EXPECT_EQ(targets(plan), (std::vector<std::string>{"2024/2024-05-May/a.jpg", "2023/05/a.jpg",
                                                     "Undated/b_2.jpg"}));
  // The file was numbered to b_2.jpg, but undated outranks numbered as the kind.
  EXPECT_EQ(plan.moves[2].kind, TidyMove::Kind::undated);
  EXPECT_EQ(plan.newFolders, (std::vector<std::string>{"2023/05", "2024", "2024/2024-05-May"}));
}

// The scope matches whole folder names: Trips begins with the letters of Trip but does not count.
TEST(BuildPlan, FolderCountsFollowTheScope) {
  Fixture f;
  f.scan.root = f.source.path();
  auto loose = f.add("Trip/a.jpg");
  auto deep = f.add("Trip/Day2/b.jpg");
  auto other = f.add("Trips/c.jpg");
  auto top = f.add("d.jpg");
  auto plan = Tidy::buildPlan({{loose, "Trip/2024-05-03"}}, f.scan, f.source.path(),
                              TidyMode::inPlace, "Trip", {});
  EXPECT_EQ(plan.foldersBefore, 2);  // Trip and Trip/Day2
  EXPECT_EQ(plan.foldersAfter, 1);   // Trip/2024-05-03; Trip/Day2 is below the scope
  auto empty = Tidy::buildPlan({}, f.scan, f.target.path(), TidyMode::copy, "", {});
  EXPECT_EQ(empty.foldersBefore, 4);  // "", Trip, Trip/Day2, Trips
  EXPECT_EQ(empty.foldersAfter, 0);
  (void)deep;
  (void)other;
  (void)top;
}

// A fixed zone and month locale keep expected names such as 2024-05-May independent of the
// machine.
TidyOptions options(std::string pattern) {
  TidyOptions o;
  o.pattern = std::move(pattern);
  o.timeZone = "UTC";
  o.monthLocale = "en_US_POSIX";
  return o;
}

TEST(Plan, FilesGetTheirPatternFolderPrefixAndKind) {
  Fixture f;
  f.scan.root = f.source.path();
  f.add("GX010001.MP4", std::string("1"));
  f.scan.files.back().camera = "GoPro";
  f.scan.files.back().presetID = "gopro";
  // A copy, since the adds below can reallocate scan.files and leave a reference dangling.
  const TidyFile gopro = f.scan.files.back();
  f.add("no camera.jpg", std::string("2"));
  f.scan.files.back().place = "Lyon";
  f.add("undated.jpg", std::string("3"), std::nullopt);
  f.scan.files.back().fileDate = may3(40);
  auto o = options("{camera}/{yyyy}-{mm}-{month} {place}");
  o.placeNames = {{"Lyon", "  Home "}};
  auto plan =
      Tidy::plan(f.scan, f.target.path(), o, MountRoots({}, "/nonexistent"), "/home/me/Pictures");
  EXPECT_EQ(targets(plan),
            (std::vector<std::string>{"GoPro/2024-05-May No location/GPMP_GX010001.MP4",
                                      "Other camera/2024-05-May Home/no camera.jpg",
                                      "Undated/undated.jpg"}));
  EXPECT_FALSE(plan.moves[1].camera);
  EXPECT_EQ(plan.moves[2].kind, TidyMove::Kind::undated);

  // The file date, 3 May plus 40 days, now fills the pattern as 2024-06-June, yet the move keeps
  // its undated kind and an empty date.
  o.undated = TidyOptions::Undated::fileDate;
  o.prefixes = {{"GoPro", ""}};
  // A name of blanks only falls back to the place itself, Lyon.
  o.placeNames = {{"Lyon", "  "}};
  plan =
      Tidy::plan(f.scan, f.target.path(), o, MountRoots({}, "/nonexistent"), "/home/me/Pictures");
  EXPECT_EQ(targets(plan),
            (std::vector<std::string>{"GoPro/2024-05-May No location/GX010001.MP4",
                                      "Other camera/2024-05-May Lyon/no camera.jpg",
                                      "Other camera/2024-06-June No location/undated.jpg"}));
  EXPECT_EQ(plan.moves[2].kind, TidyMove::Kind::undated);
  EXPECT_FALSE(plan.moves[2].date);

  o.prefixes = {{"GoPro", "MINE_"}};
  o.keepNames = true;
  EXPECT_EQ(o.prefix(gopro), "");
  o.keepNames = false;
  EXPECT_EQ(o.prefix(gopro), "MINE_");
  o.mode = TidyMode::inPlace;
  plan =
      Tidy::plan(f.scan, f.target.path(), o, MountRoots({}, "/nonexistent"), "/home/me/Pictures");
  // In place, the target passed in gives way to the source root.
  EXPECT_EQ(plan.target, f.source.path());
}

TEST(Plan, DefaultTargetsSitBesideTheFolderOrInsideADrivesTop) {
  TempDir dir;
  // Folders directly under media count as the tops of drives, judged by path: CARD is not created
  // here.
  MountRoots mounts({dir / "media"}, dir / "no-mountinfo");
  auto targetOf = [&](const fs::path& root) {
    TidyScan scan;
    scan.root = root;
    return Tidy::defaultTarget(scan, mounts, dir / "Pictures");
  };
  EXPECT_EQ(targetOf(dir / "media/CARD"), dir / "media/CARD/Tidied");
  EXPECT_EQ(targetOf("/"), fs::path("/Tidied"));
  EXPECT_EQ(targetOf(dir / "media/Drive/Photos"), dir / "media/Drive/Photos tidied");
  EXPECT_EQ(targetOf(dir / "media"), dir / "media tidied");
  // A folder without a manifest is left alone and the name counts up; once vessik-manifest.json
  // lies in it, the folder is reused.
  fs::create_directories(dir / "Photos tidied");
  EXPECT_EQ(targetOf(dir / "Photos"), dir / "Photos tidied 2");
  writeFile(dir / "Photos tidied/vessik-manifest.json", "{}");
  EXPECT_EQ(targetOf(dir / "Photos"), dir / "Photos tidied");
}

// A mount with DCIM at its top is a card, and its target goes to the pictures folder. The name
// joins the card's name and that of the chosen folder, leaving out levels between: DCIM/100GOPRO
// gives "CARD 100GOPRO tidied".
TEST(Plan, ACardsDefaultTargetLiesOffTheCardNamedAfterIt) {
  TempDir dir;
  fs::create_directories(dir / "media/CARD/DCIM/100GOPRO");
  fs::create_directories(dir / "media/Drive/Photos");
  auto mounts = test::fakeMounts(dir, {dir / "media/CARD", dir / "media/Drive"}, {dir / "media"});
  const fs::path pictures = dir / "Pictures";
  auto targetOf = [&](const fs::path& root) {
    TidyScan scan;
    scan.root = root;
    return Tidy::defaultTarget(scan, mounts, pictures);
  };
  EXPECT_EQ(targetOf(dir / "media/CARD"), pictures / "CARD tidied");
  // With a trailing slash filename() is empty, so the name must not be read from the path as
  // given.
  EXPECT_EQ(targetOf(dir / "media/CARD/"), pictures / "CARD tidied");
  EXPECT_EQ(targetOf(dir / "media/CARD/DCIM/100GOPRO"), pictures / "CARD 100GOPRO tidied");
  // A drive without DCIM at its top is no card: its targets stay on it.
  EXPECT_EQ(targetOf(dir / "media/Drive"), dir / "media/Drive/Tidied");
  EXPECT_EQ(targetOf(dir / "media/Drive/Photos"), dir / "media/Drive/Photos tidied");
  // The same counting and reuse as anywhere else.
  fs::create_directories(pictures / "CARD tidied");
  EXPECT_EQ(targetOf(dir / "media/CARD"), pictures / "CARD tidied 2");
  writeFile(pictures / "CARD tidied/vessik-manifest.json", "{}");
  EXPECT_EQ(targetOf(dir / "media/CARD"), pictures / "CARD tidied");

  // A plan without a target takes it.
  TidyScan scan;
  scan.root = dir / "media/CARD/DCIM";
  TidyOptions copy;
  copy.mode = TidyMode::copy;
  EXPECT_EQ(Tidy::plan(scan, std::nullopt, copy, mounts, pictures).target,
            pictures / "CARD DCIM tidied");
}

}  // namespace
}  // namespace vessik
