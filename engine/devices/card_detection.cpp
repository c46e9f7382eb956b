/*
 * Works out which camera filled a card and remembers the answer. identify() looks up a key made of
 * path, volume UUID and folder time, and runs detect() when the cache lacks it. detect() picks a
 * preset from folder and file names, reads model, serial and make through CardIdentity, and then
 * has otherCameras() compare single folders with that result. The mutex guards only the cache.
 */
#include "engine/devices/card_detection.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/backup/camera/camera_names.hpp"
#include "engine/backup/camera/camera_serial.hpp"
#include "engine/backup/camera/card_kind.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"
#include "engine/devices/card_identity.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

bool endsWithAny(const std::vector<std::string>& names, std::string_view suffix) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return n.ends_with(suffix); });
}

bool startsWithAny(const std::vector<std::string>& names, std::string_view prefix) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return n.starts_with(prefix); });
}

/// Whether a folder's scan names another camera than the card's.
bool differs(const CardIdentity::Identity& folder, const std::optional<std::string>& cardModel,
             const std::optional<std::string>& cardSerial) {
  // A folder that names neither serial nor model is no evidence of another camera.
  if (!folder.serial && !folder.model) return false;
  if (folder.serial) {
    // A folder serial differs from a card without one, too. With equal serials, only two known
    // models that disagree count as a difference.
    if (!cardSerial || *cardSerial != *folder.serial) return true;
    return folder.model && cardModel && *folder.model != *cardModel;
  }
  // The folder has a model but no serial from here on, so the dereference holds. Against a card
  // known only by its serial it counts as different.
  if (cardModel) return *folder.model != *cardModel;
  return cardSerial.has_value();
}

}  // namespace

