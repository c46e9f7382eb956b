/*
 * Checks how a run's outcome is judged and how verdict and summary are stored as JSON.
 * decideVerdict reduces the card check, failed files, lost and verified copies, required count and
 * disk identities to one RunVerdict, and the table tests fix which finding takes precedence. The
 * JSON tests then write each verdict shape, read it back, and feed in malformed text to check the
 * kind of DecodeError. A RunSummary embeds a verdict, so its round trip relies on the verdict's
 * form as well.
 */
#include "engine/backup/records/run_summary.hpp"

#include <gtest/gtest.h>

using namespace vessik;
using json::DecodeError;

namespace {

// Gives the exact stored text for comparison and also makes verdicts readable in failure messages.
std::string compact(const RunVerdict& verdict) { return json::writeCompact(toJson(verdict)); }

// Errors from decoding pass straight through, which the malformed-verdict test needs in order to
// catch them.
RunVerdict readVerdict(std::string_view text) { return runVerdictFromJson(json::parse(text)); }

// The numbers fit together: 5 copied, 1 already present and 1 failed make 7 media, and the verdict
// names the same file and copy as the failed list.
RunSummary sampleRunSummary() {
  RunSummary s;
  s.jobId = "20240503-101500-1a2b3c4d";
  s.verdict = RunVerdict::notSafe(NotSafeReason::mismatch({{"DCIM/100/A.JPG", 2}}));
  s.requiredCopies = 2;
  s.media = 7;
  // Larger than a 32-bit integer can hold, so a narrower field or a rounded number would show up
  // in the JSON tests.
  s.bytes = 12'000'000'000LL;
  s.copied = 5;
  s.alreadyPresent = 1;
  s.helpersSkipped = 3;
  s.junkSkipped = {".Trashes/x", "DCIM/100/._A.JPG"};
  s.verifiedCopies = {1};
  s.waitingCopies = {3};
  // Left empty on purpose: the key must still be written, since reading a summary requires it.
  s.lostCopies = {};
  s.sameDiskGroups = {{1, 2}};
  s.failed = {{"DCIM/100/A.JPG", 2}};
  s.cardCountBefore = 11;
  s.cardCountAfter = 11;
  s.cardUntouched = true;
  s.dateFallbacks = {"DCIM/100/B.MOV"};
  s.clipGaps = {{12, 14, 4}};
  s.bytesCopied = 9'000'000'000LL;
  return s;
}

}  // namespace

