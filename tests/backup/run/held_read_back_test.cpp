// A card run again onto copies that hold it: each copy's files are read back past the cache on a
// thread of that copy's, and a file that changed after its read-back is not counted on what that
// read-back found.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup/run/run_fixtures.hpp"
#include "engine/core/file_ops.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using namespace vessik::test::run;

namespace {

constexpr int files = 6;

// The constructor adds the files and performs a first run, so a test's own perform meets copies
// that already hold the card. The three lists share one index: for i = 2, names holds
// IMG_2002.JPG, rels its path on the card, and bytes its 3002 bytes.
struct HeldCard : RunFixture {
  std::vector<std::string> rels, bytes, names;
  HeldCard() {
    for (int i = 0; i < files; ++i) {
      names.push_back("IMG_" + std::to_string(2000 + i) + ".JPG");
      rels.push_back("DCIM/100CAM/" + names.back());
      bytes.push_back(add(rels.back(), 3000 + static_cast<std::size_t>(i)));
    }
    const Outcome first = perform();
    // A constructor cannot use ASSERT, which returns from the function, so a failed first run is
    // reported here and the test body still goes on.
    EXPECT_TRUE(first.summary) << first.otherError;
  }
};

// Each cache drop before or after a read-back: which thread asked, for which file.
struct SeenReadBacks : FileOps {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::thread::id, fs::path>> drops;

  int dropCache(int fd) override {
    std::error_code error;
    // The call gets only a descriptor, so the file is found through the Linux link in
    // /proc/self/fd, which gives a resolved path.
    fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    {
      // Copies are read back on different threads, so the list is changed under the mutex. The
      // lock ends before the notify and the real drop, so neither thread holds up the other while
      // its cache is dropped.
      std::lock_guard lock(mutex);
      drops.emplace_back(std::this_thread::get_id(), std::move(file));
    }
    changed.notify_all();
    return FileOps::dropCache(fd);
  }
  // Waits until count drops were seen; false when they never come.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    // Drops are added and not taken away, so a count once reached stays reached, even when it was
    // reached before the wait began.
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return drops.size() >= count; });
  }
};

}  // namespace

TEST(HeldReadBack, EachCopysFilesAreReadBackOnAThreadOfThatCopyNotTheRunsOwn) {
  // The first run happens inside this line, before the recorder is put in place, so its own cache
  // drops are not among those seen.
  HeldCard f;
  SeenReadBacks seen;
  ScopedFileOps scoped(seen);
  std::thread::id runThread;
  f.hooks.crashAfter = [&](const std::string&) {
    // The hook is used here to learn the run's own thread; returning false lets the run go on.
    runThread = std::this_thread::get_id();
    return false;
  };
  const Outcome again = f.perform();
  ASSERT_TRUE(again.summary) << again.otherError;
  EXPECT_EQ(again.summary->alreadyPresent, files);
  EXPECT_EQ(again.summary->copied, 0);

  std::map<int, std::set<std::thread::id>> readers;
  std::map<int, std::set<std::string>> read;
  for (const auto& [thread, file] : seen.drops) {
    for (int copy : {1, 2}) {
      // Recorded paths are resolved, so the copy's root must be too, or a link in the temporary
      // path would make its files look foreign. A file of copy 2 seen from copy 1's root begins
      // with ".." and is skipped.
      const fs::path root = fs::weakly_canonical(f.copies[copy - 1]);
      if (file.lexically_relative(root).native().starts_with("..")) continue;
      readers[copy].insert(thread);
      read[copy].insert(file.filename().string());
    }
  }
  for (int copy : {1, 2}) {
    SCOPED_TRACE("copy " + std::to_string(copy));
    EXPECT_EQ(read[copy], std::set<std::string>(f.names.begin(), f.names.end()));
    EXPECT_EQ(readers[copy].size(), 1u);
    EXPECT_FALSE(readers[copy].contains(runThread));
  }
  EXPECT_NE(readers[1], readers[2]) << "both copies read back on one thread";
}

