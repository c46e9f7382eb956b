// Every job that writes onto a drive, with the drive pulled (a lazy unmount, as a desktop's disk
// service does) after the job has started and before it has written anything: the job holds the
// drive's folder before it asks whether the drive is there, so it either holds the drive (which
// then goes with its handle) or finds the folder left behind off the drive. Either way the mount
// point folder on the computer's disk gets nothing and the job ends naming the drive gone.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/plan/plan_fixtures.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"
#include "engine/notes/notes_folder.hpp"
#include "engine/tidy/apply.hpp"
#include "engine/tidy/tidy_error.hpp"
#include "mirror/copy_fixtures.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Problems;
using vessik::test::TempDir;

// Named: the test programs are built in unity chunks, where anonymous namespaces meet.
namespace beforeFirstWrite {

/// The system's inspector over a removable root of the test's own, which pulls the drive right
/// after it first answers a question about a folder of the drive, once armed: the moment a job
/// that checks before it holds is exposed.
class PullingVolumes : public VolumeInspector {
 public:
  PullingVolumes(const fs::path& root, fs::path mountPoint)
      : real_(MountRoots({root}, "/proc/self/mountinfo")), mountPoint_(std::move(mountPoint)) {}

  bool armed = false;
  mutable bool pulled = false;

  void pull() const {
    if (!pulled) pulled = test::takeDriveAway(mountPoint_);
  }

  /// answer, given once the drive is pulled when path is on it and this is armed.
  template <typename T>
  T asked(const fs::path& path, T answer) const {
    if (armed && isSameOrBelow(path, mountPoint_)) pull();
    return answer;
  }

  bool isMounted(const fs::path& folder) const override {
    return asked(folder, real_.isMounted(folder));
  }
  std::optional<std::string> deviceID(const fs::path& path) const override {
    return asked(path, real_.deviceID(path));
  }
  std::optional<std::int64_t> freeBytes(const fs::path& path) const override {
    return asked(path, real_.freeBytes(path));
  }
  bool isInternal(const fs::path& path) const override {
    return asked(path, real_.isInternal(path));
  }
  std::optional<std::int64_t> totalBytes(const fs::path& path) const override {
    return asked(path, real_.totalBytes(path));
  }

  const MountRoots& roots() const { return real_.mountRoots(); }

 private:
  POSIXVolumeInspector real_;
  fs::path mountPoint_;
};

/// A drive mounted below a removable root of the test's own, another drive to read from (a folder
/// on the computer) and a journal folder.
struct Scene {
  TempDir dir;
  fs::path media = fs::canonical(dir.path()) / "media";
  fs::path mountPoint = media / "T9";
  fs::path other = fs::canonical(dir.path()) / "other";
  fs::path journals = fs::canonical(dir.path()) / "Journal";
  std::shared_ptr<PullingVolumes> volumes = std::make_shared<PullingVolumes>(media, mountPoint);
  Destination drive{2, "T9", mountPoint};
  Destination source{1, "Main", other};
  RunControl control;

  Scene() {
    fs::create_directories(mountPoint);
    fs::create_directories(other);
  }

  VessikEngine engine() const {
    return VessikEngine(volumes, std::make_shared<test::NoDates>(), journals);
  }

