// Which camera filled a card: the maker rules, lens folders, other cameras, the identity readers
// and the cache.

#include <gtest/gtest.h>

#include <atomic>

#include "devices/devices_fixture.hpp"
#include "engine/devices/card_detection.hpp"
#include "engine/devices/card_identity.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;

/// Counts every folder the detection lists.
class CountingReader : public FolderReader {
 public:
  // Counts before it delegates, so a listing that finds nothing still adds one.
  std::vector<std::string> list(const fs::path& folder) const override {
    ++lists;
    return FolderReader::list(folder);
  }
  // Mutable because list() is const, and atomic so that listings from several threads would still
  // add up.
  mutable std::atomic<int> lists{0};
};

// One byte is no valid photo or clip, so a file made this way can only be recognised by its name
// or folder. Callers pass nested paths without creating the folders first and rely on writeFile
// for that.
void touch(const fs::path& path) { test::writeFile(path, "x"); }

struct CardCase {
  const char* name;
  std::vector<std::string> files;  // relative paths; a trailing "/" makes a folder
  std::string preset;
  bool looksLikeCamera;
  bool isFusion;
  // Set when the card holds just one of the two lens folders: GBACK alone gives "back", while
  // GFRNT and GBACK together leave it empty.
  std::optional<std::string> fusionOnly;
  // Defaults to false so that rows can leave it out; the LayoutOnly row alone sets it.
  bool keepsNames = false;
};

class CardCases : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardCases, Detect) {
  const CardCase& c = GetParam();
  test::TempDir dir;
  for (const auto& f : c.files) {
    // The trailing slash decides between an empty folder and a file, which is how the DcimIsAFile
    // row puts a plain file where the DCIM folder would be.
    if (f.ends_with('/'))
      fs::create_directories(dir / f);
    else
      touch(dir / f);
  }
  // A new identifier for each row, so no answer cached for an earlier card can reach this one.
  CardCamera camera = CardIdentifier().detect(dir.path());
  EXPECT_EQ(camera.preset.id, c.preset);
  EXPECT_EQ(camera.looksLikeCamera, c.looksLikeCamera);
  EXPECT_EQ(camera.isFusion, c.isFusion);
  EXPECT_EQ(camera.fusionOnly, c.fusionOnly);
  EXPECT_EQ(camera.keepsNames, c.keepsNames);
}

// The name field becomes the end of the test's name, so it must be unique and made of letters and
// digits. Several rows form pairs around one rule: 123ABCDE has three digits and five letters and
// looks like a camera, PHOTOS does not; a card with both a CANON and an MSDCF folder goes to
// canon. LayoutOnly has no DCIM at all and is known by PRIVATE/M4ROOT alone.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardCases,
    ::testing::Values(
        CardCase{"FrontAndBack", {"DCIM/100GFRNT/", "DCIM/100GBACK/"}, "gopro", true, true, {}},
        CardCase{"BackOnly", {"DCIM/100GBACK/"}, "gopro", true, true, "back"},
        CardCase{"DjiByFileName", {"DCIM/100MEDIA/DJI_0001.JPG"}, "dji", true, false, {}},
        CardCase{"GoProFolder", {"DCIM/100GOPRO/"}, "gopro", true, false, {}},
        CardCase{"GoProFileName", {"DCIM/100MEDIA/GX010001.MP4"}, "gopro", true, false, {}},
        CardCase{"Insta360", {"DCIM/Camera01/VID_1.insv"}, "insta360", true, false, {}},
        CardCase{"CanonBeforeSony", {"DCIM/100CANON/", "DCIM/101MSDCF/"}, "canon", true, false, {}},
        CardCase{"SonyByM4Root", {"DCIM/100ABCDE/", "PRIVATE/M4ROOT/"}, "sony", true, false, {}},
        CardCase{"DcfFolderOnly", {"DCIM/123ABCDE/"}, "other", true, false, {}},
        CardCase{"NotDcf", {"DCIM/PHOTOS/"}, "other", false, false, {}},
        CardCase{"NothingAtAll", {"notes.txt"}, "other", false, false, {}},
        CardCase{"DcimIsAFile", {"DCIM"}, "other", false, false, {}},
        CardCase{"HiddenFoldersIgnored",
                 {"DCIM/.100GOPRO/", "DCIM/.Trashes/"},
                 "other",
                 false,
                 false,
                 {}},
        CardCase{"LayoutOnly",
                 {"PRIVATE/M4ROOT/CLIP/C0001.MP4"},
                 "sony",
                 true,
                 false,
                 {},
                 CameraPreset::sony().prefix.empty()}),
    [](const auto& info) { return info.param.name; });

