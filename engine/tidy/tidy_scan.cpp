/*
 * Turns one folder tree into a TidyScan through a fixed sequence of passes: walk collects the
 * regular files, leftAlone takes out those not to be tidied, the date provider describes the rest,
 * cameras are shared among siblings, and contents are compared last. The walk and the hashing read
 * through the held folder's handle path, while the provider is asked by the caller's path. Entries
 * set aside with a reason go to one skipped list, which several passes append to and which is
 * therefore sorted only at the end. A stop found at one of the checks leaves by exception, with no
 * partial result.
 */
#include "engine/tidy/tidy_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <unordered_map>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/tidy/file_camera.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

// 1 << 20 is 1,048,576, given to sha256OfFile as its chunk size.
constexpr std::int64_t hashChunk = 1 << 20;

/// One regular file met by the walk.
struct WalkedFile {
  std::string rel;
  // Taken from lstat during the walk and not asked again: the search for duplicates groups files
  // by this value.
  std::int64_t size = 0;
  Date modified;
  bool placeholder = false;  // no dataless flag on Linux: always false
};

// One instance goes by reference through the whole recursion, so counts and lists run on across
// folders. scan fills it by position, so a change in the order of these fields must be made there
// too.
struct WalkState {
  const RunControl& control;
  const TidyProgressFn& progress;
  std::vector<TidySkip> skipped;
  std::vector<std::string> packages;
  int folders = 0;
  std::vector<WalkedFile> listed;
};

void report(const TidyProgressFn& progress, TidyProgress value) {
  if (progress) progress(value);
}

// Sets listed to false when the folder cannot be opened, since an empty vector alone would look
// like an empty folder. The sort frees the scan from the order readdir happens to use, which
// matters later: the first file in listing order is the one kept among duplicates.
std::vector<std::string> sortedNames(const fs::path& folder, bool& listed) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  listed = dir != nullptr;
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Copied at once, because the next readdir may overwrite the entry.
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return plainLess(a, b); });
  return names;
}

// An empty prefix is the root: "" with "a.jpg" gives "a.jpg", "trip" with "a.jpg" gives
// "trip/a.jpg". A leading slash would make rel absolute, and joining it to a folder would then
// drop the folder.
std::string joinRel(const std::string& prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
}

// Depth first in name order: a subfolder's files enter the list where its name sorts among its
// neighbours. A folder that cannot be opened adds no files, though its parent's call has already
// counted it.
void walk(const fs::path& folder, const std::string& prefix, WalkState& state) {
  if (state.control.stopped()) throw TidyError::stopped();
  bool listed = false;
  auto names = sortedNames(folder, listed);
  if (!listed) return;
  for (const auto& name : names) {
    // Records name files by UTF-8 text; a name that is not cannot be planned or logged.
    if (!isValidUtf8(name)) {
      logf("tidy scan leaves out a name that is not UTF-8 in {}", folder.string());
      continue;
    }
    std::string rel = joinRel(prefix, name);
    // At every depth: a subfolder tidied before keeps its move log (its undo) and its notes.
    if (ownNames().count(name)) continue;
    fs::path path = folder / name;
    // Hidden entries end here, before lstat, so hidden folders are not entered. Only the two kinds
    // below leave a skip record.
    if (name.front() == '.') {
      if (startsWith(name, "._")) {
        state.skipped.push_back(TidySkip{rel, TidySkipReason::helper, fileSize(path), {}});
      } else if (endsWith(name, ".icloud")) {
        state.skipped.push_back(TidySkip{rel, TidySkipReason::notHere, 0, {}});
      }
      continue;
    }
    struct stat info {};
    // lstat sees a link as itself. Links are passed over without a record, so the walk cannot
    // leave the tree or run in circles through one.
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
    if (S_ISDIR(info.st_mode)) {
      ++state.folders;
      bool package = packageExtensions().count(asciiLower(fileExtension(name))) > 0;
      // A subfolder holding a manifest is left whole like a package, whatever its extension. The
      // root is not put to this test, as only entries below it get here.
      if (package || itemExists(path / std::string(Manifest::fileName))) {
        state.packages.push_back(rel);
        state.skipped.push_back(TidySkip{rel, TidySkipReason::package, 0, {}});
        continue;
      }
      walk(path, rel, state);
      continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    // Passed over without a skip record, so these files do not show in the scan's totals.
    if (endsWith(name, ".vessik-partial")) continue;
    state.listed.push_back(WalkedFile{rel, static_cast<std::int64_t>(info.st_size),
                                      Date{static_cast<double>(info.st_mtim.tv_sec)}, false});
    // Reached only after a file was added, so no count is reported twice; a tree with 499 files
    // reports nothing in this phase.
    if (state.listed.size() % 500 == 0) {
      report(state.progress, TidyProgress{TidyProgress::Phase::listing,
                                          static_cast<int>(state.listed.size()),
                                          0,
                                          0,
                                          0,
                                          {},
                                          {}});
    }
  }
}

// The first match decides the reason: a "clip.thm" of 0 bytes is empty, not helper. nullopt means
// the file goes on to be read.
std::optional<TidySkipReason> leftAlone(const WalkedFile& entry) {
  if (entry.placeholder) return TidySkipReason::notHere;
  if (entry.size == 0) return TidySkipReason::empty;
  std::string_view name = lastPathComponent(entry.rel);
  if (helperExtensions().count(asciiLower(fileExtension(name)))) return TidySkipReason::helper;
  if (CameraPreset::isJunkName(name)) return TidySkipReason::system;
  return std::nullopt;
}

}  // namespace

