/*
 * Checks the journal a backup job keeps as JSON, from its encoding to what later runs do with
 * journals left behind. The store tests save journals beside an attached and a detached copy, run
 * collectPlaced, replay and recover, and compare journals, manifests or a hash of the whole tree.
 * Replay belongs before recovery: it moves placed records into the manifest, and recovery then
 * drops the ones found there. The encoder tests hold the encoder that reuses kept texts to the
 * plain encoder's bytes after each change. The last tests cover made, which notes files by
 * identity while their names are listed.
 */
#include "engine/backup/store/job_journal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/store/journal_fixture.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/log.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// Gathers log lines for as long as it lives. The sink holds this object's address, so the
// destructor puts an empty sink in its place before the members go; a line logged later would
// otherwise reach a dead vector. The mutex guards lines should several threads log at once, and it
// also keeps the object from being copied away from that address.
struct LogCapture {
  LogCapture() {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    });
  }
  ~LogCapture() { setLogSink({}); }
  std::mutex mutex;
  std::vector<std::string> lines;
};

const char* placedBody =
    R"("copyRoot":"\/c","sha256":"ab","path":"a","size":1,"camera":"Cam","runId":"r",)"
    R"("originalName":"a")";

// Wraps one placed record in a journal that is otherwise complete, so a case fails or passes on
// extra alone. The extra text must bring its own leading comma, because placedBody ends right
// after a pair, and it carries the captureDate, which placedBody leaves out.
std::string withPlaced(const std::string& extra) {
  return std::string(R"({"jobId":"j","placed":[{)") + placedBody + extra + "}]}";
}

}  // namespace

TEST(JobJournalJson, CompactFormWithKeysInOrderAndDatesSince2001) {
  JobJournal journal;
  journal.jobId = "20240503-101500-abcdef12";
  journal.partials = {"/media/me/C1/2024/A.JPG.vessik-partial"};
  JournalPlaced record;
  record.copyRoot = "/media/me/C1";
  record.sha256 = "ab";
  record.path = "2024/A.JPG";
  record.size = 3;
  // The count starts at 2001-01-01 UTC: 8523 days and 36900 seconds come to 736424100, which is
  // 2024-05-03 10:15:00. The half second is exact in binary, so it prints as .5 with no tail of
  // digits.
  record.captureDate = Date::fromReference(736424100.5);
  record.camera = "Cam";
  record.runId = "r";
  record.originalName = "A.JPG";
  journal.placed = {record};
  // Slashes are written as \/, and the fingerprint, volume, drives and made that this journal
  // lacks leave no key behind, not even a null. finished is written even when false.
  EXPECT_EQ(encodeJobJournal(journal),
            R"({"jobId":"20240503-101500-abcdef12",)"
            R"("partials":["\/media\/me\/C1\/2024\/A.JPG.vessik-partial"],)"
            R"("placed":[{"copyRoot":"\/media\/me\/C1","sha256":"ab","path":"2024\/A.JPG",)"
            R"("size":3,"captureDate":736424100.5,"camera":"Cam","runId":"r",)"
            R"("originalName":"A.JPG"}],"finished":false})");
  EXPECT_EQ(decodeJobJournal(encodeJobJournal(journal)), journal);

  journal.placed[0].fingerprint = "fp";
  journal.finished = true;
  EXPECT_EQ(decodeJobJournal(encodeJobJournal(journal)), journal);
  // The drive is named twice, in the record and in the journal's map from copy root to volume, and
  // both have to survive the round trip.
  journal.placed[0].volume = "uuid-1";
  journal.drives = {{"/media/me/C1", "uuid-1"}};
  EXPECT_EQ(decodeJobJournal(encodeJobJournal(journal)), journal);
  journal.made = {{journal.partials.empty() ? "/p" : journal.partials[0], "12:34"}};
  EXPECT_EQ(decodeJobJournal(encodeJobJournal(journal)), journal);
}

// Each text differs from a readable journal in one respect, which shows where the reader is
// lenient. Lists and finished may be missing or null, and unknown keys are passed over, but jobId
// must be text. One value of the wrong type, even deep inside a placed record, makes the whole
// journal unreadable instead of losing just that record.
TEST(JobJournalJson, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"only a job id", R"({"jobId":"j"})", true},
      {"nulls read as empty", R"({"jobId":"j","partials":null,"placed":null,"finished":null})",
       true},
      {"keys in another order, unknown keys",
       R"({"finished":true,"x":{},"placed":[],"partials":["\/p"],"jobId":"j"})", true},
      {"a placed record", withPlaced(R"(,"captureDate":736424100)"), true},
      {"null fingerprint", withPlaced(R"(,"captureDate":1,"fingerprint":null)"), true},
      {"a record naming its drive", withPlaced(R"(,"captureDate":1,"volume":"u")"), true},
      {"the job's drives", R"({"jobId":"j","drives":{"\/c":"u"}})", true},
      {"a drive not text", R"({"jobId":"j","drives":{"\/c":1}})", false},
      {"not JSON", "journal", false},
      {"truncated", R"({"jobId":"j","partials":["\/a)", false},
      {"empty", "", false},
      {"a list", "[]", false},
      {"no job id", R"({"partials":[]})", false},
      {"null job id", R"({"jobId":null})", false},
      {"numeric job id", R"({"jobId":7})", false},
      {"partials not a list", R"({"jobId":"j","partials":"\/a"})", false},
      {"a partial not text", R"({"jobId":"j","partials":[1]})", false},
      {"finished as text", R"({"jobId":"j","finished":"yes"})", false},
      {"placed record without camera",
       R"({"jobId":"j","placed":[{"copyRoot":"\/c","sha256":"ab","path":"a","size":1,)"
       R"("captureDate":1,"runId":"r","originalName":"a"}]})",
       false},
      {"ISO 8601 capture date", withPlaced(R"(,"captureDate":"2024-05-03T10:15:00Z")"), false},
      {"size as text", withPlaced(R"(,"captureDate":1,"size":"1")"), false},
  };
  for (const auto& c : cases) {
    bool readable = true;
    // Text that is not JSON at all must surface as the same DecodeError as a wrong field, so that
    // callers need only one handler; an unrelated exception would fail the test.
    try {
      decodeJobJournal(c.text);
    } catch (const json::DecodeError&) {
      readable = false;
    }
    EXPECT_EQ(readable, c.readable) << c.name;
  }
  JobJournal bare = decodeJobJournal(R"({"jobId":"j","partials":null})");
  EXPECT_EQ(bare, (JobJournal{"j", {}, {}, false, {}}));
}

