#pragma once
// The object through which the application plans and runs backups. It holds what every operation
// needs from outside and nothing else: runs and plans build their own working state and leave
// behind only what they write (copies, manifests, journals). Hold it by shared_ptr; its fields
// never change after construction, so one engine may serve several threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/backup/capture_date_provider.hpp"
#include "engine/backup/engine_hooks.hpp"
#include "engine/backup/volume_inspector.hpp"

namespace vessik {

struct ArchiveScan;
struct Destination;
struct MirrorPlan;
struct MirrorProgress;
class RunControl;

class VessikEngine {
 public:
  /// Stores its arguments (volumes and dates must not be null: std::invalid_argument); creates
  /// nothing on disk (the journal folder is made by the first run
  /// that needs it).
  VessikEngine(std::shared_ptr<const VolumeInspector> volumes,
               std::shared_ptr<const CaptureDateProvider> dates,
               std::filesystem::path journalDirectory, EngineHooks hooks = EngineHooks::none());

  VessikEngine(const VessikEngine&) = delete;
  VessikEngine& operator=(const VessikEngine&) = delete;

  const VolumeInspector& volumes() const { return *volumes_; }
  const CaptureDateProvider& dates() const { return *dates_; }
  /// Where runs keep their job journals ("<jobId>.json") and phone staging folders.
  const std::filesystem::path& journalDirectory() const { return journalDirectory_; }
  const EngineHooks& hooks() const { return hooks_; }

  /// The name ending of a file under construction: its final name followed by this.
  static constexpr std::string_view partialSuffix = ".vessik-partial";
  /// Upper bound of the free space a run must leave on the computer's internal disk.
  static constexpr std::int64_t internalFloorCap = 10'000'000'000;
  /// Bytes that must stay free on a volume of this capacity: a tenth of it, at most the cap;
  /// the cap when the capacity is unknown.
  static std::int64_t internalFloor(std::optional<std::int64_t> totalBytes);

  // Operations (preparing, planning, running, listing) are declared here as they are added and
  // defined in their own source files.

  /// Compares two drives (engine/mirror/mirror_compare.cpp): lists both, pairs files by size and
  /// (quick) by name and size, fingerprints the rest (sampled, or full hashes when thorough) and
  /// returns what each drive lacks of the other. Writes nothing but each drive's index. progress is
  /// called after each file read or looked up. Throws EngineError::sourceMissing (A asked first)
  /// before anything is read, EngineError::stopped when the control is stopped.
  MirrorPlan mirrorPlan(const Destination& a, const Destination& b, bool thorough,
                        RunControl& control,
                        const std::function<void(const MirrorProgress&)>& progress) const;

  /// The media count and folder layout of an existing backup folder (engine/backup/
  /// archive_scan.cpp); nothing when the copy's drive is not mounted or the folder holds no media
  /// file. Reads only and never fails; may take long on a big drive, so call it off the main
  /// thread.
  std::optional<ArchiveScan> scanArchive(const Destination& destination) const;

 private:
  const std::shared_ptr<const VolumeInspector> volumes_;
  const std::shared_ptr<const CaptureDateProvider> dates_;
  const std::filesystem::path journalDirectory_;
  const EngineHooks hooks_;
};

}  // namespace vessik
