/*
 * Checks how names for backed-up files are split, built, shortened and finally given to files on
 * disk. finalFileName joins outside text into a single harmless component, finalTargetPath puts it
 * under the copy's root or refuses, and partialPathFor names the temporary file beside that
 * target. placeFile then moves a finished file to the first free name of a series, and
 * moveNoReplace moves to one exact name or fails if it is taken. The disk tests check file
 * contents after each move, so a replaced or lost file shows up.
 */
#include "engine/backup/camera/file_names.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/safe_path.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {
// Returns the code of the filesystem_error that was thrown, or 0 if nothing was thrown. A call
// that wrongly succeeds therefore never equals an expected errno value. Exceptions of other types
// pass through and fail the test.
int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const fs::filesystem_error& e) {
    return e.code().value();
  }
  return 0;
}
}  // namespace

// The split is at the last dot, but a dot that begins or ends the name starts no extension. Stem
// and extension joined give the name back unchanged, which is why the extension keeps its dot.
TEST(SplitFileName, StemAndExtensionWithItsDot) {
  struct Case {
    const char* name;
    const char* stem;
    const char* ext;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", "IMG_0001", ".JPG"}, {"a.tar.gz", "a.tar", ".gz"}, {"README", "README", ""},
      {".hidden", ".hidden", ""},           {"name.", "name.", ""},       {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitFileName(c.name), (FileNameParts{c.stem, c.ext})) << c.name;
  }
  // Unlike splitFileName, fileExtension drops the dot.
  EXPECT_EQ(fileExtension("a.tar.gz"), "gz");
  EXPECT_EQ(fileExtension(".hidden"), "");
  EXPECT_EQ(lastPathComponent("DCIM/100/A.JPG"), "A.JPG");
  EXPECT_EQ(lastPathComponent("A.JPG"), "A.JPG");
}

