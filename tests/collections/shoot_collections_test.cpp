/*
 * Checks how a set of footage collections is queried and edited in place, on small hand-built
 * sets. Rename, suggested name, merge and remove tell by their result whether they took effect,
 * and where a copy is kept for comparison, a refused edit must leave the whole value equal to it.
 * Several tests run edits one after another on the same value, so later expectations rest on the
 * earlier steps. Path lists are expected in sorted order, and without repeats once they are
 * gathered from several collections.
 */
#include "engine/collections/shoot_collections.hpp"

#include <gtest/gtest.h>

#include "collections/note_fixtures.hpp"

using namespace vessik;
using Source = FootageCollection::Source;

namespace {

// Counting from 1000 keeps the numbers at four digits for the counts used here, so plain text
// order is also number order. Calls with the same prefix overlap: 5 paths from "m" are the first 5
// of 80 paths from "m".
std::vector<std::string> numbered(const std::string& prefix, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(prefix + std::to_string(1000 + i));
  return paths;
}

ShootCollections withCollections(std::vector<FootageCollection> list) {
  ShootCollections value;
  value.made = test::at("2024-06-01T00:00:00Z");
  value.collections = std::move(list);
  return value;
}

std::vector<std::string> codes(const ShootCollections& value) {
  std::vector<std::string> out;
  for (const auto& c : value.collections) out.push_back(c.code);
  return out;
}

}  // namespace

TEST(FootageCollection, PathsSortedInPlainOrderWithRepeats) {
  // "e" + combining acute is canonically equal to "é" and sorts with it, after "z" and "Z".
  const FootageCollection c("id", "Name", "NMX", Source::guess,
                            {"b", "a/z", "B", "a/z", "e\xcc\x81", "z", "10", "9"});
  // Sorting goes by the canonical form, but the path keeps its own bytes: the last item is still
  // "e" plus the accent. "10" comes before "9" because digits compare as characters, not as
  // numbers.
  EXPECT_EQ(c.paths,
            (std::vector<std::string>{"10", "9", "B", "a/z", "a/z", "b", "z", "e\xcc\x81"}));
}

TEST(FootageCollection, AutoTripIsAnUnrenamedTripId) {
  // Name and code stay empty, so the answer can come from nothing but the id and the source.
  EXPECT_TRUE(FootageCollection("trip-2024-03-09", "", "", Source::files, {}).isAutoTrip());
  EXPECT_TRUE(FootageCollection("trip-2024-03-09", "", "", Source::guess, {}).isAutoTrip());
  EXPECT_FALSE(FootageCollection("trip-2024-03-09", "", "", Source::user, {}).isAutoTrip());
  EXPECT_FALSE(FootageCollection("photos", "", "", Source::files, {}).isAutoTrip());
}

TEST(ShootCollections, QueriesByIdAndPath) {
  // The id "a" stands twice: lookup by id must give the first one, named "A", while allPaths still
  // takes z.jpg from the second. x/2.jpg lies in two collections and must come out once.
  const auto value = withCollections({
      FootageCollection("a", "A", "AXX", Source::files, {"x/1.jpg", "x/2.jpg"}),
      FootageCollection("b", "B", "BXX", Source::files, {"x/2.jpg", "y/3.jpg"}),
      FootageCollection("a", "Second A", "AX1", Source::files, {"z.jpg"}),
  });
  ASSERT_TRUE(value.collection("a"));
  EXPECT_EQ(value.collection("a")->name, "A");
  EXPECT_FALSE(value.collection("missing"));
  EXPECT_EQ(value.allPaths(), (std::vector<std::string>{"x/1.jpg", "x/2.jpg", "y/3.jpg", "z.jpg"}));

  const auto holding = value.collectionsContaining("x/2.jpg");
  ASSERT_EQ(holding.size(), 2u);
  EXPECT_EQ(holding[0].id, "a");
  EXPECT_EQ(holding[1].id, "b");
  // "x" is the folder of held files but not a held path itself; a path has to match as a whole.
  EXPECT_TRUE(value.collectionsContaining("x").empty());
}

