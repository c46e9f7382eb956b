/*
 * Checks the JSON form of EngineEvent in both directions. Events go out by two routes, toJson
 * followed by the compact writer, and appendJson straight into a string, and the tests hold the
 * second to the bytes and the refusals of the first. They come back through json::parse and
 * engineEventFromJson, where the tests fix what is tolerated and which DecodeError the rest must
 * raise. The sample builders at the top feed most of the tests, so changing a sample can move
 * counts and key lists asserted further down.
 */
#include "engine/backup/records/engine_event.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <variant>
#include <vector>

using namespace vessik;
using json::DecodeError;

namespace {

// A report with its optional conflicts filled in, so that their nested keys are written and read
// back too. The counts agree with each other: wouldCopy 2 plus alreadySafe 1 makes media 3, and
// the one folder holds the 2 to copy.
PlanReport samplePlan() {
  PlanReport r;
  r.media = 3;
  r.bytes = 3'000'000'000LL;
  r.wouldCopy = 2;
  r.alreadySafe = 1;
  r.examples = {{"DCIM/100/A.JPG", "2024-05-03/A.JPG", DateSource::embedded}};
  r.folders = {{"2024-05-03", 2}};
  r.neededBytes = {{1, 2'000'000'000LL}};
  r.waitingCopies = {2};
  r.dateConflict = DateConflict{{"B.MOV"}, {"2024-04-30"}, "2024-05-03", Date{1714731300.25}};
  // The half second is exact in binary, and the two empty optionals cover absent values inside a
  // nested object.
  r.clockConflict = ClockConflict{{"C.JPG"}, Date{315532800.5}, std::nullopt, std::nullopt};
  r.landing = {{"2024-05-03", 2, {"A.JPG", "B.JPG"}}};
  // Fractions a whole-second form would lose: the event form must keep them exactly.
  r.firstDate = Date{1714731300.123456789};
  r.lastDate = Date{1714731311.987654321};
  r.places = {{"Porto", 1}};
  return r;
}

// Fields not set here keep their defaults, so the round trip covers filled and untouched members
// together. The key count of 22 in a later test is taken from this value.
RunSummary sampleSummary() {
  RunSummary s;
  s.jobId = "20240503-101500-1a2b3c4d";
  s.verdict = RunVerdict::partial(1, 2);
  s.requiredCopies = 2;
  s.media = 3;
  s.bytes = 30;
  s.copied = 2;
  s.verifiedCopies = {1, 2};
  s.sameDiskGroups = {{1, 2}};
  s.cardCountBefore = 4;
  s.cardCountAfter = 4;
  s.cardUntouched = true;
  s.clipGaps = {{3, 4, 5}};
  s.bytesCopied = 20;
  return s;
}

// The name is written by hand, not taken from the event, so that event.name() and the JSON "event"
// key are checked against an independent spelling.
struct Sample {
  const char* name;
  EngineEvent event;
};

// Eighteen events under fifteen names: "file" appears three times and "paused" twice, to cover
// their optional fields both present and absent. A new kind of event needs an entry here and a
// higher count in EveryCaseReadsBackEqual.
std::vector<Sample> samples() {
  return {
      {"preflight", EngineEvent::preflight({{{1, "Studio A", CopyState::mounted, "disk:sdb"},
                                             {2, "Travel", CopyState::waiting, std::nullopt}},
                                            {{1, 3}}})},
      {"cardSnapshot", EngineEvent::cardSnapshot({12, std::string(64, 'a')})},
      {"inventory", EngineEvent::inventory({20, 12, 4, 3, 1})},
      {"plan", EngineEvent::plan(samplePlan())},
      {"file", EngineEvent::file({1, "DCIM/100/A.JPG", std::string(64, 'f'), CopyCheck::ok,
                                  "2024-05-03/A.JPG", std::nullopt})},
      {"file", EngineEvent::file(
                   {2, "DCIM/100/A.JPG", "", CopyCheck::mismatch, std::nullopt, std::nullopt})},
      {"file", EngineEvent::file({2, "x/y.jpg", "ab", CopyCheck::alreadyPresent, "x/y.jpg", 1})},
      {"progress", EngineEvent::progress({1'000'000, 5'000'000'000LL, 87.3, 57})},
      {"retry", EngineEvent::retry({2, "DCIM/100/A.JPG", 1})},
      {"waitingForDrive", EngineEvent::waitingForDrive({2, "Travel"})},
      {"driveMounted", EngineEvent::driveMounted({2, "Travel"})},
      {"paused", EngineEvent::paused({"DCIM/100/A.JPG"})},
      {"paused", EngineEvent::paused({})},
      {"stopped", EngineEvent::stopped({"DCIM/100/A.JPG"})},
      {"cardCheck", EngineEvent::cardCheck({12, false})},
      {"error", EngineEvent::error({"notEnoughSpace", "Copy 1 needs 2 GB more space."})},
      {"summary", EngineEvent::summary(sampleSummary())},
      {"copyDone", EngineEvent::copyDone()},
  };
}

// Errors from either step pass through to the caller, which the test of bad objects relies on.
EngineEvent decodeText(std::string_view text) { return engineEventFromJson(json::parse(text)); }

// The reference form: it builds the whole json::Value first and then writes it compactly. The
// tests of appendJson use these bytes as the expected result.
std::string canonical(const EngineEvent& event) { return json::writeCompact(toJson(event)); }

// Keys come in the order the value iterates them, not sorted here, because the callers compare
// positions as well as names.
std::vector<std::string> keysOf(const json::Value& v) {
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace

// Equality is checked on the event and again on the text, so a field that operator== missed would
// still show up as a difference between the two writings.
TEST(EngineEventJson, EveryCaseReadsBackEqual) {
  std::set<std::string> names;
  for (const auto& s : samples()) {
    EXPECT_STREQ(s.event.name(), s.name);
    names.insert(s.name);
    const std::string text = canonical(s.event);
    const EngineEvent back = decodeText(text);
    EXPECT_EQ(back, s.event) << text;
    EXPECT_EQ(canonical(back), text);
    // The pretty writer's sorted keys read back the same.
    EXPECT_EQ(decodeText(json::writePretty(toJson(s.event))), s.event) << s.name;
  }
  // The set drops repeated names, so the 18 samples leave 15. A sample removed by mistake would
  // fail here when it was the last of its name.
  EXPECT_EQ(names.size(), 15u);
}

// The order is part of the format: whatever the payload holds, "version" is next to last and
// "event" is last. The literal lines below also fix the order inside the payload.
TEST(EngineEventJson, PayloadKeysComeFirstThenVersionThenEvent) {
  for (const auto& s : samples()) {
    const json::Value v = toJson(s.event);
    const auto keys = keysOf(v);
    // Keeps the subtraction in the next check from wrapping around, since size() is unsigned.
    // copyDone has no payload and meets the limit with exactly two keys.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[keys.size() - 2], "version") << s.name;
    EXPECT_EQ(keys.back(), "event") << s.name;
    EXPECT_EQ(v["version"], 1);
    EXPECT_EQ(v["event"], s.name);
  }
  // Slashes are written escaped, as \/, so "DCIM/A.JPG" becomes "DCIM\/A.JPG". Here both optional
  // fields are present and take their places between "check" and "version".
  EXPECT_EQ(canonical(EngineEvent::file({1, "DCIM/A.JPG", "ab", CopyCheck::ok, "2024/A.JPG", 2})),
            R"({"copy":1,"sourcePath":"DCIM\/A.JPG","sha256":"ab","check":"ok",)"
            R"("destPath":"2024\/A.JPG","readFromCopy":2,"version":1,"event":"file"})");
  EXPECT_EQ(canonical(EngineEvent::preflight({{{1, "A", CopyState::waiting, std::nullopt}}, {}})),
            R"({"copies":[{"copy":1,"label":"A","state":"waiting"}],"sameDiskGroups":[],)"
            R"("version":1,"event":"preflight"})");
  EXPECT_EQ(canonical(EngineEvent::progress({1, 2, 0.5, 0})),
            R"({"bytesDone":1,"bytesTotal":2,"mbPerSecond":0.5,"secondsLeft":0,"version":1,)"
            R"("event":"progress"})");
}

// appendJson must give exactly the bytes of the value form, not merely equivalent JSON. Texts and
// numbers are chosen where two writers would most easily drift apart: escapes, control characters,
// long strings, and the ends of the number ranges.
TEST(EngineEventJson, LinesWrittenFromTheFieldsAreTheValueFormsBytes) {
  // Each round adds 15 bytes in UTF-8, so the loop stops at 5010, after 334 rounds. The result
  // mixes multibyte characters with characters that need escaping throughout its length.
  std::string longName;
  while (longName.size() < 5000) longName += "DCIM/\u5199\u771f \"\\/";
  // The string with a zero byte is built with its length, 6, because a plain literal would be cut
  // at the zero and become "nul".
  const std::string texts[] = {"",
                               "DCIM/100CANON/IMG_0001.JPG",
                               "with spaces and \"quotes\"",
                               "back\\slash\\",
                               "a/b//c\\/",
                               std::string("nul\0in", 6),
                               "\x01\x08\t\n\x0b\x0c\r\x1b\x1f\x7f",
                               "\u00e9t\u00e9 \u5199\u771f \U0001F39E\ufeff",
                               longName};
  // Includes negative zero, whose sign must come out alike on both routes, the smallest positive
  // double, 5e-324, and the largest, along with sizes where a writer may switch to exponent form.
  const double rates[] = {0.0,  -0.0, 0.1,  87.3,   1e15,
                          1e16, 1e20, 1e-5, 5e-324, std::numeric_limits<double>::max()};
  const std::int64_t counts[] = {0, -1, std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  const int small[] = {0, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};

  std::vector<EngineEvent> events;
  for (const auto& s : samples()) events.push_back(s.event);
  // Puts each text into the string fields of several events, including optional and nested ones,
  // since each place is written separately. The last preflight also has an empty inner group
  // beside a group of one.
  for (const std::string& t : texts) {
    events.push_back(EngineEvent::file({1, t, t, CopyCheck::ok, t, std::nullopt}));
    events.push_back(EngineEvent::file({2, t, "", CopyCheck::waiting, std::nullopt, 0}));
    events.push_back(EngineEvent::retry({3, t, 2}));
    events.push_back(EngineEvent::waitingForDrive({1, t}));
    events.push_back(EngineEvent::stopped({t}));
    events.push_back(EngineEvent::error({t, t}));
    events.push_back(EngineEvent::cardSnapshot({0, t}));
    events.push_back(EngineEvent::preflight(
        {{{1, t, CopyState::mounted, t}, {2, "", CopyState::waiting, std::nullopt}}, {{}, {1}}}));
  }
  // Walks the ten rates and wraps round the four counts and four small numbers, so i = 4 starts
  // again at counts[0]. At i = 3 both integers are at their lowest value.
  for (std::size_t i = 0; i < std::size(rates); ++i) {
    const std::int64_t n = counts[i % std::size(counts)];
    const int k = small[i % std::size(small)];
    // The lowest number is its own opposite here: negating it would overflow.
    const std::int64_t minusN = n == std::numeric_limits<std::int64_t>::min() ? n : -n;
    // The same guard for int: negating its lowest value would be undefined behaviour.
    const int minusK = k == std::numeric_limits<int>::min() ? k : -k;
    events.push_back(EngineEvent::progress({n, minusN, rates[i], k}));
    events.push_back(EngineEvent::progress({n, n, -rates[i], minusK}));
    events.push_back(EngineEvent::file({k, "A", "", CopyCheck::driveLost, std::nullopt, k}));
    events.push_back(EngineEvent::inventory({k, minusK, 0, k, 1}));
    events.push_back(EngineEvent::cardCheck({k, i % 2 == 0}));
  }
  for (const EngineEvent& event : events) {
    // The text already in the string must survive, which shows that appendJson adds at the end and
    // does not clear or overwrite.
    std::string out = "before\n";
    appendJson(out, event);
    EXPECT_EQ(out, "before\n" + canonical(event));
  }
}

// Both routes must refuse the same input with the same exception type; otherwise an event could be
// accepted or rejected depending on which writer was used.
TEST(EngineEventJson, LinesTheValueFormRefusesAreRefusedFromTheFieldsToo) {
  // The texts are broken UTF-8 of different kinds: a byte that never occurs, a lead byte with
  // nothing after it, an encoded surrogate, and an overlong slash. Infinity and NaN are refused
  // because JSON has no way to write them.
  const EngineEvent refused[] = {
      EngineEvent::file({1, "bad\xff", "", CopyCheck::ok, std::nullopt, std::nullopt}),
      EngineEvent::file({1, "A", "", CopyCheck::ok, "cut \xc3", std::nullopt}),
      EngineEvent::error({"code", "surrogate \xed\xa0\x80"}),
      EngineEvent::preflight({{{1, "overlong \xc0\xaf", CopyState::mounted, std::nullopt}}, {}}),
      EngineEvent::progress({1, 2, std::numeric_limits<double>::infinity(), 0}),
      EngineEvent::progress({1, 2, std::numeric_limits<double>::quiet_NaN(), 0}),
  };
  for (const EngineEvent& event : refused) {
    EXPECT_THROW(canonical(event), json::JsonError) << event.name();
    std::string out;
    EXPECT_THROW(appendJson(out, event), json::JsonError) << event.name();
  }
}

// The summary is tested apart from the other events because its verdict nests further: a reason
// may carry failed files, lost copies or refusals, each with texts of its own.
TEST(EngineEventJson, SummaryLinesWrittenFromTheFieldsAreTheValueFormsBytes) {
  const std::string odd[] = {"",
                             "DCIM/100CANON/IMG_0001.JPG",
                             "q\"u/o\\te",
                             std::string("nul\0in", 6),
                             "\x01\t\n\x1f\x7f",
                             "\u00e9t\u00e9 \u5199\u771f \U0001F39E"};
  const std::vector<std::string> texts(std::begin(odd), std::end(odd));
  // Two entries for each text, one without a reason and one with it, so six texts give twelve
  // entries and the optional reason is covered both ways.
  std::vector<FailedFile> failed;
  for (const std::string& t : texts) {
    failed.emplace_back(t, 1);
    failed.emplace_back(t, 2, t);  // one the card could not give, in the system's words
  }
  const std::vector<CopyRefusal> refused = {{2, "full", "No space left on device"},
                                            {3, "notWritable", "a/\"b\""}};
  // Covers the default verdict and the others, with the lists inside a reason both filled and
  // empty, since an empty list can be written differently from a filled one.
  const RunVerdict verdicts[] = {
      RunVerdict{},
      RunVerdict::clearCard(2),
      RunVerdict::partial(1, 3),
      RunVerdict::notSafe(NotSafeReason::cardChanged()),
      RunVerdict::notSafe(NotSafeReason::mismatch(failed)),
      RunVerdict::notSafe(NotSafeReason::mismatch({})),
      RunVerdict::notSafe(NotSafeReason::driveLost({1, 2})),
      RunVerdict::notSafe(NotSafeReason::driveLost({2, 3}, refused)),
  };
  std::vector<RunSummary> summaries = {RunSummary{}, sampleSummary()};
  // The size of the growing list picks the text and the flag. It starts at 2, so the first round
  // takes texts[2] with cardUntouched true and the next texts[3] with false; eight rounds reach
  // all six texts as jobId.
  for (const RunVerdict& verdict : verdicts) {
    RunSummary s;
    s.jobId = texts[summaries.size() % texts.size()];
    s.verdict = verdict;
    s.requiredCopies = std::numeric_limits<int>::min();
    s.media = std::numeric_limits<int>::max();
    s.bytes = std::numeric_limits<std::int64_t>::max();
    s.bytesCopied = std::numeric_limits<std::int64_t>::min();
    s.copied = -1;
    s.junkSkipped = texts;
    s.verifiedCopies = {3, 1};
    s.waitingCopies = {2};
    s.lostCopies = {1, 2};
    s.sameDiskGroups = {{}, {1, 2}};
    // get_if gives null for the other verdicts, so the failed list is filled only when the verdict
    // is NotSafe.
    s.failed =
        std::get_if<RunVerdict::NotSafe>(&verdict.value) ? failed : std::vector<FailedFile>{};
    s.cardCountAfter = -5;
    s.cardUntouched = summaries.size() % 2 == 0;
    s.dateFallbacks = texts;
    s.clipGaps = {{0, 0, 0}, {-1, std::numeric_limits<int>::max(), 4}};
    summaries.push_back(std::move(s));
  }
  for (const RunSummary& summary : summaries) {
    const EngineEvent event = EngineEvent::summary(summary);
    std::string out = "before\n";
    appendJson(out, event);
    EXPECT_EQ(out, "before\n" + canonical(event));
  }
  // A text the value form refuses is refused from the fields too, wherever it stands.
  RunSummary bad = sampleSummary();
  // The broken text stands second, so the check must reach past the first element of the list. The
  // other bad summary hides its broken text deeper, in the reason of a failed file inside the
  // verdict.
  bad.dateFallbacks = {"fine", "cut \xc3"};
  RunSummary badReason = sampleSummary();
  badReason.verdict = RunVerdict::notSafe(NotSafeReason::mismatch({{"A", 1, "bad\xff"}}));
  for (const RunSummary& summary : {bad, badReason}) {
    const EngineEvent event = EngineEvent::summary(summary);
    EXPECT_THROW(canonical(event), json::JsonError);
    std::string out;
    EXPECT_THROW(appendJson(out, event), json::JsonError);
  }
}

// An empty optional leaves no key at all, not a null. An empty string is a value and stays: sha256
// is written as "" while destPath and readFromCopy vanish.
TEST(EngineEventJson, AbsentValuesLeaveTheirKeysOut) {
  EXPECT_EQ(canonical(EngineEvent::copyDone()), R"({"version":1,"event":"copyDone"})");
  EXPECT_EQ(canonical(EngineEvent::paused({})), R"({"version":1,"event":"paused"})");
  EXPECT_EQ(canonical(EngineEvent::file({1, "A", "", CopyCheck::waiting, {}, {}})),
            R"({"copy":1,"sourcePath":"A","sha256":"","check":"waiting","version":1,)"
            R"("event":"file"})");
}

// The payload is not wrapped in an object of its own. The expected list is the report's or
// summary's own keys, in order, with "version" and "event" added; for this summary that is 20 plus
// 2.
TEST(EngineEventJson, PlanAndSummaryKeysStandAtTheTopLevel) {
  auto plan = keysOf(toJson(EngineEvent::plan(samplePlan())));
  // The date style is passed because the event form of a plan writes its dates as seconds since
  // 2001.
  auto report = keysOf(toJson(samplePlan(), json::DateStyle::secondsSince2001));
  report.insert(report.end(), {"version", "event"});
  EXPECT_EQ(plan, report);
  auto summary = keysOf(toJson(EngineEvent::summary(sampleSummary())));
  auto fields = keysOf(toJson(sampleSummary()));
  fields.insert(fields.end(), {"version", "event"});
  EXPECT_EQ(summary, fields);
  EXPECT_EQ(summary.size(), 22u);
}

// Exact equality is fair here because the expected number comes from the same subtraction on
// doubles. The clock conflict date lies in 1980, so its number is negative.
TEST(EngineEventJson, PlanDatesAreSecondsSince2001) {
  const json::Value v = toJson(EngineEvent::plan(samplePlan()));
  EXPECT_EQ(v["firstDate"].get<double>(), 1714731300.123456789 - Date::referenceOffset);
  EXPECT_EQ(v["clockConflict"]["date"].get<double>(), 315532800.5 - Date::referenceOffset);
}

// Shows what a reader may leave out or get differently: the version may be missing, newer or of
// the wrong type, unknown keys are passed over, key order is free, and null in an optional field
// means absent. A whole number is taken for a double, and 4.0 for an integer.
TEST(EngineEventJson, ReadingIsForgivingWhereTheFormAllows) {
  struct Case {
    const char* text;
    EngineEvent expected;
  };
  const Case cases[] = {
      {R"({"event":"copyDone"})", EngineEvent::copyDone()},
      {R"({"version":2,"event":"copyDone","copy":"ignored"})", EngineEvent::copyDone()},
      {R"({"version":"one","event":"stopped","sourcePath":null})", EngineEvent::stopped({})},
      {R"({"event":"stopped"})", EngineEvent::stopped({})},
      {R"({"event":"file","copy":1,"sourcePath":"A","sha256":"","check":"ok","destPath":null,)"
       R"("readFromCopy":null})",
       EngineEvent::file({1, "A", "", CopyCheck::ok, {}, {}})},
      {R"({"event":"driveMounted","label":"B","copy":3,"extra":[1]})",
       EngineEvent::driveMounted({3, "B"})},
      {R"({"event":"progress","bytesDone":1,"bytesTotal":2,"mbPerSecond":3,"secondsLeft":4.0})",
       EngineEvent::progress({1, 2, 3.0, 4})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeText(c.text), c.expected) << c.text;
  }
}

// Equality must look at the kind and not only at the payload, as some kinds share the same payload
// fields.
TEST(EngineEventEquality, CasesSharingAPayloadStayApart) {
  const auto waiting = EngineEvent::waitingForDrive({2, "Travel"});
  const auto mounted = EngineEvent::driveMounted({2, "Travel"});
  EXPECT_NE(waiting, mounted);
  json::Value a = toJson(waiting);
  json::Value b = toJson(mounted);
  EXPECT_NE(a, b);
  // With "event" removed the two objects are equal, so that key alone tells a reader which of the
  // two happened.
  a.erase("event");
  b.erase("event");
  EXPECT_EQ(a, b);
  EXPECT_NE(EngineEvent::paused({"A"}), EngineEvent::stopped({"A"}));
  EXPECT_NE(EngineEvent::paused({"A"}), EngineEvent::paused({}));
  // A default-built event equals copyDone, so code that forgets to assign one holds a real event,
  // not an empty state.
  EXPECT_EQ(EngineEvent::copyDone(), EngineEvent{});
  EXPECT_EQ(EngineEvent::stopped({"A"}).get<EngineEvent::Kind::stopped>().sourcePath, "A");
}

// Fixes the error kind for each sort of fault: a missing key, null in a required field, a wrong
// type, and a value of the right type that is not known.
TEST(EngineEventJson, BadObjectsFailWithTheirKindAndDescription) {
  struct Case {
    const char* text;
    DecodeError::Kind kind;
    const char* lastPath;     // nullptr: not checked
    const char* description;  // nullptr: not checked
  };
  // Event names match exactly, so other capitals or a trailing space make them unknown. lastPath
  // is only the innermost step, such as "Index 1" for the second element of an inner array. When
  // several keys are missing, the first one read is reported: a summary holding only jobId fails
  // at "verdict".
  const Case cases[] = {
      {R"({"version":1})", DecodeError::Kind::keyNotFound, "event", nullptr},
      {R"({"event":3})", DecodeError::Kind::typeMismatch, "event", nullptr},
      {R"({"event":null})", DecodeError::Kind::valueNotFound, "event", nullptr},
      {R"({"event":"launch"})", DecodeError::Kind::dataCorrupted, "event", "Unknown event launch"},
      {R"({"event":"CopyDone"})", DecodeError::Kind::dataCorrupted, "event",
       "Unknown event CopyDone"},
      {R"({"event":"copydone"})", DecodeError::Kind::dataCorrupted, "event",
       "Unknown event copydone"},
      {R"({"event":""})", DecodeError::Kind::dataCorrupted, "event", "Unknown event "},
      {R"({"event":"copyDone "})", DecodeError::Kind::dataCorrupted, "event",
       "Unknown event copyDone "},
      {R"([{"event":"copyDone"}])", DecodeError::Kind::typeMismatch, nullptr, nullptr},
      {R"({"event":"retry","copy":1,"sourcePath":"A"})", DecodeError::Kind::keyNotFound, "attempt",
       nullptr},
      {R"({"event":"retry","copy":"1","sourcePath":"A","attempt":1})",
       DecodeError::Kind::typeMismatch, "copy", nullptr},
      {R"({"event":"cardCheck","countAfter":1,"match":null})", DecodeError::Kind::valueNotFound,
       "match", nullptr},
      {R"({"event":"cardCheck","countAfter":1,"match":1})", DecodeError::Kind::typeMismatch,
       "match", nullptr},
      {R"({"event":"file","copy":1,"sourcePath":"A","sha256":"","check":"fine"})",
       DecodeError::Kind::dataCorrupted, "check", nullptr},
      {R"({"event":"file","copy":1,"sourcePath":"A","sha256":"","check":"ok","destPath":5})",
       DecodeError::Kind::typeMismatch, "destPath", nullptr},
      {R"({"event":"preflight","copies":[{"copy":1,"label":"A","state":"gone"}],)"
       R"("sameDiskGroups":[]})",
       DecodeError::Kind::dataCorrupted, "state", nullptr},
      {R"({"event":"preflight","copies":[],"sameDiskGroups":[[1,null]]})",
       DecodeError::Kind::typeMismatch, "Index 1", nullptr},
      {R"({"event":"stopped","sourcePath":7})", DecodeError::Kind::typeMismatch, "sourcePath",
       nullptr},
      {R"({"event":"progress","bytesDone":1,"bytesTotal":2,"mbPerSecond":"fast",)"
       R"("secondsLeft":0})",
       DecodeError::Kind::typeMismatch, "mbPerSecond", nullptr},
      {R"({"event":"summary","jobId":"x"})", DecodeError::Kind::keyNotFound, "verdict", nullptr},
      {R"({"event":"plan","media":1})", DecodeError::Kind::keyNotFound, "bytes", nullptr},
  };
  for (const auto& c : cases) {
    try {
      decodeText(c.text);
      // Reached only when decoding did not throw; without it a text wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "decoded " << c.text;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.text << ": " << e.what();
      if (c.lastPath) {
        // back() on an empty path would be undefined, so the test stops here first.
        ASSERT_FALSE(e.codingPath.empty()) << c.text;
        EXPECT_EQ(e.codingPath.back(), c.lastPath) << c.text;
      }
      if (c.description) {
        EXPECT_STREQ(e.what(), c.description) << c.text;
      }
    }
  }
}
