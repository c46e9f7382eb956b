// A job stopped while its manifest write waits for another writer's lock, the holder letting go as
// the wait ends: whatever the job placed stays recorded, in the manifest its stop writes or in its
// journal. Every writer of a drive's manifest after such a wait shares the case.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/tidy_error.hpp"
#include "mirror/mirror_fixtures.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using vessik::test::run::RunFixture;
namespace fs = std::filesystem;

namespace {

/// A job on its fixture: the folder whose manifest it writes, its journal folder (none for a
/// tidy), and the job run to its end on the calling thread.
struct Writer {
  fs::path target;
  fs::path journal;
  std::function<void(RunControl&)> job;
  std::shared_ptr<void> fixture;
};

std::string fileContent(int i) { return "picture number " + std::to_string(i); }

/// Files of two drives for a fill or a mirror: count recorded on the first, the second empty.
struct TwoDrives {
  test::TempDir store;
  std::shared_ptr<test::FakeVolumes> volumes = std::make_shared<test::FakeVolumes>();
  test::Drive from{1, "Main"};
  test::Drive to{2, "Spare"};
  explicit TwoDrives(int count) {
    test::Files files;
    for (int i = 0; i < count; ++i) {
      files.emplace_back("DCIM/IMG_" + std::to_string(1000 + i) + ".jpg", fileContent(i));
    }
    from.record(files);
    volumes->disks[from.dir.path()] = "disk1";
    volumes->disks[to.dir.path()] = "disk2";
  }
  std::shared_ptr<VessikEngine> engine() const {
    return test::makeEngine(volumes, store / "Journal");
  }
};

Writer runWriter() {
  auto f = std::make_shared<RunFixture>(1);
  // Past the records that make a manifest write due while the run copies on.
  for (int i = 0; i < 600; ++i) f->add("DCIM/100TEST/IMG_" + std::to_string(1000 + i) + ".JPG", 64);
  const RunRequest request = f->request();
  return {f->copies[0], f->journal,
          [f, request](RunControl& control) {
            f->engine()->perform(request, control, [](const EngineEvent&) {});
          },
          f};
}

Writer fillWriter() {
  auto d = std::make_shared<TwoDrives>(100);  // past the fill's 64 files a write
  return {d->to.dir.path(), d->store / "Journal",
          [d](RunControl& control) {
            d->engine()->fill(d->from.destination, d->to.destination, CameraProfile(), "fill-job",
                              4096, control, [](const EngineEvent&) {});
          },
          d};
}

Writer mirrorWriter() {
  auto d = std::make_shared<TwoDrives>(320);  // past the mirror's 300 files a write
  return {d->to.dir.path(), d->store / "Journal",
          [d](RunControl& control) {
            const auto engine = d->engine();
            const MirrorPlan plan = engine->mirrorPlan(d->from.destination, d->to.destination,
                                                       false, control, [](const auto&) {});
            engine->mirror(plan, "mirror-job", 4096, control, [](const EngineEvent&) {});
          },
          d};
}

Writer tidyWriter() {
  struct Tidied {
    test::TempDir dir;
    test::FakeVolumes volumes;
    MountRoots mounts{{}, "/nonexistent"};
    TidyPlan plan;
  };
  auto t = std::make_shared<Tidied>();
  t->plan.source = t->dir / "Photos";
  t->plan.target = t->dir / "Tidied";
  t->plan.mode = TidyMode::copy;
  for (int i = 0; i < 520; ++i) {  // past the tidy's 500 files a write
    TidyMove move;
    move.from = "IMG_" + std::to_string(1000 + i) + ".jpg";
    move.to = "2024/" + move.from;
    test::writeFile(t->plan.source / move.from, fileContent(i));
    move.size = static_cast<std::int64_t>(fileContent(i).size());
    t->plan.moves.push_back(move);
  }
  fs::create_directories(t->plan.target);  // for the lock held before the tidy begins
  return {t->plan.target,
          {},
          [t](RunControl& control) {
            Tidy::TidyContext context{control, t->volumes, t->mounts, std::nullopt, {}};
            Tidy::apply(t->plan, context);
          },
          t};
}

/// The pictures below the target that neither its manifest nor a journal of the folder lists.
std::vector<std::string> unrecorded(const Writer& w) {
  std::set<std::string> recorded;
  for (const ManifestEntry& entry : Manifest::load(w.target).entries) recorded.insert(entry.path);
  if (!w.journal.empty() && fs::is_directory(w.journal)) {
    for (const auto& file : fs::directory_iterator(w.journal)) {
      if (file.path().extension() != ".json") continue;
      const std::optional<std::string> text = readWholeFile(file.path());
      if (!text) continue;
      for (const JournalPlaced& record : decodeJobJournal(*text).placed) {
        if (record.copyRoot == w.target.string()) recorded.insert(record.path);
      }
    }
  }
  std::vector<std::string> missing;
  for (const auto& entry : fs::recursive_directory_iterator(w.target)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".jpg" && ext != ".JPG")) continue;
    const std::string rel = entry.path().lexically_relative(w.target).string();
    if (!recorded.contains(rel)) missing.push_back(rel);
  }
  return missing;
}

}  // namespace

TEST(StoppedManifestWrite, EveryPlacedFileStaysRecordedWhenTheHolderLetsGoAsTheWaitEnds) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system's lock table cannot be read";
  const std::vector<std::pair<const char*, std::function<Writer()>>> cases = {
      {"run", runWriter}, {"fill", fillWriter}, {"mirror", mirrorWriter}, {"tidy", tidyWriter}};
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    const Writer w = make();
    auto holder = std::make_unique<test::HeldManifestLock>(w.target);
    ASSERT_NE(holder->pid(), 0);
    RunControl control;
    test::Signal waiting;
    std::atomic<bool> toldWait = false, released = false;
    // Let go on the waiting thread as its wait ends, before the stop reaches the job: the writes
    // of its stop then find the lock free.
    control.onLockWait([&](const std::optional<LockWait>& wait) {
      if (wait) {
        if (!toldWait.exchange(true)) waiting.give();
      } else if (toldWait && !released.exchange(true)) {
        EXPECT_TRUE(holder->release());
      }
    });
    std::string ended = "finished";
    std::thread job([&] {
      try {
        w.job(control);
      } catch (const EngineError& error) {
        ended = error.code();
      } catch (const TidyError& error) {
        ended = error.kind() == TidyError::Case::stopped ? "stopped" : error.what();
      }
    });
    waiting.await();
    control.stop();
    job.join();
    EXPECT_EQ(ended, "stopped");
    EXPECT_TRUE(released);
    EXPECT_FALSE(Manifest::load(w.target).entries.empty()) << "its stop wrote the manifest";
    EXPECT_EQ(unrecorded(w), std::vector<std::string>{});
  }
}