TEST(FinalFileName, OrdinaryNamesAreUnchangedAndOutsideTextCannotLeaveTheFolder) {
  struct Case {
    std::string prefix, stem, suffix, ext, name;
  };
  // Slashes and NUL bytes become "-", so "../../" and "x.jpg" give "..-..-x.jpg". A result that is
  // exactly empty, "." or ".." becomes "_", since none of these can name a file. The NUL case
  // passes its length because a plain literal would end at the NUL.
  const Case cases[] = {
      {"NIK_", "DSC_0001", "_2", ".NEF", "NIK_DSC_0001_2.NEF"},
      {"", "GX010042", "", ".MP4", "GX010042.MP4"},
      {"Trip: day 1 ", "IMG 1", "", ".JPG", "Trip: day 1 IMG 1.JPG"},
      {"../../", "x", "", ".jpg", "..-..-x.jpg"},
      {"a/b_", "c", "", "", "a-b_c"},
      {"", std::string("a\0b", 3), "", ".jpg", "a-b.jpg"},
      {"", "..", "", "", "_"},
      {"", ".", "", "", "_"},
      {"", "", "", "", "_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(finalFileName(c.prefix, c.stem, c.suffix, c.ext), c.name) << c.prefix << c.stem;
  }
}

TEST(FinalTargetPath, RefusesAnythingOutsideTheCopysRoot) {
  const fs::path root = "/media/me/Backup";
  EXPECT_EQ(finalTargetPath(root, "2024/2024-05", "A.JPG"), root / "2024/2024-05/A.JPG");
  for (auto [folder, name] : std::vector<std::pair<std::string, std::string>>{
           {"../x", "A.JPG"},
           {"2024/../..", "A.JPG"},
           {"/etc", "A.JPG"},
           {"", "A.JPG"},
           {"2024//05", "A.JPG"},
           {"2024", ".."},
           {"2024", "."},
           {"2024", ""},
           {"2024", "a/b"},
           {"2024", std::string("a\0b", 3)},
       }) {
    // Bad parts are refused, not repaired: an empty folder, an empty or ".." component, an
    // absolute folder, or a name that is not a single component all give no path. The path and
    // text forms must refuse the same input.
    EXPECT_EQ(finalTargetPath(root, folder, name), std::nullopt) << folder << " " << name;
    EXPECT_EQ(finalTargetText(root.native(), folder, name), std::nullopt) << folder << " " << name;
  }
  // Built through finalFileName, even hostile outside text lands inside the folder.
  auto target = finalTargetPath(root, "2024", finalFileName("../../", "..", "", ""));
  ASSERT_TRUE(target);
  // The name becomes "..-..-..", one ordinary component, so the target's parent is still the
  // chosen folder.
  EXPECT_EQ(target->parent_path(), root / "2024");
}

TEST(FinalTargetPath, IsTheTextOfTheFolderAndNameJoinedInsideTheRoot) {
  // The journal and the manifests compare these paths as text: every root and name spelling
  // gives what joining folder/name inside the root gives.
  const std::string longName = std::string(240, 'l') + ".JPG";
  // The roots differ in how they end (no slash, one, two, or nothing at all), since that decides
  // whether a separator must be added.
  for (const std::string root : {"/media/me/Backup", "/media/me/Backup/", "/", "", "rel/copy",
                                 "/media/me/Back up \"Two\"", "/media/mé/Sauvegarde//"}) {
    for (auto [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {"2024/2024-05", "A.JPG"},
             {"2024", "with space.JPG"},
             {"Été 2024/juin", "Ünïcödé-写真.HEIC"},
             {"quote\"d", "back\\slash.JPG"},
             {"a/b/c", longName},
             {"2024", " .JPG"},
             {"...", "..JPG"},
             {"2024/ . ", "A.JPG."},
         }) {
      const std::optional<fs::path> joined = joinInside(root, folder + "/" + name);
      // Path equality compares component by component and overlooks doubled separators. The string
      // comparison below is the strict one.
      EXPECT_EQ(finalTargetPath(root, folder, name), joined)
          << root << " " << folder << " " << name;
      // The run's text of it, never split into a path, is the same text.
      const std::optional<std::string> text = finalTargetText(root, folder, name);
      ASSERT_TRUE(joined && text) << root << " " << folder << " " << name;
      EXPECT_EQ(*text, joined->native()) << root << " " << folder << " " << name;
    }
  }
}

// The suffix goes before the extension, starts at _2, and the lowest free number wins, so a taken
// _3 does not stop _2 from being used. A target already ending in _2 keeps that as part of its
// stem: A_2.JPG leads to A_2_2.JPG, then A_2_3.JPG.
TEST(PlaceFile, TakesTheFirstFreeNameOfTheSeries) {
  struct Case {
    std::vector<std::string> taken;
    std::string target;
    std::string placed;
  };
  const Case cases[] = {
      {{}, "CLIP0001.MP4", "CLIP0001.MP4"},
      {{"CLIP0001.MP4"}, "CLIP0001.MP4", "CLIP0001_2.MP4"},
      {{"CLIP0001.MP4", "CLIP0001_2.MP4"}, "CLIP0001.MP4", "CLIP0001_3.MP4"},
      {{"CLIP0001.MP4", "CLIP0001_3.MP4"}, "CLIP0001.MP4", "CLIP0001_2.MP4"},
      {{"README"}, "README", "README_2"},
      {{"a.tar.gz"}, "a.tar.gz", "a.tar_2.gz"},
      {{"A_2.JPG", "A_2_2.JPG"}, "A_2.JPG", "A_2_3.JPG"},  // never after an earlier suffix
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    for (const auto& name : c.taken) test::writeFile(dir / name, "old " + name);
    test::writeFile(dir / "new.partial", "new");
    fs::path placed = placeFile(dir / "new.partial", dir / c.target);
    EXPECT_EQ(placed, dir / c.placed) << c.target;
    EXPECT_EQ(test::readFile(placed), "new");
    EXPECT_FALSE(fs::exists(dir / "new.partial"));
    // Files that already held names in the series must keep their own contents.
    for (const auto& name : c.taken) EXPECT_EQ(test::readFile(dir / name), "old " + name);
  }
}

TEST(PlaceFile, FoldersAndDanglingLinksTakeANameToo) {
  test::TempDir dir;
  fs::create_directory(dir / "A.JPG");
  // fs::exists follows links and would call this name free, because the link's target is missing.
  // The search has to look at the link itself.
  fs::create_symlink(dir / "nowhere", dir / "A_2.JPG");
  test::writeFile(dir / "p", "new");
  EXPECT_EQ(placeFile(dir / "p", dir / "A.JPG"), dir / "A_3.JPG");
  EXPECT_TRUE(fs::is_directory(dir / "A.JPG"));
  EXPECT_TRUE(fs::is_symlink(dir / "A_2.JPG"));
}

TEST(PlaceFile, ANameTakenBetweenTheCheckAndTheMoveIsNeverReplacedButPassedOver) {
  test::TempDir dir;
  test::writeFile(dir / "p", "new");
  std::vector<fs::path> chosen;
  // The callback receives each chosen name just before the move, which lets the test play another
  // job taking that name at the worst moment.
  const fs::path placed = placeFile(dir / "p", dir / "A.JPG", [&](const fs::path& name) {
    chosen.push_back(name);
    // The first two names are taken after being found free, so both moves must fail without
    // replacing anything and the search must go on to _3.
    if (chosen.size() <= 2) test::writeFile(name, "other job");
  });
  EXPECT_EQ(placed, dir / "A_3.JPG");
  // One call per attempt, in series order: a name that was lost is not tried again.
  EXPECT_EQ(chosen, (std::vector<fs::path>{dir / "A.JPG", dir / "A_2.JPG", dir / "A_3.JPG"}));
  EXPECT_EQ(test::readFile(dir / "A.JPG"), "other job");
  EXPECT_EQ(test::readFile(dir / "A_2.JPG"), "other job");
  EXPECT_EQ(test::readFile(placed), "new");
  EXPECT_FALSE(fs::exists(dir / "p"));
}

TEST(PlaceFile, ASeriesNameThatWouldNotFitIsCutBeforeItsExtension) {
  test::TempDir dir;
  // 251 bytes and ".JPG" make 255, so there is no room for "_2". The stem gives up two bytes, and
  // 249 + 2 + 4 is 255 again.
  const std::string stem(251, 'x');
  test::writeFile(dir / (stem + ".JPG"), "old");
  test::writeFile(dir / "p", "new");
  EXPECT_EQ(placeFile(dir / "p", dir / (stem + ".JPG")), dir / (std::string(249, 'x') + "_2.JPG"));
}

TEST(FittedName, KeepsSuffixAndExtensionAndCutsTheStemAtAWholeCharacter) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // one character, 11 bytes
  struct Case {
    std::string stem, suffix, ext;
    // The limit counts bytes, not characters.
    std::size_t limit;
    std::string fitted;
  };
  // The suffix and extension are set aside first and the stem gets the rest: with limit 10,
  // "_2.JPG" takes 6 and leaves "abcd". With limit 9, five bytes remain, but only two whole é fit,
  // so the result has 8. In the last case the extension alone exceeds the limit, so stem and
  // extension are cut together to 8 bytes and the suffix follows.
  const std::vector<Case> cases = {
      {"IMG_0001", "", ".JPG", 255, "IMG_0001.JPG"},
      {"abcdef", "_2", ".JPG", 10, "abcd_2.JPG"},
      {e + e + e, "", ".JPG", 9, e + e + ".JPG"},  // never inside a sequence
      {"a" + family, "", ".MOV", 14, "a.MOV"},     // never inside a cluster
      {"a" + family, "", ".MOV", 16, "a" + family + ".MOV"},
      {"name", "_2", std::string(20, 'e'), 10, "nameeeee_2"},  // no room for an extension
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fittedName(c.stem, c.suffix, c.ext, c.limit), c.fitted) << c.stem << " " << c.limit;
    // The result may be shorter than the limit, because a character that does not fit whole is
    // dropped whole.
    EXPECT_LE(fittedName(c.stem, c.suffix, c.ext, c.limit).size(), c.limit);
  }
}