TEST(JobJournal, SaveSwallowsEveryFailure) {
  test::JournalFixture f;
  LogCapture log;
  // This job id would put the file outside the journals folder, so nothing may be written.
  JobJournal{"../escape", {}, {}, false, {}}.save(f.journals);
  // The byte 0xff is not valid UTF-8, so this journal fails in the encoder, before there is any
  // text to write.
  JobJournal{"bad-text", {"/a\xff.vessik-partial"}, {}, false, {}}.save(f.journals);
  test::writeFile(f.dir / "blocker", "x");
  // Here the folder given is a regular file, so the failure comes from the file system.
  JobJournal{"blocked", {}, {}, false, {}}.save(f.dir / "blocker");
  EXPECT_TRUE(fs::is_empty(f.journals));
  EXPECT_FALSE(fs::exists(f.dir / "escape.json"));
  // Each of the three failed saves is swallowed but leaves one line in the log, the only trace a
  // caller gets.
  EXPECT_EQ(log.lines.size(), 3u);

  // Neither new nor Journal exists yet: save makes the missing folders itself, so a first run
  // needs no preparation.
  JobJournal{"fresh", {}, {}, false, {}}.save(f.dir / "new/Journal");
  EXPECT_EQ(f.journal("../new/Journal/fresh.json"), (JobJournal{"fresh", {}, {}, false, {}}));
}

// An empty folder and a missing one are both ordinary states, met before any job has saved a
// journal. The tree hash shows that no call writes anything, and the last check that the missing
// folder is not created by looking into it.
TEST(JobJournal, NothingToDoWithoutJournals) {
  test::JournalFixture f;
  for (const fs::path& folder : {f.journals, f.dir / "missing"}) {
    std::string before = test::treeHash(f.dir.path());
    EXPECT_TRUE(JobJournal::collectPlaced(folder, f.filter).empty());
    JobJournal::replay(folder, f.filter);
    JobJournal::recover(folder, "current", f.filter);
    EXPECT_EQ(test::treeHash(f.dir.path()), before);
  }
  EXPECT_FALSE(fs::exists(f.dir / "missing"));
}

TEST(JobJournal, UnreadableJournalsAreLeftAloneAndAddNothing) {
  test::JournalFixture f;
  JournalPlaced record = f.placed(f.attached, "2024/A.JPG", "photo");
  std::string partial = (f.attached / "2024/B.JPG.vessik-partial").string();
  test::writeFile(partial, "half");
  // The whole journal would have visible effects if it were read: replay would put the record into
  // the manifest and recovery would delete the partial. The damaged forms below are cut from it,
  // so reading any part of them leniently would change the tree hash.
  std::string goodPlaced = encodeJobJournal(JobJournal{"x", {partial}, {record}, false, {}});
  const std::vector<std::string> unreadable = {
      "not json",
      goodPlaced.substr(0, goodPlaced.size() / 2),
      R"({"partials":[")" + partial + R"("]})",  // no job id
      R"({"jobId":null,"partials":[")" + partial + R"("]})",
      [&] {
        // Removes one required field and leaves valid JSON, so the refusal comes from the reading
        // rules and not from the parser.
        std::string text = goodPlaced;
        auto at = text.find(R"("camera":"Cam",)");
        return text.erase(at, std::string(R"("camera":"Cam",)").size());
      }(),
  };
  for (std::size_t i = 0; i < unreadable.size(); ++i) {
    test::writeFile(f.journals / ("old" + std::to_string(i) + ".json"), unreadable[i]);
  }
  std::string before = test::treeHash(f.dir.path());
  EXPECT_TRUE(JobJournal::collectPlaced(f.journals, f.filter).empty());
  JobJournal::replay(f.journals, f.filter);
  JobJournal::recover(f.journals, "current", f.filter);
  EXPECT_EQ(test::treeHash(f.dir.path()), before);
}

// Six records cover what can have become of a placed file. Only intact and recorded still match
// their files on the attached copy, so only these two reach the manifest; recovery then keeps
// nothing but the record of the detached copy.
TEST(JobJournal, ReplayRecordsIntactPlacedFilesOnceAndRecoveryDropsAttachedRecords) {
  test::JournalFixture f;
  JournalPlaced intact = f.placed(f.attached, "2024/A.JPG", "photo");
  JournalPlaced recorded = f.placed(f.attached, "2024/B.JPG", "already in the manifest");
  JournalPlaced resized = f.placed(f.attached, "2024/C.JPG", "short");
  // The record was made for the shorter content, so the size on disk no longer matches it and the
  // file does not count as the one placed.
  test::writeFile(f.attached / "2024/C.JPG", "grown since");
  JournalPlaced missing = f.placed(f.attached, "2024/D.JPG", "never there", false);
  JournalPlaced escaping = f.placed(f.attached, "../outside.JPG", "outside");
  JournalPlaced away = f.placed(f.detached, "2024/E.JPG", "on the detached copy");
  // recorded is in the manifest from the start, so adding it again from the journal must not give
  // a second entry.
  Manifest::appendEntries({recorded.entry()}, f.attached);
  JobJournal{"old", {}, {intact, recorded, resized, missing, escaping, away}, false, {}}.save(
      f.journals);

  LogCapture log;
  std::string before = test::treeHash(f.dir.path());
  auto collected = JobJournal::collectPlaced(f.journals, f.filter);
  ASSERT_EQ(collected.size(), 1u);
  // The result is keyed by the copy's root and includes recorded, although the manifest already
  // holds it. The other four records add nothing, and the detached copy has no key of its own.
  EXPECT_EQ(collected.at(f.attached.string()),
            Manifest::withEntries({recorded.entry(), intact.entry()}));
  EXPECT_EQ(test::treeHash(f.dir.path()), before) << "collecting writes nothing";

  // Replay leaves the journal in place, so a second run meets the same records. It must end with
  // the same manifest, since a run may stop between replay and recovery.
  JobJournal::replay(f.journals, f.filter);
  JobJournal::replay(f.journals, f.filter);
  EXPECT_EQ(Manifest::load(f.attached), Manifest::withEntries({recorded.entry(), intact.entry()}));
  EXPECT_FALSE(fs::exists(Manifest::fileURL(f.detached)));
  EXPECT_FALSE(fs::exists(f.dir / "vessik-manifest.json"));
  EXPECT_FALSE(log.lines.empty()) << "the path leading outside is logged";

  // Recovery marks the journal finished and drops the records it has no more use for, including
  // the resized, missing and escaping ones. The copy that was away may come back, so its record
  // stays for a later replay.
  JobJournal::recover(f.journals, "current", f.filter);
  EXPECT_EQ(f.journal("old.json"), (JobJournal{"old", {}, {away}, true, {}}));
  EXPECT_FALSE(fs::exists(f.journals / "old.lock"));
}

