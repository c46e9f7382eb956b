#pragma once
// The library notes run: describes the photos and clips of a drive or folder, reusing every note
// whose file is unchanged and looking inside the rest, three files at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/core/anchored_folder.hpp"
#include "engine/media/recogniser.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik {

class CaptureDateProvider;
class RunControl;

namespace LibraryNotes {

/// After every finished look.
struct Progress {
  int done = 0;      // looks finished so far
  int total = 0;     // looks this run has to do
  std::string name;  // file name of the file just looked at

  bool operator==(const Progress&) const = default;
};

struct Outcome {
  std::vector<FileNote> notes;  // every note of the drive, sorted by path
  int looked = 0;               // looks finished in this run
  int reused = 0;               // earlier notes reused unchanged
  /// root held open when the run began (null when it was not there): pass it to writeNotesFolder
  /// so that the notes reach that drive, and a drive that was pulled (its mount point now on the
  /// system disk) gets nothing written in its place.
  std::shared_ptr<const AnchoredFolder> heldRoot;
};

/// The look of one file: the note for the file at url (relative path path), or nullopt for none.
/// Called from up to three threads at once.
using LookFunction = std::function<std::optional<FileNote>(const std::filesystem::path& url,
                                                           const std::string& path)>;

struct BuildOptions {
  /// The relative paths to describe; nullopt: every photo and clip mediaFiles finds.
  std::optional<std::vector<std::string>> paths;
  /// Capture dates and places (required unless look is given).
  const CaptureDateProvider* dates = nullptr;
  /// Recognises labels, text, faces and same shots (required).
  const media::Recogniser* recogniser = nullptr;
  /// Notes made elsewhere for the same relative paths, offered for reuse after the catalog's.
  std::vector<FileNote> known;
  /// Camera values and the names to show instead.
  std::map<std::string, std::string> cameraNames;
  /// A checkpoint of the catalog after every saveEvery finished looks (below 1 counts as 1).
  int saveEvery = 40;
  std::optional<std::filesystem::path> notesFolder;
  /// Once stopped, no further look starts.
  const RunControl* control = nullptr;
  std::function<void(const Progress&)> progress;
  std::function<void(const FileNote&)> onNote;
  /// Replaces the real look (tests).
  LookFunction look;
  /// Tells whether the root, once held, is on its mounted drive; null: the system's mount table.
  const VolumeInspector* volumes = nullptr;
};

/// Every photo and clip under root, as relative paths in plain string order (the drive walk's
/// files: hidden names, the notes folder, zero-byte files, manifests and partial copies are never
/// listed). Names that are not valid UTF-8 are left out with one log line.
std::vector<std::string> mediaFiles(const std::filesystem::path& root);

/// Whether a file is a cloud placeholder not on the disk: never, on this system.
bool isCloudPlaceholder(const std::filesystem::path& file);

/// The note of one file: size, dates, capture date and place, then the look and the text test.
/// A zero-byte file is not opened: it gets "empty file", or "unreadable file" when it is there
/// but cannot be read; a file that vanished gets no note.
std::optional<FileNote> look(const std::filesystem::path& url, const std::string& path,
                             const CaptureDateProvider& dates, const media::Recogniser& recogniser);

/// The run. Never throws: a missing root or catalog, failing looks and checkpoints, a stop, all
/// end in a complete outcome of what the run has.
Outcome build(const std::filesystem::path& root, const BuildOptions& options);

}  // namespace LibraryNotes

}  // namespace vessik