TEST(PartialPath, EndsAsRecoveryExpectsAndFitsWheneverTheFinalNameFits) {
  // The first attempt carries no number; later ones add "-2" and so on before the ending.
  EXPECT_EQ(partialPathFor("/c/A.JPG"), fs::path("/c/A.JPG.vessik-partial"));
  EXPECT_EQ(partialPathFor("/c/A.JPG", 2), fs::path("/c/A.JPG-2.vessik-partial"));
  const std::string a = std::string(251, 'a') + ".JPG";
  // Both names start with the same 251 letters and differ only in the extension. Adding the 15
  // bytes of ".vessik-partial" to 255 forces a cut, and a plain cut would give both the same
  // partial name.
  const std::string b = std::string(251, 'a') + ".MOV";
  for (const auto& name : {a, b}) {
    for (int attempt : {1, 2}) {
      const std::string partial = partialPathFor("/c" / fs::path(name), attempt).filename();
      EXPECT_LE(partial.size(), nameByteLimit);
      EXPECT_TRUE(partial.ends_with(".vessik-partial"));
    }
  }
  // The same text as the target's folder joined with the partial name, however the target is
  // spelled: the journal compares partial paths as text.
  for (const std::string& target :
       std::vector<std::string>{"/c/A.JPG",   "A.JPG",      "/A.JPG",      "c/d/A.JPG",
                                "/c//A.JPG",  "//A.JPG",    "/c/d/",       "/c/.",
                                "/c/..",      "/c/ A .JPG", "/c/" + a,     "",
                                "/",          "/c/d//",     "/c/../A.JPG", "/c/Été 写真/Ünï.HEIC",
                                "/c/.hidden", "/c/A.JPG.",  "/c/...",      "c//d//A.JPG"}) {
    // The spellings include targets with an empty last component, such as "/c/d/", and doubled
    // slashes. Attempt 100 adds a number of three digits.
    for (int attempt : {1, 2, 100}) {
      const fs::path path(target);
      const std::string general =
          (path.parent_path() / partialNameFor(path.filename().string(), attempt)).native();
      // Native strings are compared because path equality would hide a difference in separators.
      EXPECT_EQ(partialPathFor(path, attempt).native(), general) << target << " " << attempt;
      EXPECT_EQ(partialPathText(target, attempt), general) << target << " " << attempt;
    }
  }
  // Two long names sharing their start never share a partial.
  EXPECT_NE(partialPathFor("/c" / fs::path(a)), partialPathFor("/c" / fs::path(b)));
  // The attempt number must survive the shortening too, or a second try would reuse the first
  // one's partial.
  EXPECT_NE(partialPathFor("/c" / fs::path(a)), partialPathFor("/c" / fs::path(a), 2));
}

