/*
 * Checks a run request and the values it is built from. It covers the defaults a request derives
 * from its destinations, how a path picks its camera profile, and how place names are cleaned. It
 * also covers the JSON of profiles and destinations, the conversion between paths and file URLs
 * that destinations rely on, and the shape of job ids.
 */
#include "engine/backup/records/run_request.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "engine/backup/records/job_id.hpp"
#include "engine/core/file_url.hpp"

using namespace vessik;

namespace {
CameraProfile profileNamed(const std::string& name) {
  return CameraProfile(name, std::nullopt, "{yyyy}", "", CameraPreset::other());
}
// Only the destinations and the required count vary; nullopt goes through to the constructor, so
// its default is what gets tested.
RunRequest requestWith(std::vector<Destination> destinations, std::optional<int> required) {
  return RunRequest("/media/card", std::move(destinations), required, profileNamed("main"),
                    "20240503-101500-abcdef01", 8 << 20, "UTC");
}
}  // namespace

TEST(RunRequestInit, DefaultsFollowTheDestinations) {
  std::vector<Destination> two{{1, "A", "/a"}, {2, "B", "/b"}};
  // Without a number, every destination is required: two give 2 and none gives 0. An explicit 1 is
  // kept even with two destinations.
  EXPECT_EQ(requestWith(two, std::nullopt).requiredCopies, 2);
  EXPECT_EQ(requestWith({}, std::nullopt).requiredCopies, 0);
  RunRequest one = requestWith(two, 1);
  EXPECT_EQ(one.requiredCopies, 1);
  EXPECT_EQ(one.device, nullptr);
  EXPECT_FALSE(one.allowLowSpaceOnThisMac);
  EXPECT_EQ(one.monthLocale, "en_US_POSIX");
  EXPECT_TRUE(one.folderProfiles.empty());
  EXPECT_TRUE(one.placeNames.empty());
  EXPECT_EQ(one.timeZone, "UTC");
}

