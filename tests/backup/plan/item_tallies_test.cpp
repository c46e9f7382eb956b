/*
 * Checks the steps that look at a whole list of items: lending places within a day, grouping by
 * key, counting the bytes each mounted copy needs and finding gaps in file numbers. The tests
 * build small items with the item helper, run one step and compare its exact result. fillPlaces
 * writes into the list it is given, so a list used for two runs has to be copied first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "backup/plan/plan_fixtures.hpp"

using namespace vessik;
using namespace vessik::test::plan;
using Item = VessikEngine::Item;

namespace {

// An empty groupKey falls back to the path, so items with different paths stay in groups of their
// own unless a test gives them a shared key.
Item item(std::string rel, Date date, std::optional<std::string> place = std::nullopt,
          std::int64_t size = 1, std::string groupKey = "") {
  Item i;
  i.rel = rel;
  i.file = SourceFile(rel, std::nullopt, size, std::nullopt, date);
  i.size = size;
  i.date = date;
  i.groupKey = groupKey.empty() ? rel : groupKey;
  i.place = std::move(place);
  return i;
}

std::vector<std::optional<std::string>> places(const std::vector<Item>& items) {
  std::vector<std::optional<std::string>> out;
  for (const auto& i : items) out.push_back(i.place);
  return out;
}

}  // namespace

TEST(FillPlaces, AnItemBorrowsTheNearestPlaceOfItsOwnDay) {
  const Date at10 = day(2024, 6, 3, 10);
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::optional<std::string>> expected;
  };
  // The item at 10:00 is one hour from Nine and two from Noon, so it takes Nine. In the tie both
  // lenders are one hour away, and the order of the list decides, not the earlier time.
  std::vector<Case> cases = {
      {"nearest wins",
       {item("a", day(2024, 6, 3, 9), "Nine"), item("b", at10),
        item("c", day(2024, 6, 3, 12), "Noon")},
       {"Nine", "Nine", "Noon"}},
      {"a tie goes to the first listed",
       {item("a", day(2024, 6, 3, 11), "Eleven"), item("b", at10),
        item("c", day(2024, 6, 3, 9), "Nine")},
       {"Eleven", "Eleven", "Nine"}},
      {"another day lends nothing",
       {item("a", day(2024, 6, 4, 10), "Tomorrow"), item("b", at10)},
       {"Tomorrow", std::nullopt}},
      {"an own place is kept",
       {item("a", day(2024, 6, 3, 10), "Here"), item("b", at10, "There")},
       {"Here", "There"}},
  };
  // Not const, since fillPlaces writes the places into the case's own items.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    VessikEngine::fillPlaces(c.items, "UTC");
    EXPECT_EQ(places(c.items), c.expected);
  }
}

TEST(FillPlaces, TheDayIsTakenInTheRequestsZone) {
  // 23:00 UTC on 3 June is 4 June in Tokyo, the same day as the item at 01:00 UTC on 4 June.
  std::vector<Item> items = {item("a", day(2024, 6, 3, 23), "Late"), item("b", day(2024, 6, 4, 1))};
  // The first run works on a copy, so the Tokyo run starts from items that no run has filled.
  auto utc = items;
  VessikEngine::fillPlaces(utc, "UTC");
  EXPECT_EQ(utc[1].place, std::nullopt);
  VessikEngine::fillPlaces(items, "Asia/Tokyo");
  EXPECT_EQ(items[1].place, "Late");
}

TEST(GroupItems, GroupsByKeyInOrderOfFirstOccurrence) {
  // The first and third items share a key, so the third joins group 0 although another group began
  // in between.
  std::vector<Item> items = {item("IMG_0001.HEIC", Date{}, {}, 1, "/img_0001"),
                             item("IMG_0002.JPG", Date{}, {}, 1, "/img_0002"),
                             item("IMG_0001.MOV", Date{}, {}, 1, "/img_0001")};
  auto groups = VessikEngine::groupItems(items);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].rel, "IMG_0001.HEIC");
  EXPECT_EQ(groups[0][1].rel, "IMG_0001.MOV");
  EXPECT_EQ(groups[1][0].rel, "IMG_0002.JPG");
  EXPECT_TRUE(VessikEngine::groupItems({}).empty());

  // Held flat, the same groups in the same order, each member by its item's place, whether the
  // items are held whole or packed.
  items.push_back(item("IMG_0003.JPG", Date{}, {}, 1, "/img_0003"));
  items.push_back(item("IMG_0002.XMP", Date{}, {}, 1, "/img_0002"));
  // The groups are now places 0 and 2, then 1 and 4, then 3 alone.
  const auto nested = groupsOf(items);
  // The nested groups hold pointers into items, so subtracting the start of the vector gives an
  // item's place. Nothing may be added to items after groupsOf, or the pointers could dangle.
  const auto place = [&](const Item* member) { return std::uint32_t(member - items.data()); };
  PackedItems packed;
  for (const Item& i : items) packed.push_back(i);
  for (const GroupOrder& flat : {groupOrderOf(items), groupOrderOf(packed)}) {
    ASSERT_EQ(flat.size(), nested.size());
    for (std::size_t g = 0; g < flat.size(); ++g) {
      // The projection applies to the nested side only: its pointers become places, which are
      // compared in order with the numbers of the flat group.
      EXPECT_TRUE(std::ranges::equal(flat[g], nested[g], {}, {}, place)) << "group " << g;
    }
    // An item belongs to exactly one group, so the flat list is as long as the items.
    EXPECT_EQ(flat.items.size(), items.size());
  }
  EXPECT_EQ(groupOrderOf(std::vector<Item>{}).size(), 0u);
  EXPECT_EQ(groupOrderOf(PackedItems{}).size(), 0u);
}

TEST(NeededBytes, CountsEveryItemNotAlreadySafeOnEveryMountedCopy) {
  RunRequest r = request("/card", {"/c1", "/c2", "/c3"});
  VessikEngine::Prepared prepared;
  prepared.items = {item("a", Date{}, {}, 1000), item("b", Date{}, {}, 1000),
                    item("c", Date{}, {}, 7)};
  // Copy 3 is not mounted and so is absent from the result, not listed with 0. The two others each
  // need 1000 + 1000 + 7 = 2007 bytes.
  prepared.mounted = {{1, true}, {2, true}, {3, false}};
  // Another file of the same size (a camera writing every file at one length) is not the item.
  prepared.bySize[1].add(entry("x/other-name.jpg", 1000, "other-name.jpg"));
  EXPECT_EQ(VessikEngine::neededBytes(r, prepared),
            (std::map<int, std::int64_t>{{1, 2007}, {2, 2007}}));

  // Known on one copy only: the run still writes it to every mounted copy.
  prepared.bySize[1].add(entry("x/a", 1000, "a"));
  EXPECT_EQ(VessikEngine::neededBytes(r, prepared),
            (std::map<int, std::int64_t>{{1, 2007}, {2, 2007}}));
  // Both mounted copies now hold item a, so its 1000 bytes drop out of both sums: 2007 - 1000 =
  // 1007.
  prepared.bySize[2].add(entry("y/a", 1000, "a"));
  EXPECT_EQ(VessikEngine::neededBytes(r, prepared),
            (std::map<int, std::int64_t>{{1, 1007}, {2, 1007}}));

  // With no items left, a mounted copy still has its entry, with 0 bytes.
  prepared.items.clear();
  EXPECT_EQ(VessikEngine::neededBytes(r, prepared), (std::map<int, std::int64_t>{{1, 0}, {2, 0}}));
}

TEST(ClipGaps, PerProfileInNameOrderAndNoneForAPhone) {
  RunRequest r = request("/card", {"/c1"});
  // The run's own profile is named B and the folder's A, so name order puts the folder's gap first
  // although its items come last in the list.
  r.profile = CameraProfile("B", "", "{yyyy}", "", CameraPreset::other());
  r.folderProfiles["A"] = CameraProfile("A", "", "{yyyy}", "", CameraPreset::other());
  // Photos keep jpg under the preset "other".
  std::vector<Item> items = {item("IMG_0001.JPG", Date{}), item("IMG_0003.JPG", Date{}),
                             item("A/DSC00010.JPG", Date{}), item("A/DSC00013.JPG", Date{})};
  // A gap is its first and last absent number and the count of digits: DSC00010 and DSC00013 leave
  // 11 to 12 in five digits, IMG_0001 and IMG_0003 leave 2 to 2 in four.
  EXPECT_EQ(VessikEngine::clipGaps(r, items), (std::vector<ClipGap>{{11, 12, 5}, {2, 2, 4}}));
  // Only the device changes here; the same items then give no gaps.
  r.device = std::make_shared<FakeSource>();
  EXPECT_TRUE(VessikEngine::clipGaps(r, items).empty());
}