// A record is the only trace of a placed file until the manifest has it, so recovery may not drop
// it just because the copy is attached. It goes when the manifest holds its entry or when its file
// is not there.
TEST(JobJournal, RecoveryKeepsARecordOfAnAttachedCopyUntilItsManifestHoldsIt) {
  test::JournalFixture f;
  struct Record {
    JournalPlaced record;
    bool kept;
  };
  const Record records[] = {
      {f.placed(f.attached, "2024/A.JPG", "not recorded yet"), true},
      {f.placed(f.attached, "2024/B.JPG", "recorded"), false},
      {f.placed(f.attached, "2024/C.JPG", "never there", false), false},
      {f.placed(f.detached, "2024/D.JPG", "on the detached copy"), true},
  };
  Manifest::appendEntries({records[1].record.entry()}, f.attached);
  JobJournal old{"old", {}, {}, false, {}};
  JobJournal expected{"old", {}, {}, true, {}};
  // The records kept go into expected in the order they were saved, because the comparison of
  // journals covers order too.
  for (const Record& r : records) {
    old.placed.push_back(r.record);
    if (r.kept) expected.placed.push_back(r.record);
  }
  old.save(f.journals);

  // As after a replay that could not write the manifest.
  JobJournal::recover(f.journals, "current", f.filter);
  EXPECT_EQ(f.journal("old.json"), expected);

  // The recovery above has already marked the journal finished, yet replay still takes its
  // records. A.JPG now reaches the manifest, so the next recovery drops it and only the record of
  // the detached copy is left.
  JobJournal::replay(f.journals, f.filter);
  JobJournal::recover(f.journals, "current", f.filter);
  EXPECT_EQ(f.journal("old.json"), (JobJournal{"old", {}, {records[3].record}, true, {}}));
}

// One journal is unfinished and the other finished, and both are read. Their equal records must
// merge, or the file would stand in the manifest twice.
TEST(JobJournal, TwoJournalsPlacingOneFileGiveOneEntry) {
  test::JournalFixture f;
  JournalPlaced record = f.placed(f.attached, "A.JPG", "photo");
  JobJournal{"one", {}, {record}, false, {}}.save(f.journals);
  JobJournal{"two", {}, {record}, true, {}}.save(f.journals);
  auto collected = JobJournal::collectPlaced(f.journals, f.filter);
  EXPECT_EQ(collected.at(f.attached.string()).entries, std::vector{record.entry()});
}

TEST(JobJournal, RecoveryDeletesPartialsOnAttachedCopiesOnly) {
  test::JournalFixture f;
  struct Partial {
    std::string path;
    bool onDisk;
    bool deleted;  // gone from disk afterwards
    bool kept;     // still listed afterwards
  };
  const std::string a = f.attached.string();
  // The rows fall into three groups. A partial on the attached copy is deleted if present and
  // unlisted either way, even when its folder is gone. One on the detached copy, or one that could
  // not be deleted, stays listed for a later try. A name without the partial suffix, with .. in
  // its path or not absolute is dropped from the list, but no file is touched, so a damaged
  // journal cannot make recovery delete a finished photo.
  const std::vector<Partial> partials = {
      {a + "/2024/A.JPG.vessik-partial", true, true, false},
      {a + "/2024/gone.JPG.vessik-partial", false, false, false},
      {f.detached.string() + "/2024/B.JPG.vessik-partial", true, false, true},
      {a + "/no-such-folder/C.JPG.vessik-partial", false, false, false},
      {a + "/no-such-folder/deeper/F.JPG.vessik-partial", false, false, false},
      {f.detached.string() + "/no-such-folder/G.JPG.vessik-partial", false, false, true},
      {a + "/2024/stuck.JPG.vessik-partial", false, false, true},  // cannot be deleted: a folder
      {a + "/2024/finished.JPG", true, false, false},
      {a + "/2024/../2024/D.JPG.vessik-partial", true, false, false},
      {"relative/E.JPG.vessik-partial", false, false, false},
  };
  // The file inside turns the partial's name into a folder that is not empty, which a plain remove
  // refuses, so its name has to stay listed.
  test::writeFile(a + "/2024/stuck.JPG.vessik-partial/inside", "bytes");
  JobJournal old{"old", {}, {}, false, {}};
  for (const auto& p : partials) {
    if (p.onDisk) test::writeFile(p.path, "bytes");
    old.partials.push_back(p.path);
  }
  old.save(f.journals);

  JobJournal::recover(f.journals, "current", f.filter);
  JobJournal expected{"old", {}, {}, true, {}};
  for (const auto& p : partials) {
    if (p.onDisk) {
      // Only rows that put a file on disk are checked here; the others had nothing that could be
      // deleted.
      EXPECT_EQ(fs::exists(p.path), !p.deleted) << p.path;
    }
    if (p.kept) expected.partials.push_back(p.path);
  }
  EXPECT_EQ(f.journal("old.json"), expected);
}

// Another process may still be writing this job's files. The partial lies on the attached copy,
// where recovery would delete it for any other job id, and finished must stay false, so an
// unchanged journal shows that the file was passed over.
TEST(JobJournal, RecoveryNeverOpensTheCurrentJobsJournal) {
  test::JournalFixture f;
  std::string partial = (f.attached / "A.JPG.vessik-partial").string();
  test::writeFile(partial, "being written");
  JobJournal current{"current", {partial}, {}, false, {}};
  current.save(f.journals);
  JobJournal::recover(f.journals, "current", f.filter);
  EXPECT_TRUE(fs::exists(partial));
  EXPECT_EQ(f.journal("current.json"), current);
}