TEST(RunRequestProfiles, TheLongestWholeFolderKeyWins) {
  RunRequest request = requestWith({}, std::nullopt);
  // These keys overlap on purpose. For DCIM/100GOPRO/sub/GX010042.MP4 both DCIM and DCIM/100GOPRO
  // match and the longer wins, while DCIM/100 does not, since the next character is G and not a
  // slash.
  request.folderProfiles["DCIM"] = profileNamed("dcim");
  request.folderProfiles["DCIM/100GOPRO"] = profileNamed("gopro");
  request.folderProfiles["DCIM/100"] = profileNamed("hundred");
  struct Case {
    const char* path;
    const char* profile;
  };
  const Case cases[] = {
      {"DCIM/100GOPRO/GX010042.MP4", "gopro"},
      {"DCIM/100GOPRO/sub/GX010042.MP4", "gopro"},
      {"DCIM/100/IMG_0001.JPG", "hundred"},
      {"DCIM/1000/IMG_0001.JPG", "dcim"},  // 100 is only the beginning of 1000
      {"DCIM/IMG_0001.JPG", "dcim"},
      {"DCIM2/IMG_0001.JPG", "main"},
      {"DCIM", "main"},  // a key equal to the whole path does not match
      {"IMG_0001.JPG", "main"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(request.profileForPath(c.path).name, c.profile) << c.path;
  }
}

TEST(RunRequestPlaces, UserNamesAreTrimmedAndBlankOnesFallBack) {
  RunRequest request = requestWith({}, std::nullopt);
  // Spaces and tabs are trimmed from the ends. A name with nothing left falls back to the original
  // place, so Porto stays Porto.
  request.placeNames = {{"Lisboa", "  Lisbon\t"}, {"Porto", " \t "}, {"Faro", "\nHome\n"}};
  EXPECT_EQ(request.placeName(std::string("Lisboa")), "Lisbon");
  EXPECT_EQ(request.placeName(std::string("Porto")), "Porto");
  EXPECT_EQ(request.placeName(std::string("Faro")), "\nHome\n");  // line breaks are kept
  EXPECT_EQ(request.placeName(std::string("Braga")), "Braga");
  EXPECT_EQ(request.placeName(std::nullopt), std::nullopt);
}

TEST(CameraProfileInit, AnAbsentPrefixTakesThePresetsButAnEmptyOneStays) {
  // An absent prefix and an empty one mean different things: nullopt asks for the preset's NIK_,
  // while an empty string is a choice to have no prefix.
  EXPECT_EQ(CameraProfile("N", std::nullopt, "{yyyy}", "", CameraPreset::nikon()).prefix, "NIK_");
  EXPECT_EQ(CameraProfile("N", "", "{yyyy}", "", CameraPreset::nikon()).prefix, "");
  EXPECT_EQ(CameraProfile("N", "Z6_", "{yyyy}", "", CameraPreset::nikon()).prefix, "Z6_");
}

TEST(CameraProfileJson, RoundTripAndEveryKeyRequired) {
  CameraProfile profile("Z 6", std::nullopt, "{yyyy}/{mm}", "trip", CameraPreset::nikon());
  json::Value v = toJson(profile);
  EXPECT_EQ(cameraProfileFromJson(json::parse(json::writePretty(v))), profile);
  for (const char* key : {"name", "prefix", "folderPattern", "tag", "preset"}) {
    json::Value missing = v;
    missing.erase(key);
    EXPECT_THROW(cameraProfileFromJson(missing), json::DecodeError) << key;
  }
  json::Value badPreset = v;
  // The requirement reaches into the nested preset as well, not just the profile's own keys.
  badPreset["preset"].erase("keep");
  EXPECT_THROW(cameraProfileFromJson(badPreset), json::DecodeError);
}

TEST(DestinationJson, UrlIsAFileUrlAndEveryKeyIsRequired) {
  Destination destination{2, "Backup B", "/media/me/My Drive/Photos"};
  json::Value v = toJson(destination);
  EXPECT_EQ(v["url"], "file:///media/me/My%20Drive/Photos");
  EXPECT_EQ(destinationFromJson(v), destination);
  // A plain absolute path is accepted in place of a file URL, although writing produces the URL
  // form.
  EXPECT_EQ(destinationFromJson(json::parse(R"({"copy":1,"label":"A","url":"/mnt/a"})")).url,
            "/mnt/a");
  // Each text has a single defect: a missing label, copy or url, a copy number given as text, an
  // empty url, or a scheme other than file.
  const char* bad[] = {
      R"({"copy":1,"url":"file:///mnt/a"})",
      R"({"label":"A","url":"file:///mnt/a"})",
      R"({"copy":1,"label":"A"})",
      R"({"copy":"1","label":"A","url":"file:///mnt/a"})",
      R"({"copy":1,"label":"A","url":""})",
      R"({"copy":1,"label":"A","url":"https://example.com/a"})",
  };
  for (const char* text : bad) {
    EXPECT_THROW(destinationFromJson(json::parse(text)), json::DecodeError) << text;
  }
}

TEST(FileUrl, EncodesWhatAPathMayNotHoldAndReadsItBack) {
  struct Case {
    const char* path;
    const char* url;
  };
  // A bare percent sign would read as an escape, and # or ? would end the path part of a URL, so
  // all three are encoded. Characters outside ASCII are encoded byte by byte: the two UTF-8 bytes
  // of é become %C3%A9.
  const Case cases[] = {
      {"/mnt/a", "file:///mnt/a"},
      {"/mnt/100% sure#1?", "file:///mnt/100%25%20sure%231%3F"},
      {"/mnt/caf\xc3\xa9", "file:///mnt/caf%C3%A9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileURLString(c.path), c.url);
    EXPECT_EQ(pathFromFileURL(c.url), std::filesystem::path(c.path));
  }
  EXPECT_EQ(pathFromFileURL("file://localhost/mnt/a"), std::filesystem::path("/mnt/a"));
  // Refused are an empty text, a host other than localhost, a cut-off or non-hex escape, an
  // encoded zero byte, and anything without an absolute path.
  for (const char* bad : {"", "file://host/a", "file:///a%2", "file:///a%zz", "file:///a%00b",
                          "relative/path", "file:relative"}) {
    EXPECT_EQ(pathFromFileURL(bad), std::nullopt) << bad;
  }
}

TEST(JobId, DateTimeHyphenAndEightHexDigits) {
  std::set<std::string> ids;
  const std::regex form("^[0-9]{8}-[0-9]{6}-[0-9a-f]{8}$");
  for (int i = 0; i < 20; ++i) {
    // Odd and even rounds take different entry points, so both must produce the same form.
    std::string id = i % 2 ? makeJobId() : RunRequest::newJobId();
    // 8 date digits, 6 time digits, 8 hex digits and two hyphens make 24.
    EXPECT_EQ(id.size(), 24u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    ids.insert(id);
  }
  // At least 16 of the 20 ids must differ, which leaves room for a few repeats.
  EXPECT_GT(ids.size(), 15u);  // random tails; a repeat in 20 would be a broken generator
}
