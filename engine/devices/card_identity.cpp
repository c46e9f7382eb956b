/*
 * Reads a camera's model, serial and make from the files on its card. scanIdentity() collects
 * photos and clips, asks photoIdentity() about the first photos and turns to the clips'
 * identifiers for the GoPro preset, while versionInfo() and xmlIdentity() read text files instead.
 * Listings are sorted before a limit cuts them, so the choice of files does not depend on the
 * reader's order.
 */
#include "engine/devices/card_identity.hpp"

#include <algorithm>
#include <set>

#include "engine/backup/camera/camera_serial.hpp"
#include "engine/core/record_file.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"
#include "engine/media/capture_metadata.hpp"

namespace fs = std::filesystem;

namespace vessik::CardIdentity {

namespace {

std::string extensionOf(std::string_view name) {
  auto dot = name.rfind('.');
  // A name without a dot has no extension and so is neither photo nor video; "A.B.JPG" gives
  // "jpg".
  if (dot == std::string_view::npos) return {};
  return asciiLower(name.substr(dot + 1));
}

std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string trimmed(trimWhitespace(*text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

bool allZeros(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

std::vector<std::string> sortedVisible(std::vector<std::string> names, std::size_t limit) {
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.starts_with('.'); }),
              names.end());
  std::sort(names.begin(), names.end());
  if (names.size() > limit) names.resize(limit);
  return names;
}

}  // namespace

bool isPhotoName(std::string_view name) {
  static const std::set<std::string, std::less<>> photos{
      "jpg", "jpeg", "dng", "gpr", "arw", "cr3", "cr2", "nef", "raf", "orf", "rw2", "heic", "insp"};
  return photos.count(extensionOf(name)) > 0;
}

bool isVideoName(std::string_view name) {
  static const std::set<std::string, std::less<>> videos{"mp4", "mov", "360"};
  return videos.count(extensionOf(name)) > 0;
}

std::optional<std::string> jsonValue(std::string_view key, std::string_view text) {
  // The key goes in as written: the camera's own keys hold no pattern characters.
  auto regex = Regex::make("\"" + std::string(key) + "\"\\s*:\\s*\"[^\"]+\"");
  if (!regex) return std::nullopt;
  auto matches = regex->allMatches(text);
  if (matches.empty()) return std::nullopt;
  // Cuts the match at its quotes and keeps the last piece that is not empty. "camera type": "HERO"
  // falls into camera type, the colon with its space, and HERO, which is the value. The closing
  // quote leaves only an empty piece, which is skipped.
  std::string last;
  std::size_t from = 0;
  const std::string& match = matches.front();
  while (from <= match.size()) {
    std::size_t to = match.find('"', from);
    if (to == std::string::npos) to = match.size();
    if (to > from) last = match.substr(from, to - from);
    from = to + 1;
  }
  if (last.empty()) return std::nullopt;
  return last;
}

// A camera's version file is a few lines; a larger one is no camera's.
constexpr std::size_t largestVersionFile = 64 << 10;

Identity versionInfo(const fs::path& card) {
  auto text = readRecordFile(card / "MISC" / "version.txt", largestVersionFile);
  if (!text) return {};
  std::string utf8 = replacingInvalidUtf8(*text);
  return {jsonValue("camera type", utf8), jsonValue("camera serial number", utf8), std::nullopt};
}

std::optional<Identity> xmlIdentity(const fs::path& card, const FolderReader& reader) {
  std::vector<fs::path> folders{card / "PRIVATE" / "M4ROOT" / "CLIP"};
  auto contents = reader.list(card / "CONTENTS");
  std::sort(contents.begin(), contents.end());
  int taken = 0;
  for (const auto& name : contents) {
    // Counts only folders that begin with CLIPS, so other entries do not use up the limit of two.
    if (taken == 2) break;
    if (!uppercased(name).starts_with("CLIPS")) continue;
    folders.push_back(card / "CONTENTS" / name);
    ++taken;
  }
  for (const auto& folder : folders) {
    auto names = sortedVisible(reader.list(folder), SIZE_MAX);
    int read = 0;
    for (const auto& name : names) {
      if (read == 3) break;
      if (extensionOf(name) != "xml") continue;
      // Counts XML files only, so clips sorted between them take no place. A sidecar without a
      // model uses up one of the three, and the search goes on.
      ++read;
      auto identity = CameraSerial::identityFromText(folder / name);
      if (identity && identity->model)
        return Identity{identity->model, identity->serial, identity->make};
    }
  }
  return std::nullopt;
}

Identity photoIdentity(const fs::path& photo) {
  if (extensionOf(photo.filename().string()) == "cr3") {
    auto raw = CameraSerial::identity(photo);
    Identity out;
    if (raw) {
      out.model = raw->model;
      out.make = raw->make;
      out.serial = raw->serial;
    }
    // A second way to the serial, tried when the first read gave none; model and make stay as
    // read.
    if (!out.serial) out.serial = CameraSerial::bodySerial(photo);
    return out;
  }
  auto tags = media::readCameraTags(photo);
  if (!tags) return {};
  Identity out;
  // Tried in this order: a body serial of "0000" or blanks is passed over and the next field gets
  // its turn.
  for (const auto* candidate : {&tags->bodySerial, &tags->auxSerial, &tags->cameraSerial}) {
    auto serial = trimmedOrNone(*candidate);
    if (serial && !allZeros(*serial)) {
      out.serial = serial;
      break;
    }
  }
  out.model = trimmedOrNone(tags->model);
  out.make = trimmedOrNone(tags->make);
  return out;
}

Identity scanIdentity(const fs::path& dcim, const std::vector<std::string>& folders,
                      const CameraPreset& preset, const FolderReader& reader) {
  std::vector<fs::path> photos, clips;
  for (std::size_t i = 0; i < folders.size() && i < 6; ++i) {
    // The limit of 200 applies to visible names before they are told apart, so photos and clips
    // share it.
    for (const auto& name : sortedVisible(reader.list(dcim / folders[i]), 200)) {
      if (isPhotoName(name)) photos.push_back(dcim / folders[i] / name);
      if (isVideoName(name)) clips.push_back(dcim / folders[i] / name);
    }
  }
  Identity found;
  for (std::size_t i = 0; i < photos.size() && i < 3; ++i) {
    Identity photo = photoIdentity(photos[i]);
    // Model and make keep the first value found, while the first serial ends the scan. The answer
    // can therefore join photos: a model from the first and a serial from the second.
    if (!found.model) found.model = photo.model;
    if (!found.make) found.make = photo.make;
    if (photo.serial) {
      found.serial = photo.serial;
      return found;
    }
  }
  // Reached only when no photo gave a serial. A clip adds just the serial, so model and make still
  // come from the photos.
  if (preset.id == CameraPreset::gopro().id) {
    for (std::size_t i = 0; i < clips.size() && i < 2; ++i) {
      if (auto id = CameraSerial::cameraIDFromMP4(clips[i])) {
        found.serial = "came:" + *id;
        return found;
      }
    }
  }
  return found;
}

std::optional<fs::path> firstClip(const std::string& folder, const fs::path& dcim,
                                  const FolderReader& reader) {
  auto names = reader.list(dcim / folder);
  std::sort(names.begin(), names.end());
  for (const auto& name : names)
    if (isVideoName(name)) return dcim / folder / name;
  return std::nullopt;
}

}  // namespace vessik::CardIdentity