// With no partials and no records left there is nothing for a later run to do, so the journal is
// removed instead of being rewritten as finished. The second recovery runs on the emptied folder
// and must not leave a lock file behind.
TEST(JobJournal, AJournalThatKeepsNothingIsDeleted) {
  test::JournalFixture f;
  test::writeFile(f.journals / "bare.json", R"({"jobId":"bare"})");
  JobJournal::recover(f.journals, "current", f.filter);
  EXPECT_TRUE(fs::is_empty(f.journals)) << "journal and lock file gone";
  JobJournal::recover(f.journals, "current", f.filter);
  EXPECT_TRUE(fs::is_empty(f.journals));
}

// The job id inside a journal is only data. If recovery built the file name from it, this one
// would be written outside the journals folder and odd.json would never be marked finished.
TEST(JobJournal, RecoveryRewritesTheFileItReadWhateverJobIdItHolds) {
  test::JournalFixture f;
  // A partial on the detached copy has to be kept, so the journal is rewritten; with nothing to
  // keep it would be deleted and the test would show nothing.
  std::string partial = (f.detached / "A.JPG.vessik-partial").string();
  JobJournal odd{"../../escape", {partial}, {}, false, {}};
  test::writeFile(f.journals / "odd.json", encodeJobJournal(odd));
  JobJournal::recover(f.journals, "current", f.filter);
  odd.finished = true;
  EXPECT_EQ(f.journal("odd.json"), odd);
  EXPECT_FALSE(fs::exists(f.dir / "escape.json"));
}

// The journal is written straight from its records; its bytes must stay those of the general
// compact writer, which every reader of earlier journals reads.
TEST(JobJournalJson, TheStreamedEncoderWritesTheGeneralWritersBytes) {
  JournalPlaced plain;
  plain.copyRoot = "/media/me/C1";
  plain.sha256 = std::string(64, 'a');
  plain.path = "2024/A.JPG";
  plain.size = 3;
  plain.captureDate = Date::fromReference(736424100.5);
  plain.camera = "Cam";
  plain.runId = "r";
  plain.originalName = "A.JPG";
  // Gathers texts that need care in JSON: quotes, backslashes, a tab, a control character,
  // two-byte and four-byte UTF-8 and an empty camera. The size is negative and too large for 32
  // bits.
  JournalPlaced odd = plain;
  odd.copyRoot = "/media/caf\xc3\xa9/\"q\"\\";
  odd.path = "tab\there/\xf0\x9f\x93\xb7.heic";
  odd.size = -9'000'000'000'000;
  odd.captureDate = Date::fromReference(0);
  odd.camera = "";
  odd.fingerprint = "fp/\x01";
  JournalPlaced named = plain;
  named.volume = "uuid-1";
  JournalPlaced whole = plain;
  whole.captureDate = Date::fromReference(-1.5e-7);
  whole.size = 0;
  // Dates the writer spells in each of its forms: whole, with a fraction, with an exponent.
  JournalPlaced dated = plain;
  std::vector<JournalPlaced> dates;
  for (double seconds : {736424100.0, 736424100.123456789, -978307200.25, 1e-7, 5e-324, 1e21, -1e22,
                         123456789012345680.0, 0.1, 1.0 / 3}) {
    dated.captureDate = Date::fromReference(seconds);
    dates.push_back(dated);
  }
  // Between them the journals hold each list and map both empty and filled, since the commas and
  // the optional keys are where a hand-written encoder goes wrong first. Drives and made have
  // quotes in their keys as well as in their values.
  const JobJournal journals[] = {
      {"j", {}, {}, false, {}},
      {"20240503-101500-abcdef12",
       {"/media/me/C1/2024/A.JPG.vessik-partial", "/x"},
       {plain},
       true,
       {}},
      {"j", {"/a"}, {odd, plain, whole}, false, {}},
      {"j", {}, {whole}, true, {}},
      {"j", {"/a"}, {named, plain}, false, {{"/media/me/C1", "uuid-1"}, {"/\"q\"", "u\\2"}}},
      {"j", {"/a", "/b\"c"}, {}, false, {}, {{"/a", "12:34"}, {"/b\"c", "5:6"}}},
      {"dates", {}, dates, false, {}},
  };
  for (const JobJournal& journal : journals) {
    EXPECT_EQ(encodeJobJournal(journal), json::writeCompact(toJson(journal))) << journal.jobId;
  }
  // Some values have no JSON form: a text that is not UTF-8 and a date that is not a number. The
  // encoder throws on both, so a broken journal never comes out as text.
  JobJournal bad{"j", {"\xff"}, {}, false, {}};
  EXPECT_THROW(encodeJobJournal(bad), json::JsonError);
  bad = JobJournal{"j", {}, {plain}, false, {}};
  bad.placed[0].captureDate = Date{std::nan("")};
  EXPECT_THROW(encodeJobJournal(bad), json::JsonError);
}

