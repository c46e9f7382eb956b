#pragma once
// What the sorted library and its folder models work with: the collections file and notes
// catalog (reads counted by the tests' fakes), the presence test, the desktop, sharing, the
// exports folder and the editor hand-off. Each has this computer's implementation.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/library/editor_entry.hpp"
#include "Vessik/run/run_services.hpp"
#include "Vessik/sortwords/hub_layout.hpp"
#include "Vessik/sortwords/hub_share_data.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/devices/device_sources.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::app {

class Clock;

/// The sort's share video and picture. The app installs the real writers (Vessik/sharing).
class SortSharing {
 public:
  virtual ~SortSharing() = default;
  /// Each gives the file written, or none (a log line says why). writeVideo returns once the
  /// clip is made. Both may be called on any thread (the folder model writes the picture on the
  /// clip's thread).
  virtual std::optional<std::filesystem::path> writeVideo(const HubShareData& data) = 0;
  virtual std::optional<std::filesystem::path> writePNG(const HubShareData& data) = 0;
  /// Starts the clip and returns at once: done gets writeVideo's answer once, on any thread, and
  /// never once the job has been dropped (dropping it stops the clip and leaves no file). Here:
  /// writeVideo's answer at once, and no job.
  virtual std::unique_ptr<ShareVideoJob> startVideo(const HubShareData& data,
                                                    Sharing::VideoDone done);
  /// The writers the app installed, else ones that answer none, with one "Vessik: " log line
  /// the first time.
  static std::shared_ptr<SortSharing> ofThisComputer();
  /// Installs the app's writers for every later ofThisComputer(); call it on the GUI thread
  /// before the sorted library is first used.
  static void install(std::shared_ptr<SortSharing> writers);
};

struct LibraryServices {
  /// ShootCollections::load.
  std::function<std::map<std::string, ShootCollections>(
      const std::filesystem::path& root, const std::optional<std::filesystem::path>&)>
      loadCollections;
  /// LibraryNotes::readCatalog.
  std::function<std::vector<FileNote>(const std::filesystem::path& root,
                                      const std::optional<std::filesystem::path>&)>
      readCatalog;
  /// ShootCollections::save; throws as it does.
  std::function<void(const ShootCollections&, const std::filesystem::path& root,
                     const std::optional<std::filesystem::path>&)>
      saveCollections;
  /// Whether a root is there: it exists and, below a removable drive's root, lies on a mounted
  /// drive (the empty mount point a pulled drive leaves behind is away).
  std::function<bool(const std::filesystem::path&)> isPresent;
  std::shared_ptr<Desktop> desktop;
  std::shared_ptr<SortSharing> sharing;
  /// Where editor projects are written for the editor hand-off.
  std::filesystem::path exportsFolder;
  /// The desktop entry that opens FCPXML projects, or none.
  std::function<std::optional<std::filesystem::path>()> editor;
  /// Starts a program with its arguments, detached and never through a shell; false when it
  /// could not be started.
  std::function<bool(const Command&)> launch;
  /// The wall clock when null.
  Clock* clock = nullptr;

  /// Every member left empty takes this computer's.
  static LibraryServices ofThisComputer(LibraryServices given);
  static LibraryServices ofThisComputer();
  /// The presence test over these mounts: the root exists and, when it lies below a removable
  /// root, a drive is mounted there (not the empty folder a pulled drive leaves behind).
  static std::function<bool(const std::filesystem::path&)> presenceOver(DeviceSources sources);
};

}  // namespace vessik::app
