// A mirror and a fill whose threads the system refuses, at any start: the check of each batch is
// done on the job's own thread, and the job ends as it would have, its journal gone.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/new_thread.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;

namespace {

// Repeats rel with a running number until at least 9000 bytes are reached, more than twice the
// 4096 handed to the jobs. The bytes depend on the path, so a file carried under another file's
// name fails the comparison.
std::string bytesOf(const std::string& rel) {
  std::string out;
  for (std::size_t i = 0; out.size() < 9000; ++i) out += rel + std::to_string(i);
  return out;
}

// One trial's whole world, built afresh for each run because a job changes both drives and leaves
// its progress in control and events.
struct Drives {
  test::TempDir store;
  fs::path journals = store / "Journal";
  std::shared_ptr<test::FakeVolumes> volumes = std::make_shared<test::FakeVolumes>();
  std::shared_ptr<VessikEngine> engine = test::makeEngine(volumes, journals);
  Drive a{1, "Red"};
  Drive b{2, "Blue"};
  RunControl control;
  test::Events events;

  Drives() {
    std::vector<ManifestEntry> entries;
    for (int i = 0; i < 70; ++i) {
      const std::string rel = "2024/IMG_" + std::to_string(1000 + i) + ".JPG";
      entries.push_back(test::recorded(a.dir.path(), rel, bytesOf(rel)));
    }
    Manifest::appendEntries(entries, a.dir.path());
    // Gives b a file that a lacks, so the mirror also has something to carry back; the mirror job
    // looks for it on a.
    b.put("Other/B.JPG", bytesOf("b"));
  }
};

struct Job {
  const char* name;
  std::function<void(Drives&)> run;
};

const Job jobs[] = {
    {"mirror",
     [](Drives& d) {
       // Planning gets a control of its own, so d.control reaches the mirror unused.
       RunControl fresh;
       const MirrorPlan plan =
           d.engine->mirrorPlan(d.a.destination, d.b.destination, false, fresh, {});
       const MirrorSummary summary =
           d.engine->mirror(plan, "mirror-job", 4096, d.control, d.events.emit());
       EXPECT_TRUE(summary.isClean());
       EXPECT_EQ(summary.copiedToB, 70);
       EXPECT_EQ(test::readFile(d.a / "Other/B.JPG"), bytesOf("b"));
     }},
    {"fill",
     [](Drives& d) {
       const RunSummary summary = d.engine->fill(d.a.destination, d.b.destination, CameraProfile(),
                                                 "fill-job", 4096, d.control, d.events.emit());
       EXPECT_EQ(summary.verdict, RunVerdict::clearCard(2));
       EXPECT_EQ(summary.copied, 70);
     }},
};

// The trials are about threads, not durability: nothing waits for the disk.
struct NoDiskSyncs : FileOps {
  int fullSync(int) override { return 0; }
  int syncFileSystem(int) override { return 0; }
};

// Lifts the refusal in its destructor, so a job that throws cannot leave it in force for the next
// trial.
struct Refused {
  Refused(int first, int last) { refuseThreadStarts(first, last); }
  ~Refused() { refuseThreadStarts(0, 0); }
};

}  // namespace

// A plain run first counts the thread starts a job asks for, then the job is repeated with each of
// those starts refused, alone or with all that follow. With 3 starts, n goes from 1 to 4: n = 2
// refuses starts 2 and up in the first round and only start 2 in the second, while n = 4 lies past
// the last start counted.
TEST(ThreadRefused, AMirrorAndAFillGoOnWithoutAnyThreadTheyCannotStart) {
  NoDiskSyncs noSyncs;
  ScopedFileOps quick(noSyncs);
  for (const Job& job : jobs) {
    int starts = 0;
    {
      Drives plain;
      refuseThreadStarts(0, 0);
      job.run(plain);
      starts = threadStartsAsked();
    }
    EXPECT_GT(starts, 1) << job.name;
    for (const bool onward : {true, false}) {
      for (int n = 1; n <= starts + 1; ++n) {
        SCOPED_TRACE(std::string(job.name) + (onward ? ", refused from start " : ", start ") +
                     std::to_string(n));
        // Built before the refusal begins, so that only the job itself runs under it.
        Drives d;
        {
          Refused refused(n, onward ? INT_MAX : n);
          job.run(d);
        }
        for (int i = 0; i < 70; ++i) {
          const std::string rel = "2024/IMG_" + std::to_string(1000 + i) + ".JPG";
          EXPECT_EQ(test::readFile(d.b / rel), bytesOf(rel)) << rel;
        }
        EXPECT_TRUE(test::journalsIn(d.journals).empty());
      }
    }
  }
}
