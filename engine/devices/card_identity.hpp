#pragma once
// Where a card's files name their camera: the camera's version file, the XML sidecars of its
// clips, the metadata of its photos and the identifier box of its MP4 clips. Every reader is
// bounded, reads only, never throws and answers absent fields for what it cannot read. Folder
// listings go through the given FolderReader.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/devices/folder_reader.hpp"

namespace vessik::CardIdentity {

struct Identity {
  std::optional<std::string> model;
  std::optional<std::string> serial;
  std::optional<std::string> make;
  bool operator==(const Identity&) const = default;
};

/// "jpg", "jpeg", "dng", "gpr", "arw", "cr3", "cr2", "nef", "raf", "orf", "rw2", "heic", "insp".
bool isPhotoName(std::string_view name);
/// "mp4", "mov", "360".
bool isVideoName(std::string_view name);

/// Model ("camera type") and serial ("camera serial number") from "MISC/version.txt".
Identity versionInfo(const std::filesystem::path& card);
/// The value of "key" : "value" in text: the last quote-delimited piece of the first match.
std::optional<std::string> jsonValue(std::string_view key, std::string_view text);
/// The first clip sidecar (of "PRIVATE/M4ROOT/CLIP", then the first two "CONTENTS/CLIPS*"
/// folders; three XML files each) that names a model.
std::optional<Identity> xmlIdentity(const std::filesystem::path& card, const FolderReader& reader);
/// Model, make and serial from up to 3 photos of the first 6 folders (200 names each); then, for a
/// GoPro card without a photo serial, "came:" and the identifier of one of the first 2 clips.
Identity scanIdentity(const std::filesystem::path& dcim, const std::vector<std::string>& folders,
                      const CameraPreset& preset, const FolderReader& reader);
/// One photo's model, make and serial (the first serial field that is not blank or all zeros).
Identity photoIdentity(const std::filesystem::path& photo);
/// The first clip name, in sorted order and hidden names included, of dcim/folder.
std::optional<std::filesystem::path> firstClip(const std::string& folder,
                                               const std::filesystem::path& dcim,
                                               const FolderReader& reader);

}  // namespace vessik::CardIdentity
