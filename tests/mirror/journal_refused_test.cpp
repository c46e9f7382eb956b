// A mirror or a fill whose journal cannot be saved (the system disk full) makes and moves nothing
// that no saved journal names: it ends with its words, and the next job finishes the work with
// every file once and no working file left.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/mirror/carry.hpp"
#include "engine/mirror/mirror_plan.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"
#include "support/failing_syncs.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::FakeVolumes;
using vessik::test::TempDir;

namespace {

using Strings = std::vector<std::string>;

/// Adds a line for each file the job put on the drive at root that neither its saved journal nor
/// the drive's manifest knows: what a process killed now, at when, would leave behind for good.
void addUnknown(const fs::path& root, const fs::path& journals, const std::string& jobId,
                const std::set<std::string>& before, const std::string& when, Strings& unknown) {
  // With no journal on disk, saved stays empty, so the manifest alone can account for a file.
  JobJournal saved;
  const fs::path file = JobJournal::fileURL(journals, jobId);
  if (fs::exists(file)) saved = decodeJobJournal(test::readFile(file));
  std::set<std::string> known;
  for (const JournalPlaced& placed : saved.placed) {
    // One journal can name placements on more than one drive, so those made under another root
    // must not excuse a file found on this one.
    if (placed.copyRoot == root.string()) known.insert(placed.path);
  }
  for (const ManifestEntry& entry : Manifest::load(root).entries) known.insert(entry.path);
  // Partials are listed by full path while placed files are kept relative to their root, which is
  // why the check below joins root and rel before looking one up.
  const std::set<std::string> listed(saved.partials.begin(), saved.partials.end());
  for (const auto& [rel, content] : test::filesUnder(root)) {
    // The dot test looks at the first character of the relative path, so it passes over hidden
    // entries at the drive's top, not a dotted name inside a folder.
    if (before.contains(rel) || rel.front() == '.' || rel == "vessik-manifest.json") continue;
    // A working file is tested first and against the partials alone: being named as placed or in
    // the manifest would not excuse it.
    if (rel.ends_with(".vessik-partial")) {
      if (!listed.contains((root / rel).string())) unknown.push_back("partial " + rel + " " + when);
    } else if (!known.contains(rel)) {
      unknown.push_back(rel + " " + when);
    }
  }
}

std::set<std::string> filesOn(const Drive& drive) {
  std::set<std::string> out;
  for (const auto& [rel, content] : test::filesUnder(drive.dir.path())) out.insert(rel);
  return out;
}

}  // namespace

