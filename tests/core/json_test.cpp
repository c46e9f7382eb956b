/*
 * Pins the exact text the JSON writers produce and the errors the reader gives. Values are built
 * in memory or parsed from text; the writers turn them into strings, and Object wraps a parsed
 * Value for lookups by key and type. The two directions fail differently: what cannot be written
 * throws JsonError, while bad text or a member of the wrong kind throws DecodeError with a kind.
 * The tests share no state, so each can run alone.
 */
#include "engine/core/json.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vessik;
using namespace vessik::json;

// Keys go in out of alphabetical order so that sorting shows: the compact form keeps path, count,
// list, empty, while the line and pretty forms give count, empty, list, path. The slash is escaped
// in the compact and pretty forms but not in the line form.
TEST(JsonWriters, EachWriterHasItsOwnFormForTheSameValue) {
  Value v = Value::object();
  v["path"] = "a/b";
  v["count"] = 2;
  v["list"] = Value::array({1, 2});
  v["empty"] = Value::object();
  EXPECT_EQ(writeCompact(v), R"({"path":"a\/b","count":2,"list":[1,2],"empty":{}})");
  EXPECT_EQ(writeLine(v), R"({"count":2,"empty":{},"list":[1,2],"path":"a/b"})");
  EXPECT_EQ(writePretty(v),
            "{\n  \"count\" : 2,\n  \"empty\" : {},\n  \"list\" : [\n    1,\n    2\n  ],\n"
            "  \"path\" : \"a\\/b\"\n}");
}

TEST(JsonWriters, KeysSortByUtf8BytesAndControlCharactersAreEscaped) {
  Value v = Value::object();
  v["\xc3\xa9"] = 1;  // é sorts after every ASCII key
  v["Z"] = 2;
  v["a"] = "tab\there\x01";
  EXPECT_EQ(writeLine(v), "{\"Z\":2,\"a\":\"tab\\there\\u0001\",\"\xc3\xa9\":1}");
}

TEST(JsonWriters, TextThatIsNotUtf8IsRefused) {
  Value v = Value::object();
  // The byte 0xFF occurs nowhere in UTF-8. The Value takes the string as it is, so the refusal has
  // to come when it is written.
  v["name"] = std::string("bad\xff");
  EXPECT_THROW(writePretty(v), JsonError);
  EXPECT_THROW(writeCompact(v), JsonError);
  EXPECT_THROW(writeLine(v), JsonError);
}

TEST(JsonWriters, WrittenTextParsesBackToTheSameValue) {
  Value v = Value::object();
  v["s"] = "x/\"y\\\n";
  v["d"] = 1.5;
  // This is 2^53 + 1, which a double cannot hold: a round trip through floating point would bring
  // back 9007199254740992.
  v["big"] = 9007199254740993LL;
  v["neg"] = -3;
  for (auto* writer : {&writePretty, &writeCompact, &writeLine}) {
    // Compared as unordered objects: two of the writers sort keys.
    EXPECT_EQ(nlohmann::json::parse(parse((*writer)(v)).dump()), nlohmann::json::parse(v.dump()))
        << (*writer)(v);
  }
}

TEST(JsonWriters, NumbersAreSpelledAsTheLibrarySpellsThem) {
  // The expected text comes from the library's own dump, not from literals. The list covers the
  // sign of negative zero, sizes around a change to exponent form, and the limits of the type:
  // 5e-324 is the smallest positive double, and min() the smallest normal one.
  const double numbers[] = {0.0,
                            -0.0,
                            1.0,
                            -1.5,
                            0.1,
                            87.3,
                            1e15,
                            1e16,
                            123456789012345.6,
                            1e20,
                            1e-4,
                            1e-5,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::min(),
                            757382400.123456789};
  for (double d : numbers) {
    // Starting with a bracket shows that the number is added to the text already there and does
    // not replace it.
    std::string out = "[";
    appendNumber(out, d);
    EXPECT_EQ(out, "[" + Value(d).dump()) << d;
    EXPECT_EQ(writeCompact(Value::array({d})), "[" + Value(d).dump() + "]") << d;
  }
  // JSON has no form for these. The library's dump would write null for them, so they are checked
  // for an exception and not against its spelling.
  for (double d :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    std::string out;
    EXPECT_THROW(appendNumber(out, d), JsonError) << d;
    EXPECT_THROW(writeCompact(Value(d)), JsonError) << d;
  }
}

TEST(JsonWriters, AppendedCompactTextIsTheCompactWritersText) {
  Value v = Value::object();
  v["path"] = "a/b \"q\" \\ \u00e9\x01";
  v["list"] = Value::array({1, 2.5, nullptr, true});
  v["empty"] = Value::object();
  std::string out = "kept ";
  appendCompact(out, v);
  EXPECT_EQ(out, "kept " + writeCompact(v));
}

TEST(JsonReader, ErrorsNameTheirKind) {
  struct Case {
    const char* text;
    const char* key;
    DecodeError::Kind kind;
  };
  // One string lookup of "a" meets three failures: no such key, a key holding null, and a number
  // where text is wanted.
  const Case cases[] = {
      {R"({})", "a", DecodeError::Kind::keyNotFound},
      {R"({"a":null})", "a", DecodeError::Kind::valueNotFound},
      {R"({"a":1})", "a", DecodeError::Kind::typeMismatch},
  };
  for (const auto& c : cases) {
    Value v = parse(c.text);
    Object o(v);
    try {
      o.string(c.key);
      FAIL() << c.text;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.text;
      // Calling back() on an empty path would be undefined, so the test stops here if the path is
      // empty.
      ASSERT_FALSE(e.codingPath.empty());
      EXPECT_EQ(e.codingPath.back(), "a");
    }
  }
}