TEST(CardCamera, GoProMixedWithLensFolders) {
  test::TempDir dir;
  fs::create_directories(dir / "DCIM/100GOPRO");
  fs::create_directories(dir / "DCIM/101GFRNT");
  touch(dir / "DCIM/101GFRNT/GPFR0001.MP4");  // no identifier box: no serial
  CardCamera camera = CardIdentifier().detect(dir.path());
  EXPECT_EQ(camera.preset.id, "gopro");
  // The main camera is the one of 100GOPRO, yet the single lens folder beside it is still reported
  // here as well as in the other cameras.
  EXPECT_EQ(camera.fusionOnly, std::optional<std::string>("front"));
  ASSERT_EQ(camera.others.size(), 1u);
  EXPECT_EQ(camera.others[0].model, std::optional<std::string>("Fusion"));
  EXPECT_EQ(camera.others[0].folders, std::vector<std::string>{"DCIM/101GFRNT"});
  EXPECT_FALSE(camera.others[0].serial);
  // With no serial to use, the id falls back to the model after the preset's id.
  EXPECT_EQ(camera.others[0].id(), "gopro:Fusion");
}

TEST(CardCamera, VersionFileGivesModelAndSerialWithoutAScan) {
  test::TempDir dir;
  fs::create_directories(dir / "DCIM/100GOPRO");
  // One key has blanks around its colon and the other has none, so both spacings must be read.
  test::writeFile(dir / "MISC/version.txt",
                  "{\n\"camera type\" : \"HERO12 Black\",\n\"camera serial number\":\"C3501\"\n}");
  test::PhotoTags tags;
  // The photo carries a different serial on purpose: if the scan ran and won, "OTHER" would show
  // up below in place of C3501.
  tags.exif = {{"Exif.Image.Make", "GoPro"}, {"Exif.Photo.BodySerialNumber", "OTHER"}};
  test::writeTaggedJpeg(dir / "DCIM/100GOPRO/GOPR0001.JPG", tags);
  CardCamera camera = CardIdentifier().detect(dir.path());
  EXPECT_EQ(camera.model, std::optional<std::string>("HERO12 Black"));
  EXPECT_EQ(camera.serial, std::optional<std::string>("C3501"));
  EXPECT_FALSE(camera.make);  // not scanned
  EXPECT_EQ(camera.bodyKey(), std::optional<std::string>("gopro:C3501"));
  EXPECT_EQ(camera.cameraKey(), "gopro:C3501");
}

TEST(CardCamera, PhotosNameTheMakerOfAGenericCard) {
  test::TempDir dir;
  // Neither photo is complete. The first gives make and model, the second only adds the serial,
  // and its differing make "Other" neither replaces the first one nor counts as another camera.
  // The blanks around the values are trimmed.
  test::PhotoTags first, second;
  first.exif = {{"Exif.Image.Make", "  NIKON CORPORATION "}, {"Exif.Image.Model", "NIKON Z 6_2"}};
  second.exif = {{"Exif.Image.Make", "Other"}, {"Exif.Photo.BodySerialNumber", " 3012345 "}};
  test::writeTaggedJpeg(dir / "DCIM/100PHOTO/A.JPG", first);
  test::writeTaggedJpeg(dir / "DCIM/100PHOTO/B.JPG", second);
  CardCamera camera = CardIdentifier().detect(dir.path());
  EXPECT_EQ(camera.preset.id, "nikon");
  EXPECT_TRUE(camera.looksLikeCamera);
  EXPECT_EQ(camera.model, std::optional<std::string>("NIKON Z 6_2"));
  EXPECT_EQ(camera.make, std::optional<std::string>("NIKON CORPORATION"));
  EXPECT_EQ(camera.serial, std::optional<std::string>("3012345"));
  EXPECT_TRUE(camera.others.empty());
}

