// A run that starts while another job recovers a dead job's journal naming its copy waits for that
// recovery (saying whom it waits for, hearing its stop), then plans with the dead job's records:
// the files that job placed count as there rather than being copied again under other names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/job_lock.hpp"
#include "engine/core/lock_wait.hpp"
#include "engine/core/sha256.hpp"

using namespace vessik;
using namespace vessik::test::run;

TEST(RecoveryWait, ARunWaitsForAnotherJobsRecoveryOfItsCopysJournalThenPlansWithItsRecords) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped while it waits" : "the recovery ends");
    RunFixture f(1);
    const std::string a = f.add("DCIM/100TEST/A.JPG", 3000);
    const std::string b = f.add("DCIM/100TEST/B.JPG", 4000);
    // A dead job placed A.JPG; its record is still in its journal, not in the manifest.
    test::writeFile(f.landed(1, "A.JPG"), a);
    ManifestEntry entry;
    entry.sha256 = sha256Hex(a);
    entry.path = std::string(cardFolder) + "/A.JPG";
    entry.size = static_cast<std::int64_t>(a.size());
    entry.captureDate = Date{cardDay};
    entry.runId = "20240503-101500-0badf00d";
    entry.originalName = "A.JPG";
    JobJournal dead;
    dead.jobId = entry.runId;
    dead.placed = {JournalPlaced::make(f.copies[0].string(), entry)};
    ASSERT_TRUE(dead.save(f.journal));
    // Held as another job's recovery holds it while it works on the journal.
    std::optional<JobLock> recovery = JobLock::tryAcquireToRecover(f.journal, dead.jobId);
    ASSERT_TRUE(recovery);

    RunControl control;
    std::optional<LockWait> told;
    control.onLockWait([&](const std::optional<LockWait>& wait) {
      if (!wait || told) return;
      told = *wait;
      if (stop) {
        control.stop();
      } else {
        recovery.reset();
      }
    });
    const Outcome outcome = f.perform(f.request(), &control);
    ASSERT_TRUE(told) << "the run did not wait for the recovery";
    EXPECT_EQ(told->pid, ::getpid());
    EXPECT_EQ(told->writing, Manifest::fileURL(f.copies[0])) << "what the recovery writes";
    EXPECT_FALSE(control.lockWait());
    if (stop) {
      EXPECT_TRUE(outcome.endedWith(EngineError::Case::stopped));
      EXPECT_EQ(f.filesOn(1), std::vector<std::string>{std::string(cardFolder) + "/A.JPG"});
      EXPECT_EQ(f.journalOf(dead.jobId), dead) << "left to the recovery";
    } else {
      ASSERT_TRUE(outcome.summary) << (outcome.error ? outcome.error->message() : "");
      f.expectComplete(1, {"DCIM/100TEST/A.JPG", "DCIM/100TEST/B.JPG"}, {a, b});
    }
  }
}