// Null and missing both read as absent, but a value of the wrong type still throws: asking for "c"
// as an integer does not quietly give nothing.
TEST(JsonReader, OptionalKeysAreAbsentWhenMissingOrNullButStillTyped) {
  Value v = parse(R"({"a":null,"c":"x"})");
  Object o(v);
  EXPECT_FALSE(o.optString("a"));
  EXPECT_FALSE(o.optString("b"));
  EXPECT_EQ(o.optString("c"), "x");
  EXPECT_THROW(o.optInteger("c"), DecodeError);
}

TEST(JsonReader, NotJsonIsDataCorrupted) {
  // No text at all, an unclosed object, a bare word, and a complete object with text after it: the
  // last must fail although its beginning is valid.
  for (const char* text : {"", "{", "nope", "{\"a\":1}x"}) {
    try {
      parse(text);
      FAIL() << text;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, DecodeError::Kind::dataCorrupted);
      EXPECT_STREQ(e.what(), "The given data was not valid JSON.");
    }
  }
}

TEST(JsonReader, NestingDeeperThanTheBoundIsDataCorruptedBeforeAnyParse) {
  // Wraps a 1 in depth pairs of open and close, so nested(2, "[", "]") gives [[1]].
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += open;
    out += "1";
    for (int i = 0; i < depth; ++i) out += close;
    return out;
  };
  EXPECT_NO_THROW(parse(nested(maxDepth, "[", "]")));
  EXPECT_NO_THROW(parseUnordered(nested(maxDepth - 1, "{\"a\":", "}")));
  // Brackets inside strings, escaped quotes included, are text.
  EXPECT_NO_THROW(parse("[\"" + std::string(1000, '[') + "\\\"{\"]"));

  // One level past the bound fails for arrays and for objects. The texts with 200,000 brackets are
  // deep enough that a reader recursing once per level could run out of stack.
  const std::string deep[] = {
      nested(maxDepth + 1, "[", "]"), nested(maxDepth + 1, "{\"a\":", "}"),
      "{\"entries\":" + std::string(200'000, '[') + std::string(200'000, ']') + "}",
      std::string(200'000, '['),  // never closed
  };
  for (const auto& text : deep) {
    for (auto* reader : {&parse, &parseUnordered}) {
      try {
        (*reader)(text);
        // Unlike FAIL, this records the failure and goes on to the next reader. The text is cut to
        // 40 characters because it can be hundreds of thousands long.
        ADD_FAILURE() << text.substr(0, 40);
      } catch (const DecodeError& e) {
        EXPECT_EQ(e.kind, DecodeError::Kind::dataCorrupted);
        EXPECT_STREQ(e.what(), "The given data was not valid JSON.");
      }
    }
  }
}

TEST(JsonReader, IntegersRejectFractionsAndAcceptIntegralFloats) {
  // 2.0 has no fraction and reads as 2, 1.5 would lose its half, and "3" is text, which is not
  // converted.
  Value v = parse(R"({"a":1.5,"b":2.0,"c":"3"})");
  Object o(v);
  EXPECT_THROW(o.int64("a"), DecodeError);
  EXPECT_EQ(o.int64("b"), 2);
  EXPECT_THROW(o.int64("c"), DecodeError);
}

TEST(JsonDates, EachStyleReadsBackWhatItWrites) {
  Date d{1714731300.0};  // 2024-05-03T10:15:00Z
  EXPECT_EQ(dateValue(d, DateStyle::iso8601), "2024-05-03T10:15:00Z");
  // 978307200 is the number of seconds from the start of 1970 to the start of 2001 in UTC, so this
  // date is written as 736424100.
  EXPECT_DOUBLE_EQ(dateValue(d, DateStyle::secondsSince2001).get<double>(),
                   1714731300.0 - 978307200.0);
  Value v = Value::object();
  v["iso"] = dateValue(d, DateStyle::iso8601);
  // A quarter second is exact in binary, so it survives the change of epoch both ways and can be
  // compared for equality below.
  v["ref"] = dateValue(Date{d.secondsSince1970 + 0.25}, DateStyle::secondsSince2001);
  Object o(v);
  EXPECT_EQ(o.date("iso", DateStyle::iso8601), d);
  EXPECT_EQ(o.date("ref", DateStyle::secondsSince2001).secondsSince1970, d.secondsSince1970 + 0.25);
  // Read with the other's style, each member has the wrong JSON type: text where a number is
  // wanted, and a number where text is.
  EXPECT_THROW(o.date("iso", DateStyle::secondsSince2001), DecodeError);
  EXPECT_THROW(o.date("ref", DateStyle::iso8601), DecodeError);
}

TEST(JsonReader, UnorderedParseKeepsValuesAndKindsAndRefusesBadText) {
  // 18446744073709551615 is 2^64 - 1, which fits only an unsigned 64-bit integer. The keys go in
  // as b, a, b2 and come out as a, b, b2: the compact writer does not sort, so that order is
  // already in the parsed value.
  Value v = parseUnordered(R"({"b":{"x":[1,2.5,"s",true,null]},"a":18446744073709551615,"b2":-1})");
  EXPECT_EQ(writeCompact(v),
            R"({"a":18446744073709551615,"b":{"x":[1,2.5,"s",true,null]},"b2":-1})");
  EXPECT_THROW(parseUnordered("{"), DecodeError);
}

// "z" is appended before "a/b" and stays first in the compact text, and a lookup by key still
// finds it.
TEST(JsonWriters, AppendedMembersAreWrittenInOrderOfAppending) {
  Value v = Value::object();
  appendMember(v, "z", 1);
  appendMember(v, "a/b", Value::object());
  EXPECT_EQ(writeCompact(v), R"({"z":1,"a\/b":{}})");
  EXPECT_EQ(Object(v).integer("z"), 1);
}
