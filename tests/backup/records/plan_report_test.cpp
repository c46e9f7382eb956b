/*
 * Pins the JSON form of PlanReport and the meaning of its equality. Two builders supply the
 * reports: one gives a value to nineteen keys, the other leaves the two conflicts and the two
 * dates absent. Tests encode a report with toJson, then compare its keys or text, or damage the
 * JSON value and give it to planReportFromJson. Both calls must be given the same date style. Bad
 * input is expected to throw DecodeError, whose kind and coding path say what failed and where.
 */
#include "engine/backup/records/plan_report.hpp"

#include <gtest/gtest.h>

using namespace vessik;
using json::DateStyle;
using json::DecodeError;

namespace {

// The counts agree with each other: 4 to copy plus 2 already safe make 6 media, and the folder
// counts 3 and 1 add up to the 4 to copy.
PlanReport fullReport() {
  PlanReport r;
  r.media = 6;
  r.bytes = 5'000'000'000LL;
  r.wouldCopy = 4;
  r.alreadySafe = 2;
  r.helpersSkipped = 1;
  r.junkSkipped = {"DCIM/.DS_Store"};
  r.examples = {{"DCIM/100/A.JPG", "2024/2024-05-03/A.JPG", DateSource::embedded},
                {"DCIM/100/B.MOV", "2024/2024-05-01/B.MOV", DateSource::fileModified}};
  r.folders = {{"2024/2024-05-03", 3}, {"2024/2024-05-01", 1}};
  r.dateFallbacks = {"DCIM/100/B.MOV"};
  // The first amount is beyond the range of a 32-bit integer, and the zero for copy 2 must survive
  // as an entry rather than vanish.
  r.neededBytes = {{1, 4'000'000'000LL}, {2, 0}};
  r.waitingCopies = {3};
  r.sameDiskGroups = {{1, 2}};
  r.clipGaps = {{7, 7, 4}};
  r.dateConflict =
      DateConflict{{"DCIM/100/B.MOV"}, {"2024/2024-05-01"}, "2024/2024-05-03", Date{1714731300.0}};
  // The first date lies before 2001, so the secondsSince2001 style has to carry a negative number
  // through the round trip.
  r.clockConflict =
      ClockConflict{{"DCIM/100/C.JPG"}, Date{946684800.0}, "2024/2024-05-03", Date{1714731300.0}};
  r.landing = {{"2024/2024-05-01", 1, {"B.MOV"}},
               {"2024/2024-05-03", 3, {"A.JPG", "C.JPG", "D.JPG"}}};
  r.firstDate = Date{1714521600.0};
  r.lastDate = Date{1714731300.0};
  r.places = {{"Lisbon", 2}};
  return r;
}

// Both conflicts and both dates stay unset here, which makes this the report for testing absent
// keys.
PlanReport emptyReport() {
  PlanReport r;
  r.media = 2;
  r.alreadySafe = 2;
  r.neededBytes = {{1, 0}};
  return r;
}

// Keys come out in iteration order, so comparing the result with a vector checks their order as
// well as their presence.
std::vector<std::string> reportKeysOf(const json::Value& v) {
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace

TEST(PlanReportJson, ReadsBackInBothDateStyles) {
  for (DateStyle style : {DateStyle::iso8601, DateStyle::secondsSince2001}) {
    for (const PlanReport& r : {fullReport(), emptyReport()}) {
      // Going through text, not just through the JSON value, also tests how numbers and strings
      // are written and parsed.
      const std::string text = json::writeCompact(toJson(r, style));
      EXPECT_EQ(planReportFromJson(json::parse(text), style), r) << text;
    }
  }
}

TEST(PlanReportJson, WritesNineteenKeysInFieldOrderAndLeavesOutAbsentOnes) {
  EXPECT_EQ(
      reportKeysOf(toJson(fullReport(), DateStyle::iso8601)),
      (std::vector<std::string>{
          "media", "bytes", "wouldCopy", "alreadySafe", "helpersSkipped", "junkSkipped", "examples",
          "folders", "dateFallbacks", "neededBytes", "waitingCopies", "sameDiskGroups", "clipGaps",
          "dateConflict", "clockConflict", "landing", "firstDate", "lastDate", "places"}));
  // Only the four optional keys disappear, 19 - 4 = 15; empty lists and zero counts are still
  // written.
  EXPECT_EQ(reportKeysOf(toJson(emptyReport(), DateStyle::iso8601)),
            (std::vector<std::string>{"media", "bytes", "wouldCopy", "alreadySafe",
                                      "helpersSkipped", "junkSkipped", "examples", "folders",
                                      "dateFallbacks", "neededBytes", "waitingCopies",
                                      "sameDiskGroups", "clipGaps", "landing", "places"}));
}

TEST(PlanReportJson, NestedValuesHaveTheirOwnForms) {
  const json::Value iso = toJson(fullReport(), DateStyle::iso8601);
  // JSON object keys must be strings, so the integer copy numbers are written as text.
  EXPECT_EQ(json::writeCompact(iso["neededBytes"]), R"({"1":4000000000,"2":0})");
  // The writer escapes each slash in a string as \/, so these comparisons depend on that exact
  // spelling.
  EXPECT_EQ(json::writeCompact(iso["examples"][1]),
            R"({"original":"DCIM\/100\/B.MOV","becomes":"2024\/2024-05-01\/B.MOV",)"
            R"("dateSource":"fileModified"})");
  EXPECT_EQ(json::writeCompact(iso["dateConflict"]),
            R"({"files":["DCIM\/100\/B.MOV"],"fallbackFolders":["2024\/2024-05-01"],)"
            R"("batchFolder":"2024\/2024-05-03","batchDate":"2024-05-03T10:15:00Z"})");
  EXPECT_EQ(json::writeCompact(iso["landing"][0]),
            R"({"folder":"2024\/2024-05-01","count":1,"names":["B.MOV"]})");
  EXPECT_EQ(iso["firstDate"], "2024-05-01T00:00:00Z");
  const json::Value ref = toJson(fullReport(), DateStyle::secondsSince2001);
  // Whole seconds of this size are exact in a double, so the two sides can be compared without a
  // tolerance.
  EXPECT_EQ(ref["firstDate"].get<double>(), 1714521600.0 - Date::referenceOffset);
}

TEST(PlanReportJson, OptionalKeysReadAsAbsentWhenMissingOrNull) {
  json::Value v = toJson(fullReport(), DateStyle::iso8601);
  // Three keys become null and one is erased, so a single decode covers both ways of being absent.
  v["dateConflict"] = nullptr;
  v["clockConflict"] = nullptr;
  v["firstDate"] = nullptr;
  v.erase("lastDate");
  v["unknown"] = "ignored";
  PlanReport expected = fullReport();
  expected.dateConflict.reset();
  expected.clockConflict.reset();
  expected.firstDate.reset();
  expected.lastDate.reset();
  EXPECT_EQ(planReportFromJson(v, DateStyle::iso8601), expected);
}

TEST(PlanReportJson, RequiredKeysAndTypesAreEnforced) {
  const json::Value full = toJson(fullReport(), DateStyle::iso8601);
  const std::vector<std::string> optional = {"dateConflict", "clockConflict", "firstDate",
                                             "lastDate"};
  // The keys come from the encoded report itself, so a key added to fullReport's output is tested
  // without a change here.
  for (auto it = full.begin(); it != full.end(); ++it) {
    const std::string key = it.key();
    const bool isOptional = std::find(optional.begin(), optional.end(), key) != optional.end();
    json::Value wrong = full;
    // A boolean fits none of the numbers, texts, lists and objects in this report, so it serves as
    // the wrong type for each key.
    wrong[key] = it.value().is_boolean() ? json::Value(1) : json::Value(true);
    EXPECT_THROW(planReportFromJson(wrong, DateStyle::iso8601), DecodeError) << key;
    // Optional keys must still reject a wrong type, but leaving them out is legal, so they skip
    // the second half.
    if (isOptional) continue;
    json::Value missing = full;
    missing.erase(key);
    try {
      planReportFromJson(missing, DateStyle::iso8601);
      ADD_FAILURE() << "read a report without " << key;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, DecodeError::Kind::keyNotFound) << key;
      EXPECT_EQ(e.codingPath, json::Path{key});
    }
  }
}

TEST(PlanReportJson, BadNestedValuesFailTheWholeReport) {
  struct Case {
    const char* name;
    json::Path at;
    json::Value value;
    DecodeError::Kind kind;
  };
  // The kinds follow a pattern: typeMismatch for a wrong JSON type or a copy number that is not
  // decimal, dataCorrupted for a value of the right type that cannot be accepted, such as 1.5 as a
  // count, and keyNotFound for a missing inner key.
  const Case cases[] = {
      {"a copy number that is not decimal text",
       {"neededBytes"},
       json::parse(R"({"one":1})"),
       DecodeError::Kind::typeMismatch},
      {"a copy number with trailing text",
       {"neededBytes"},
       json::parse(R"({"1x":1})"),
       DecodeError::Kind::typeMismatch},
      {"needed bytes that are text",
       {"neededBytes"},
       json::parse(R"({"1":"5"})"),
       DecodeError::Kind::typeMismatch},
      {"a folder count with a fraction",
       {"folders"},
       json::parse(R"({"a":1.5})"),
       DecodeError::Kind::dataCorrupted},
      {"an unknown date source",
       {"examples"},
       json::parse(R"([{"original":"a","becomes":"b","dateSource":"exif"}])"),
       DecodeError::Kind::dataCorrupted},
      {"a landing without names",
       {"landing"},
       json::parse(R"([{"folder":"a","count":1}])"),
       DecodeError::Kind::keyNotFound},
      {"a date conflict without its date",
       {"dateConflict"},
       json::parse(R"({"files":[],"fallbackFolders":[],"batchFolder":"a"})"),
       DecodeError::Kind::keyNotFound},
      {"a date that is not ISO 8601",
       {"firstDate"},
       json::Value("yesterday"),
       DecodeError::Kind::dataCorrupted},
      {"a same-disk group that is not a list",
       {"sameDiskGroups"},
       json::parse("[1]"),
       DecodeError::Kind::typeMismatch},
  };
  for (const auto& c : cases) {
    json::Value v = toJson(fullReport(), DateStyle::iso8601);
    // One top-level key is replaced in an otherwise valid report, so the error can only come from
    // that value.
    v[c.at.front()] = c.value;
    try {
      planReportFromJson(v, DateStyle::iso8601);
      ADD_FAILURE() << c.name;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.name << ": " << e.what();
      // Only the start of the path is compared; how deep the rest goes depends on the case.
      EXPECT_EQ(e.codingPath.front(), c.at.front()) << c.name;
    }
  }
}

TEST(PlanReportJson, CopyNumbersReadAsDecimalText) {
  json::Value v = toJson(emptyReport(), DateStyle::iso8601);
  // A leading plus sign is accepted, so "+3" reads as 3, while trailing text as in "1x" is refused
  // by the test above.
  v["neededBytes"] = json::parse(R"({"2":10,"+3":20,"12":30})");
  EXPECT_EQ(planReportFromJson(v, DateStyle::iso8601).neededBytes,
            (std::map<int, std::int64_t>{{2, 10}, {3, 20}, {12, 30}}));
}

TEST(PlanReportEquality, MapsAreUnorderedListsAreOrdered) {
  PlanReport a = fullReport();
  PlanReport b = fullReport();
  // The same entries are given in the opposite order; folders still compares equal, whereas
  // swapping two landing entries does not.
  b.folders = {{"2024/2024-05-01", 1}, {"2024/2024-05-03", 3}};
  EXPECT_EQ(a, b);
  std::swap(b.landing[0], b.landing[1]);
  EXPECT_NE(a, b);
  b = fullReport();
  // Dates compare exactly: one millisecond is enough to make two reports differ.
  b.lastDate->secondsSince1970 += 0.001;
  EXPECT_NE(a, b);
  b = fullReport();
  b.firstDate.reset();
  EXPECT_NE(a, b);
}