// A job's saves in turn, each encoded with the texts the one before kept: every save reads back as
// its journal, as the plain encoding spells it, whatever was added, removed or changed since.
TEST(JobJournalJson, KeptTextsFollowTheRecords) {
  const auto record = [](int n) {
    JournalPlaced r;
    r.copyRoot = "/media/me/C1";
    r.sha256 = std::string(64, static_cast<char>('a' + n % 6));
    r.path = "2024/IMG_" + std::to_string(n) + ".JPG";
    r.size = n;
    r.captureDate = Date::fromReference(736424100.5 + n);
    r.camera = "Cam";
    r.runId = "r";
    r.originalName = "IMG_" + std::to_string(n) + ".JPG";
    return r;
  };
  JobJournal journal{"j", {"/a.vessik-partial"}, {}, false, {}};
  // kept and text live through the whole test, so each step starts from what the step before left.
  // The order of the steps matters: a step moved or taken out changes what the later ones check.
  JournalTexts kept;
  std::string text;
  const auto saves = [&](const char* step) {
    encodeJobJournal(journal, text, kept);
    EXPECT_EQ(text, encodeJobJournal(journal)) << step;
    EXPECT_EQ(decodeJobJournal(text), journal) << step;
  };
  saves("empty");
  for (int n = 0; n < 5; ++n) journal.placed.push_back(record(n));
  saves("five added");
  journal.placed.push_back(record(5));
  saves("one more");
  // Takes records 1 and 2 out of six, leaving 0, 3, 4 and 5. The kept texts behind the gap now
  // belong to records at lower positions.
  journal.placed.erase(journal.placed.begin() + 1, journal.placed.begin() + 3);
  saves("two taken by a manifest");
  // Position 1 holds record 3 after the removal; its size goes from 3 to 99 while its texts stay
  // the same.
  journal.placed[1].size = 99;
  saves("a size changed");
  journal.placed[0].fingerprint = "fp";
  journal.placed.back().volume = "uuid-1";
  saves("first and last changed");
  journal.placed.insert(journal.placed.begin(), record(2));
  saves("one put back in front");
  // Changes that keep every byte of the record's texts and move them between fields, or that a
  // date's or an absent text's spelling alone tells.
  JournalPlaced odd = record(7);
  odd.copyRoot = "/media/caf\xc3\xa9/\"q\"\\";
  odd.path = "tab\there/\xf0\x9f\x93\xb7.heic";
  odd.camera = "";
  journal.placed.push_back(odd);
  saves("odd names");
  // The changes build on one another in the last record. The first moves the final c of the path
  // into the empty camera and the second moves it back, so the joined texts keep the same bytes
  // and only the field borders tell. The next ones go from an absent fingerprint to an empty one,
  // then to an empty volume and back to absent, as empty and absent are encoded differently.
  const std::vector<std::function<void(JournalPlaced&)>> changes = {
      [](JournalPlaced& r) {
        r.camera = r.path.substr(r.path.size() - 1);
        r.path.pop_back();
      },
      [](JournalPlaced& r) {
        r.path += r.camera;
        r.camera = "";
      },
      [](JournalPlaced& r) { r.fingerprint = ""; },
      [](JournalPlaced& r) {
        r.fingerprint.reset();
        r.volume = "";
      },
      [](JournalPlaced& r) { r.volume.reset(); },
      [](JournalPlaced& r) { r.captureDate = Date::fromReference(0); },
      [](JournalPlaced& r) { r.captureDate = Date::fromReference(1e-7); },
      [](JournalPlaced& r) { r.size = -r.size; },
  };
  for (std::size_t c = 0; c < changes.size(); ++c) {
    changes[c](journal.placed.back());
    saves(("odd record, change " + std::to_string(c)).c_str());
  }
  journal.placed.push_back(record(3));
  journal.placed.back().captureDate = Date{std::nan("")};
  // The throw may come after some texts have been taken over into kept. Once the bad record is
  // replaced, the next save must still be right with the same kept.
  EXPECT_THROW(encodeJobJournal(journal, text, kept), json::JsonError);
  journal.placed.back() = record(3);
  saves("after a failed save");
  journal.placed.clear();
  saves("all taken");
}

// The listed names and made files the same way, as a job lists names ahead, notes the files it
// made and drops the names whose files moved: odd names, names leaving from the middle, an
// identity noted again, names added before those kept.
TEST(JobJournalJson, KeptTextsFollowTheNamesAndMadeFiles) {
  JobJournal journal{"j", {}, {}, false, {{"/media/me/C1", "uuid-1"}}};
  JournalTexts kept;
  std::string text;
  const auto saves = [&](const char* step) {
    encodeJobJournal(journal, text, kept);
    EXPECT_EQ(text, encodeJobJournal(journal)) << step;
    EXPECT_EQ(text, json::writeCompact(toJson(journal))) << step;
    EXPECT_EQ(decodeJobJournal(text), journal) << step;
  };
  const auto name = [](const std::string& stem) {
    return "/media/me/C1/" + stem + ".vessik-partial";
  };
  const std::vector<std::string> odd = {name("with spaces"), name("caf\xc3\xa9 \xf0\x9f\x93\xb7"),
                                        name("\"quoted\""),  name("back\\slash"),
                                        name("tab\there"),   name("a/b/c")};
  saves("empty");
  for (const std::string& partial : odd) journal.partials.push_back(partial);
  saves("odd names listed");
  // made is sorted by name, not by the order of noting. With the names at 0, 2 and 4 noted first,
  // the names at 1, 3 and 5 then fall between entries whose texts are already kept.
  for (std::size_t i = 0; i < odd.size(); i += 2) journal.made[odd[i]] = std::to_string(i) + ":1";
  saves("every other one made");
  for (std::size_t i = 1; i < odd.size(); i += 2)
    journal.made[odd[i]] = "born:" + std::to_string(i);
  saves("the others made, between those kept");
  journal.partials.erase(journal.partials.begin() + 2);
  journal.made.erase(odd[2]);
  saves("one moved from the middle");
  // This name was noted as born:3, so only the value changes while key and position stay.
  journal.made[odd[3]] = "7:8";
  saves("one noted again");
  // The digit 0 sorts before the first letters of the names still in made, and the quoted name
  // that would come earlier has just been erased, so this entry lands in front of all those kept.
  journal.partials.push_back(name("0 before all"));
  journal.made[name("0 before all")] = "9:9";
  journal.partials.push_back(odd[2]);
  saves("listed again at the end, one made");
  // The old first name gets longer in place, and its former text then returns as a new entry
  // before it, so the same bytes are wanted again at another position.
  journal.partials.front() += "x";
  journal.partials.insert(journal.partials.begin(), odd[0]);
  saves("one changed in place, one put back in front");
  journal.partials.push_back("\xff");
  EXPECT_THROW(encodeJobJournal(journal, text, kept), json::JsonError);
  journal.partials.pop_back();
  // A made file's key fails like a listed name, but in a later part of the journal, after the
  // names have been encoded. The two failures follow each other with no good save between them.
  journal.made[name("\xfe")] = "1:1";
  EXPECT_THROW(encodeJobJournal(journal, text, kept), json::JsonError);
  journal.made.erase(name("\xfe"));
  saves("after failed saves");
  journal.made.clear();
  saves("no made files");
  journal.made[odd[1]] = "1:1";
  saves("a made file again");
  journal.partials.clear();
  // Clearing the list does not touch made by itself; this call drops the entries whose names are
  // no longer listed, here all of them.
  journal.forgetUnlistedMade();
  saves("all moved");
}

