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