TEST(CardCamera, FoldersOfAnotherBodyAreOtherCameras) {
  test::TempDir dir;
  test::PhotoTags a, b, c;
  // Three bodies over four folders: a and b share the model and differ in serial, b and c share
  // the serial and differ in model. A folder therefore joins a group only when both agree.
  a.exif = {{"Exif.Image.Model", "A7"}, {"Exif.Photo.BodySerialNumber", "111"}};
  b.exif = {{"Exif.Image.Model", "A7"}, {"Exif.Photo.BodySerialNumber", "222"}};
  c.exif = {{"Exif.Image.Model", "A9"}, {"Exif.Photo.BodySerialNumber", "222"}};
  test::writeTaggedJpeg(dir / "DCIM/100MSDCF/DSC1.JPG", a);
  test::writeTaggedJpeg(dir / "DCIM/101MSDCF/DSC2.JPG", b);
  test::writeTaggedJpeg(dir / "DCIM/102MSDCF/DSC3.JPG", c);
  test::writeTaggedJpeg(dir / "DCIM/103MSDCF/DSC4.JPG", b);
  CardCamera camera = CardIdentifier().detect(dir.path());
  EXPECT_EQ(camera.preset.id, "sony");
  EXPECT_EQ(camera.serial, std::optional<std::string>("111"));
  ASSERT_EQ(camera.others.size(), 2u);
  // Folders 101 and 103 belong to one group although 102, from another camera, lies between them.
  EXPECT_EQ(camera.others[0].folders, (std::vector<std::string>{"DCIM/101MSDCF", "DCIM/103MSDCF"}));
  EXPECT_EQ(camera.others[1].model, std::optional<std::string>("A9"));
  // The id is built from the serial when there is one, so it does not tell these two groups apart
  // and cannot serve as a unique key.
  EXPECT_EQ(camera.others[0].id(), camera.others[1].id());  // same serial, two groups
}