TEST(ShootCollections, CanonicallyEqualPathsAndIdsMatch) {
  const auto value = withCollections(
      {FootageCollection("caf\xc3\xa9", "Caf\xc3\xa9", "CFX", Source::files, {"caf\xc3\xa9.jpg"})});
  // The set holds the one-character "é" and the query spells it as "e" plus an accent, so a plain
  // byte comparison would find nothing.
  EXPECT_TRUE(value.collection("cafe\xcc\x81"));
  EXPECT_EQ(value.collectionsContaining("cafe\xcc\x81.jpg").size(), 1u);
}

TEST(ShootCollections, MainCollectionThresholds) {
  struct Case {
    const char* name;
    int mainCount;
    int restCount;  // further distinct paths in a second collection
    bool isMain;
  };
  // Share and size must both be reached. 79 of 100 has enough files but a share of 0.79, and 80 of
  // 100 passes; 59 of 59 holds everything yet is too small, and 60 passes.
  const std::vector<Case> cases = {
      {"79 of 100", 79, 21, false}, {"80 of 100", 80, 20, true}, {"70 of 70", 70, 0, true},
      {"59 of 59", 59, 0, false},   {"60 of 60", 60, 0, true},
  };
  for (const auto& c : cases) {
    // "few" repeats the first 5 paths of "big", so the share has to be taken over distinct paths:
    // 80 of 100 is 0.8, while 80 of the 105 listed entries would be about 0.76. Standing first,
    // "few" also shows that position does not decide.
    const auto value = withCollections({
        FootageCollection("few", "Few", "FWX", Source::files, numbered("m", 5)),
        FootageCollection("big", "Big", "BGX", Source::files, numbered("m", c.mainCount)),
        FootageCollection("rest", "Rest", "RST", Source::files, numbered("r", c.restCount)),
    });
    const auto main = value.mainCollection();
    EXPECT_EQ(main.has_value(), c.isMain) << c.name;
    if (main) {
      EXPECT_EQ(main->id, "big") << c.name;
    }
  }
  EXPECT_FALSE(withCollections({}).mainCollection());
}

TEST(ShootCollections, RenameTrimsAndGivesAFreshUniqueCode) {
  auto value = withCollections({
      FootageCollection("a", "A", "LSB", Source::guess, {"1"}),
      FootageCollection("b", "B", "BXX", Source::guess, {"2"}),
  });
  const auto before = value;
  // A name that is empty once trimmed is refused like an unknown id.
  EXPECT_FALSE(value.rename("b", "   \t\n "));
  EXPECT_FALSE(value.rename("missing", "Lisbon"));
  EXPECT_EQ(value, before);

  ASSERT_TRUE(value.rename("b", "  Lisbon \n"));
  const auto& b = value.collections[1];
  EXPECT_EQ(b.name, "Lisbon");
  EXPECT_EQ(b.source, Source::user);
  EXPECT_EQ(b.code, "LSN");  // LSB is taken by the other collection
  EXPECT_EQ(value.made, before.made);

  // Renaming keeps its own old code available to itself.
  ASSERT_TRUE(value.rename("b", "Lisbon"));
  EXPECT_EQ(value.collections[1].code, "LSN");
}

TEST(ShootCollections, SuggestedNamesLeaveUserNamesAlone) {
  auto value = withCollections({
      FootageCollection("a", "Mine", "MNX", Source::user, {"1"}),
      FootageCollection("b", "B", "BXX", Source::files, {"2"}),
  });
  EXPECT_FALSE(value.applySuggestedName("a", "Lisbon"));
  EXPECT_EQ(value.collections[0].name, "Mine");
  EXPECT_FALSE(value.applySuggestedName("missing", "Lisbon"));

  // Unlike rename, this keeps the text as given, trailing space included, and marks the name as a
  // guess instead of the user's. LSB is free here, so the first choice of code stands.
  ASSERT_TRUE(value.applySuggestedName("b", "Lisbon, old town "));
  EXPECT_EQ(value.collections[1].name, "Lisbon, old town ");
  EXPECT_EQ(value.collections[1].code, "LSB");
  EXPECT_EQ(value.collections[1].source, Source::guess);
}

