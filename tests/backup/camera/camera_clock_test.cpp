/*
 * Checks the rule that spots dates from a camera clock nobody set, and the JSON forms of clock
 * conflicts, clip gaps and date sources. The clock cases feed single instants to looksUnset; the
 * JSON cases compare the written text, read it back and then try broken input. Unknown keys are
 * accepted on reading, while missing keys and wrong types raise a DecodeError.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "engine/backup/camera/clip_gap.hpp"
#include "engine/backup/camera/clock_conflict.hpp"
#include "engine/backup/records/date_source.hpp"

using namespace vessik;

namespace {
// The result is dereferenced unchecked, so pass only text that parseIso8601 accepts.
Date at(const char* iso) { return *parseIso8601(iso); }
}  // namespace

// The month and the year must both fit: January 2000 is flagged, February 2000 and January 2005
// are not. The last row is 00:30 at +01:00, which is 23:30 UTC on 31 December 1999, so it is not
// flagged.
TEST(CameraClock, FlagsOnlyJanuaryOfTheUnsetYearsInUtc) {
  struct Case {
    const char* date;
    bool unset;
  };
  const Case cases[] = {
      {"2000-01-01T00:00:00Z", true},
      {"2000-01-31T23:59:59Z", true},
      {"2000-02-01T00:00:00Z", false},
      {"2005-01-15T00:00:00Z", false},
      {"2015-01-15T00:00:00Z", true},
      {"2016-01-15T00:00:00Z", true},
      {"1999-01-15T00:00:00Z", false},
      {"2017-01-15T00:00:00Z", false},
      {"1970-01-01T00:00:00Z", true},
      {"1980-01-20T12:00:00Z", true},
      {"2001-01-02T00:00:00Z", true},
      {"2010-01-30T00:00:00Z", true},
      {"2010-12-31T00:00:00Z", false},
      // Local zones play no part: these instants are on the other side of midnight elsewhere.
      {"1999-12-31T23:30:00Z", false},
      {"2000-01-01T00:30:00Z", true},
      {"2000-01-01T00:30:00+01:00", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CameraClock::looksUnset(at(c.date)), c.unset) << c.date;
  }
}

TEST(CameraClock, DatesBeforeTheEpochAndNonFiniteDatesAreHandled) {
  // Rounding toward zero would turn -0.5 into second 0, which is 1 January 1970 and would be
  // flagged. The seconds have to be rounded down.
  EXPECT_FALSE(CameraClock::looksUnset(Date{-0.5}));  // 31 Dec 1969 23:59:59.5
  EXPECT_TRUE(CameraClock::looksUnset(Date{0.5}));
  // NaN and infinity have no calendar month, so the answer is false.
  EXPECT_FALSE(CameraClock::looksUnset(Date{std::numeric_limits<double>::quiet_NaN()}));
  EXPECT_FALSE(CameraClock::looksUnset(Date{std::numeric_limits<double>::infinity()}));
}

TEST(ClockConflictJson, WithoutABatchOnlyFilesAndDateAreWritten) {
  ClockConflict conflict{{"DCIM/100/A.JPG", "DCIM/100/B.JPG"}, at("2000-01-01T00:00:10Z"), {}, {}};
  json::Value v = toJson(conflict, json::DateStyle::iso8601);
  // Empty batch fields are left out, not written as null, and the keys come out in alphabetical
  // order, not in the order of the struct.
  EXPECT_EQ(json::writeLine(v),
            R"({"date":"2000-01-01T00:00:10Z","files":["DCIM/100/A.JPG","DCIM/100/B.JPG"]})");
  EXPECT_EQ(clockConflictFromJson(v, json::DateStyle::iso8601), conflict);
}

TEST(ClockConflictJson, BatchRoundTripsInBothDateStyles) {
  ClockConflict conflict{
      {"A.MP4"}, at("2016-01-01T00:00:00Z"), "2024/2024-05-03", at("2024-05-03T10:15:00Z")};
  for (auto style : {json::DateStyle::iso8601, json::DateStyle::secondsSince2001}) {
    // Going through text and back also checks that the number form of a date loses nothing in
    // printing.
    json::Value v = json::parse(json::writeCompact(toJson(conflict, style)));
    EXPECT_EQ(clockConflictFromJson(v, style), conflict);
  }
  json::Value compact = toJson(conflict, json::DateStyle::secondsSince2001);
  EXPECT_DOUBLE_EQ(compact["date"].get<double>(),
                   at("2016-01-01T00:00:00Z").secondsSinceReference());
}

TEST(ClockConflictJson, StrictReading) {
  using Kind = json::DecodeError::Kind;
  // Turns the outcome into a value: the error kind, or nullopt when the text is read without
  // error. Another exception type would escape and fail the test.
  auto kindOf = [](const char* text) -> std::optional<Kind> {
    try {
      clockConflictFromJson(json::parse(text), json::DateStyle::iso8601);
      return std::nullopt;
    } catch (const json::DecodeError& e) {
      return e.kind;
    }
  };
  EXPECT_EQ(kindOf(R"({"files":["a"]})"), Kind::keyNotFound);
  EXPECT_EQ(kindOf(R"({"date":"2000-01-01T00:00:00Z"})"), Kind::keyNotFound);
  EXPECT_EQ(kindOf(R"({"files":"a","date":"2000-01-01T00:00:00Z"})"), Kind::typeMismatch);
  // In the iso8601 style a number is the wrong type for a date, while a string that is no date has
  // the right type but corrupted content.
  EXPECT_EQ(kindOf(R"({"files":[],"date":12})"), Kind::typeMismatch);
  EXPECT_EQ(kindOf(R"({"files":[],"date":"yesterday"})"), Kind::dataCorrupted);
  // Null batch keys and unknown keys read as absent.
  EXPECT_EQ(kindOf(R"({"files":[],"date":"2000-01-01T00:00:00Z","batchFolder":null,
                       "batchDate":null,"other":1})"),
            std::nullopt);
}

TEST(ClipGapJson, ThreeRequiredIntegers) {
  ClipGap gap{46, 47, 4};
  EXPECT_EQ(json::writeLine(toJson(gap)), R"({"digits":4,"first":46,"last":47})");
  EXPECT_EQ(clipGapFromJson(json::parse(R"({"first":46,"last":47,"digits":4,"x":0})")), gap);
  // The first three rows each lack one key. The last gives a number as a string, which is not
  // converted.
  for (const char* bad : {R"({"last":47,"digits":4})", R"({"first":46,"digits":4})",
                          R"({"first":46,"last":47})", R"({"first":"46","last":47,"digits":4})"}) {
    EXPECT_THROW(clipGapFromJson(json::parse(bad)), json::DecodeError) << bad;
  }
}

TEST(DateSourceJson, CaseNames) {
  EXPECT_EQ(toJson(DateSource::embedded), "embedded");
  EXPECT_EQ(toJson(DateSource::fileModified), "fileModified");
  EXPECT_EQ(dateSourceFromJson("fileModified"), DateSource::fileModified);
  EXPECT_THROW(dateSourceFromJson("modified"), json::DecodeError);
  EXPECT_THROW(dateSourceFromJson(1), json::DecodeError);
}