TEST(CardIdentity, PhotoSerialFields) {
  test::TempDir dir;
  struct Case {
    std::map<std::string, std::string> exif, xmp;
    std::optional<std::string> serial;
  };
  // A serial of blanks or zeros counts as missing and the next field is tried: "  " gives way to
  // DNG42, and "000" to the XMP value, trimmed to AUX7. With nothing left to try there is no
  // serial.
  std::vector<Case> cases{
      {{{"Exif.Photo.BodySerialNumber", "  "}, {"Exif.Image.CameraSerialNumber", "DNG42"}},
       {{"Xmp.aux.SerialNumber", "0000000"}},
       "DNG42"},
      {{{"Exif.Photo.BodySerialNumber", "000"}}, {{"Xmp.aux.SerialNumber", " AUX7 "}}, "AUX7"},
      {{{"Exif.Photo.BodySerialNumber", "0000"}}, {}, std::nullopt},
      {{{"Exif.Image.Make", "  Maker\n"}}, {}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto path = dir / ("p" + std::to_string(i) + ".jpg");
    test::writeTaggedJpeg(path, {cases[i].exif, cases[i].xmp});
    EXPECT_EQ(CardIdentity::photoIdentity(path).serial, cases[i].serial) << i;
  }
  // Reads the file of the fourth row again, so that row must stay the one that has only a make.
  auto makeOnly = CardIdentity::photoIdentity(dir / "p3.jpg");
  EXPECT_EQ(makeOnly.make, std::optional<std::string>("Maker"));
  EXPECT_FALSE(makeOnly.model);

  // Truncated, random and empty files, and a folder: nothing.
  std::string jpeg = test::tinyJpeg();
  test::writeFile(dir / "cut.jpg", jpeg.substr(0, 40));
  // Starts like a JPEG with an APP1 segment whose length field claims 65535 bytes, while the file
  // has 15 in all.
  test::writeFile(dir / "random.jpg", std::string("\xff\xd8\xff\xe1\xff\xff garbage", 15));
  test::writeFile(dir / "empty.jpg", "");
  fs::create_directories(dir / "folder.jpg");
  // The last name is never created. Each of these must give an empty identity and not an
  // exception.
  for (const char* name : {"cut.jpg", "random.jpg", "empty.jpg", "folder.jpg", "missing.jpg"})
    EXPECT_EQ(CardIdentity::photoIdentity(dir / name), CardIdentity::Identity{}) << name;
}

TEST(CardIdentity, JsonValue) {
  EXPECT_EQ(CardIdentity::jsonValue("camera type", R"({"camera type"  :  "HERO9 Black"})"),
            std::optional<std::string>("HERO9 Black"));
  // An empty value is treated like an absent key.
  EXPECT_EQ(CardIdentity::jsonValue("camera type", R"({"camera type":""})"), std::nullopt);
  EXPECT_EQ(CardIdentity::jsonValue("camera serial number", R"({"camera type":"X"})"),
            std::nullopt);
}

TEST(CardCamera, UnchangedCardIsReadOnce) {
  test::TempDir dir;
  touch(dir / "DCIM/100MEDIA/DJI_0001.JPG");
  // Declared before the identifier, which lists through this same object, so it outlives the
  // identifier and its count can be read between calls.
  CountingReader reader;
  CardIdentifier identifier(reader);
  CardCamera first = identifier.identify(dir.path(), "UUID");
  int lists = reader.lists;
  // Without this check a reader that was never used would pass the comparison below with 0 equal
  // to 0.
  EXPECT_GT(lists, 0);
  EXPECT_EQ(identifier.identify(dir.path(), "UUID"), first);
  EXPECT_EQ(reader.lists, lists);
  // A new folder under DCIM changes the key.
  fs::create_directories(dir / "DCIM/101MEDIA");
  // The time is set by hand because a folder made this soon could carry the same timestamp as
  // before, and the key below needs a known value.
  test::setModificationTime(dir / "DCIM", 1'700'000'123.5);
  identifier.identify(dir.path(), "UUID");
  EXPECT_GT(reader.lists, lists);
  // The key is path, volume id and DCIM time. No id leaves the middle part empty, and a missing
  // card gets the time 0.0.
  EXPECT_EQ(identifier.cacheKey(dir.path(), std::nullopt), dir.path().string() + "||1700000123.5");
  EXPECT_EQ(identifier.cacheKey(dir / "missing", "U"), (dir / "missing").string() + "|U|0.0");
}

TEST(CardCamera, DisplayNameAndKeys) {
  CardCamera camera;
  camera.preset = CameraPreset::sony();
  // An empty model counts as no model, so the name falls back to the maker.
  camera.model = "";
  EXPECT_EQ(camera.displayName(), CameraPreset::sony().make);
  EXPECT_EQ(camera.cameraKey(), "sony:");
  camera.serial = "";
  // An empty serial gives no body key, while the camera key is always available and just ends
  // after the colon.
  EXPECT_FALSE(camera.bodyKey());
  EXPECT_EQ(camera.cameraKey(), "sony:");
  camera.preset = CameraPreset::other();
  camera.model.reset();
  EXPECT_EQ(camera.displayName(), "Camera");
  FolderCamera folders{CameraPreset::gopro(), {"DCIM/100A", "DCIM/101A"}, {}, {}};
  // Without a serial or a model the id is made from the folders, joined by commas.
  EXPECT_EQ(folders.id(), "gopro:DCIM/100A,DCIM/101A");
}

}  // namespace
}  // namespace vessik