// Each case runs as a fill and then as a mirror. The hooks inspect the drive while the job is
// still running, because a file that is unnamed for a moment and named later would not show at the
// end.
TEST(JournalRefused, AMirrorOrAFillPlacesNothingNoSavedJournalNames) {
  enum class Arm { atStart, atFirstFile, atLastFileOfFirstBatch };
  struct Case {
    const char* what;
    int files;
    Arm arm;
    bool once;
    int placedBefore;  // files the job still places (their saves went through)
  };
  // Taken from the job's own constant, so the third case keeps crossing a batch boundary if the
  // size changes: batch files are placed and the 8 after them are not.
  const int batch = static_cast<int>(CarryJob::batchFiles);
  const Case cases[] = {
      {"every save fails from the start", 4, Arm::atStart, false, 0},
      {"every save fails from the first file written", 4, Arm::atFirstFile, false, 0},
      {"the save naming the second batch's partial files fails once", batch + 8,
       Arm::atLastFileOfFirstBatch, true, batch},
  };
  for (const bool mirror : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{}: {}", mirror ? "mirror" : "fill", c.what));
      TempDir store;
      const fs::path journals = store / "Journal";
      auto volumes = std::make_shared<FakeVolumes>();
      Drive from{1, "Main"};
      Drive to{2, "Spare"};
      test::Files files;
      Strings paths;
      // Four padded digits make sorted order equal creation order, which the final comparison with
      // paths relies on. The contents differ by number, so no file is a duplicate of another.
      for (int i = 0; i < c.files; ++i) {
        paths.push_back(fmt::format("2024/IMG_{:04}.JPG", i));
        files.emplace_back(paths.back(), fmt::format("photo {}", i));
      }
      from.record(files);
      const std::set<std::string> before = filesOn(to);

      // Declared before scope, which is given it, so it is destroyed after scope.
      test::FailingSyncsBelow failing(journals);
      failing.once = c.once;
      failing.armed = c.arm == Arm::atStart;
      ScopedFileOps scope(failing);
      const std::string jobId = mirror ? "mirror-refused" : "fill-refused";
      Strings unknown;
      // Every look reads the whole drive: a large case looks at every 32nd moment.
      int looks = 0;
      // Small cases look every time and leave the counter alone. In a large one both hooks share
      // the counter, so looks fall on moments 0, 32, 64 and so on of chunks and file events
      // together.
      const auto lookNow = [&] { return c.files <= 8 || looks++ % 32 == 0; };
      int written = 0;
      EngineHooks hooks;
      hooks.afterChunk = [&](const std::string& rel) {
        // This counts files as long as each gives a single chunk, as these contents of a few bytes
        // do; larger ones would arm the failure too early.
        ++written;
        if ((c.arm == Arm::atFirstFile && written == 1) ||
            (c.arm == Arm::atLastFileOfFirstBatch && written == batch)) {
          failing.armed = true;
        }
        if (lookNow()) {
          addUnknown(to.dir.path(), journals, jobId, before, "while writing " + rel, unknown);
        }
      };
      const Emit look = [&](const EngineEvent& e) {
        if (e.kind() != EngineEvent::Kind::file || !lookNow()) return;
        addUnknown(to.dir.path(), journals, jobId, before,
                   "at the event of " + e.get<EngineEvent::Kind::file>().sourcePath, unknown);
      };
      RunControl control;
      auto engine = test::makeEngine(volumes, journals, hooks);
      // The engine is captured by reference, so the call made after the engine is replaced plans
      // with the new one.
      const auto plan = [&] {
        RunControl fresh;
        return engine->mirrorPlan(from.destination, to.destination, false, fresh, {});
      };
      std::string error;
      try {
        if (mirror) {
          engine->mirror(plan(), jobId, 4096, control, look);
        } else {
          engine->fill(from.destination, to.destination, CameraProfile(), jobId, 4096, control,
                       look);
        }
      } catch (const std::exception& e) {
        error = e.what();
      }
      // This look does not go through lookNow, so the final state is inspected in every case.
      addUnknown(to.dir.path(), journals, jobId, before, "at the end", unknown);
      EXPECT_EQ(unknown, Strings{});
      EXPECT_NE(error.find("could not save the job journal"), std::string::npos) << error;
      EXPECT_NE(error.find("so no more files were placed"), std::string::npos) << error;
      std::set<std::string> placed;
      for (const auto& rel : filesOn(to)) {
        if (!before.contains(rel) && rel.starts_with("2024/") && !rel.ends_with("-partial")) {
          placed.insert(rel);
        }
      }
      EXPECT_EQ(static_cast<int>(placed.size()), c.placedBefore);
      // The target drive began without a manifest, so each path in it comes from this job and the
      // two counts can be compared directly.
      EXPECT_EQ(to.manifestPaths().size(), placed.size()) << "what was placed is recorded";

      // With saves working again, the next job of the same kind finishes the work.
      failing.armed = false;
      // A new engine without hooks on the same journal folder meets whatever the refused job left
      // there.
      engine = test::makeEngine(volumes, journals);
      if (mirror) {
        engine->mirror(plan(), "mirror-again", 4096, control, [](const EngineEvent&) {});
      } else {
        engine->fill(from.destination, to.destination, CameraProfile(), "fill-again", 4096, control,
                     [](const EngineEvent&) {});
      }
      Strings recorded = to.manifestPaths();
      std::sort(recorded.begin(), recorded.end());
      EXPECT_EQ(recorded, paths) << "every file once: no _2";
      EXPECT_EQ(test::partialsUnder(to.dir.path()), Strings{});
      EXPECT_EQ(test::journalsIn(journals).size(), 0u);
    }
  }
}
