/*
 * Checks matching, group capture and replacement on UTF-8 text. A pattern is compiled once by
 * Regex::make, whose result is empty when the pattern is invalid, and is then used for any number
 * of texts. A match that takes too much work is treated as no match.
 */
#include "engine/core/regex.hpp"

#include <gtest/gtest.h>

using namespace vessik;

TEST(Regex, WholeMatchFindAndGroups) {
  auto year = Regex::make(R"(^\d{4}$)");
  ASSERT_TRUE(year);
  EXPECT_TRUE(year->matchesWhole("2024"));
  EXPECT_FALSE(year->matchesWhole("2024\n"));  // "$" alone would let a final line break through
  EXPECT_FALSE(year->matchesWhole("20245"));
  EXPECT_TRUE(Regex::make("b+")->found("abbc"));
  EXPECT_FALSE(Regex::make("B")->found("abc"));
  EXPECT_TRUE(Regex::make("B", /*ignoreCase=*/true)->found("abc"));

  auto either = Regex::make("(x)|(y)");
  EXPECT_EQ(either->firstGroup("y", 1), std::nullopt);  // took no part in the match
  EXPECT_EQ(either->firstGroup("y", 2), "y");
  EXPECT_EQ(either->firstGroup("z", 2), std::nullopt);
  // The pattern has only two groups; asking for a third gives nothing and is no error.
  EXPECT_EQ(either->firstGroup("y", 3), std::nullopt);
  EXPECT_EQ(Regex::make("=(.*)")->firstGroup("k=\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");
  EXPECT_FALSE(Regex::make("(unclosed"));
}

TEST(Regex, RunawayMatchCountsAsNoMatch) {
  std::string text;
  while (text.size() < 65536) text += "<Device";
  // With no ">" to stop it, the search can run to the end of the text from each of some 9,363
  // starts without finding the attribute.
  auto lazy = Regex::make(R"re(<Device\b[^>]*?\bmanufacturer="([^"]+)")re");
  EXPECT_EQ(lazy->firstGroup(text), std::nullopt);
  // Here the match ends early, so the long tail costs nothing.
  EXPECT_EQ(lazy->firstGroup("<Device manufacturer=\"X\">" + text), "X");
}

TEST(Regex, ReplaceAllKeepsGroupsAndLeavesTheTextWhenItCannot) {
  auto mark = Regex::make(R"(([.!?])\s+)");
  // The \s+ takes the tab and the final line break too, while $1 puts the punctuation back.
  EXPECT_EQ(mark->replaceAll("One. Two!\t Three?\n", "$1|"), "One.|Two!|Three?|");
  EXPECT_EQ(mark->replaceAll("none here", "$1|"), "none here");
  EXPECT_EQ(mark->replaceAll("A. B", "$9"), "A. B");  // no group 9
  EXPECT_EQ(Regex::make("\xc3\xa9")->replaceAll("caf\xc3\xa9 \xc3\xa9t\xc3\xa9", "e"), "cafe ete");
  std::string text;
  while (text.size() < 65536) text += "<Device";
  auto lazy = Regex::make(R"re(<Device\b[^>]*?\bmanufacturer="([^"]+)")re");
  EXPECT_EQ(lazy->replaceAll(text, "x"), text);
}