// A running job's saves in turn, each from the texts the save before kept, while the journal
// changes between them as a run changes it: names listed ahead and one at a time, files noted as
// made and forgotten through spare entries, records written over spare ones, a record renamed at
// its move or dropped when its move fails, records taken by a manifest; then every field of a kept
// record, name or made file changed alone in place, also to a text of the same length. Each save
// is the journal encoded afresh, byte for byte.
TEST(JobJournalJson, EverySaveFromKeptTextsIsTheJournalEncodedAfresh) {
  const std::vector<std::string> roots = {"/media/me/C1", "/media/caf\xc3\xa9/\"B\"\\"};
  JobJournal journal{
      "20240503-101500-abcdef12", {}, {}, false, {{roots[0], "uuid-1"}, {roots[1], "uuid-2"}}};
  JournalTexts kept;
  std::string text;
  // Numbers the saves, because the same descriptions come back in every batch and would not tell
  // which one failed.
  int step = 0;
  const auto save = [&](const std::string& what) {
    encodeJobJournal(journal, text, kept);
    EXPECT_EQ(text, encodeJobJournal(journal)) << step << ": " << what;
    EXPECT_EQ(text, json::writeCompact(toJson(journal))) << step << ": " << what;
    ++step;
  };
  const auto stem = [](int n) {
    static const char* const odd[] = {
        "IMG_", "a \"q\" ", "back\\slash ", "tab\t", "caf\xc3\xa9 \xf0\x9f\x93\xb7 ", "a/b/"};
    return odd[n % 6] + std::to_string(n);
  };
  const auto partialOf = [&](int copy, int n) {
    return roots[copy] + "/2024/" + stem(n) + ".JPG.vessik-partial";
  };
  // Derives every field from n, so the same n gives an equal entry wherever it is asked for. Sixty
  // letters and the four digits of 1000 + n make a hash text of 64 characters. Every third camera
  // is empty and every fourth entry has a fingerprint, so neighbouring records differ in shape.
  const auto entryOf = [&](int n) {
    ManifestEntry entry;
    entry.sha256 = std::string(60, 'a') + std::to_string(1000 + n);
    entry.path = "2024/" + stem(n) + ".JPG";
    entry.size = 16384 + n;
    entry.captureDate = Date::fromReference(736424100.125 + n);
    entry.camera = n % 3 == 0 ? "" : "Cam";
    entry.runId = "20240503-101500-abcdef12";
    entry.originalName = stem(n) + ".JPG";
    if (n % 4 == 0) entry.fingerprint = "fp/" + std::to_string(n);
    return entry;
  };
  constexpr int perBatch = 5;
  // A batch lists five files on both copies, ten names in all: batch 1 lists numbers 5 to 9.
  const auto list = [&](int batch) {
    for (int n = batch * perBatch; n < (batch + 1) * perBatch; ++n) {
      for (int copy = 0; copy < 2; ++copy) journal.partials.push_back(partialOf(copy, n));
    }
  };
  std::vector<JournalPlaced> spareRecords;
  JobJournal::SpareMade spareMade;
  list(0);
  save("the first batch listed");
  for (int batch = 0; batch < 6; ++batch) {
    list(batch + 1);
    save("the next batch listed ahead");
    const int first = batch * perBatch;
    // The batch's last file on the second copy differed at its read-back: not noted, not moved.
    const int differed = first + perBatch - 1;
    for (int n = first; n < first + perBatch; ++n) {
      for (int copy = 0; copy < 2; ++copy) {
        // The third value is 0 for every third n, which makes noteMade fall back on the last one.
        // File 3 is noted as born:1003, while file 4 on the second copy becomes 104:8.
        const FileIdentity own{1, static_cast<std::uint64_t>(100 + n),
                               n % 3 == 0 ? 0u : static_cast<std::uint64_t>(7 + copy), 1000 + n};
        journal.noteMade(partialOf(copy, n), own, spareMade);
        // The file that differed has its identity noted by now; only its record is held back until
        // it is placed on its own.
        if (copy == 1 && n == differed) continue;
        JournalPlaced record;
        if (!spareRecords.empty()) {
          // A spare record still holds the texts of its former file, so assign has to overwrite
          // every field, including the optional ones, or the old fingerprint or volume would show
          // in the save.
          record = std::move(spareRecords.back());
          spareRecords.pop_back();
        }
        record.assign(roots[copy], entryOf(n),
                      n % 3 == 1 ? nullptr : &journal.drives.at(roots[copy]));
        journal.placed.push_back(std::move(record));
      }
    }
    // From the second batch on this has something to drop: the name that the batch before placed
    // on its own was unlisted only after that batch's last call.
    journal.forgetUnlistedMade(spareMade);
    save("the batch recorded and its files noted");
    // Nine of the ten names go. In the first batch these are files 0 to 4 on the first copy and 0
    // to 3 on the second, so a single name stays in front of the batch listed ahead.
    std::erase_if(journal.partials, [&](const std::string& partial) {
      for (int n = first; n < first + perBatch; ++n) {
        if (partial == partialOf(0, n) || (n != differed && partial == partialOf(1, n)))
          return true;
      }
      return false;
    });
    journal.forgetUnlistedMade(spareMade);
    save("the batch moved");
    // The file that differed is placed on its own: recorded, renamed at its move, and on every
    // other batch its move fails and its record goes.
    journal.placed.push_back(
        JournalPlaced::make(roots[1], entryOf(differed), journal.volumeOf(roots[1])));
    save("recorded before its move");
    if (batch % 2 == 0) {
      journal.placed.back().path = "2024/" + stem(differed) + "-1.JPG";
      save("renamed at its move");
    } else {
      journal.placed.pop_back();
      save("its move failed");
    }
    std::erase(journal.partials, partialOf(1, differed));
    save("placed on its own");
    // A partial name made one at a time (a retry), saved, then unlisted.
    journal.partials.push_back(partialOf(0, first) + "-2");
    save("a retry's name listed");
    std::erase(journal.partials, partialOf(0, first) + "-2");
    save("a retry's name unlisted");
    // Every other batch a manifest takes the records of one copy, then of both.
    if (batch % 2 == 1) {
      auto& placed = journal.placed;
      // Batch 1 takes the records of the first copy, batch 3 those of the second and batch 5 all
      // of them. The partition is stable, so the records that stay keep their order and only close
      // up.
      const auto taken = std::stable_partition(placed.begin(), placed.end(), [&](const auto& p) {
        return batch == 5 ? false : p.copyRoot != roots[batch == 1 ? 0 : 1];
      });
      for (auto record = taken; record != placed.end(); ++record) {
        // The records taken are moved out before the erase, and the following batches write over
        // them instead of making new ones.
        spareRecords.push_back(std::move(*record));
      }
      placed.erase(taken, placed.end());
      save("records taken by a manifest");
    }
  }
  list(9);
  // Batch 5 left no records, so these five are the whole list and the middle one is number 47. It
  // has a camera but no fingerprint or volume, which is what the table of changes starts from.
  for (int n = 45; n < 50; ++n) {
    journal.placed.push_back(JournalPlaced::make(roots[n % 2], entryOf(n), std::nullopt));
    journal.noteMade(partialOf(0, n), FileIdentity{1, 5, 6, 0}, spareMade);
  }
  save("records to change in place");

  // Each change alone, to the middle record, name and made file.
  const auto sameLength = [](std::string& text) { text.back() = text.back() == 'x' ? 'y' : 'x'; };
  // The order of the rows matters, since they all change the same record in turn: fingerprint and
  // volume are set before sameLength reaches into them, which would be undefined on an absent
  // value. The step of 1e-6 is small but not lost, because doubles near 1.7e9 lie about 2.4e-7
  // apart.
  const std::vector<std::pair<const char*, std::function<void(JournalPlaced&)>>> changes = {
      {"copyRoot", [&](JournalPlaced& r) { sameLength(r.copyRoot); }},
      {"sha256", [&](JournalPlaced& r) { sameLength(r.sha256); }},
      {"path", [&](JournalPlaced& r) { sameLength(r.path); }},
      {"path longer", [](JournalPlaced& r) { r.path += "/"; }},
      {"size", [](JournalPlaced& r) { ++r.size; }},
      {"captureDate", [](JournalPlaced& r) { r.captureDate.secondsSince1970 += 1e-6; }},
      {"camera", [&](JournalPlaced& r) { r.camera = r.camera.empty() ? "C" : ""; }},
      {"runId", [&](JournalPlaced& r) { sameLength(r.runId); }},
      {"originalName", [&](JournalPlaced& r) { sameLength(r.originalName); }},
      {"fingerprint set", [](JournalPlaced& r) { r.fingerprint = "fp"; }},
      {"fingerprint", [&](JournalPlaced& r) { sameLength(*r.fingerprint); }},
      {"fingerprint empty", [](JournalPlaced& r) { r.fingerprint = ""; }},
      {"fingerprint gone", [](JournalPlaced& r) { r.fingerprint.reset(); }},
      {"volume set", [](JournalPlaced& r) { r.volume = "uuid-9"; }},
      {"volume", [&](JournalPlaced& r) { sameLength(*r.volume); }},
      {"volume gone", [](JournalPlaced& r) { r.volume.reset(); }},
  };
  for (const auto& [field, change] : changes) {
    change(journal.placed[journal.placed.size() / 2]);
    save(std::string("a kept record's ") + field + " changed");
  }
  // After a swap every text is still known, but two stand at other positions, so finding a text
  // among those kept is not enough.
  std::swap(journal.placed.front(), journal.placed.back());
  save("two records swapped");
  sameLength(journal.partials[journal.partials.size() / 2]);
  save("a listed name changed");
  std::swap(journal.partials.front(), journal.partials.back());
  save("two names swapped");
  ASSERT_FALSE(journal.made.empty());
  // The middle entry was noted as 5:6 and becomes 5:x, with its key unchanged.
  sameLength(std::next(journal.made.begin(), journal.made.size() / 2)->second);
  save("a made file's identity changed");
  journal.placed.clear();
  journal.partials.clear();
  journal.forgetUnlistedMade(spareMade);
  save("all taken and moved");
}