// The order the cases establish is: card changed, failed file, lost drive, nothing verified, too
// few disks, clear. A finding further down is not reported while an earlier one applies.
TEST(VerdictRule, FirstTestThatAppliesDecides) {
  const std::vector<FailedFile> failed = {{"A.JPG", 2}, {"B.JPG", 1}};
  // Copies are counted by distinct disk. Copies 1 and 2 both on disk:sdb count once, so two
  // required gives partial(1, 2) and one required gives clearCard(1).
  const std::map<int, std::string> twoOnOneDisk = {{1, "disk:sdb"}, {2, "disk:sdb"}};
  const std::map<int, std::string> twoDisks = {{1, "disk:sdb"}, {2, "disk:sdc"}};
  struct Case {
    const char* name;
    bool match;
    std::vector<FailedFile> failed;
    // A set holds its members in ascending order, so the case that lists {2, 1} expects
    // driveLost({1, 2}).
    std::set<int> lost;
    std::vector<int> verified;
    int required;
    std::map<int, std::string> diskIDs;
    RunVerdict expected;
  };
  // A clear verdict carries the number of disks found, not the number required: two disks with one
  // required give clearCard(2). Requiring none does not make an empty result clear, since at least
  // one verified copy is still needed. Copies missing from the disk map each count as a disk of
  // their own.
  const Case cases[] = {
      {"two copies on one disk, two required",
       true,
       {},
       {},
       {1, 2},
       2,
       twoOnOneDisk,
       RunVerdict::partial(1, 2)},
      {"two copies on one disk, one required",
       true,
       {},
       {},
       {1, 2},
       1,
       twoOnOneDisk,
       RunVerdict::clearCard(1)},
      {"two disks, two required", true, {}, {}, {1, 2}, 2, twoDisks, RunVerdict::clearCard(2)},
      {"more disks than required", true, {}, {}, {1, 2}, 1, twoDisks, RunVerdict::clearCard(2)},
      {"one verified, the other not plugged in",
       true,
       {},
       {},
       {1},
       2,
       {{1, "disk:sdb"}},
       RunVerdict::partial(1, 2)},
      {"two of three required", true, {}, {}, {1, 2}, 3, twoDisks, RunVerdict::partial(2, 3)},
      {"none required, one verified",
       true,
       {},
       {},
       {1},
       0,
       {{1, "disk:sdb"}},
       RunVerdict::clearCard(1)},
      {"none required, none verified",
       true,
       {},
       {},
       {},
       0,
       {{1, "disk:sdb"}},
       RunVerdict::notSafe(NotSafeReason::nothingVerified())},
      {"two required, none verified",
       true,
       {},
       {},
       {},
       2,
       twoDisks,
       RunVerdict::notSafe(NotSafeReason::nothingVerified())},
      {"copies without a disk identity never share one",
       true,
       {},
       {},
       {1, 2},
       2,
       {},
       RunVerdict::clearCard(2)},
      {"a changed card wins over everything",
       false,
       failed,
       {2},
       {1},
       1,
       twoDisks,
       RunVerdict::notSafe(NotSafeReason::cardChanged())},
      {"a failed file wins over a lost drive and keeps every failure",
       true,
       failed,
       {2},
       {1},
       1,
       twoDisks,
       RunVerdict::notSafe(NotSafeReason::mismatch(failed))},
      {"lost copies ascending",
       true,
       {},
       {2, 1},
       {},
       1,
       twoDisks,
       RunVerdict::notSafe(NotSafeReason::driveLost({1, 2}))},
      {"a lost drive beats verified copies",
       true,
       {},
       {3},
       {1, 2},
       2,
       twoDisks,
       RunVerdict::notSafe(NotSafeReason::driveLost({3}))},
  };
  // The message calls decideVerdict again, which Google Test evaluates only when the comparison
  // fails.
  for (const auto& c : cases) {
    EXPECT_EQ(decideVerdict(c.match, c.failed, c.lost, c.verified, c.required, c.diskIDs),
              c.expected)
        << c.name << ": got "
        << compact(decideVerdict(c.match, c.failed, c.lost, c.verified, c.required, c.diskIDs));
  }
}

TEST(VerdictRule, LostCopiesCarryWhyTheirDriveRefusedAFile) {
  const std::map<int, std::string> disks = {{1, "disk:sdb"}, {2, "disk:sdc"}, {3, "disk:sdd"}};
  // Each refusal repeats its copy number inside the value, because the verdict keeps refusals as a
  // list without the map's keys.
  const CopyRefusal full{2, "full", "No space left on device"};
  const CopyRefusal readOnly{3, "notWritable", "Read-only file system"};
  // Only the refusals of lost copies, ascending; a copy lost otherwise has none.
  EXPECT_EQ(decideVerdict(true, {}, {1, 2, 3}, {}, 2, disks,
                          {{3, readOnly}, {2, full}, {4, {4, "full", "x"}}}),
            RunVerdict::notSafe(NotSafeReason::driveLost({1, 2, 3}, {full, readOnly})));
  // A failed file still decides first.
  EXPECT_EQ(decideVerdict(true, {{"A.JPG", 1}}, {2}, {}, 2, disks, {{2, full}}),
            RunVerdict::notSafe(NotSafeReason::mismatch({{"A.JPG", 1}})));
}

