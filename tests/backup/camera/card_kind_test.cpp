/*
 * Builds small card layouts on disk and checks which camera preset they are taken for. Each layout
 * is made in a fresh temporary folder, its root goes through CardKind::detect, and the preset id
 * that comes back is compared, with "none" standing for no match. The table covers which sign wins
 * when several are present and the near misses that must not match. Later tests cover the cap on
 * long listings, roots that cannot be listed, links, and the card-kind command that prints the
 * same answer.
 */
#include "engine/backup/camera/card_kind.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// Paths ending in "/" are folders, others small files.
void buildCard(const fs::path& root, const std::vector<std::string>& paths) {
  // The cases name files without listing their folders first, so this relies on writeFile creating
  // missing parents.
  for (const std::string& path : paths) {
    if (path.ends_with("/")) {
      fs::create_directories(root / path);
    } else {
      test::writeFile(root / path, "x");
    }
  }
}

// An empty result becomes the text "none", so the tables can hold plain strings.
std::string detected(const fs::path& root) {
  auto kind = CardKind::detect(root);
  return kind ? kind->preset.id : "none";
}

}  // namespace

TEST(CardKind, LayoutsTable) {
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    const char* expected;
  } cases[] = {
      {"backup copy, even with a camera folder",
       {"vessik-manifest.json/", "PRIVATE/M4ROOT/"},
       "none"},
      {"manifest file", {"vessik-manifest.json", "PRIVATE/AVCHD/"}, "none"},
      {"sony before avchd", {"PRIVATE/M4ROOT/", "PRIVATE/AVCHD/"}, "sony"},
      {"avchd", {"PRIVATE/AVCHD/BDMV/"}, "avchd"},
      {"M4ROOT as a file", {"PRIVATE/M4ROOT"}, "none"},
      {"cinema clips folder in any case", {"CONTENTS/clips001/"}, "canoncinema"},
      {"CONTENTS without clips goes on", {"CONTENTS/ICONS/", "A001.RDM/"}, "red"},
      {"braw comes first", {"A001.RDM/", "Z001.braw"}, "blackmagic"},
      {"braw folder counts too", {"CLIP.BRAW/"}, "blackmagic"},
      {"rdm file is not a reel", {"A001.RDM"}, "none"},
      {"reel folder with only R3D", {"A001R2AB/A001_C001.R3D"}, "none"},
      {"reel folder with MXF", {"A001R2AB/A001_C001.R3D", "A001R2AB/A001C001.MXF"}, "arri"},
      {"reel name in lower case", {"a001r2ab/a001c001.mxf"}, "none"},
      {"reel name as a file", {"A001R2AB"}, "none"},
      {"recorder folder without takes", {"FOLDER01/notes.txt", "FOLDER01/SUB/x.mp3"}, "none"},
      {"maker's folder with a take", {"FOLDER01/T01.WAV"}, "zoom"},
      {"maker's folder in lower case", {"zoom_a/any.wav"}, "zoom"},
      {"six digits with settings", {"240517/T01.WAV", "SETTINGS/"}, "zoom"},
      {"six digits without settings", {"240517/T01.WAV"}, "recorder"},
      {"settings as a file", {"240517/T01.WAV", "SETTINGS"}, "recorder"},
      {"take named by the maker", {"240517/ZOOM0001.WAV"}, "zoom"},
      {"track take one folder down", {"240517/SCENE/S01_Tr1.wav"}, "recorder"},
      {"take two folders down is not seen", {"240517/A/B/T01.WAV"}, "none"},
      {"free-form take name", {"240517/take1.wav"}, "none"},
      {"seven digits", {"2405170/T01.WAV"}, "none"},
      {"hidden names are never looked at",
       {".A001R2AB/x.mxf", ".x.braw", ".240517/T01.WAV"},
       "none"},
      {"photo card", {"DCIM/100CANON/IMG_0001.JPG"}, "none"},
      {"empty", {}, "none"},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps one layout from adding signs to the next.
    test::TempDir dir;
    buildCard(dir.path(), c.paths);
    EXPECT_EQ(detected(dir.path()), c.expected) << c.name;
  }
}

TEST(CardKind, ListingsKeepTheFirst200NamesInPlainOrder) {
  // T01.WAV sorts after every "A..." name: the 300-name folder hides it, a 199-name one does not.
  for (int others : {199, 300}) {
    test::TempDir dir;
    for (int i = 0; i < others; ++i) test::writeFile(dir / fmt::format("240517/A{:03}.txt", i), "");
    // With 199 other names this is the 200th and is still seen; with 300 it is the 301st and falls
    // outside the listing, so the folder shows no take.
    test::writeFile(dir / "240517/T01.WAV", "");
    EXPECT_EQ(detected(dir.path()), others == 199 ? "recorder" : "none") << others;
  }
  // Upper case sorts before lower case: "Z" is within the first 200 even behind 300 "a" names.
  test::TempDir dir;
  for (int i = 0; i < 300; ++i) test::writeFile(dir / fmt::format("240517/a{:03}.txt", i), "");
  // A listing sorted without regard to case would put this name last, at 301, and the result would
  // be "none".
  test::writeFile(dir / "240517/T01.WAV", "");
  EXPECT_EQ(detected(dir.path()), "recorder");
}

TEST(CardKind, RootsThatCannotBeListedAndLinksThatLeadElsewhere) {
  test::TempDir dir;
  // Neither a missing root nor a plain file as root may throw: both count as no match.
  EXPECT_EQ(detected(dir / "missing"), "none");
  test::writeFile(dir / "file", "x");
  EXPECT_EQ(detected(dir / "file"), "none");

  // A link on the card is judged as itself, never as what it leads to.
  buildCard(dir / "elsewhere", {"M4ROOT/", "A001C001.MXF", "T01.WAV"});
  // PRIVATE is a real folder, so only the link inside it decides whether the "sony" layout is
  // found.
  buildCard(dir / "card", {"PRIVATE/"});
  // Each of the three links would produce a match if followed: M4ROOT as "sony", the reel folder
  // through its MXF file, and the six-digit folder through T01.WAV.
  fs::create_directory_symlink(dir / "elsewhere/M4ROOT", dir / "card/PRIVATE/M4ROOT");
  fs::create_directory_symlink(dir / "elsewhere", dir / "card/A001R2AB");
  fs::create_directory_symlink(dir / "elsewhere", dir / "card/240517");
  EXPECT_EQ(detected(dir / "card"), "none");

  // The root itself may be reached through a link.
  buildCard(dir / "real", {"PRIVATE/AVCHD/"});
  fs::create_directory_symlink(dir / "real", dir / "mounted");
  EXPECT_EQ(detected(dir / "mounted"), "avchd");
}

TEST(CardKind, CommandPrintsThePresetIdOrNone) {
  test::TempDir dir;
  buildCard(dir / "card", {"PRIVATE/M4ROOT/CLIP/"});
  EXPECT_EQ(test::runToolOk("card-kind " + test::shellQuote((dir / "card").string())).out,
            "sony\n");
  // The parent folder holds only "card", which matches nothing. That is still a successful run,
  // unlike the missing argument below, which exits with status 2.
  EXPECT_EQ(test::runToolOk("card-kind " + test::shellQuote(dir.path().string())).out, "none\n");
  EXPECT_EQ(test::runTool("card-kind").status, 2);
}