std::string shortestDoubleText(double value) {
  std::string text = fmt::format("{}", value);
  // Whole numbers get ".0"; the n in the set leaves "nan" and "inf" as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

CardIdentifier::CardIdentifier(const FolderReader& reader) : reader_(reader) {}

CardIdentifier& CardIdentifier::shared() {
  static CardIdentifier identifier;
  return identifier;
}

std::string CardIdentifier::cacheKey(const fs::path& card,
                                     const std::optional<std::string>& volumeUUID) const {
  fs::path dcim = card / "DCIM";
  // A directory's time changes when entries are added or removed directly in it, so a new folder
  // in DCIM gives a new key and a fresh detection.
  auto time = reader_.modificationTime(reader_.exists(dcim) ? dcim : card);
  return card.string() + "|" + volumeUUID.value_or("") + "|" + shortestDoubleText(time.value_or(0));
}

CardCamera CardIdentifier::identify(const fs::path& card,
                                    const std::optional<std::string>& volumeUUID) {
  std::string key = cacheKey(card, volumeUUID);
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  // Runs without the lock because it reads from the card. Two callers that miss together both
  // detect, and emplace keeps the answer stored first.
  CardCamera camera = detect(card);
  std::lock_guard lock(mutex_);
  cache_.emplace(key, camera);
  return camera;
}

CardCamera CardIdentifier::detect(const fs::path& card) const {
  fs::path dcim = card / "DCIM";
  // Without DCIM the card's kind settles the preset, and neither the folder scan nor the search
  // for other cameras runs. When no kind is found, detection goes on below.
  if (!reader_.exists(dcim)) {
    if (auto kind = CardKind::detect(card)) {
      auto xml = CardIdentity::xmlIdentity(card, reader_);
      CardCamera camera;
      camera.preset = kind->preset;
      if (xml) {
        camera.model = xml->model;
        if (xml->serial) camera.serial = "xml:" + *xml->serial;
        camera.make = xml->make;
      }
      camera.looksLikeCamera = true;
      camera.keepsNames = kind->preset.prefix.empty();
      return camera;
    }
  }

  std::vector<std::string> folders = reader_.list(dcim);
  folders.erase(std::remove_if(folders.begin(), folders.end(),
                               [](const std::string& n) { return n.starts_with('.'); }),
                folders.end());
  // Sorted so that the limits on folders further down pick the same ones whatever order the reader
  // lists them in.
  std::sort(folders.begin(), folders.end());
  std::vector<std::string> upper;
  for (const auto& f : folders) upper.push_back(uppercased(f));

  std::vector<std::string> sample;
  // At most 40 names from each of the first 4 folders, so 160 in all.
  for (std::size_t i = 0; i < folders.size() && i < 4; ++i) {
    auto names = reader_.list(dcim / folders[i]);
    for (std::size_t n = 0; n < names.size() && n < 40; ++n) sample.push_back(uppercased(names[n]));
  }

  bool front = endsWithAny(upper, "GFRNT");
  bool back = endsWithAny(upper, "GBACK");

  CardCamera camera;
  camera.looksLikeCamera = true;
  // The first match wins, so the order of the tests matters: a folder "100CANON" with a sampled
  // file "GX010001.MP4" is taken as GoPro, because the file prefixes are tested before the Canon
  // folder name.
  if (front || back) {
    camera.preset = CameraPreset::gopro();
  } else if (endsWithAny(upper, "GOPRO")) {
    camera.preset = CameraPreset::gopro();
  } else if (startsWithAny(sample, "GX") || startsWithAny(sample, "GH") ||
             startsWithAny(sample, "GOPR") || startsWithAny(sample, "GPFR") ||
             startsWithAny(sample, "GPBK")) {
    camera.preset = CameraPreset::gopro();
  } else if (startsWithAny(upper, "DJI") || startsWithAny(sample, "DJI_")) {
    camera.preset = CameraPreset::dji();
  } else if (endsWithAny(sample, ".INSV") || endsWithAny(sample, ".INSP")) {
    camera.preset = CameraPreset::insta360();
  } else if (endsWithAny(upper, "CANON") || endsWithAny(sample, ".CR3") ||
             endsWithAny(sample, ".CR2")) {
    camera.preset = CameraPreset::canon();
  } else if (endsWithAny(upper, "MSDCF") || reader_.exists(card / "PRIVATE" / "M4ROOT")) {
    camera.preset = CameraPreset::sony();
  } else {
    std::optional<CameraPreset> byFolder;
    for (const auto& f : folders)
      if ((byFolder = CameraNames::presetForDcimFolder(f))) break;
    if (byFolder) {
      camera.preset = *byFolder;
    } else {
      // Three digits and five more characters: "100ABCDE" makes the card look like a camera,
      // "PHOTOS" does not. A card without folders does not either.
      static const auto dcf = Regex::make("^\\d{3}[A-Za-z0-9_]{5}$");
      camera.preset = CameraPreset::other();
      camera.looksLikeCamera = std::any_of(folders.begin(), folders.end(), [](const auto& f) {
        return dcf && dcf->matchesWhole(f);
      });
    }
  }

  const bool gopro = camera.preset.id == CameraPreset::gopro().id;
  CardIdentity::Identity version;
  if (gopro) version = CardIdentity::versionInfo(card);
  // A version file with both model and serial saves opening any photo, and make then stays empty.
  // If either is missing, the scan fills that gap and supplies the make.
  if (!(gopro && version.model && version.serial)) {
    auto scan = CardIdentity::scanIdentity(dcim, folders, camera.preset, reader_);
    camera.model = version.model ? version.model : scan.model;
    camera.serial = version.serial ? version.serial : scan.serial;
    camera.make = scan.make;
  } else {
    camera.model = version.model;
    camera.serial = version.serial;
  }
  // The sidecar supplies the model; a serial or make already found by the scan is kept.
  if (camera.preset.id == CameraPreset::sony().id && !camera.model) {
    if (auto xml = CardIdentity::xmlIdentity(card, reader_)) {
      camera.model = xml->model;
      if (!camera.serial && xml->serial) camera.serial = "xml:" + *xml->serial;
      if (!camera.make) camera.make = xml->make;
    }
  }
  // Must come before otherCameras(), which chooses its method by the preset and copies it into
  // each group.
  if (camera.preset.id == CameraPreset::other().id) {
    if (auto preset = CameraNames::preset(camera.make, camera.model)) {
      camera.preset = *preset;
      camera.looksLikeCamera = true;
    }
  }
  // Folders ending in GFRNT without any in GBACK give "front"; with both kinds present it stays
  // empty.
  if (front != back) camera.fusionOnly = front ? "front" : "back";
  camera.isFusion = front || back;
  camera.others = otherCameras(dcim, folders, camera.preset, camera.model, camera.serial);
  camera.keepsNames = false;
  return camera;
}

std::vector<FolderCamera> CardIdentifier::otherCameras(
    const fs::path& dcim, const std::vector<std::string>& folders, const CameraPreset& preset,
    const std::optional<std::string>& model, const std::optional<std::string>& serial) const {
  if (folders.size() < 2) return {};
  if (preset.id == CameraPreset::gopro().id) {
    std::vector<std::string> lens;
    for (const auto& f : folders) {
      std::string u = uppercased(f);
      if (u.ends_with("GFRNT") || u.ends_with("GBACK")) lens.push_back(f);
    }
    // Lens folders are another camera only beside folders of a different kind. When all are lens
    // folders, the card itself is the Fusion's.
    if (lens.empty() || lens.size() == folders.size()) return {};
    std::optional<std::string> groupSerial;
    for (const auto& f : lens) {
      auto clip = CardIdentity::firstClip(f, dcim, reader_);
      if (!clip) continue;
      if (auto id = CameraSerial::cameraIDFromMP4(*clip)) groupSerial = "came:" + *id;
      // Stops at the first lens folder that has a clip, even if that clip gave no identifier, so
      // at most one clip is read.
      break;
    }
    FolderCamera group{preset, {}, std::string("Fusion"), groupSerial};
    for (const auto& f : lens) group.folders.push_back("DCIM/" + f);
    return {group};
  }
  std::vector<FolderCamera> groups;
  for (std::size_t i = 0; i < folders.size() && i < 8; ++i) {
    auto scan = CardIdentity::scanIdentity(dcim, {folders[i]}, preset, reader_);
    if (!differs(scan, model, serial)) continue;
    // Folders that agree in both model and serial share one group, even with another camera's
    // folder sorted between them.
    auto same = std::find_if(groups.begin(), groups.end(), [&](const FolderCamera& g) {
      return g.model == scan.model && g.serial == scan.serial;
    });
    if (same == groups.end()) {
      groups.push_back(FolderCamera{preset, {}, scan.model, scan.serial});
      // push_back invalidates the end iterator held in same, so it is taken anew.
      same = groups.end() - 1;
    }
    same->folders.push_back("DCIM/" + folders[i]);
  }
  return groups;
}

}  // namespace vessik
