// Writers waiting for one lock take it in the order they came: a job waiting for a drive's
// manifest lock is served before every writer, thread or process, that began waiting after it;
// a waiter that stops or dies in the line holds nobody up; and the line leaves nothing behind.

#include "engine/core/waiting_line.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/lock_wait.hpp"
#include "engine/core/writer_lock.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

constexpr const char* lockName = ".vessik-manifest.lock";

/// Takes the folder's writer lock, then notes name in the folder's "order" file under it.
void writeInTurn(const fs::path& folder, const std::string& name) {
  const WriterLock lock(folder, lockName);
  std::ofstream(folder / "order", std::ios::app) << name << '\n';
}

std::vector<std::string> orderIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::ifstream in(folder / "order");
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

/// A writer in a process of its own, listening to a control there: returns once it waits.
pid_t waitingProcess(const fs::path& folder, const std::string& name) {
  int told[2];
  if (::pipe(told) != 0) return -1;
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(told[0]);
    RunControl control;
    control.onLockWait([&](const std::optional<LockWait>& wait) {
      const char byte = 0;
      if (wait && ::write(told[1], &byte, 1) != 1) ::_exit(2);
    });
    const ListeningToLockWaits listening(control);
    writeInTurn(folder, name);
    ::_exit(0);
  }
  ::close(told[1]);
  char byte = 0;
  const bool waits = child > 0 && ::read(told[0], &byte, 1) == 1;
  ::close(told[0]);
  return waits ? child : -1;
}

bool endedWell(pid_t child) {
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Another process holds the lock; a job starts waiting, then six writers, one after another,
// each once the one before waits. However short their pauses, they are served in the order they
// came, the job first.
TEST(WaitingLine, AJobIsServedBeforeEveryWriterThatCameAfterIt) {
  for (const bool processes : {false, true}) {
    SCOPED_TRACE(processes ? "writers in processes of their own" : "writers on threads");
    test::TempDir dir;
    test::HeldManifestLock holder(dir.path());
    ASSERT_NE(holder.pid(), 0);
    const auto take = [&](const std::string& name) { writeInTurn(dir.path(), name); };
    test::ListeningThread job([&] { take("job"); });
    job.waiting();

    std::vector<std::string> expected = {"job"};
    std::vector<std::unique_ptr<test::ListeningThread>> threads;
    std::vector<pid_t> children;
    for (int i = 1; i <= 6; ++i) {
      const std::string name = "writer " + std::to_string(i);
      expected.push_back(name);
      if (processes) {
        children.push_back(waitingProcess(dir.path(), name));
        ASSERT_GT(children.back(), 0);
      } else {
        threads.push_back(std::make_unique<test::ListeningThread>([=] { take(name); }));
        threads.back()->waiting();
      }
    }
    ASSERT_TRUE(holder.release());
    EXPECT_EQ(job.end(), "");
    for (auto& thread : threads) EXPECT_EQ(thread->end(), "");
    for (const pid_t child : children) EXPECT_TRUE(endedWell(child));

    EXPECT_EQ(orderIn(dir.path()), expected);
    EXPECT_FALSE(fs::exists(dir / lockName));
    EXPECT_FALSE(fs::exists(dir / WaitingLine::fileName(lockName))) << "the line stays";
  }
}

// A job stopped in the line and a writer killed in it: the writer behind them takes the lock
// as soon as the holder lets go.
TEST(WaitingLine, AWaiterThatStopsOrDiesInTheLineHoldsNobodyUp) {
  test::TempDir dir;
  test::HeldManifestLock holder(dir.path());
  ASSERT_NE(holder.pid(), 0);
  const auto take = [&](const std::string& name) { writeInTurn(dir.path(), name); };
  test::ListeningThread stopped([&] { take("stopped"); });
  stopped.waiting();
  const pid_t killed = waitingProcess(dir.path(), "killed");
  ASSERT_GT(killed, 0);
  test::ListeningThread last([&] { take("last"); });
  last.waiting();

  stopped.control().stop();
  EXPECT_EQ(stopped.end(), "stopped");
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  ::waitpid(killed, nullptr, 0);
  ASSERT_TRUE(holder.release());
  EXPECT_EQ(last.end(), "");
  EXPECT_EQ(orderIn(dir.path()), std::vector<std::string>{"last"});
  EXPECT_FALSE(fs::exists(dir / WaitingLine::fileName(lockName)));
}

// The threads of one process waiting for a lock of its own (a drive's manifest in this process)
// take it in the order they came too.
TEST(WaitingLine, ThreadsWaitingForALockOfThisProcessAreServedInTheOrderTheyCame) {
  std::mutex mutex;
  std::vector<std::string> order;
  const auto take = [&](const std::string& name) {
    const auto lock = lockListening(mutex, LockWait{"manifest", ::getpid(), "", "this process"});
    order.push_back(name);
  };
  std::vector<std::string> expected;
  std::vector<std::unique_ptr<test::ListeningThread>> threads;
  {
    const std::lock_guard held(mutex);
    for (int i = 0; i <= 6; ++i) {
      expected.push_back(i == 0 ? "job" : "writer " + std::to_string(i));
      threads.push_back(
          std::make_unique<test::ListeningThread>([&, name = expected.back()] { take(name); }));
      threads.back()->waiting();
    }
  }
  for (auto& thread : threads) EXPECT_EQ(thread->end(), "");
  EXPECT_EQ(order, expected);
}
