/*
 * Checks that a job's lock admits one holder at a time, and that recovery spares a job's journal
 * and partial file while that lock is held. The recovery tests save a journal listing a partial,
 * call recover under a different job id and see both files stay, then end the holder and see the
 * same call remove them. The holder is first this process, then a forked child that exits without
 * unlocking.
 */
#include "engine/backup/store/job_lock.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "backup/store/journal_fixture.hpp"
#include "engine/backup/store/job_journal.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

/// A running job's traces: its journal lists a partial file on the attached copy.
std::string startJob(const test::JournalFixture& f, const std::string& jobId) {
  std::string partial = (f.attached / (jobId + ".JPG.vessik-partial")).string();
  test::writeFile(partial, "being written");
  JobJournal{jobId, {partial}, {}, false, {}}.save(f.journals);
  return partial;
}

}  // namespace

TEST(JobLock, OneHolderAtATimeAndTheFileGoesWithIt) {
  test::TempDir dir;
  std::optional<JobLock> first = JobLock::tryAcquire(dir.path(), "job");
  ASSERT_TRUE(first);
  EXPECT_TRUE(fs::exists(dir / "job.lock"));
  EXPECT_FALSE(JobLock::tryAcquire(dir.path(), "job")) << "a second holder in the same process";
  EXPECT_TRUE(JobLock::tryAcquire(dir.path(), "other"));

  JobLock moved = std::move(*first);
  // Destroys the moved-from lock while moved still lives, so that destructor must neither release
  // the lock nor delete job.lock.
  first.reset();
  EXPECT_FALSE(JobLock::tryAcquire(dir.path(), "job")) << "moving keeps the lock";
  { JobLock done = std::move(moved); }
  EXPECT_FALSE(fs::exists(dir / "job.lock"));
  EXPECT_TRUE(JobLock::tryAcquire(dir.path(), "job"));

  // An id that would climb out of the folder is refused as a bad argument, before any question of
  // who holds it.
  EXPECT_THROW(JobLock::tryAcquire(dir.path(), "../job"), std::invalid_argument);
  EXPECT_THROW(JobLock::tryAcquire(dir / "missing", "job"), std::system_error);
}

TEST(JobLock, RecoveryLeavesARunningJobOfThisProcessAlone) {
  test::JournalFixture f;
  std::optional<JobLock> running = JobLock::tryAcquire(f.journals, "running");
  ASSERT_TRUE(running);
  std::string partial = startJob(f, "running");
  JobJournal::recover(f.journals, "another", f.filter);
  EXPECT_TRUE(fs::exists(partial));
  EXPECT_TRUE(fs::exists(f.journals / "running.json"));

  running.reset();  // the job ended without tidying up
  JobJournal::recover(f.journals, "another", f.filter);
  EXPECT_FALSE(fs::exists(partial));
  // An empty folder means no lock file is left behind either, not only that running.json went.
  EXPECT_TRUE(fs::is_empty(f.journals));
}

TEST(JobLock, ALockHeldByAnotherProcessProtectsItsJobUntilThatProcessDies) {
  test::JournalFixture f;
  std::string partial = startJob(f, "elsewhere");
  // The child reports on toParent whether it got the lock, then blocks on toChild, so the checks
  // in between run while it holds it.
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto lock = JobLock::tryAcquire(f.journals, "elsewhere");
    char held = lock ? '1' : '0';
    (void)!::write(toParent[1], &held, 1);
    char go;
    (void)!::read(toChild[0], &go, 1);
    ::_exit(0);  // dies holding the lock, without running any destructor
  }
  char held = 0;
  ASSERT_EQ(::read(toParent[0], &held, 1), 1);
  ASSERT_EQ(held, '1');

  EXPECT_FALSE(JobLock::tryAcquire(f.journals, "elsewhere"));
  JobJournal::recover(f.journals, "mine", f.filter);
  EXPECT_TRUE(fs::exists(partial));
  EXPECT_TRUE(fs::exists(f.journals / "elsewhere.json"));

  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);

  // Must follow waitpid: only once the child has exited is its lock sure to be free.
  JobJournal::recover(f.journals, "mine", f.filter);
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(f.journals / "elsewhere.json"));
  EXPECT_FALSE(fs::exists(f.journals / "elsewhere.lock")) << "the stale lock file is cleared";
}