TEST(HeldReadBack, AFileChangedAfterItsReadBackCountsOnlyAsItIsNow) {
  struct Case {
    const char* name;
    // Changes copy 1's file of the card's bytes; true when it still holds those bytes after.
    std::function<bool(const fs::path& file, const std::string& bytes)> change;
  };
  // Written beside and renamed over, so the name goes to a different file in one step, even when
  // the bytes are the same.
  const auto replaceWith = [](const fs::path& file, const std::string& bytes) {
    const fs::path other = file.string() + ".new";
    test::writeFile(other, bytes);
    fs::rename(other, file);
  };
  const Case cases[] = {
      {"replaced by other bytes of its size",
       [&](const fs::path& file, const std::string& bytes) {
         replaceWith(file, std::string(bytes.size(), 'x'));
         return false;
       }},
      {"removed",
       [](const fs::path& file, const std::string&) {
         fs::remove(file);
         return false;
       }},
      {"replaced by the same bytes",
       [&](const fs::path& file, const std::string& bytes) {
         replaceWith(file, bytes);
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldCard f;
    SeenReadBacks seen;
    ScopedFileOps scoped(seen);
    // Once the first file is taken, every file of both copies has been read back (a drop before
    // and after each): one taken later is then changed on copy 1.
    std::string changed;
    bool stillHeld = false;
    f.hooks.crashAfter = [&](const std::string& rel) {
      if (!changed.empty()) return false;
      // Two copies, two drops a file and six files make 24. The run is held in this hook until
      // then, so the change below comes after the read-back and not during it.
      EXPECT_TRUE(seen.waitFor(2 * 2 * files));
      // Picks a file other than the one just taken: the last one, or the first when the last was
      // taken.
      const std::size_t i = rel == f.rels.back() ? 0 : f.rels.size() - 1;
      changed = f.rels[i];
      stillHeld = c.change(f.landed(1, f.names[i]), f.bytes[i]);
      return false;
    };
    const Outcome again = f.perform();
    ASSERT_TRUE(again.summary) << again.otherError;
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(again.summary->verdict, RunVerdict::clearCard(2));
    // Losing the file on copy 1 alone is enough to count it as copied: 5 present and 1 copied,
    // though copy 2 still holds it.
    EXPECT_EQ(again.summary->alreadyPresent, stillHeld ? files : files - 1);
    EXPECT_EQ(again.summary->copied, stillHeld ? 0 : 1);
    for (const FileEvent& file : again.filesOf(1)) {
      if (file.sourcePath != changed) continue;
      EXPECT_EQ(file.check, stillHeld ? CopyCheck::alreadyPresent : CopyCheck::ok);
      const std::string bytes = f.bytes[static_cast<std::size_t>(
          std::find(f.rels.begin(), f.rels.end(), changed) - f.rels.begin())];
      ASSERT_TRUE(file.destPath);
      // Read where the event says it landed, since a name now held by other bytes may not be the
      // one used.
      EXPECT_EQ(test::readFile(f.copies[0] / *file.destPath), bytes);
    }
    EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
  }
}

TEST(HeldReadBack, AStopWhileCopiesAreReadBackEndsTheRunAndTheNextFindsEverything) {
  HeldCard f;
  // Both trees are hashed before the stopped run, so the comparison at the end covers that run and
  // the next one together.
  const std::string before = test::treeHash(f.copies[0]) + test::treeHash(f.copies[1]);
  RunControl control;
  f.hooks.crashAfter = [&](const std::string&) {
    // The stop is asked for from inside the run, while the hook still returns false, so the run
    // must end by the stop and not by a simulated crash.
    control.stop();
    return false;
  };
  const Outcome stopped = f.perform(f.request(), &control);
  EXPECT_TRUE(stopped.endedWith(EngineError::Case::stopped)) << stopped.otherError;

  f.hooks = {};
  const Outcome next = f.perform();
  ASSERT_TRUE(next.summary) << next.otherError;
  EXPECT_EQ(next.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(next.summary->alreadyPresent, files);
  EXPECT_EQ(test::treeHash(f.copies[0]) + test::treeHash(f.copies[1]), before);
  EXPECT_EQ(f.journalEntries(), std::vector<std::string>{});
}
