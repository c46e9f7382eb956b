/*
 * Checks Tidy::refine, which splits one scanned folder into subfolders by day, place, camera, type
 * or collection, and the JSON form of RefineBy. RefineFolder writes files and records them in a
 * scan, refine plans from that scan, and movesOf turns the plan into a map from old to new path. A
 * file missing from the map stays where it is.
 */
#include "engine/tidy/refine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

using test::may3;
using test::TempDir;
using test::tidyFile;

struct RefineFolder {
  TempDir dir;
  TidyScan scan;
  RefineFolder() { scan.root = dir.path(); }
  // The reference points into scan.files and may dangle after the next add, so set fields on it at
  // once.
  TidyFile& add(const std::string& rel, std::optional<Date> date = std::nullopt,
                std::optional<std::string> place = std::nullopt) {
    test::writeFile(dir / rel, rel);
    TidyFile file = tidyFile(rel, static_cast<std::int64_t>(rel.size()), date);
    file.place = std::move(place);
    scan.files.push_back(file);
    return scan.files.back();
  }
};

// UTC fixes where a day begins, whatever the machine's zone. The copy mode is there to be
// overridden: the first test expects inPlace.
TidyOptions utc() {
  TidyOptions options;
  options.timeZone = "UTC";
  options.mode = TidyMode::copy;  // refining is always in place
  return options;
}

std::map<std::string, std::string> movesOf(const TidyPlan& plan) {
  std::map<std::string, std::string> out;
  for (const auto& m : plan.moves) out[m.from] = m.to;
  return out;
}

TEST(Refine, ByDaySplitsOnlyTheFolderItselfInTheGivenZone) {
  RefineFolder f;
  f.add("Trip/a.jpg", Date{1709854200.0});  // 2024-03-07 23:30 UTC
  f.add("Trip/b.jpg", may3());
  f.add("Trip/undated.jpg");
  f.add("Trip/Sub/c.jpg", may3());
  auto plan = Tidy::refine(f.scan, "Trip", RefineBy{RefineBy::Kind::day, {}}, utc());
  // The undated file has no day to go to, and Sub/c.jpg is not directly in Trip, so neither moves.
  EXPECT_EQ(movesOf(plan),
            (std::map<std::string, std::string>{{"Trip/a.jpg", "Trip/2024-03-07/a.jpg"},
                                                {"Trip/b.jpg", "Trip/2024-05-03/b.jpg"}}));
  EXPECT_EQ(plan.mode, TidyMode::inPlace);
  EXPECT_EQ(plan.scope, "Trip");
  EXPECT_EQ(plan.source, f.dir.path());
  auto paris = utc();
  paris.timeZone = "Asia/Tokyo";
  // Tokyo is nine hours ahead of UTC, so 23:30 on 7 March is 08:30 on the 8th.
  EXPECT_EQ(Tidy::refine(f.scan, "Trip", RefineBy{RefineBy::Kind::day, {}}, paris).moves[0].to,
            "Trip/2024-03-08/a.jpg");
  EXPECT_TRUE(Tidy::refine(f.scan, "Empty", RefineBy{}, utc()).moves.empty());
}

TEST(Refine, PlacesComeFromTheFileItsSiblingOrItsDay) {
  RefineFolder f;
  f.add("IMG_1.HEIC", may3(), "Lyon");
  f.add("IMG_1.MOV", may3());  // sibling
  f.add("x.jpg", may3(), "Paris");
  f.add("y.jpg", may3(), "Paris");
  f.add("z.jpg", may3(), "Lyon");
  f.add("lonely.jpg", may3());  // the day's most frequent: Lyon 2, Paris 2 -> Lyon
  f.add("nowhere.jpg", may3(5));
  auto options = utc();
  // Names are trimmed, so Paris becomes "Home"; a blank one leaves Lyon as it is.
  options.placeNames = {{"Paris", " Home "}, {"Lyon", "  "}};
  auto plan = Tidy::refine(f.scan, "", RefineBy{RefineBy::Kind::place, {}}, options);
  EXPECT_EQ(movesOf(plan),
            (std::map<std::string, std::string>{{"IMG_1.HEIC", "Lyon/IMG_1.HEIC"},
                                                {"IMG_1.MOV", "Lyon/IMG_1.MOV"},
                                                {"x.jpg", "Home/x.jpg"},
                                                {"y.jpg", "Home/y.jpg"},
                                                {"z.jpg", "Lyon/z.jpg"},
                                                {"lonely.jpg", "Lyon/lonely.jpg"},
                                                {"nowhere.jpg", "No location/nowhere.jpg"}}));
  auto days = Tidy::refine(f.scan, "", RefineBy{RefineBy::Kind::dayAndPlace, {}}, options);
  EXPECT_EQ(movesOf(days)["x.jpg"], "2024-05-03 Home/x.jpg");
  // Without a place the day stands alone, with no "No location" added.
  EXPECT_EQ(movesOf(days)["nowhere.jpg"], "2024-05-08/nowhere.jpg");
}

