#include "engine/collections/collection_codes.hpp"

#include <gtest/gtest.h>

using namespace vessik::Collections;

TEST(CollectionCodes, MakeCodeFromNames) {
  struct Case {
    const char* name;
    std::set<std::string> taken;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"Talking head", {}, "TLK"},
      {"Photos", {}, "PHT"},
      {"Screenshots", {}, "SCR"},
      {"Other", {}, "OTH"},
      {"Animals", {}, "ANM"},
      {"Water", {}, "WTR"},
      {"Lisbon", {}, "LSB"},
      {"Documents", {}, "DCM"},
      {"B-roll", {}, "BRL"},
      {"A", {}, "AXX"},
      {"AEIOU", {}, "AEI"},
      {"", {}, "XXX"},
      {"1234", {}, "XXX"},
      {"1234", {"XXX"}, "XX1"},
      {"Talking head", {"TLK"}, "TLN"},
      {"Talking head", {"TLK", "TLN"}, "TLG"},
      {"lisbon in spring", {}, "LSB"},
      // Y counts as a consonant; the lead letter may be a vowel.
      {"Ayr", {}, "AYR"},
      // Only two letters: no free pair, so the letters are padded with X.
      {"Ox", {}, "OXX"},
      {"Ox", {"OXX"}, "OX1"},
      // Letters beyond ASCII are upper-cased and kept; only A E I O U are skipped as vowels.
      {"\xc3\xa9t\xc3\xa9 \xc3\xa0 Paris", {}, "\xc3\x89T\xc3\x89"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(makeCode(c.name, c.taken), c.code) << c.name;
  }
}

TEST(CollectionCodes, MakeCodeTriesEveryPairBeforeNumbers) {
  // Lisbon: lead L, candidates S B N; pairs SB, SN, BN.
  EXPECT_EQ(makeCode("Lisbon", {"LSB"}), "LSN");
  EXPECT_EQ(makeCode("Lisbon", {"LSB", "LSN"}), "LBN");
  EXPECT_EQ(makeCode("Lisbon", {"LSB", "LSN", "LBN"}), "LS1");
}

TEST(CollectionCodes, UniqueCodeCountsUpAndGivesUp) {
  EXPECT_EQ(uniqueCode("LSB", {}), "LSB");
  EXPECT_EQ(uniqueCode("LSB", {"LSB"}), "LS1");
  EXPECT_EQ(uniqueCode("M09", {"M09"}), "M01");

  std::set<std::string> taken{"LSB"};
  for (int n = 1; n <= 9; ++n) taken.insert("LS" + std::to_string(n));
  EXPECT_EQ(uniqueCode("LSB", taken), "L10");
  for (int n = 10; n <= 98; ++n) taken.insert("L" + std::to_string(n));
  EXPECT_EQ(uniqueCode("LSB", taken), "L99");
  taken.insert("L99");
  EXPECT_EQ(uniqueCode("LSB", taken), "LSB");
}

TEST(CollectionCodes, CapitalLettersKeepsUpperAndTitleCase) {
  EXPECT_EQ(capitalLetters("Hello World 42!"), "HW");
  EXPECT_EQ(capitalLetters("\xc7\x85x\xc3\x89"), "\xc7\x85\xc3\x89");  // U+01C5 title case, É
  EXPECT_EQ(capitalLetters("abc"), "");
}