TEST(ShootCollections, MergeJoinsPathsOnceAndDropsTheSource) {
  auto value = withCollections({
      FootageCollection("a", "A", "AXX", Source::files, {"2", "3"}),
      FootageCollection("b", "B", "BXX", Source::files, {"1", "2"}),
      FootageCollection("other", "Other", "OTH", Source::files, {"9"}),
  });
  const auto before = value;
  // The first id is the collection given up, the second the one that receives. "other" cannot be
  // given up, though it may receive.
  EXPECT_FALSE(value.merge("a", "a"));
  EXPECT_FALSE(value.merge("other", "a"));
  EXPECT_FALSE(value.merge("missing", "a"));
  EXPECT_FALSE(value.merge("a", "missing"));
  EXPECT_EQ(value, before);

  // {"2", "3"} joined into {"1", "2"} holds "2" once. b keeps its id and moves to index 0 because
  // a is erased.
  ASSERT_TRUE(value.merge("a", "b"));
  ASSERT_EQ(value.collections.size(), 2u);
  EXPECT_EQ(value.collections[0].id, "b");
  EXPECT_EQ(value.collections[0].paths, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(value.collections[1].id, "other");

  // Into "other" is allowed.
  ASSERT_TRUE(value.merge("b", "other"));
  EXPECT_EQ(value.collections[0].paths, (std::vector<std::string>{"1", "2", "3", "9"}));
}

TEST(ShootCollections, RemoveGivesOrphansToOther) {
  auto value = withCollections({
      FootageCollection("a", "A", "OTH", Source::files, {"1", "2"}),
      FootageCollection("b", "B", "BXX", Source::files, {"2"}),
  });
  EXPECT_FALSE(value.remove("missing"));
  ASSERT_TRUE(value.remove("b"));  // its only file is still in a
  ASSERT_EQ(value.collections.size(), 1u);

  // The last collection holding files: the catch-all is made, with a code free of OTH.
  ASSERT_TRUE(value.remove("a"));
  ASSERT_EQ(value.collections.size(), 1u);
  EXPECT_EQ(value.collections[0].id, "other");
  EXPECT_EQ(value.collections[0].name, "Other");
  EXPECT_EQ(value.collections[0].source, Source::files);
  EXPECT_EQ(value.collections[0].paths, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(value.collections[0].code, "OTH");  // a is gone, so OTH is free again
  // The catch-all is now the sole holder of "1" and "2", and removing it is refused.
  EXPECT_FALSE(value.remove("other"));

  auto withOther = withCollections({
      FootageCollection("other", "Other", "OTH", Source::files, {"5", "9"}),
      FootageCollection("c", "C", "CXX", Source::files, {"7", "1"}),
      FootageCollection("keep", "Keep", "KPX", Source::files, {"1"}),
  });
  // Of c's files, "1" is still in keep, so "7" alone is orphaned. It must land between "5" and
  // "9", not at the end.
  ASSERT_TRUE(withOther.remove("c"));
  ASSERT_EQ(withOther.collections.size(), 2u);
  EXPECT_EQ(withOther.collections[0].paths, (std::vector<std::string>{"5", "7", "9"}));
  EXPECT_EQ(codes(withOther), (std::vector<std::string>{"OTH", "KPX"}));
}

TEST(ShootCollections, BusiestFolder) {
  using vessik::Collections::busiestFolder;
  EXPECT_EQ(busiestFolder({}), "");
  // The empty string stands for files outside any folder: two of them outnumber the one in x.
  EXPECT_EQ(busiestFolder({"a.jpg", "b.jpg", "x/c.jpg"}), "");
  EXPECT_EQ(busiestFolder({"a.jpg", "x/y/c.jpg", "x/y/d.jpg"}), "x/y");
  // Two files each: the tie goes to the folder first in plain order, not the one seen first. By
  // the same order "B" comes before "b" below, and the two count as different folders.
  EXPECT_EQ(busiestFolder({"b/1", "a/1", "b/2", "a/2"}), "a");
  EXPECT_EQ(busiestFolder({"b/1", "B/1"}), "B");
}
