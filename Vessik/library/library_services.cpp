/*
 * Fills the library's table of services with this computer's implementations while leaving alone
 * whatever the caller supplied, so a single service can be replaced. The services are mostly
 * closures over the notes, collections, desktop entry and process code. Sort sharing comes from
 * one process-wide slot that install sets, with a writer that only logs when the slot is empty.
 * Saving depends on the presence test, which is therefore settled first.
 */
#include "Vessik/library/library_services.hpp"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/store_folder.hpp"
#include "engine/core/log.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"

namespace vessik::app {

namespace {

class NoSortSharing : public SortSharing {
 public:
  std::optional<std::filesystem::path> writeVideo(const HubShareData&) override {
    tell();
    return std::nullopt;
  }
  std::optional<std::filesystem::path> writePNG(const HubShareData&) override {
    tell();
    return std::nullopt;
  }

 private:
  void tell() {
    if (!told_.exchange(true))
      logLine("a sort's share clip and picture are not made on this system yet");
  }
  std::atomic<bool> told_{false};
};

std::shared_ptr<SortSharing>& installedSortSharing() {
  static std::shared_ptr<SortSharing> writers;
  return writers;
}

}  // namespace

std::unique_ptr<ShareVideoJob> SortSharing::startVideo(const HubShareData& data,
                                                       Sharing::VideoDone done) {
  // The clip is made on the calling thread, so done runs before this returns and there is no job
  // left to drop.
  auto video = writeVideo(data);
  if (done) done(std::move(video));
  return nullptr;
}

std::shared_ptr<SortSharing> SortSharing::ofThisComputer() {
  if (installedSortSharing()) return installedSortSharing();
  return std::make_shared<NoSortSharing>();
}

void SortSharing::install(std::shared_ptr<SortSharing> writers) {
  installedSortSharing() = std::move(writers);
}

LibraryServices LibraryServices::ofThisComputer(LibraryServices given) {
  if (!given.loadCollections)
    given.loadCollections = [](const std::filesystem::path& root,
                               const std::optional<std::filesystem::path>& notes) {
      return ShootCollections::load(root, notes);
    };
  if (!given.readCatalog)
    given.readCatalog = [](const std::filesystem::path& root,
                           const std::optional<std::filesystem::path>& notes) {
      return LibraryNotes::readCatalog(root, notes);
    };
  if (!given.isPresent) given.isPresent = presenceOver({});
  // The presence test is copied into the closure, so it must be filled in above; a test given by
  // the caller then governs saving as well.
  if (!given.saveCollections)
    given.saveCollections = [isPresent = given.isPresent](
                                const ShootCollections& value, const std::filesystem::path& root,
                                const std::optional<std::filesystem::path>& notes) {
      // Held before it is asked about, and written through: the file reaches the drive found
      // present, or nothing does (a drive that went leaves its mount point folder behind).
      const auto held = LibraryNotes::holdRoot(root);
      // A root that cannot be held and one that is not present end the same way, with an exception
      // before anything is written.
      if (!held || !isPresent(root)) throw LibraryNotes::NotesError::driveGone();
      ShootCollections::save(value, root, notes, held.get());
    };
  if (!given.desktop) given.desktop = Desktop::ofThisComputer();
  if (!given.sharing) given.sharing = SortSharing::ofThisComputer();
  if (given.exportsFolder.empty()) given.exportsFolder = userDataFolder() / "Exports";
  // The folders are looked up on each call, so a default changed while the app runs is found next
  // time.
  if (!given.editor)
    given.editor = [] { return defaultEntryFor(fcpxmlType, xdgDataFolders(), xdgConfigFolders()); };
  if (!given.launch)
    given.launch = [](const Command& command) {
      QStringList args;
      for (const std::string& arg : command.args) args << QString::fromStdString(arg);
      // The program and its arguments go over separately, so blanks or quotes in a path need no
      // escaping.
      return QProcess::startDetached(QString::fromStdString(command.program), args);
    };
  if (!given.clock) given.clock = &Clock::system();
  return given;
}

LibraryServices LibraryServices::ofThisComputer() { return ofThisComputer(LibraryServices()); }

std::function<bool(const std::filesystem::path&)> LibraryServices::presenceOver(
    DeviceSources sources) {
  // Views ask for every sort while they draw: the removable roots are worked out once.
  return [roots = sources.mountRoots(),
          inspector = DiskInspector(sources)](const std::filesystem::path& root) {
    std::error_code error;
    if (!std::filesystem::exists(root, error)) return false;
    // Links are resolved first, so a root reached through a link is judged by where it really
    // lies. If that fails, the plain absolute path is used instead.
    std::filesystem::path real = std::filesystem::weakly_canonical(root, error);
    if (error) real = std::filesystem::absolute(root, error).lexically_normal();
    // Outside the removable roots, existing is enough.
    if (!roots.rootHolding(real)) return true;
    // Below a removable root, a folder whose volume is "/" belongs to the system's own disk: it is
    // a mount point with no drive on it, so it counts as away.
    return inspector.volumeRootPath(real) != "/";
  };
}

}  // namespace vessik::app