TEST(Refine, CamerasTypesAndCollections) {
  RefineFolder f;
  f.add("IMG_0001.HEIC").camera = "GoPro: Hero/12";
  f.add("img_0001.mov");
  f.add("CLIP_0002.MP4");
  f.add("IMG_0003.DNG").camera = "...";
  auto cameras = movesOf(Tidy::refine(f.scan, "", RefineBy{RefineBy::Kind::camera, {}}, utc()));
  EXPECT_EQ(cameras["IMG_0001.HEIC"], "GoPro- Hero-12/IMG_0001.HEIC");
  // Unlike a place, a camera is not taken from the sibling HEIC.
  EXPECT_EQ(cameras["img_0001.mov"], "Other camera/img_0001.mov");
  EXPECT_EQ(cameras.count("IMG_0003.DNG"), 0u);  // a name of dots only gives no folder

  // The mov goes to Photos because it pairs with IMG_0001.HEIC, whose name differs only in case;
  // CLIP_0002.MP4 has no still beside it and goes to Videos.
  auto types = movesOf(Tidy::refine(f.scan, "", RefineBy{RefineBy::Kind::type, {}}, utc()));
  EXPECT_EQ(types, (std::map<std::string, std::string>{{"IMG_0001.HEIC", "Photos/IMG_0001.HEIC"},
                                                       {"img_0001.mov", "Photos/img_0001.mov"},
                                                       {"CLIP_0002.MP4", "Videos/CLIP_0002.MP4"},
                                                       {"IMG_0003.DNG", "Photos/IMG_0003.DNG"}}));

  // CLIP_0002.MP4 is in both collections and goes to Beach, which is listed first. The DNG is
  // found by file name although its recorded folder differs. img_0001.mov is in neither, so it
  // stays.
  RefineBy byCollections{RefineBy::Kind::collections,
                         {FootageCollection("a", "Beach", "BEA", FootageCollection::Source::user,
                                            {"CLIP_0002.MP4", "old/root/IMG_0003.DNG"}),
                          FootageCollection("b", "Talks", "TAL", FootageCollection::Source::guess,
                                            {"CLIP_0002.MP4", "IMG_0001.HEIC"})}};
  auto collected = movesOf(Tidy::refine(f.scan, "", byCollections, utc()));
  EXPECT_EQ(collected,
            (std::map<std::string, std::string>{{"CLIP_0002.MP4", "Beach/CLIP_0002.MP4"},
                                                {"IMG_0003.DNG", "Beach/IMG_0003.DNG"},
                                                {"IMG_0001.HEIC", "Talks/IMG_0001.HEIC"}}));
  EXPECT_TRUE(
      Tidy::refine(f.scan, "", RefineBy{RefineBy::Kind::collections, {}}, utc()).moves.empty());
}

TEST(Refine, ItsWayOfSplittingSurvivesItsJson) {
  RefineBy byCollections{
      RefineBy::Kind::collections,
      {FootageCollection("a", "Beach", "BEA", FootageCollection::Source::user, {"x.jpg"})}};
  for (const RefineBy& by : {RefineBy{RefineBy::Kind::dayAndPlace, {}}, byCollections}) {
    EXPECT_EQ(refineByFromJson(json::parse(json::writePretty(toJson(by)))), by);
  }
  EXPECT_EQ(json::writeCompact(toJson(RefineBy{RefineBy::Kind::type, {}})), "{\"type\":{}}");
  // Unknown keys are ignored, both beside the kind and inside it.
  EXPECT_EQ(refineByFromJson(json::parse(R"({"day":{"x":1},"other":{}})")).kind,
            RefineBy::Kind::day);
  // In turn: no kind, two kinds, collections without their list, and a value that is not an
  // object.
  for (const char* bad :
       {R"({})", R"({"day":{},"type":{}})", R"({"collections":{}})", R"({"day":3})"}) {
    EXPECT_THROW(refineByFromJson(json::parse(bad)), json::DecodeError) << bad;
  }
  // Checks the wording only; the loop above already requires two kinds to throw.
  try {
    refineByFromJson(json::parse(R"({"day":{},"place":{}})"));
  } catch (const json::DecodeError& error) {
    EXPECT_EQ(error.description, "Invalid number of keys found, expected one.");
  }
}

}  // namespace
}  // namespace vessik
