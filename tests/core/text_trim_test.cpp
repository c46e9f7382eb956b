/*
 * Checks which characters each trim takes from the ends of a text, and how bytes that are not
 * UTF-8 are replaced.
 */
#include <gtest/gtest.h>

#include "engine/core/text.hpp"

using namespace vessik;

TEST(Text, TrimBlanksKeepsLineBreaksTrimWhitespaceDoesNot) {
  const std::string nbsp = "\xc2\xa0", ideographic = "\xe3\x80\x80", lineSep = "\xe2\x80\xa8";
  EXPECT_EQ(trimBlanks(" \t" + nbsp + "a b" + ideographic + " "), "a b");
  EXPECT_EQ(trimBlanks("\nab\r\n"), "\nab\r\n");
  EXPECT_EQ(trimWhitespace("\n\t ab\r\n" + lineSep + "\xc2\x85"), "ab");
  EXPECT_EQ(trimWhitespace(" \n "), "");
  EXPECT_EQ(trimBlanks("\xff "), "\xff");  // invalid bytes are never trimmed
}

TEST(Text, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(replacingInvalidUtf8("ok \xc3\xa9"), "ok \xc3\xa9");
  // The literal is split because "\xffb" would be read as a single hex escape.
  EXPECT_EQ(replacingInvalidUtf8("a\xff"
                                 "b"),
            "a\xef\xbf\xbd"
            "b");
  // The length is given because a NUL would otherwise end the string at once.
  EXPECT_EQ(replacingInvalidUtf8(std::string("\0x", 2)), std::string("\0x", 2));
}
