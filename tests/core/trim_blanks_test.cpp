/*
 * Checks that trimming blanks touches only the ends of a text, and that case mapping goes beyond
 * ASCII.
 */
#include <gtest/gtest.h>

#include "engine/core/text.hpp"

using namespace vessik;

TEST(TrimBlanks, TabsAndSpaceSeparatorsGoLineBreaksStay) {
  // The space inside the name stays.
  EXPECT_EQ(trimBlanks("  \tA7 IV \t "), "A7 IV");
  EXPECT_EQ(trimBlanks("\xc2\xa0name\xe3\x80\x80"), "name");  // no-break space, ideographic space
  EXPECT_EQ(trimBlanks("\nname\n"), "\nname\n");
  EXPECT_EQ(trimBlanks(" \t "), "");
  EXPECT_EQ(trimBlanks(""), "");
  EXPECT_EQ(trimBlanks("\xff x"), "\xff x");  // invalid bytes are not blanks
}

TEST(CaseMapping, AsciiAndUnicodeAgree) {
  EXPECT_EQ(lowercased("DSC_0001.JPG"), "dsc_0001.jpg");
  EXPECT_EQ(uppercased("gx010042.mp4"), "GX010042.MP4");
  EXPECT_EQ(lowercased("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");  // ÉTÉ
  // One letter can become two: ß turns into SS, so the result may have more characters than the
  // input.
  EXPECT_EQ(uppercased("stra\xc3\x9f"
                       "e"),
            "STRASSE");
}
