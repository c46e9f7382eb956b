// Helpers that only speed work up go on without a thread of their own when the system refuses
// one, and the owners of threads report the refusal as an error instead of ending the process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/background_hasher.hpp"
#include "engine/core/background_writer.hpp"
#include "engine/core/joined_threads.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/worker_thread.hpp"
#include "support/test_support.hpp"

using namespace vessik;

namespace {

/// Refuses every thread start from the first one after it is made, until it goes.
struct NoThreads {
  NoThreads() { refuseThreadStarts(1, INT_MAX); }
  ~NoThreads() { refuseThreadStarts(0, 0); }
};

std::string pattern(std::size_t size) {
  std::string whole;
  for (std::size_t i = 0; i < size; ++i) whole += static_cast<char>(i * 7919 % 251);
  return whole;
}

}  // namespace

TEST(ThreadRefused, TheHasherAndTheWriterWorkOnTheCallersThreadWithTheSameResult) {
  const std::string whole = pattern(30'000);
  test::TempDir dir;
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "no thread" : "a thread");
    std::optional<NoThreads> none;
    if (refused) none.emplace();
    BackgroundHasher hasher;
    BackgroundWriter writer;
    if (refused) {
      EXPECT_EQ(threadStartsAsked(), 2);
    }
    const auto path = dir / (refused ? "refused" : "started");
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    hasher.begin();
    std::string buffers[2];
    int current = 0;
    for (std::size_t at = 0; at < whole.size(); at += 4096, current ^= 1) {
      buffers[current] = whole.substr(at, 4096);
      hasher.add(buffers[current].data(), buffers[current].size());
      writer.add(out, buffers[current].data(), buffers[current].size(), static_cast<off_t>(at));
      // Rewritten as soon as both have let go of it: a chunk still in use would differ.
      buffers[current ^ 1].assign(4096, 'x');
    }
    hasher.addHere("!", 1);
    EXPECT_EQ(hexString(hasher.finish()), sha256Hex(whole + "!"));
    EXPECT_EQ(writer.wait(), 0);
    ::close(out);
    EXPECT_EQ(test::readFile(path), whole);
  }
}

TEST(ThreadRefused, AWorkerThreadRunsEveryPieceInOrderOnOneThreadOrOnTheCallersWhenRefused) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "no thread" : "a thread");
    std::optional<NoThreads> none;
    if (refused) {
      none.emplace();
    } else {
      refuseThreadStarts(0, 0);
    }
    std::vector<int> order;
    std::set<std::thread::id> ranOn;
    {
      WorkerThread worker;
      for (int batch = 0; batch < 3; ++batch) {
        for (int i = 0; i < 4; ++i) {
          worker.post([&, n = batch * 4 + i] {
            order.push_back(n);
            ranOn.insert(std::this_thread::get_id());
          });
        }
        worker.wait();
        EXPECT_TRUE(worker.idle());
        EXPECT_EQ(order.size(), static_cast<std::size_t>(batch * 4 + 4));
      }
      // A piece that throws is logged and the next still runs.
      worker.post([] { throw std::runtime_error("planted"); });
      worker.post([&] { order.push_back(12); });
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // One start for all the work, or none at all.
    EXPECT_EQ(threadStartsAsked(), 1);
    EXPECT_EQ(ranOn.size(), 1U);
    EXPECT_EQ(ranOn.contains(std::this_thread::get_id()), refused);
  }
}

TEST(ThreadRefused, OnlyTheChosenStartsAreRefusedAndJoinedThreadsSaySo) {
  int ran = 0;
  refuseThreadStarts(2, 3);
  {
    JoinedThreads threads;
    std::vector<bool> started;
    for (int i = 0; i < 4; ++i) started.push_back(threads.start([&ran] { ++ran; }));
    threads.join();
    EXPECT_EQ(started, (std::vector<bool>{true, false, false, true}));
  }
  EXPECT_EQ(threadStartsAsked(), 4);
  refuseThreadStarts(0, 0);
  EXPECT_EQ(ran, 2);
  try {
    refuseThreadStarts(1, 1);
    (void)newThread([] {});
    ADD_FAILURE() << "a refused start made a thread";
  } catch (const std::system_error& error) {
    EXPECT_TRUE(isThreadRefusal(error));
  }
  refuseThreadStarts(0, 0);
  EXPECT_TRUE(isThreadRefusal(threadRefusedError("the run")));
  EXPECT_STREQ(threadRefusedError("the run").what(),
               "this computer would not start another thread for the run (too many programs "
               "are running): Resource temporarily unavailable");
}

TEST(ThreadRefused, AnOwnedThreadRefusedAfterOthersEndedIsAnErrorAndTheOthersAreJoined) {
  // A thread that ended is joined by the next start; when that start is refused, the ended one
  // must still be joined, not let go (which ends the process).
  OwnedThreads::start("ends at once", [] {});
  // Ended, not yet joined (waiting for it would join it).
  while (OwnedThreads::live() > 0) std::this_thread::yield();
  {
    NoThreads none;
    EXPECT_THROW(OwnedThreads::start("refused", [] {}), std::system_error);
  }
  EXPECT_EQ(OwnedThreads::live(), 0);
  // Work that must be done is done here instead, before the call returns.
  {
    NoThreads none;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id where;
    EXPECT_FALSE(
        OwnedThreads::startOrRunHere("done here", [&] { where = std::this_thread::get_id(); }));
    EXPECT_EQ(where, caller);
  }
  bool ran = false;
  OwnedThreads::start("after", [&ran] { ran = true; });
  OwnedThreads::waitAll();
  EXPECT_TRUE(ran);
}
