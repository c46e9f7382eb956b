/*
 * Wires up what a tidy needs on the real computer and builds the rule that places a folder's sort
 * notes. The functions that ask about a folder's volume capture shared pointers to the mount table
 * and, where needed, the disk inspector, so they stay valid after the struct is returned. They
 * find the mount point holding the folder, then match it against the listed volumes for a name or
 * the card flag. listVolumes is called on each question instead of once here.
 */
#include "Vessik/tidy/tidy_services.hpp"

#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Vessik/foundation/store_folder.hpp"
#include "Vessik/sortwords/notes_location.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/devices/volume_listing.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::app {

TidyServices TidyServices::ofThisComputer() {
  TidyServices services;
  services.dates = std::make_shared<MediaCaptureDates>();
  services.volumes = std::make_shared<DiskInspector>();
  services.mounts = std::make_shared<MountRoots>(MountRoots::system());
  services.desktop = Desktop::ofThisComputer();
  services.storeFolder = vessik::app::storeFolder();
  // A card as the folder sorter tells one: the listed volume says so, or its top holds DCIM.
  auto onCard = [mounts = services.mounts](const std::filesystem::path& folder) {
    // Normalizing works on the text alone: "." and ".." parts go, but symbolic links are not
    // followed.
    if (const auto point = mounts->mountPointHolding(folder.lexically_normal())) {
      for (const MountedVolume& volume :
           listVolumes(DeviceSources{}, [] { return std::set<std::string>(); }))
        if (volume.url == *point && volume.isCard) return true;
    }
    // Also reached when no mount point is found or the volume isn't listed as a card.
    return Tidy::isCameraCard(folder, *mounts);
  };
  services.notesFolder = sortNotesFolder(services.volumes, onCard, userDataFolder());
  services.displayName = [mounts = services.mounts](const std::filesystem::path& folder) {
    const std::filesystem::path clean = folder.lexically_normal();
    const auto point = mounts->mountPointHolding(clean);
    // Only the mount point itself takes the volume's name: a card mounted at /media/me/CARD is
    // shown by it, while /media/me/CARD/DCIM falls through and gives "DCIM".
    if (point && point->lexically_normal() == clean && clean != "/") {
      for (const MountedVolume& volume :
           listVolumes(DeviceSources{}, [] { return std::set<std::string>(); }))
        if (volume.url.lexically_normal() == clean) return volume.name;
    }
    // A trailing slash leaves filename() empty, so "/home/me/Trip/" takes "Trip" from its parent
    // path. For "/" both are empty and the path itself is returned.
    const std::string last = clean.filename().string();
    if (!last.empty()) return last;
    const std::string parent = clean.parent_path().filename().string();
    return parent.empty() ? clean.string() : parent;
  };
  services.volumeFacts = [mounts = services.mounts,
                          volumes = services.volumes](const std::filesystem::path& folder) {
    VolumeFacts facts;
    facts.freeBytes = volumes->freeBytes(folder);
    const auto point = mounts->mountPointHolding(folder);
    // Without a mount point there is nothing to match a name or format by, so only the free bytes
    // are filled in.
    if (!point) return facts;
    for (const MountedVolume& volume :
         listVolumes(DeviceSources{}, [] { return std::set<std::string>(); }))
      if (volume.url == *point) facts.name = volume.name;
    // The mount table's size reads as 0: read it as a stream.
    std::ifstream in(mounts->mountInfo());
    std::stringstream read;
    read << in.rdbuf();
    const auto text = std::optional<std::string>(read.str());
    static const std::map<std::string, std::string> known = {
        {"exfat", "exFAT"}, {"vfat", "FAT32"},   {"msdos", "FAT32"}, {"ntfs", "NTFS"},
        {"ntfs3", "NTFS"},  {"fuseblk", "NTFS"}, {"ext4", "ext4"},   {"btrfs", "Btrfs"},
        {"xfs", "XFS"},     {"hfsplus", "HFS+"}};
    for (const MountInfoEntry& entry : MountRoots::parseMountInfoEntries(*text)) {
      // The loop runs on after a match, so when several entries share the mount point the last one
      // sets the format.
      if (entry.mountPoint != *point) continue;
      auto it = known.find(entry.fsType);
      facts.format = it != known.end() ? it->second : entry.fsType;
    }
    return facts;
  };
  services.writable = [](const std::filesystem::path& folder) {
    // A missing folder or a read-only mount fails this test too, not just missing permission.
    return ::access(folder.c_str(), W_OK) == 0;
  };
  return services;
}

TidyServices::NotesFolderRule TidyServices::sortNotesFolder(
    std::shared_ptr<const VolumeInspector> volumes,
    std::function<bool(const std::filesystem::path&)> onCard, std::filesystem::path userData) {
  // The returned function owns its three inputs, so it may outlive the caller. Both the inspector
  // and onCard are asked on every call, before notesFolder decides.
  return [volumes = std::move(volumes), onCard = std::move(onCard),
          userData = std::move(userData)](const std::filesystem::path& folder) {
    return app::notesFolder(folder, volumes->isInternal(folder), onCard(folder), userData);
  };
}

}  // namespace vessik::app
