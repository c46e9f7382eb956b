/*
 * Turns a scan into the input of buildPlan: picks the folder the plan is rooted at, then gives
 * each file one folder and a kind. A file with no usable date goes to the undated folder; the
 * others get a folder rendered from the user's pattern. The default root is worked out only for a
 * copy without a chosen target.
 */
#include "engine/tidy/planning.hpp"

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/camera/folder_pattern.hpp"
#include "engine/backup/records/camera_profile.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/tidy/plan_builder.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

constexpr const char* otherCamera = "Other camera";

}  // namespace

TidyPlan plan(const TidyScan& scan, const std::optional<fs::path>& target,
              const TidyOptions& options, const MountRoots& mounts, const fs::path& cardHome) {
  fs::path into = options.mode == TidyMode::inPlace ? scan.root
                  : target                          ? *target
                                                    : defaultTarget(scan, mounts, cardHome);
  std::vector<PlannedFile> planned;
  planned.reserve(scan.files.size());
  for (const auto& file : scan.files) {
    // filing picks the folder only; file.date stays as it was, and the kind below depends on it.
    std::optional<Date> filing = file.date;
    if (!filing && options.undated == TidyOptions::Undated::fileDate) filing = file.fileDate;
    if (!filing) {
      planned.push_back(PlannedFile{file, std::string(undatedFolder), TidyMove::Kind::undated});
      continue;
    }
    const CameraPreset* preset = file.presetID ? CameraPreset::withId(*file.presetID) : nullptr;
    CameraProfile profile;
    profile.name = file.camera.value_or(otherCamera);
    profile.folderPattern = options.pattern;
    profile.preset = preset ? *preset : CameraPreset::other();
    std::string folder =
        renderFolderPattern(options.pattern, *filing, profile, options.timeZone, "",
                            options.monthLocale, options.placeName(file.place));
    // A file filed by its fileDate lands in a dated folder but keeps the kind undated, since its
    // own date is missing.
    planned.push_back(PlannedFile{file, std::move(folder),
                                  file.date ? TidyMove::Kind::placed : TidyMove::Kind::undated});
  }
  return buildPlan(planned, scan, into, options.mode, "",
                   [&](const TidyFile& file) { return options.prefix(file); });
}

fs::path defaultTarget(const TidyScan& scan, const MountRoots& mounts, const fs::path& cardHome) {
  fs::path root = scan.root.lexically_normal();
  // "/a/b/" has an empty filename; without this step the base would become "/a/b/ tidied", inside
  // the scanned folder. "/" is left alone.
  if (root.has_filename() == false && root != root.root_path()) root = root.parent_path();
  fs::path base;
  auto removable = mounts.rootHolding(root);
  // Tested before the drive case, which would put "Tidied" on the card itself.
  if (auto card = cameraCardHolding(root, mounts)) {
    // Nothing is ever written onto a card, so its tidy goes off it, named after the card.
    std::string name = safeComponent(card->filename().string());
    std::error_code error;
    const fs::path real = fs::weakly_canonical(root, error);
    // With a card at /Volumes/EOS, its top gives "EOS tidied" and its folder DCIM gives "EOS DCIM
    // tidied". If the path cannot be resolved, the card's name alone is used.
    if (!error && real != *card) name += " " + safeComponent(real.filename().string());
    base = cardHome / (name + " tidied");
  } else if (root == root.root_path() || (removable && root.parent_path() == *removable)) {
    // A sibling of a drive's top folder would lie outside that drive, so the target goes inside.
    base = root / "Tidied";
  } else {
    base = root.parent_path() / (root.filename().string() + " tidied");
  }
  fs::path candidate = base;
  for (int n = 2;; ++n) {
    if (!itemExists(candidate)) return candidate;
    if (itemExists(candidate / std::string(Manifest::fileName))) return candidate;
    // Built from base, not from the last candidate: "x tidied 2" is followed by "x tidied 3", not
    // "x tidied 2 3".
    candidate = fs::path(base.string() + " " + std::to_string(n));
  }
}

}  // namespace vessik::Tidy
