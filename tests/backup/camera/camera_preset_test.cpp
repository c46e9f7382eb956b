/*
 * Pins the catalogue of camera presets and the way a preset sorts the files of a card into media,
 * helpers and junk. The named presets are looked up in one list, which is also searched by id.
 * Sorting works on the file's name and lower-cased extension, and for one preset on its place in
 * the tree as well. What no rule claims is media. The last tests cover building a preset by hand
 * and its JSON form.
 */
#include "engine/backup/camera/camera_preset.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace vessik;
using Kind = CameraPreset::Kind;

TEST(CameraPresetCatalog, TwentyTwoPresetsWithUniqueIdsFromGoproToOther) {
  const auto& all = CameraPreset::all();
  // An ASSERT, because the fixed positions read below would be out of range in a shorter list.
  ASSERT_EQ(all.size(), 22u);
  EXPECT_EQ(all.front(), CameraPreset::gopro());
  EXPECT_EQ(all[1], CameraPreset::iphone());
  EXPECT_EQ(all[15], CameraPreset::canonCinema());
  EXPECT_EQ(all.back(), CameraPreset::other());
  std::set<std::string> ids;
  for (const auto& preset : all) {
    ids.insert(preset.id);
    // Compares addresses: the lookup must return the entry in the list itself, not a copy of it.
    EXPECT_EQ(CameraPreset::withId(preset.id), &preset);
  }
  // The set drops duplicates, so 22 entries in it prove that no id occurs twice.
  EXPECT_EQ(ids.size(), 22u);
  // An unknown id gives a null pointer, so callers have to check before using it.
  EXPECT_EQ(CameraPreset::withId("kodak"), nullptr);
}

TEST(CameraPresetCatalog, SharedFactsBetweenPresets) {
  EXPECT_EQ(CameraPreset::canonCinema().make, CameraPreset::canon().make);
  EXPECT_EQ(CameraPreset::zoom().keep, CameraPreset::recorder().keep);
  EXPECT_EQ(CameraPreset::zoom().helpers, CameraPreset::recorder().helpers);
  EXPECT_EQ(CameraPreset::other().keep.size(), 25u);
  // The helpers of "other" must equal the union of those of the remaining presets. A helper
  // extension added to one preset therefore has to be added to "other" as well.
  ExtensionSet allHelpers;
  for (const auto& preset : CameraPreset::all()) {
    if (preset.id != "other") allHelpers.insert(preset.helpers.begin(), preset.helpers.end());
  }
  EXPECT_EQ(CameraPreset::other().helpers, allHelpers);
  EXPECT_EQ(CameraPreset::gopro().prefix, "GPMP_");
  EXPECT_EQ(CameraPreset::avchd().prefix, "");
}

// The same file can differ by preset: C0001.LRV is a helper for GoPro and media for Sony, which
// does not list that extension. Junk names hold for the presets tried, at different depths and in
// either case, yet notes.txt is media, so txt alone does not make a file junk. The ignored places
// go before the extension: MISC/x.mp4 is junk for GoPro although mp4 is kept.
TEST(CameraPresetKinds, FilesAreSortedIntoMediaHelpersAndJunk) {
  struct Case {
    const CameraPreset& preset;
    const char* path;
    Kind kind;
  };
  const Case cases[] = {
      {CameraPreset::gopro(), "DCIM/100GOPRO/GX010042.MP4", Kind::media},
      {CameraPreset::gopro(), "DCIM/100GOPRO/GX010042.LRV", Kind::helper},
      {CameraPreset::gopro(), "DCIM/100GOPRO/GX010042.THM", Kind::helper},
      {CameraPreset::gopro(), "GOPR0001", Kind::media},
      {CameraPreset::canon(), "GOPR0001", Kind::media},
      {CameraPreset::other(), "GOPR0001", Kind::media},
      {CameraPreset::sony(), "version.txt", Kind::junk},
      {CameraPreset::nikon(), "DCIM/VERSION.TXT", Kind::junk},
      {CameraPreset::gopro(), "a/b/Version.Txt", Kind::junk},
      {CameraPreset::sony(), "notes.txt", Kind::media},
      {CameraPreset::sony(), "INDEX.CTG", Kind::junk},
      {CameraPreset::dji(), "AUTORUN.SYS", Kind::junk},
      {CameraPreset::other(), "link.url", Kind::junk},
      {CameraPreset::iphone(), "state.sav", Kind::junk},
      {CameraPreset::sony(), "C0001.LRV", Kind::media},
      {CameraPreset::gopro(), "C0001.LRV", Kind::helper},
      {CameraPreset::other(), "C0001.LRV", Kind::helper},
      {CameraPreset::iphone(), "IMG_0001.AAE", Kind::helper},
      {CameraPreset::other(), "IMG_0001.AAE", Kind::helper},
      {CameraPreset::canon(), "IMG_0001.AAE", Kind::media},
      {CameraPreset::dji(), "DJI_0001.LRF", Kind::helper},
      {CameraPreset::dji(), "DJI_0001.SRT", Kind::media},
      // GoPro's own index files at the top and its MISC folder are set aside.
      {CameraPreset::gopro(), "mdb12.db", Kind::junk},
      {CameraPreset::gopro(), "MDB_A.BK", Kind::junk},
      {CameraPreset::gopro(), "mdb.log", Kind::junk},
      {CameraPreset::gopro(), "DCIM/mdb12.db", Kind::media},
      {CameraPreset::gopro(), "mdb12.db.txt", Kind::media},
      {CameraPreset::gopro(), "MISC/x.mp4", Kind::junk},
      {CameraPreset::gopro(), "MISC", Kind::media},
      {CameraPreset::sony(), "MISC/x.mp4", Kind::media},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.preset.kindOfPath(c.path), c.kind) << c.preset.id << " " << c.path;
  }
}