TEST(RunVerdictJson, EveryShapeHasItsFormAndReadsBack) {
  // Each shape is an object with one key naming the case. Unnamed payloads sit under "_0", which
  // is why a mismatch nests it twice, while named values such as copies keep their names. The
  // refused list and sourceError are written only when they hold something, and a case without
  // values is an empty object.
  const std::pair<RunVerdict, const char*> cases[] = {
      {RunVerdict::clearCard(2), R"({"clearCard":{"copies":2}})"},
      {RunVerdict::partial(1, 2), R"({"partial":{"verified":1,"required":2}})"},
      {RunVerdict::notSafe(NotSafeReason::mismatch({{"DCIM/A.JPG", 1}, {"B.MOV", 2}})),
       R"({"notSafe":{"_0":{"mismatch":{"_0":[{"sourcePath":"DCIM\/A.JPG","copy":1},)"
       R"({"sourcePath":"B.MOV","copy":2}]}}}})"},
      {RunVerdict::notSafe(NotSafeReason::mismatch({})),
       R"({"notSafe":{"_0":{"mismatch":{"_0":[]}}}})"},
      {RunVerdict::notSafe(NotSafeReason::driveLost({1, 2})),
       R"({"notSafe":{"_0":{"driveLost":{"copies":[1,2]}}}})"},
      {RunVerdict::notSafe(NotSafeReason::driveLost({1, 2}, {{2, "full", "No space left"}})),
       R"({"notSafe":{"_0":{"driveLost":{"copies":[1,2],)"
       R"("refused":[{"copy":2,"cause":"full","error":"No space left"}]}}}})"},
      {RunVerdict::notSafe(NotSafeReason::mismatch({{"A.JPG", 1, "Input/output error"}})),
       R"({"notSafe":{"_0":{"mismatch":{"_0":[{"sourcePath":"A.JPG","copy":1,)"
       R"("sourceError":"Input\/output error"}]}}}})"},
      {RunVerdict::notSafe(NotSafeReason::cardChanged()),
       R"({"notSafe":{"_0":{"cardChanged":{}}}})"},
      {RunVerdict::notSafe(NotSafeReason::nothingVerified()),
       R"({"notSafe":{"_0":{"nothingVerified":{}}}})"},
  };
  for (const auto& [verdict, text] : cases) {
    // The exact text matters as much as the round trip: a change made to both writer and reader
    // would still read back, but would no longer match this form.
    EXPECT_EQ(compact(verdict), text);
    EXPECT_EQ(readVerdict(text), verdict) << text;
    EXPECT_EQ(readVerdict(json::writePretty(toJson(verdict))), verdict) << text;
  }
}

TEST(RunVerdictJson, ValuesOfEqualShapeStillDifferByContent) {
  // The copies compare as a list, so their order counts; decideVerdict puts them in ascending
  // order.
  EXPECT_NE(RunVerdict::notSafe(NotSafeReason::driveLost({1, 2})),
            RunVerdict::notSafe(NotSafeReason::driveLost({2, 1})));
  EXPECT_NE(RunVerdict::clearCard(1), RunVerdict::partial(1, 1));
  EXPECT_NE(RunVerdict::notSafe(NotSafeReason::cardChanged()),
            RunVerdict::notSafe(NotSafeReason::nothingVerified()));
  // A default verdict is not safe, so a summary whose verdict was never set cannot pass for a
  // clear card.
  EXPECT_EQ(RunVerdict{}, RunVerdict::notSafe(NotSafeReason::nothingVerified()));
}

TEST(RunVerdictJson, KeysBesideTheCaseAreIgnored) {
  // Extra keys are tolerated beside the case and inside its payload, as long as exactly one known
  // case is present.
  EXPECT_EQ(readVerdict(R"({"note":1,"clearCard":{"copies":1,"extra":true}})"),
            RunVerdict::clearCard(1));
  EXPECT_EQ(readVerdict(R"({"notSafe":{"_0":{"cardChanged":{"x":1},"y":2}}})"),
            RunVerdict::notSafe(NotSafeReason::cardChanged()));
}