// A record written over another, field by field, is the record made afresh: nothing of the one
// before stays, whichever texts and optional texts either has.
TEST(JobJournalJson, ARecordWrittenOverAnotherIsTheRecordMadeAfresh) {
  const auto entryWith = [](std::string path, std::optional<std::string> fingerprint) {
    ManifestEntry entry;
    entry.sha256 = std::string(64, 'c');
    entry.path = std::move(path);
    entry.size = 16384;
    entry.captureDate = Date::fromReference(736424100.123);
    entry.camera = "Cam";
    entry.runId = "20240503-101500-abcdef12";
    entry.originalName = "IMG_0001.JPG";
    entry.fingerprint = std::move(fingerprint);
    return entry;
  };
  struct Case {
    std::string root;
    ManifestEntry entry;
    std::optional<std::string> volume;
  };
  // Each row is written over the one before. Long texts follow short ones and short follow long,
  // so a leftover tail would show, and the optional texts go from absent to set, to empty and
  // back. The last row equals the first and must not show what came between.
  const Case cases[] = {
      {"/media/me/C1", entryWith("2024/A.JPG", std::nullopt), std::nullopt},
      {"/media/caf\xc3\xa9/\"q\"\\ with a long name, longer than any kept before it",
       entryWith(std::string(300, 'x') + "/\xf0\x9f\x93\xb7.heic", "fp/\x01"), "uuid-1"},
      {"/m", entryWith("a", std::nullopt), "uuid-2"},
      {"/m", entryWith("b", ""), std::nullopt},
      {"", entryWith("", "a fingerprint longer than a short text"), ""},
      {"/media/me/C1", entryWith("2024/A.JPG", std::nullopt), std::nullopt},
  };
  JournalPlaced written;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // assign takes the volume as a pointer, where null means absent; a pointer to an empty text,
    // as in the fifth row, must give an empty volume instead.
    written.assign(c.root, c.entry, c.volume ? &*c.volume : nullptr);
    EXPECT_EQ(written, JournalPlaced::make(c.root, c.entry, c.volume)) << i;
  }
}

