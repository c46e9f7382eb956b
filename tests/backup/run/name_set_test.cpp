// The names a run finds and claims in a copy's folder, packed into one buffer.

#include "engine/backup/run/name_set.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vessik;

TEST(NameSet, HoldsEachNameOnceAndTellsNamesThatShareTheirStartApart) {
  NameSet names;
  EXPECT_FALSE(names.contains("IMG_0001.JPG"));
  // Names that begin or end like others, as a group's suffixes make them.
  const std::vector<std::string> added = {"IMG_0001.JPG", "IMG_0001_2.JPG", "IMG_0001", "I",
                                          "é.JPG"};
  for (const std::string& name : added) EXPECT_TRUE(names.insert(name)) << name;
  EXPECT_FALSE(names.insert("IMG_0001.JPG")) << "there already";
  EXPECT_EQ(names.size(), added.size());
  for (const std::string& name : added) EXPECT_TRUE(names.contains(name)) << name;
  for (const char* absent : {"IMG_0001.JP", "IMG_0001.JPG ", "IMG_0001_2", "", "MG_0001.JPG"}) {
    EXPECT_FALSE(names.contains(absent)) << absent;
  }
}

TEST(NameSet, ManyNamesStayFoundAsItGrows) {
  NameSet names;
  std::set<std::string> expected;
  for (int i = 0; i < 20'000; ++i) {
    const std::string name = fmt::format("IMG_{:04}{}.JPG", i % 10'000, i < 10'000 ? "" : "_2");
    EXPECT_TRUE(names.insert(name));
    expected.insert(name);
  }
  EXPECT_EQ(names.size(), expected.size());
  for (const std::string& name : expected) ASSERT_TRUE(names.contains(name)) << name;
  EXPECT_FALSE(names.contains("IMG_10000.JPG"));
  EXPECT_FALSE(names.insert("IMG_9999_2.JPG"));
}

// The partial paths a run lists ahead are taken out as their files are made, batch after batch:
// what is left must be exactly what was put in and not taken out, through every regrowth.
TEST(NameSet, NamesTakenOutAreGoneAndTheOthersStayFoundThroughRegrowth) {
  NameSet names;
  std::set<std::string> expected;
  const auto path = [](int i) {
    return fmt::format("/media/A/2024/2024-05/IMG_{:05}.JPG.part", i);
  };
  for (int round = 0; round < 6; ++round) {
    for (int i = round * 3'000; i < round * 3'000 + 4'000; ++i) {
      EXPECT_EQ(names.insert(path(i)), expected.insert(path(i)).second) << path(i);
    }
    // Most of a batch taken out, some names twice, some never listed.
    for (int i = round * 3'000 - 500; i < round * 3'000 + 3'500; i += (i % 7 == 0 ? 2 : 1)) {
      EXPECT_EQ(names.erase(path(i)), expected.erase(path(i)) == 1) << path(i);
    }
    const std::string twice = path(round * 3'000 + 3'600);
    EXPECT_EQ(names.erase(twice), expected.erase(twice) == 1);
    EXPECT_FALSE(names.erase(twice)) << "taken out already";
    ASSERT_EQ(names.size(), expected.size());
    EXPECT_EQ(names.empty(), expected.empty());
    for (int i = 0; i < (round + 1) * 3'000 + 1'000; ++i) {
      ASSERT_EQ(names.contains(path(i)), expected.contains(path(i))) << path(i);
    }
  }
  // A name taken out and put back is found again; a cleared set holds nothing and fills again.
  const std::string back = path(2);
  EXPECT_FALSE(names.contains(back)) << "taken out in the first round";
  EXPECT_TRUE(names.insert(back));
  EXPECT_TRUE(names.contains(back));
  names.clear();
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(names.contains(back));
  EXPECT_FALSE(names.erase(back));
  for (const char* name : {"", "a", "ab", "a"}) names.insert(name);
  EXPECT_EQ(names.size(), 3u);
  for (const char* name : {"", "a", "ab"}) EXPECT_TRUE(names.contains(name)) << name;
  EXPECT_FALSE(names.contains("b"));
  EXPECT_TRUE(names.erase(""));
  EXPECT_FALSE(names.contains(""));
  EXPECT_TRUE(names.contains("a"));
}