TEST(RunVerdictJson, MalformedVerdictsFailWithTheirKind) {
  // Compared word for word with what(), so rewording the decoder's message breaks this test.
  constexpr const char* kInvalid = "Invalid number of keys found, expected one.";
  struct Case {
    const char* text;
    DecodeError::Kind kind;
    const char* description;  // nullptr: any
  };
  // None or two known cases give a typeMismatch with the fixed message, and names are
  // case-sensitive, so ClearCard counts as none. Once the case is found, a null payload is
  // valueNotFound, a payload or value of another type is typeMismatch, and a missing inner key is
  // keyNotFound.
  const Case cases[] = {
      {R"({"clearCard":{"copies":1},"partial":{"verified":1,"required":2}})",
       DecodeError::Kind::typeMismatch, kInvalid},
      {R"({})", DecodeError::Kind::typeMismatch, kInvalid},
      {R"({"ClearCard":{"copies":1}})", DecodeError::Kind::typeMismatch, kInvalid},
      {R"({"notSafe":{"_0":{"cardChanged":{},"nothingVerified":{}}}})",
       DecodeError::Kind::typeMismatch, kInvalid},
      {R"({"notSafe":{"_0":{}}})", DecodeError::Kind::typeMismatch, kInvalid},
      {R"({"notSafe":{"_0":{"cardChanged":null}}})", DecodeError::Kind::valueNotFound, nullptr},
      {R"({"notSafe":{"_0":{"cardChanged":[]}}})", DecodeError::Kind::typeMismatch, nullptr},
      {R"({"clearCard":null})", DecodeError::Kind::valueNotFound, nullptr},
      {R"({"clearCard":{}})", DecodeError::Kind::keyNotFound, nullptr},
      {R"({"clearCard":{"copies":"2"}})", DecodeError::Kind::typeMismatch, nullptr},
      {R"({"partial":{"verified":1}})", DecodeError::Kind::keyNotFound, nullptr},
      {R"({"notSafe":{}})", DecodeError::Kind::keyNotFound, nullptr},
      {R"({"notSafe":{"_0":{"driveLost":{"copies":[1,"2"]}}}})", DecodeError::Kind::typeMismatch,
       nullptr},
      {R"({"notSafe":{"_0":{"mismatch":{"_0":[{"sourcePath":"A"}]}}}})",
       DecodeError::Kind::keyNotFound, nullptr},
      {R"("clearCard")", DecodeError::Kind::typeMismatch, nullptr},
  };
  for (const auto& c : cases) {
    try {
      readVerdict(c.text);
      ADD_FAILURE() << "read " << c.text;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.text << ": " << e.what();
      if (c.description) {
        EXPECT_STREQ(e.what(), c.description) << c.text;
      }
    }
  }
}

TEST(RunSummaryJson, WritesTwentyKeysInFieldOrderAndReadsBack) {
  const RunSummary s = sampleRunSummary();
  const json::Value v = toJson(s);
  std::vector<std::string> keys;
  // Iteration order is the order of writing, so this comparison also catches a key that has moved.
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> expected = {
      "jobId",          "verdict",        "requiredCopies", "media",       "bytes",
      "copied",         "alreadyPresent", "helpersSkipped", "junkSkipped", "verifiedCopies",
      "waitingCopies",  "lostCopies",     "sameDiskGroups", "failed",      "cardCountBefore",
      "cardCountAfter", "cardUntouched",  "dateFallbacks",  "clipGaps",    "bytesCopied"};
  EXPECT_EQ(keys, expected);
  // Large counts must appear as plain integers, without an exponent or a decimal point.
  EXPECT_EQ(v["bytes"].dump(), "12000000000");
  EXPECT_EQ(v["clipGaps"].dump(), R"([{"first":12,"last":14,"digits":4}])");
  EXPECT_EQ(runSummaryFromJson(json::parse(json::writeCompact(v))), s);
  EXPECT_EQ(runSummaryFromJson(json::parse(json::writePretty(v))), s);
}

TEST(RunSummaryJson, EveryKeyIsRequiredAndTyped) {
  const json::Value full = toJson(sampleRunSummary());
  // Each of the twenty keys is broken in three ways, making 60 decodes, each with the other
  // nineteen keys intact.
  for (auto it = full.begin(); it != full.end(); ++it) {
    const std::string key = it.key();
    json::Value missing = full;
    missing.erase(key);
    json::Value null = full;
    // Null is an error for these keys and differs from a missing key by its kind. The optional
    // keys of a plan report treat both as absent.
    null[key] = nullptr;
    json::Value wrong = full;
    // A string value is replaced by a number and anything else by a string, so the replacement
    // never has the original's type.
    wrong[key] = it.value().is_string() ? json::Value(1) : json::Value("x");
    for (const auto& [value, kind] : {std::pair{missing, DecodeError::Kind::keyNotFound},
                                      std::pair{null, DecodeError::Kind::valueNotFound},
                                      std::pair{wrong, DecodeError::Kind::typeMismatch}}) {
      try {
        runSummaryFromJson(value);
        ADD_FAILURE() << "read a summary with a bad " << key;
      } catch (const DecodeError& e) {
        EXPECT_EQ(e.kind, kind) << key << ": " << e.what();
        // Stops the test here if the path is empty, because calling front() on an empty path would
        // be undefined.
        ASSERT_FALSE(e.codingPath.empty());
        EXPECT_EQ(e.codingPath.front(), key);
      }
    }
  }
}