// What a journal keeps of a file its job made, as journals have always spelled it, and only while
// the file's name is listed.
TEST(JobJournal, MadeFilesAreNotedByTheirIdentityWhileListed) {
  struct Case {
    FileIdentity identity;
    std::optional<std::string> noted;
  };
  // The second and third values make the note when both are nonzero. If either is 0 the last value
  // is used with born: in front, negative ones included, and if that is 0 too there is nothing to
  // tell the file by and no note is made. The largest 64-bit values need all their twenty digits.
  const Case cases[] = {
      {{1, 12, 34, 99}, "12:34"},
      {{0, 18446744073709551615u, 18446744073709551615u, 0},
       "18446744073709551615:18446744073709551615"},
      {{1, 12, 0, 1734400000123456789}, "born:1734400000123456789"},
      {{1, 0, 7, -5}, "born:-5"},
      {{1, 12, 0, 0}, std::nullopt},
  };
  // Noted afresh, and in the entries a journal forgot before, whatever they held.
  for (const bool reused : {false, true}) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      JobJournal journal{"j", {"/c/a.JPG.vessik-partial"}, {}, false, {}};
      JobJournal::SpareMade spare;
      if (reused) {
        JobJournal forgetting{"f", {}, {}, false, {}};
        // One spare entry is longer than anything noted below and one has a very short value, so
        // reuse is tried with texts that have to shrink and texts that have to grow.
        forgetting.made["/c/a longer name than any noted here.JPG.vessik-partial"] =
            "born:-1234567890123456789";
        forgetting.made["/c/b.JPG.vessik-partial"] = "1";
        forgetting.forgetUnlistedMade(spare);
        ASSERT_TRUE(forgetting.made.empty());
        ASSERT_EQ(spare.size(), 2u);
      }
      // A usable identity replaces this note, while one that gives nothing leaves it as it was.
      journal.made["/c/a.JPG.vessik-partial"] = "an earlier note";
      journal.noteMade("/c/a.JPG.vessik-partial", cases[i].identity, spare);
      // This name is not in partials and is noted all the same: noteMade does not look at the
      // list, and dropping unlisted names is left to forgetUnlistedMade.
      journal.noteMade("/c/b.JPG.vessik-partial", cases[i].identity, spare);
      const std::map<std::string, std::string> expected =
          cases[i].noted
              ? std::map<std::string, std::string>{{"/c/a.JPG.vessik-partial", *cases[i].noted},
                                                   {"/c/b.JPG.vessik-partial", *cases[i].noted}}
              : std::map<std::string, std::string>{{"/c/a.JPG.vessik-partial", "an earlier note"}};
      EXPECT_EQ(journal.made, expected) << i << (reused ? " reused" : "");
    }
  }

  for (const bool reused : {false, true}) {
    // The list is unsorted and holds /a twice, while made is sorted. /b is listed but was never
    // made, and /b2 and / only resemble listed names, so the match must be on whole names.
    JobJournal journal{"j", {"/d", "/b", "/a", "/a"}, {}, false, {}};
    for (const char* name : {"/a", "/b2", "/c", "/d", "/e", "/"}) journal.made[name] = "1:1";
    JobJournal::SpareMade spare;
    // Two of the six entries stay, so with a spare the first call hands over the other four.
    reused ? journal.forgetUnlistedMade(spare) : journal.forgetUnlistedMade();
    EXPECT_EQ(journal.made, (std::map<std::string, std::string>{{"/a", "1:1"}, {"/d", "1:1"}}));
    journal.partials.clear();
    reused ? journal.forgetUnlistedMade(spare) : journal.forgetUnlistedMade();
    EXPECT_TRUE(journal.made.empty());
    // No more kept than the journal held when it forgot them: the last two go.
    EXPECT_EQ(spare.size(), reused ? 4u : 0u);
  }
}

// A running job forgets the made files of its names once a batch, with thousands listed: what
// made keeps is exactly the listed names among its own, however many names there are, however
// they are spread among the listed ones, and with names listed twice; also with the table made in
// the room of the cases before.
TEST(JobJournal, MadeFilesOfManyNamesAreKeptExactlyWhileListed) {
  const auto name = [](int n) {
    return "/media/me/C1/2024/IMG_" + std::to_string(n) + ".JPG.vessik-partial";
  };
  struct Case {
    int listed;  // names 0, every, 2 * every, ... below this are listed
    int every;
    int made;    // names 0 .. made - 1 are noted as made
    bool twice;  // every listed name is listed again after all of them
  };
  // The sizes run from an empty list to thousands. With 600, 2, 600 the even names stay and 300
  // go; with 3000, 3, 1500 there are 1000 names listed but only 500 of them made; with 64, 64,
  // 4096 just name 0 is listed and 4095 entries go.
  const Case cases[] = {{0, 1, 40, false},     {1, 1, 1, false},       {8, 1, 9, false},
                        {16, 1, 16, true},     {17, 1, 40, false},     {600, 2, 600, false},
                        {3000, 3, 1500, true}, {5000, 1, 5000, false}, {64, 64, 4096, false}};
  // Shared by all cases, so a call may find it filled by a larger or a smaller one. What is left
  // in it must not make a name look listed.
  std::vector<std::uint64_t> table;
  for (const Case& c : cases) {
    for (const int reused : {0, 1, 2}) {
      JobJournal journal{"j", {}, {}, false, {}};
      std::set<std::string> listed;
      for (int round = 0; round < (c.twice ? 2 : 1); ++round) {
        for (int n = 0; n < c.listed; n += c.every) {
          journal.partials.push_back(name(n));
          listed.insert(name(n));
        }
      }
      // Worked out with a plain set lookup for each name, as a simple answer to hold the call
      // against.
      std::map<std::string, std::string> expected;
      for (int n = 0; n < c.made; ++n) {
        journal.made[name(n)] = std::to_string(n) + ":1";
        if (listed.contains(name(n))) expected[name(n)] = std::to_string(n) + ":1";
      }
      JobJournal::SpareMade spare;
      // The three forms of the call must agree on what made keeps; they differ only in what they
      // reuse.
      if (reused == 0) journal.forgetUnlistedMade();
      if (reused == 1) journal.forgetUnlistedMade(spare);
      if (reused == 2) journal.forgetUnlistedMade(spare, table);
      EXPECT_EQ(journal.made, expected)
          << c.listed << "/" << c.every << "/" << c.made << " reused " << reused;
      // The spare list starts empty in each round, so every entry dropped fits into it and the
      // count is exact; the form without a spare list leaves it at 0.
      EXPECT_EQ(spare.size(), reused ? static_cast<std::size_t>(c.made) - expected.size() : 0u);
    }
  }
}