  /// Files on the other drive, recorded in its manifest.
  void otherRecorded() const {
    std::vector<ManifestEntry> entries;
    for (const char* name : {"DCIM/a.jpg", "DCIM/b.jpg"}) {
      entries.push_back(test::recorded(other, name, std::string(4096, name[5])));
    }
    Manifest::appendEntries(entries, other);
  }
};

/// How a job ended: "gone" when it named the drive gone (or lost it), "success", or what else.
using Ending = std::string;

Ending endingOf(const std::function<Ending()>& job) {
  try {
    return job();
  } catch (const EngineError& e) {
    const bool gone = e.kind() == EngineError::Case::noDestinations ||
                      e.kind() == EngineError::Case::sourceMissing;
    return gone ? "gone" : "engine error: " + e.message();
  } catch (const TidyError& e) {
    return e.kind() == TidyError::Case::sourceMissing ? "gone"
                                                      : std::string("tidy error: ") + e.what();
  } catch (const LibraryNotes::NotesError& e) {
    return e.kind() == LibraryNotes::NotesError::Case::driveGone
               ? "gone"
               : std::string("notes error: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

TidyMove move(std::string from, std::string to) {
  TidyMove m;
  m.from = std::move(from);
  m.to = std::move(to);
  m.size = 4;
  return m;
}

/// One writer: what the drive and the other folder hold first (the drive still there), whether the
/// drive goes before the job starts or at the job's first question about it, and the job.
struct Writer {
  const char* name;
  enum class Pull { atFirstQuestion, beforeStart } pull;
  std::function<void(Scene&)> prepare;
  std::function<Ending(Scene&)> run;
};

}  // namespace beforeFirstWrite

TEST(DriveGoneBeforeFirstWrite, NoWriterWritesIntoTheMountPointFolderOrCallsItDone) {
  using namespace beforeFirstWrite;
  using Pull = Writer::Pull;
  const Writer writers[] = {
      {"run", Pull::atFirstQuestion,
       [](Scene& s) {
         // A card of its own: the folder a pulled drive leaves must not pass for the card's disk.
         ::mount("tmpfs", s.other.c_str(), "tmpfs", 0, "size=1m");
         test::writeFile(s.other / "DCIM/100CANON/IMG_0001.JPG", std::string(4096, 'x'));
       },
       [](Scene& s) -> Ending {
         RunRequest request = test::plan::request(s.other, {s.mountPoint});
         const RunSummary summary = s.engine().perform(request, s.control, [](const auto&) {});
         if (summary.verdict == RunVerdict::clearCard(1)) return "success";
         return summary.lostCopies == std::vector<int>{1} ? "gone" : "not clear, nothing lost";
       }},
      {"mirror", Pull::atFirstQuestion, [](Scene& s) { s.otherRecorded(); },
       [](Scene& s) -> Ending {
         s.volumes->armed = false;
         const MirrorPlan plan =
             s.engine().mirrorPlan(s.source, s.drive, false, s.control, [](const auto&) {});
         s.volumes->armed = true;
         return s.engine().mirror(plan, "mirror", 4096, s.control, [](const auto&) {}).isClean()
                    ? "success"
                    : "failed files";
       }},
      {"fill", Pull::atFirstQuestion, [](Scene& s) { s.otherRecorded(); },
       [](Scene& s) -> Ending {
         const RunSummary summary = s.engine().fill(s.source, s.drive, CameraProfile(), "fill",
                                                    4096, s.control, [](const auto&) {});
         return summary.verdict == RunVerdict::clearCard(2) ? "success" : "not clear";
       }},
      {"tidy copy", Pull::beforeStart, [](Scene& s) { test::writeFile(s.other / "a.jpg", "data"); },
       [](Scene& s) -> Ending {
         TidyPlan plan;
         plan.source = s.other;
         plan.target = s.mountPoint / "Sorted";
         plan.moves = {move("a.jpg", "2024/a.jpg")};
         Tidy::TidyContext context{s.control, *s.volumes, s.volumes->roots(), {}, {}};
         return Tidy::apply(plan, context).placed > 0 ? "success" : "placed nothing";
       }},
      {"tidy in place", Pull::atFirstQuestion,
       [](Scene& s) { test::writeFile(s.mountPoint / "a.jpg", "data"); },
       [](Scene& s) -> Ending {
         TidyPlan plan;
         plan.source = s.mountPoint;
         plan.target = s.mountPoint;
         plan.mode = TidyMode::inPlace;
         plan.moves = {move("a.jpg", "2024/a.jpg")};
         Tidy::TidyContext context{s.control, *s.volumes, s.volumes->roots(), {}, {}};
         Tidy::apply(plan, context);
         return "success";
       }},
      {"notes", Pull::beforeStart,
       [](Scene& s) { test::writeFile(s.mountPoint / "DCIM/a.jpg", "data"); },
       [](Scene& s) -> Ending {
         LibraryNotes::BuildOptions options;
         options.look = [](const fs::path&, const std::string& path) {
           FileNote note(path, FileNote::Kind::photo, 4, Date{1714731300});
           note.looked = LibraryNotes::lookVersion;
           return std::optional<FileNote>(note);
         };
         options.volumes = s.volumes.get();
         const auto outcome = LibraryNotes::build(s.mountPoint, options);
         LibraryNotes::writeNotesFolder(s.mountPoint, outcome.notes, {}, "T9", Date{1714731300},
                                        outcome.heldRoot.get());
         return "success";
       }},
      {"collections save", Pull::beforeStart, [](Scene&) {},
       [](Scene& s) -> Ending {
         ShootCollections value;
         value.made = Date{1714731300};
         ShootCollections::save(value, s.mountPoint, {}, nullptr, s.volumes.get());
         return "success";
       }},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    Scene s;
    auto result = test::withSmallDrive(s.mountPoint, "128m", [&] {
      Problems p;
      writer.prepare(s);
      if (writer.pull == Pull::beforeStart) {
        s.volumes->pull();
      } else {
        s.volumes->armed = true;
      }
      const Ending ending = endingOf([&] { return writer.run(s); });
      if (!s.volumes->pulled) return std::string("the drive was never pulled");
      p.check(ending == "gone", std::string("ends naming the drive gone, not: ") + ending);
      p.check(fs::is_empty(s.mountPoint), "the mount point folder holds nothing");
      return p.text;
    });
    if (!result) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*result, "");
  }
}
