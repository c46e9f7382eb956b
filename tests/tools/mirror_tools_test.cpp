/*
 * Drives the mirror, parity and fill commands on two folders that stand for drives and checks
 * their output, the resulting files and the journal clean-up. mirror and fill print a stream of
 * JSON lines: events first, then a summary, or a streamError if the run fails. parity prints a
 * single value instead. The runs that copy name a journal folder inside the test's own temporary
 * folder, except in the last test, which leaves the option out to see the default and so has to
 * change the environment for a while.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backup/records/engine_event.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/json.hpp"
#include "engine/mirror/mirror_summary.hpp"
#include "engine/mirror/parity_report.hpp"
#include "mirror/copy_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::runTool;
using vessik::test::shellQuote;
using vessik::test::TempDir;

namespace {

using test::jsonLines;

// Lines without an "event" key, such as mirror's closing summary or a streamError, are passed
// over. The others are decoded as events, so the name is the one the decoded event gives.
std::vector<std::string> eventNames(const std::vector<json::Value>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) {
    if (v.contains("event")) out.push_back(engineEventFromJson(v).name());
  }
  return out;
}

class MirrorTools : public testing::Test {
 protected:
  std::string q(const fs::path& p) { return shellQuote(p.string()); }

  // dir has to stay first, as the paths below are built from it. They are paths alone: a test
  // makes the folders it needs and can leave one out.
  TempDir dir;
  fs::path a = dir / "Red";
  fs::path b = dir / "Blue";
  fs::path journal = dir / "Journal";
};

}  // namespace

TEST_F(MirrorTools, MirrorPrintsItsEventsThenTheSummary) {
  test::writeFile(a / "2024/a.jpg", "alpha");
  test::writeFile(b / "b.jpg", "bravo!");
  auto r = runTool("mirror " + q(a) + " " + q(b) + " --journal " + q(journal));
  ASSERT_EQ(r.status, 0) << r.err;
  auto values = jsonLines(r.out);
  EXPECT_EQ(eventNames(values),
            (std::vector<std::string>{"file", "progress", "file", "progress", "copyDone"}));
  // One file went each way, 5 bytes of alpha and 6 of bravo!, 11 together.
  EXPECT_EQ(mirrorSummaryFromJson(values.back()), (MirrorSummary{1, 1, 11, {}}));
  EXPECT_EQ(test::readFile(b / "2024/a.jpg"), "alpha");

  // One way only: nothing is missing any more, so nothing is copied.
  r = runTool("mirror " + q(a) + " " + q(b) + " --to-b --thorough --journal " + q(journal));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(eventNames(jsonLines(r.out)), std::vector<std::string>{"copyDone"});
}

TEST_F(MirrorTools, ParityAndFillReportOnTwoCopies) {
  fs::create_directories(b);
  Manifest::appendEntries({test::recorded(a, "a.jpg", "alpha")}, a);
  auto r = runTool("parity " + q(a) + " " + q(b));
  ASSERT_EQ(r.status, 0) << r.err;
  // b is empty, so the one recorded file and its 5 bytes are what it lacks.
  EXPECT_EQ(parityReportFromJson(json::parse(r.out)), (ParityReport{1, 5, 0, 0}));

  r = runTool("fill " + q(a) + " " + q(b) + " --journal " + q(journal) + " --chunk 2");
  ASSERT_EQ(r.status, 0) << r.err;
  auto values = jsonLines(r.out);
  EXPECT_EQ(eventNames(values),
            (std::vector<std::string>{"file", "progress", "copyDone", "summary"}));
  // fill's last line is an event as well as the summary, so eventNames lists it and
  // runSummaryFromJson can read the same value.
  RunSummary summary = runSummaryFromJson(values.back());
  EXPECT_EQ(summary.copied, 1);
  EXPECT_EQ(test::readFile(b / "a.jpg"), "alpha");

  r = runTool("parity " + q(a) + " " + q(dir / "gone"));
  EXPECT_EQ(r.status, 0);
  // A drive that is not there is no error for parity: it prints null and succeeds.
  EXPECT_EQ(r.out, "null\n");
}

TEST_F(MirrorTools, AnErrorEndsTheStreamWithItsCodeAndStatusOne) {
  fs::create_directories(a);
  struct Case {
    std::string command;
    std::vector<std::string> events;
    std::string code;
  };
  for (const Case& c :
       {Case{"mirror " + q(a) + " " + q(dir / "gone"), {}, "sourceMissing"},
        Case{
            "fill " + q(a) + " " + q(dir / "gone"), {"waitingForDrive", "error"}, "noDestinations"},
        Case{"fill " + q(dir / "gone") + " " + q(a), {"error"}, "sourceMissing"}}) {
    SCOPED_TRACE(c.command);
    auto r = runTool(c.command + " --journal " + q(journal));
    EXPECT_EQ(r.status, 1);
    auto values = jsonLines(r.out);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(eventNames(values), c.events);
    EXPECT_EQ(values.back()["streamError"]["code"], c.code);
    EXPECT_TRUE(values.back()["streamError"]["message"].is_string());
  }
  EXPECT_EQ(runTool("fill " + q(a)).status, 2);
  EXPECT_EQ(runTool("mirror " + q(a) + " " + q(b) + " --to-a --to-b").status, 2);
  auto r = runTool("fill " + q(a) + " " + q(a) + " --chunk none --journal " + q(journal));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(jsonLines(r.out).back()["streamError"]["code"], "error");
}

TEST_F(MirrorTools, TheJournalFolderDefaultsToTheUsersStateFolder) {
  Manifest::appendEntries({test::recorded(a, "a.jpg", "alpha")}, a);
  fs::create_directories(b);
  // A job that died leaves a partial on b and a journal in the default folder; a fill there
  // recovers it.
  test::writeFile(b / "stale.jpg.vessik-partial", "half");
  JobJournal died;
  died.jobId = "died-job";
  died.partials = {(b / "stale.jpg.vessik-partial").string()};
  const char* before = std::getenv("XDG_STATE_HOME");
  // Copied because the pointer from getenv may not survive setenv.
  const std::string saved = before ? before : "";
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  died.save(dir / "state/vessik/Journal");
  auto r = runTool("fill " + q(a) + " " + q(b));
  if (before) {
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
  // Checked after the variable is put back, because a failing ASSERT returns at once and would
  // leave it changed for later tests.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(b / "stale.jpg.vessik-partial"));
  EXPECT_FALSE(fs::exists(dir / "state/vessik/Journal/died-job.json"));
}
