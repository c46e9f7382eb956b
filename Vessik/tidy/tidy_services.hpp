#pragma once
// What the Tidier works with besides the engine's tidy operations: capture dates, the disk
// inspector, the mount table, the desktop, the keep-awake assertion, the store and Pictures
// folders, the clock and the notes-folder rule. ofThisComputer() gives the real ones; tests give
// fakes, and may hold a job on its thread until they let it go.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/run_services.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/mount_roots.hpp"

namespace vessik::app {

struct TidyServices {
  std::shared_ptr<const CaptureDateProvider> dates;
  std::shared_ptr<const VolumeInspector> volumes;
  std::shared_ptr<const MountRoots> mounts;
  std::shared_ptr<Desktop> desktop;
  /// The Tidier's keep-awake assertion; the Tidier makes its own on the system bus when null.
  std::shared_ptr<SleepAssertion> sleep;
  /// Where "tidies.json" lives.
  std::filesystem::path storeFolder;
  /// Where the proposed copy of a folder on a camera card goes; the Tidier takes the user's
  /// Pictures folder (the home folder when the desktop names none) when empty.
  std::filesystem::path picturesFolder;
  Clock* clock = nullptr;  // the wall clock when null
  /// Where a folder's sort notes live; none keeps them inside the folder.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> notesFolder;
  /// The name a folder is shown by: the volume's name at a mount point, else the last component.
  std::function<std::string(const std::filesystem::path&)> displayName;
  /// What the check-in screen says of the volume holding a folder: its name, its format as people
  /// know it, its free bytes; each none when unknown.
  struct VolumeFacts {
    std::optional<std::string> name;
    std::optional<std::string> format;
    std::optional<std::int64_t> freeBytes;
  };
  std::function<VolumeFacts(const std::filesystem::path&)> volumeFacts;
  /// Whether the folder can be written to (asked on the GUI thread).
  std::function<bool(const std::filesystem::path&)> writable;
  /// Whether the folder lies on a camera card (asked on the GUI thread); the engine's rule over
  /// mounts when unset.
  std::function<bool(const std::filesystem::path&)> cameraCard;
  /// Called on a job's own thread before its engine call, with the job's kind ("scan", "plan",
  /// "carry", "undo", "refine-scan", "refine-apply", "refine-undo") and number (the plan's
  /// generation, else the job's count). A fake may block here to hold the job; nothing by
  /// default.
  std::function<void(std::string_view kind, int number)> beforeJob;
  /// When set, a job's thread waits after each progress report until the Tidier has stored it.
  bool lockstep = false;

  /// MediaCaptureDates, DiskInspector, the system's mount table, the session's desktop, the
  /// store folder, the wall clock, and the notes folder where the folder sorter keeps a sort's
  /// notes (sortNotesFolder over the disk inspector, the card rule and the user-data folder).
  static TidyServices ofThisComputer();

  using NotesFolderRule =
      std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
  /// The folder sorter's rule for where a folder's notes live, so a tidy finds a sort's
  /// collections: under userData for a folder on this computer's own disk (as volumes tells) or
  /// on a camera card (as onCard tells), else none (inside the folder).
  static NotesFolderRule sortNotesFolder(std::shared_ptr<const VolumeInspector> volumes,
                                         std::function<bool(const std::filesystem::path&)> onCard,
                                         std::filesystem::path userData);
};

}  // namespace vessik::app
