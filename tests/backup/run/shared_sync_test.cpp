// One file-system sync for the copies of a batch that lie on one file system.

#include "engine/backup/run/shared_sync.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"

using namespace vessik;

namespace {

// Syncs nothing: counts the syncs asked through each handle and fails those of failing handles.
struct SyncOps : FileOps {
  std::mutex mutex;
  std::map<int, int> syncsThrough;
  std::map<int, int> failWith;  // handle -> errno
  int syncFileSystem(int fd) override {
    std::lock_guard lock(mutex);
    ++syncsThrough[fd];
    auto failing = failWith.find(fd);
    if (failing == failWith.end()) return 0;
    errno = failing->second;
    return -1;
  }
  int syncs() {
    std::lock_guard lock(mutex);
    int all = 0;
    for (const auto& [fd, count] : syncsThrough) all += count;
    return all;
  }
};

}  // namespace

TEST(SharedSyncs, CopiesOnOneFileSystemShareOneSyncAndItsOutcome) {
  // Each copy is checked on a thread of its own (its own disk) and asks for its file system's
  // sync once it is dated; its handle is 100 + its number.
  struct Case {
    const char* name;
    std::map<int, std::uint64_t> deviceOf;
    std::map<int, int> failWith;  // handle -> errno
    std::vector<int> asking;      // copies whose sync is asked (the others failed before)
    int syncs;
    std::map<int, int> outcome;  // copy -> 0 or errno
  };
  const std::vector<Case> cases = {
      {"two copies on one file system", {{1, 7}, {2, 7}}, {}, {1, 2}, 1, {{1, 0}, {2, 0}}},
      {"two copies on two file systems", {{1, 7}, {2, 8}}, {}, {1, 2}, 2, {{1, 0}, {2, 0}}},
      {"three copies, two sharing",
       {{1, 7}, {2, 8}, {3, 7}},
       {},
       {1, 2, 3},
       2,
       {{1, 0}, {2, 0}, {3, 0}}},
      {"a failed shared sync fails each copy on it",
       {{1, 7}, {2, 7}},
       {{101, EIO}, {102, EIO}},
       {1, 2},
       1,
       {{1, EIO}, {2, EIO}}},
      {"a failed sync of one file system leaves the other's copy",
       {{1, 7}, {2, 8}},
       {{101, ENOSPC}},
       {1, 2},
       2,
       {{1, ENOSPC}, {2, 0}}},
      {"the other copy's drive went before its sync: the one left syncs alone",
       {{1, 7}, {2, 7}},
       {},
       {1},
       1,
       {{1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncOps ops;
    ops.failWith = c.failWith;
    ScopedFileOps scoped(ops);
    RunControl control;
    SharedSyncs syncs(c.deviceOf);
    std::map<int, std::atomic<int>> outcome;
    for (const auto& [copy, device] : c.deviceOf) outcome[copy] = -1;
    std::vector<std::thread> checkers;
    for (const auto& [copy, device] : c.deviceOf) {
      const bool asks = std::find(c.asking.begin(), c.asking.end(), copy) != c.asking.end();
      checkers.emplace_back([&, copy = copy, device = device, asks] {
        syncs.arrive({copy});
        if (asks) outcome[copy] = syncs.sync(100 + copy, device, control);
      });
    }
    for (std::thread& checker : checkers) checker.join();
    EXPECT_EQ(ops.syncs(), c.syncs);
    for (const auto& [copy, expected] : c.outcome) {
      EXPECT_EQ(outcome[copy].load(), expected) << "copy " << copy;
    }
  }
}

TEST(SharedSyncs, ASyncBeginsOnlyOnceEveryCopyOnItsFileSystemIsDatedOrStopped) {
  // Copy 2 is dated late: copy 1's sync waits for it, since a sync begun before would not cover
  // copy 2's dates. Copies of one checker arrive together and are synced one after the other.
  {
    SCOPED_TRACE("one checker with both copies");
    SyncOps ops;
    ScopedFileOps scoped(ops);
    RunControl control;
    SharedSyncs syncs({{1, 7}, {2, 7}});
    syncs.arrive({1, 2});
    EXPECT_EQ(syncs.sync(101, 7, control), 0);
    EXPECT_EQ(syncs.sync(102, 7, control), 0);
    EXPECT_EQ(ops.syncs(), 1);
  }
  {
    SCOPED_TRACE("the other copy dated while the first waits");
    SyncOps ops;
    ScopedFileOps scoped(ops);
    RunControl control;
    SharedSyncs syncs({{1, 7}, {2, 7}});
    syncs.arrive({1});
    std::atomic<int> first = -1;
    std::thread checker([&] { first = syncs.sync(101, 7, control); });
    syncs.arrive({2});
    EXPECT_EQ(syncs.sync(102, 7, control), 0);
    checker.join();
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(ops.syncs(), 1);
  }
  {
    SCOPED_TRACE("stopped while waiting for the other copy, which never comes");
    SyncOps ops;
    ScopedFileOps scoped(ops);
    RunControl control;
    SharedSyncs syncs({{1, 7}, {2, 7}});
    syncs.arrive({1});
    std::atomic<int> first = -1;
    std::thread checker([&] { first = syncs.sync(101, 7, control); });
    control.stop();
    checker.join();
    EXPECT_EQ(first.load(), 0);
    std::lock_guard lock(ops.mutex);
    EXPECT_EQ(ops.syncsThrough, (std::map<int, int>{{101, 1}})) << "synced through its own handle";
  }
}