TidyScan scan(const fs::path& folder, const CaptureDateProvider& dates, const RunControl& control,
              const TidyProgressFn& progress, const VolumeInspector* volumes) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw TidyError::sourceMissing();
  // Held before the first read, and read through the handle: the scan describes one folder, and
  // the plan made from it is carried out on that folder only, whatever drive is at the path later.
  AnchoredFolder held;
  try {
    held = AnchoredFolder(folder);
  } catch (const fs::filesystem_error&) {
    throw TidyError::sourceMissing();
  }
  const fs::path at = held.handlePath();
  // Asked of the handle before the walk: the drive whose files the scan reads.
  std::optional<std::string> volume;
  if (volumes) volume = volumes->volumeUUID(at);

  WalkState state{control, progress, {}, {}, 0, {}};
  walk(at, "", state);

  // Pointers into state.listed, valid because nothing is added to that vector once the walk is
  // over.
  std::vector<const WalkedFile*> kept;
  for (const auto& entry : state.listed) {
    if (auto reason = leftAlone(entry)) {
      // These sizes count towards TidyScan::totalBytes; a file that is not here is entered with 0.
      bool sized = *reason == TidySkipReason::helper || *reason == TidySkipReason::system;
      state.skipped.push_back(TidySkip{entry.rel, *reason, sized ? entry.size : 0, {}});
    } else {
      kept.push_back(&entry);
    }
  }

  std::vector<TidyFile> files;
  files.reserve(kept.size());
  // Files whose camera was found with a make from the provider, as opposed to those where
  // fileCamera had only the path to go by.
  std::set<std::string, std::less<>> metadataRels;
  for (std::size_t n = 0; n < kept.size(); ++n) {
    if (control.stopped()) throw TidyError::stopped();
    const WalkedFile& entry = *kept[n];
    // Asked by the path the user knows: the date readers keep their answers by path.
    fs::path url = folder / entry.rel;
    auto make = dates.cameraMake(url);
    auto camera = fileCamera(make, entry.rel);
    if (make && camera.camera) metadataRels.insert(entry.rel);
    TidyFile file;
    file.rel = entry.rel;
    file.size = entry.size;
    file.date = dates.captureDate(url);
    file.place = dates.place(url);
    file.fileDate = entry.modified;
    file.camera = camera.camera;
    if (camera.preset) file.presetID = camera.preset->id;
    files.push_back(std::move(file));
    // With 120 files this reports 1, 51, 101 and 120: the last file is always reported, so the
    // phase ends at its total.
    if (n % 50 == 0 || n + 1 == kept.size()) {
      report(progress, TidyProgress{TidyProgress::Phase::reading,
                                    static_cast<int>(n + 1),
                                    static_cast<int>(kept.size()),
                                    0,
                                    0,
                                    entry.rel,
                                    {}});
    }
  }

  // Waits for the loop above to end, since a file's sibling may come later in the list.
  shareSiblingCameras(files, metadataRels);

  std::unordered_map<std::int64_t, int> sizeCounts;
  for (const auto& file : files) ++sizeCounts[file.size];
  std::vector<std::size_t> candidates;
  std::int64_t bytesTotal = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Files of different sizes cannot be equal, so a size met once needs no hash. Sizes 10, 20, 10
    // give candidates 0 and 2 and a bytesTotal of 20.
    if (sizeCounts[files[i].size] >= 2) {
      candidates.push_back(i);
      bytesTotal += files[i].size;
    }
  }
  std::int64_t bytesDone = 0;
  for (std::size_t j = 0; j < candidates.size(); ++j) {
    if (control.stopped()) throw TidyError::stopped();
    TidyFile& file = files[candidates[j]];
    try {
      file.sha256 = sha256OfFile(at / file.rel, hashChunk, &control);
    } catch (...) {
      // Unreadable, or stopped inside the hash: the file keeps no digest and is no duplicate.
    }
    // Added even when the hash failed, so that bytesDone still reaches bytesTotal.
    bytesDone += file.size;
    report(progress, TidyProgress{TidyProgress::Phase::hashing,
                                  static_cast<int>(j + 1),
                                  static_cast<int>(candidates.size()),
                                  bytesDone,
                                  bytesTotal,
                                  file.rel,
                                  {}});
  }

  std::unordered_map<std::string, std::string> firstOfContent;
  std::vector<TidyFile> unique;
  unique.reserve(files.size());
  for (auto& file : files) {
    if (file.sha256) {
      // The first file in listing order claims the digest. If "a/1.jpg" and "b/1.jpg" have the
      // same content, the second is skipped with "a/1.jpg" as the file kept.
      auto [it, added] = firstOfContent.try_emplace(*file.sha256, file.rel);
      if (!added) {
        state.skipped.push_back(
            TidySkip{file.rel, TidySkipReason::duplicate, file.size, it->second});
        continue;
      }
    }
    unique.push_back(std::move(file));
  }

  sortPlain(state.skipped, [](const TidySkip& s) -> const std::string& { return s.rel; });
  TidyScan result;
  // The caller's path, not at, which goes through held and so is of no use after this function
  // returns.
  result.root = folder;
  result.rootId = TidyFolderId{held.device(), held.inode(), volume};
  result.files = std::move(unique);
  result.skipped = std::move(state.skipped);
  result.folders = state.folders;
  result.packages = std::move(state.packages);
  return result;
}

}  // namespace vessik::Tidy