TEST(FinalFileName, ALongNameIsCutSafelyAndKeepsItsSuffixAndExtension) {
  // The parts add up to 311 bytes: 5 + 300 + 2 + 4. Only the run of "s" is shortened, while the
  // prefix, with its slash turned into "-", stays whole.
  const std::string name = finalFileName("Trip/", std::string(300, 's'), "_2", ".JPG");
  // All of the text is single-byte, so the cut can use the limit to the last byte.
  EXPECT_EQ(name.size(), nameByteLimit);
  EXPECT_TRUE(name.starts_with("Trip-sss"));
  EXPECT_TRUE(name.ends_with("s_2.JPG"));
}

TEST(PlaceFile, FailuresLeaveTheSourceWhereItWas) {
  test::TempDir dir;
  test::writeFile(dir / "p", "new");
  // A missing folder is reported, not created.
  EXPECT_EQ(errorOf([&] { placeFile(dir / "p", dir / "missing/A.JPG"); }), ENOENT);
  test::writeFile(dir / "file", "x");  // a file where a folder must be
  EXPECT_EQ(errorOf([&] { placeFile(dir / "p", dir / "file/A.JPG"); }), ENOTDIR);
  // "." and ".." are not names a file can be given, so they are refused with EINVAL.
  EXPECT_EQ(errorOf([&] { placeFile(dir / "p", dir / ".."); }), EINVAL);
  EXPECT_EQ(errorOf([&] { placeFile(dir / "p", dir / "."); }), EINVAL);
  // The same source serves all four failures, so this one check shows that none of them moved or
  // changed it.
  EXPECT_EQ(test::readFile(dir / "p"), "new");
}

// Each method must behave alike to its caller: EEXIST with both files untouched for a taken name,
// and a true move for a free one. The source gets mode 0640 so that a copy made with default
// permissions would be noticed.
TEST(MoveNoReplace, EveryMethodMovesToAFreeNameAndRefusesATakenOne) {
  for (MoveMethod method :
       {MoveMethod::renameNoReplace, MoveMethod::link, MoveMethod::placeholder}) {
    test::TempDir dir;
    test::writeFile(dir / "src", "data");
    ::chmod((dir / "src").c_str(), 0640);
    test::writeFile(dir / "taken", "keep");
    EXPECT_EQ(errorOf([&] { moveNoReplace(dir / "src", dir / "taken", method); }), EEXIST);
    EXPECT_EQ(test::readFile(dir / "taken"), "keep");
    EXPECT_EQ(test::readFile(dir / "src"), "data");

    moveNoReplace(dir / "src", dir / "free", method);
    EXPECT_EQ(test::readFile(dir / "free"), "data");
    EXPECT_FALSE(fs::exists(dir / "src"));
    // The moved file is the same file (its mode too), not a copy.
    EXPECT_EQ(fs::status(dir / "free").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A count of 1 shows that the old name is really gone and does not remain as a second link to
    // the file.
    EXPECT_EQ(fs::hard_link_count(dir / "free"), 1u);
  }
}

TEST(MoveNoReplace, TheFallbacksCleanUpWhenTheMoveFails) {
  for (MoveMethod method : {MoveMethod::link, MoveMethod::placeholder}) {
    test::TempDir dir;
    // The caller must see the error of the move itself, ENOENT for the absent source, and not one
    // from the cleanup after it.
    EXPECT_EQ(errorOf([&] { moveNoReplace(dir / "absent", dir / "target", method); }), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "target"));  // no placeholder left behind
  }
}
