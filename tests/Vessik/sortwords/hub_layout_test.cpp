// The hub board's ring, its overflow and its planes.

#include "Vessik/sortwords/hub_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vessik::app {
namespace {

// Checks how collections are placed on the hub's ring, how the surplus folds into one destination,
// and how planes take off and land. hubLayout takes the previous board along with the new
// collections, so tests of stable slots feed its result back in. The plane functions are given the
// time and the id maker as arguments, so starts can be checked exactly without a clock.
// collectionOf puts the id in front of each path, so two collections share a path only where a
// test arranges it.
FootageCollection collectionOf(const std::string& id, int files) {
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) paths.push_back(id + "/" + std::to_string(i) + ".jpg");
  return FootageCollection(id, "Name " + id, id.substr(0, 3), FootageCollection::Source::files,
                           paths);
}

// Gives a map ordered by id, so slots can be compared whatever the order of the board.
std::map<std::string, int> slots(const std::vector<HubDestination>& destinations) {
  std::map<std::string, int> out;
  for (const auto& d : destinations) out[d.id] = d.slot;
  return out;
}

TEST(HubLayout, SlotAnglesPointWhereTheRingSays) {
  const auto& angles = hubSlotAngles();
  EXPECT_DOUBLE_EQ(angles[0], -std::numbers::pi / 2);  // up, y growing downwards
  EXPECT_DOUBLE_EQ(angles[1], std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(angles[2], 0);
  // With y growing downwards, -157 degrees points left and a little up.
  EXPECT_DOUBLE_EQ(angles[11], -157 * std::numbers::pi / 180);
}

TEST(HubLayout, DestinationsKeepTheirSlotsAndNewOnesTakeTheLowestFree) {
  // a, b, c, d on slots 0..3; then b vanishes and e comes: e takes slot 1, the others stay.
  auto board = hubLayout(
      {}, {collectionOf("a", 1), collectionOf("b", 1), collectionOf("c", 1), collectionOf("d", 1)});
  // On an empty board the slots are handed out in the order of the collections.
  EXPECT_EQ(slots(board), (std::map<std::string, int>{{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}));
  board = hubLayout(board, {collectionOf("e", 4), collectionOf("d", 2), collectionOf("a", 1),
                            collectionOf("c", 1)});
  EXPECT_EQ(slots(board), (std::map<std::string, int>{{"a", 0}, {"c", 2}, {"d", 3}, {"e", 1}}));
  // The kept ones come first, in the collections' order, then the new ones.
  ASSERT_EQ(board.size(), 4u);
  EXPECT_EQ(board[0].id, "d");
  EXPECT_EQ(board[0].count, 2);
  EXPECT_EQ(board[3].id, "e");
  // Earlier destinations are not kept when their collections are gone.
  EXPECT_TRUE(hubLayout(board, {}).empty());
}

TEST(HubLayout, OverTwelveCollectionsTheSmallestFoldIntoMore) {
  std::vector<FootageCollection> collections;
  // Sizes run from 13 down to 1, so index 11 is c2 with two files and index 12 is c1 with one.
  for (int size = 13; size >= 1; --size)
    collections.push_back(collectionOf("c" + std::to_string(size), size));
  // The folded ones share a path: it counts once.
  collections[12].paths.push_back(collections[11].paths.front());
  const auto board = hubLayout({}, collections);
  ASSERT_EQ(board.size(), 12u);
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(board[static_cast<std::size_t>(i)].id, "c" + std::to_string(13 - i));
  // Thirteen collections meet twelve slots: eleven keep their own and the last slot takes the
  // other two, hence "+2". c2 has 2 paths and c1 has its own plus one of c2's, so 4 listed paths
  // make 3 different files.
  EXPECT_EQ(board[11], (HubDestination{"more", "+2", "more rows", 3, 11}));
}

TEST(HubLayout, ADestinationKeepsItsSlotAcrossOverflow) {
  std::vector<FootageCollection> first;
  for (int i = 0; i < 6; ++i) first.push_back(collectionOf("k" + std::to_string(i), 10 + i));
  auto board = hubLayout({}, first);
  const int slotOfK5 = slots(board)["k5"];
  std::vector<FootageCollection> more = first;
  // The ten new collections go in front but hold one file each, while k0 to k5 hold 10 to 15. With
  // sixteen collections some must fold, and k5, the largest, is not among them.
  for (int i = 0; i < 10; ++i) more.insert(more.begin(), collectionOf("n" + std::to_string(i), 1));
  board = hubLayout(board, more);
  EXPECT_EQ(slots(board)["k5"], slotOfK5);
  EXPECT_EQ(board.size(), 12u);
}

TEST(HubLayout, OldPlanesLandAfterOneFlightTime) {
  const std::vector<HubFlight> flights = {
      {"1", "a", Date{100.0}}, {"2", "a", Date{100.5}}, {"3", "a", Date{101.5}}};
  // At 101.6 the planes are about 1.6, 1.1 and 0.1 seconds old. With a flight time of 1.1 the
  // first has landed, while the second, right at the edge, still counts.
  const auto inAir = flightsInAir(flights, Date{101.6});
  ASSERT_EQ(inAir.size(), 2u);
  EXPECT_EQ(inAir[0].id, "2");
}

TEST(HubLayout, TakeOffsFillTheRoomSpreadOverOneFlightTime) {
  // The counter is captured by reference, so ids go on from one call of takeOffs to the next.
  int next = 0;
  auto newId = [&next] { return std::to_string(next++); };
  const std::map<std::string, std::string> target = {
      {"p0", "a"}, {"p1", "b"}, {"p2", "a"}, {"p3", "a"}, {"p4", "a"},
      {"p5", "a"}, {"p6", "a"}, {"p7", "a"}, {"p8", "a"}, {"p9", "a"}};
  std::vector<std::string> waiting;
  for (int i = 0; i < 10; ++i) waiting.push_back("p" + std::to_string(i));
  struct Case {
    int inAir;
    std::size_t made;
    double gap;  // seconds between two take-offs
  };
  // There is room for 36 planes. The gap is 1.1 seconds divided by the free places, not by the
  // planes made: with none in the air, 10 planes start 1.1/36 apart; with 30 in the air, 6 start
  // 1.1/6 apart. A full or overfull board makes none.
  for (const Case& c :
       std::vector<Case>{{0, 10, 1.1 / 36}, {30, 6, 1.1 / 6}, {35, 1, 0}, {36, 0, 0}, {40, 0, 0}}) {
    const auto planes = takeOffs(waiting, c.inAir, target, Date{1000.0}, newId);
    ASSERT_EQ(planes.size(), c.made) << c.inAir;
    if (planes.empty()) continue;
    EXPECT_EQ(planes[0].start, Date{1000.0});
    EXPECT_EQ(planes[0].destination, "a");
    if (planes.size() > 1) {
      EXPECT_EQ(planes[1].destination, "b");
      EXPECT_NEAR(planes[1].start.secondsSince1970 - 1000.0, c.gap, 1e-9) << c.inAir;
    }
  }
  // A path in no collection makes no plane but takes its turn.
  const auto planes = takeOffs({"nowhere", "p1"}, 0, target, Date{0.0}, newId);
  ASSERT_EQ(planes.size(), 1u);
  // The unknown path uses up the first turn at 0, so p1 starts at the second, about 0.031 seconds
  // later.
  EXPECT_NEAR(planes[0].start.secondsSince1970, 1.1 / 36, 1e-9);
}

TEST(HubLayout, FirstCollectionOfAPathWins) {
  auto a = collectionOf("a", 1);
  auto b = collectionOf("b", 1);
  // Both collections now list "a/0.jpg", and the order in which they are passed decides between
  // them.
  b.paths = a.paths;
  EXPECT_EQ(collectionOfPaths({a, b}).at(a.paths[0]), "a");
}

}  // namespace
}  // namespace vessik::app
