/*
 * Reads and writes the notes catalog, one JSON note per line, in a notes folder under the root or
 * wherever the caller chose. Writing checks that the drive is there, encodes the notes, reaches
 * the folder through the held root, takes the folder's lock and only then replaces the file.
 * Reading takes no lock and drops unusable lines one by one. A null held root is allowed: the root
 * is then opened by its path for that call.
 */
#include "engine/notes/catalog.hpp"

#include <algorithm>
#include <system_error>

#include "engine/backup/sources/held_drive.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/beneath.hpp"
#include "engine/core/record_file.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/text.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/notes_lock.hpp"

namespace vessik::LibraryNotes {

namespace fs = std::filesystem;

fs::path notesFolderFor(const fs::path& root, const std::optional<fs::path>& notesFolder) {
  return notesFolder ? *notesFolder : root / folderName;
}

namespace {

// The pointers lead into the caller's vector and hold only while it lives and is not resized.
std::vector<const FileNote*> pointersTo(const std::vector<FileNote>& notes) {
  std::vector<const FileNote*> pointers;
  pointers.reserve(notes.size());
  for (const auto& note : notes) pointers.push_back(&note);
  return pointers;
}

}  // namespace

std::string catalogText(const std::vector<FileNote>& notes) {
  return catalogTextOf(pointersTo(notes));
}

std::string catalogTextOf(const std::vector<const FileNote*>& notes) {
  // No notes still give one newline, not an empty text; the reader skips the blank line and gets
  // back an empty list.
  if (notes.empty()) return std::string(1, '\n');
  // Sort indices by the NFC form computed once per note.
  std::vector<std::pair<std::string, const FileNote*>> order;
  order.reserve(notes.size());
  for (const FileNote* note : notes) order.emplace_back(nfc(note->path), note);
  // Only the keys are compared, so notes whose paths share an NFC form keep the order they were
  // given in.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  text.reserve(notes.size() * 256);
  for (const auto& [key, note] : order) {
    text += json::writeLine(toJson(*note));
    text += '\n';
  }
  return text;
}

std::vector<FileNote> notesFromCatalogText(std::string_view text) {
  std::vector<FileNote> notes;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline; start then becomes text.size() + 1, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    try {
      FileNote note = fileNoteFromJson(json::parse(line));
      // A path that could leave the root is as useless as a damaged line.
      if (!isContainedRelativePath(note.path)) continue;
      notes.push_back(std::move(note));
    } catch (const std::exception&) {
      // A damaged line costs only itself: the notes before and after it are still returned.
      continue;
    }
  }
  return notes;
}

std::vector<FileNote> readCatalog(const fs::path& root,
                                  const std::optional<fs::path>& notesFolder) {
  auto text = readRecordFile(notesFolderFor(root, notesFolder) / "catalog.jsonl", largestCatalog);
  // Invalid UTF-8 anywhere drops the whole catalog, unlike a line that merely fails to parse.
  if (!text || !isValidUtf8(*text)) return {};
  return notesFromCatalogText(*text);
}

std::shared_ptr<const AnchoredFolder> holdRoot(const fs::path& root) {
  try {
    return std::make_shared<const AnchoredFolder>(root);
  } catch (const fs::filesystem_error&) {
    return nullptr;
  }
}

std::shared_ptr<const AnchoredFolder> holdDriveRoot(const fs::path& root,
                                                    const VolumeInspector& volumes) {
  std::optional<AnchoredFolder> held = holdDrive(root, volumes);
  // A drive that cannot be held gives a default-built folder, not null: null would make
  // checkDriveThere skip its second test and holdNotesFolder open the root by path.
  if (!held) return std::make_shared<const AnchoredFolder>();
  return std::make_shared<const AnchoredFolder>(std::move(*held));
}

void checkDriveThere(const fs::path& root, const AnchoredFolder* held) {
  std::error_code ec;
  // The link itself is looked at, not its target. With ec given a failed lookup does not throw,
  // and a status that cannot be read counts as gone.
  if (!fs::exists(fs::symlink_status(root, ec))) throw NotesError::driveGone();
  if (held && !held->stillThere()) throw NotesError::driveGone();
}

AnchoredFolder holdNotesFolder(const fs::path& root, const std::optional<fs::path>& notesFolder,
                               const AnchoredFolder* held, bool make) {
  checkDriveThere(root, held);
  std::optional<AnchoredFolder> ours;
  // The folder opened here lives in ours, declared outside the if, because held points to it until
  // the function returns.
  if (!held) held = &ours.emplace(root);
  const fs::path shown = notesFolderFor(root, notesFolder);
  const std::optional<fs::path> rel = held->inside(shown);
  if (!rel) {
    // A notes folder the caller chose elsewhere is reached by its path, as given.
    if (make) fs::create_directories(shown);
    return AnchoredFolder(shown);
  }
  try {
    return AnchoredFolder::beneath(*held, *rel, make);
  } catch (const LinkOnTheWay& link) {
    throw NotesError::linkedFolder(link.link(), root.filename().string());
  }
}

void removeDeadTemporaries(const fs::path& root, const std::optional<fs::path>& notesFolder,
                           const AnchoredFolder* held) {
  if (held && !held->stillThere()) return;
  std::optional<AnchoredFolder> folder;
  try {
    // Tidying passes make as false, so it never creates a notes folder just to clean it.
    folder.emplace(holdNotesFolder(root, notesFolder, held, false));
  } catch (const std::exception&) {
    // No folder (or a link in its place): nothing of ours to tidy there.
    return;
  }
  removeStaleTemporaries(folder->handlePath(), [](std::string_view name) {
    return name == "catalog.jsonl" || name == "summaries.json" || name == "CONTEXT.md" ||
           name == "collections.json";
  });
  try {
    const AnchoredFolder pages = AnchoredFolder::beneath(*folder, "shoots", false);
    removeStaleTemporaries(pages.handlePath(),
                           [](std::string_view name) { return name.ends_with(".md"); });
  } catch (const std::exception&) {
  }
}

void writeCatalog(const fs::path& root, const std::vector<FileNote>& notes,
                  const std::optional<fs::path>& notesFolder, const AnchoredFolder* held) {
  writeCatalogOf(root, pointersTo(notes), notesFolder, held);
}

void writeCatalogOf(const fs::path& root, const std::vector<const FileNote*>& notes,
                    const std::optional<fs::path>& notesFolder, const AnchoredFolder* held) {
  checkDriveThere(root, held);
  const fs::path shown = notesFolderFor(root, notesFolder);
  // Encode first: a note that cannot be stored must not cost the old catalog anything.
  const std::string text = catalogTextOf(notes);
  // The folder is created only after encoding succeeded, so a note that throws leaves no new empty
  // folder behind either.
  const AnchoredFolder notesHeld = holdNotesFolder(root, notesFolder, held, true);
  const fs::path folder = notesHeld.handlePath();
  // Another job's catalog of this folder goes in whole before or after this one, never between.
  const ListeningAsNotesJob listening(nullptr);
  // Held until the function returns, so the replacement below happens under it.
  const WriterLock lock = lockNotesFolder(folder, shown / "catalog.jsonl");
  writeFileAtomically(folder / "catalog.jsonl", text);
}

}  // namespace vessik::LibraryNotes
