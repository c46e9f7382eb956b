// vessik-engine look FILE: the note the look gives a photo or clip, as one JSON line.
// vessik-engine review DIR: the review flags of the files under DIR (path order), one per line.

#include "engine/notes/look.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/core/json.hpp"
#include "engine/core/text.hpp"
#include "engine/media/local_recogniser.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/review_check.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

int runLook(const Args& args) {
  if (args.size() != 1) return usageError("look");
  const std::filesystem::path file = args[0];
  std::string extension = file.extension().string();
  // The dot is dropped and the case folded to match the extension sets: "A001.MOV" gives ".MOV",
  // then "MOV", then "mov". A name without an extension stays empty and is looked up as such.
  if (!extension.empty()) extension.erase(0, 1);
  extension = asciiLower(extension);
  const bool clip = ReviewCheck::clipExtensions().count(extension) > 0;
  if (!clip && !ReviewCheck::photoExtensions().count(extension)) {
    std::fprintf(stderr, "vessik-engine: not a photo or clip: %s\n", file.c_str());
    return 2;
  }
  // Name, size and modification date are filled in before the look, which then adds to this same
  // note through the reference it is given.
  FileNote note(file.filename().string(), clip ? FileNote::Kind::clip : FileNote::Kind::photo,
                fileSize(file), fileModificationDate(file));
  note.looked = LibraryNotes::lookVersion;
  media::LocalRecogniser recogniser;
  if (clip) {
    LibraryNotes::lookAtClip(file, note, recogniser);
  } else {
    LibraryNotes::lookAtPhoto(file, note, recogniser);
  }
  // Has to come after the look, which may have filled in the text that this test then decides to
  // keep or clear.
  if (!LibraryNotes::keepsText(note)) note.text.clear();
  std::printf("%s\n", json::writeLine(toJson(note)).c_str());
  return 0;
}

int runReview(const Args& args) {
  if (args.size() != 1) return usageError("review");
  const std::filesystem::path root = args[0];
  std::vector<std::string> paths;
  collectRelativePaths(root, "", paths);
  // Sorts the relative paths, before the root is joined on, so the order does not depend on how
  // the file system lists the folder.
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return plainLess(a, b); });
  std::vector<std::filesystem::path> files;
  for (const auto& rel : paths) files.push_back(root / rel);
  media::LocalRecogniser recogniser;
  // The check gets the whole ordered list in one call, not file by file, and that call finishes
  // before the first flag is printed.
  for (const auto& flag : ReviewCheck::check(files, recogniser)) {
    std::printf("%s\n", json::writeLine(toJson(flag)).c_str());
  }
  return 0;
}

const bool registeredLook = registerCommand("look", "FILE", runLook);
const bool registeredReview = registerCommand("review", "DIR", runReview);

}  // namespace

}  // namespace vessik::tool