// The index files match by their whole name and only at the top: letters, digits and underscores
// may follow mdb, a hyphen may not. MISC must be the first folder, in any case and with or without
// a leading slash, and something has to lie inside it, so a plain "MISC" does not match.
TEST(CameraPresetKinds, OnlyGoproIgnoresItsOwnFiles) {
  struct Case {
    const char* path;
    bool ignored;
  };
  const Case gopro[] = {
      {"mdb12.db", true},
      {"MDB_A.BK", true},
      {"mdb.log", true},
      {"mdb.db", true},
      {"mdb-1.db", false},
      {"mdb12.db.txt", false},
      {"xmdb.db", false},
      {"mdb12.dbx", false},
      {"DCIM/mdb12.db", false},
      {"MISC/version.txt", true},
      {"Misc/THM/a.thm", true},
      {"misc/a/b.mp4", true},
      {"/MISC/x", true},
      {"MISC", false},
      {"DCIM/MISC/x", false},
      {"", false},
      {"/", false},
  };
  for (const auto& c : gopro) {
    EXPECT_EQ(CameraPreset::gopro().isIgnored(c.path), c.ignored) << c.path;
  }
  for (const auto& preset : CameraPreset::all()) {
    if (preset.id == "gopro") continue;
    EXPECT_FALSE(preset.isIgnored("MISC/x")) << preset.id;
    EXPECT_FALSE(preset.isIgnored("mdb12.db")) << preset.id;
  }
}

TEST(CameraPresetKinds, JunkNamesAndKeeps) {
  EXPECT_TRUE(CameraPreset::isJunkName("VERSION.TXT"));
  EXPECT_TRUE(CameraPreset::isJunkName("x.Ctg"));
  EXPECT_FALSE(CameraPreset::isJunkName("version.txt.jpg"));
  // Without a dot there is no extension, so "sys" is not junk; "MP4" below is not kept for the
  // same reason.
  EXPECT_FALSE(CameraPreset::isJunkName("sys"));
  EXPECT_TRUE(CameraPreset::gopro().keeps("GX010042.MP4"));
  EXPECT_FALSE(CameraPreset::gopro().keeps("GX010042.LRV"));
  EXPECT_FALSE(CameraPreset::gopro().keeps("MP4"));
}

TEST(CameraPresetInit, LowerCasesItsSetsButJsonKeepsThemAsStored) {
  // The constructor makes "Jpg" into "jpg", so hand-made presets match whatever case the caller
  // used.
  CameraPreset made("x", "X", "X_", {"MP4", "Jpg"}, {"LRV"});
  EXPECT_EQ(made.keep, (ExtensionSet{"jpg", "mp4"}));
  EXPECT_EQ(made.helpers, (ExtensionSet{"lrv"}));

  auto stored = json::parse(
      R"({"id":"x","make":"X","prefix":"","keep":["MP4"],"helpers":["LRV"],"extra":1})");
  // Reading JSON must not change the stored case, or a preset would not be written back as it was
  // found.
  CameraPreset decoded = cameraPresetFromJson(stored);
  EXPECT_EQ(decoded.keep, (ExtensionSet{"MP4"}));
  // Files are compared by their lower-cased extension, so upper-case entries never match.
  EXPECT_EQ(decoded.kindOfName("A.LRV"), Kind::media);
  // The file's extension becomes "mp4", which is not equal to the stored "MP4".
  EXPECT_FALSE(decoded.keeps("A.MP4"));
}

TEST(CameraPresetJson, KeysInOrderAndRoundTrip) {
  json::Value v = toJson(CameraPreset::dji());
  // Here the keys keep the order in which they were added, starting with id, while the extensions
  // inside each list are sorted.
  EXPECT_EQ(json::writeCompact(v),
            R"({"id":"dji","make":"DJI","prefix":"DJI_","keep":["dng","jpg","mp4","srt"],)"
            R"("helpers":["lrf"]})");
  for (const auto& preset : CameraPreset::all()) {
    EXPECT_EQ(cameraPresetFromJson(json::parse(json::writePretty(toJson(preset)))), preset);
  }
}

TEST(CameraPresetJson, EveryKeyIsRequiredWithItsType) {
  // The first five rows each lack one key. The other three have a wrong type: a string for the
  // list, a number inside the list and a number for the id.
  const char* bad[] = {
      R"({"make":"X","prefix":"","keep":[],"helpers":[]})",
      R"({"id":"x","prefix":"","keep":[],"helpers":[]})",
      R"({"id":"x","make":"X","keep":[],"helpers":[]})",
      R"({"id":"x","make":"X","prefix":"","helpers":[]})",
      R"({"id":"x","make":"X","prefix":"","keep":[]})",
      R"({"id":"x","make":"X","prefix":"","keep":"mp4","helpers":[]})",
      R"({"id":"x","make":"X","prefix":"","keep":[4],"helpers":[]})",
      R"({"id":1,"make":"X","prefix":"","keep":[],"helpers":[]})",
  };
  for (const char* text : bad) {
    EXPECT_THROW(cameraPresetFromJson(json::parse(text)), json::DecodeError) << text;
  }
}
