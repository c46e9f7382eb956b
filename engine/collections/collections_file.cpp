// The collections file "collections.json": pretty, sorted keys, plain slashes, ISO 8601 dates.

#include <functional>
#include <system_error>

#include "engine/backup/sources/held_drive.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/record_file.hpp"
#include "engine/core/writer_lock.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"

namespace vessik {

namespace fs = std::filesystem;

namespace {

constexpr const char* fileName = "collections.json";

fs::path notesFolderOf(const fs::path& root, const std::optional<fs::path>& notesFolder) {
  return notesFolder ? *notesFolder : root / LibraryNotes::folderName;
}

using FileMap = std::map<std::string, ShootCollections>;

// The file's members; nullopt when the text is not a valid collections file.
std::optional<FileMap> decodeFile(std::string_view text) {
  try {
    const json::Value top = json::parse(text);
    if (!top.is_object()) return std::nullopt;
    FileMap out;
    for (auto it = top.begin(); it != top.end(); ++it) {
      out[it.key()] = json::decode<ShootCollections>(it.value(), {it.key()});
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

fs::path ShootCollections::fileURL(const fs::path& root,
                                   const std::optional<fs::path>& notesFolder) {
  return notesFolderOf(root, notesFolder) / fileName;
}

std::map<std::string, ShootCollections> ShootCollections::load(
    const fs::path& root, const std::optional<fs::path>& notesFolder) {
  auto text =
      readRecordFile(notesFolderOf(root, notesFolder) / fileName, LibraryNotes::largestNotesFile);
  if (!text) return {};
  return decodeFile(*text).value_or(FileMap{});
}

namespace {

/// root held (or held, when given) and checked, and its notes folder as reached through it.
struct NotesFolderReached {
  std::optional<AnchoredFolder> ours;
  std::optional<AnchoredFolder> notes;  // held with no link followed
  fs::path folder;
};

NotesFolderReached reachNotesFolder(const fs::path& root,
                                    const std::optional<fs::path>& notesFolder,
                                    const AnchoredFolder* held, const VolumeInspector* volumes,
                                    bool make) {
  std::error_code error;
  if (!fs::exists(root, error)) throw LibraryNotes::NotesError::driveGone();
  // Held here when the caller holds nothing, then checked: a folder its drive has left is never
  // written by path.
  NotesFolderReached out;
  if (!held) {
    const POSIXVolumeInspector system;
    out.ours = holdDrive(root, volumes ? *volumes : system);
    if (!out.ours) throw LibraryNotes::NotesError::driveGone();
    held = &*out.ours;
  }
  if (!held->stillThere()) throw LibraryNotes::NotesError::driveGone();
  out.notes.emplace(LibraryNotes::holdNotesFolder(root, notesFolder, held, make));
  out.folder = out.notes->handlePath();
  return out;
}

void writeMembers(const FileMap& members, const fs::path& file) {
  json::Value top = json::Value::object();
  for (const auto& [key, member] : members) {
    json::appendMember(top, key, json::encode(member, json::DateStyle::iso8601));
  }
  writeFileAtomically(file, json::writePrettyPlainSlash(top));
}

}  // namespace

void ShootCollections::save(const ShootCollections& value, const fs::path& root,
                            const std::optional<fs::path>& notesFolder, const AnchoredFolder* held,
                            const VolumeInspector* volumes) {
  const NotesFolderReached reached = reachNotesFolder(root, notesFolder, held, volumes, true);
  const fs::path file = reached.folder / fileName;
  // Held from the read to the rename: another job's folder written meanwhile is not lost.
  const WriterLock lock(reached.folder, LibraryNotes::writerLockName);

  FileMap members;
  std::error_code error;
  if (fs::symlink_status(file, error).type() != fs::file_type::not_found) {
    auto text = readRecordFile(file, LibraryNotes::largestNotesFile);
    auto decoded = text ? decodeFile(*text) : std::nullopt;
    if (decoded) {
      members = std::move(*decoded);
    } else if (!moveAsideUnreadable(file)) {
      // Writing over a file we could not read would lose every folder's collections in it.
      throw fs::filesystem_error("The collections file can't be read and couldn't be set aside",
                                 file, std::make_error_code(std::errc::io_error));
    }
  }
  members[value.folder] = value;
  writeMembers(members, file);
}

bool ShootCollections::update(
    const fs::path& root, const std::optional<fs::path>& notesFolder,
    const std::function<bool(std::map<std::string, ShootCollections>&)>& change,
    const AnchoredFolder* held, const VolumeInspector* volumes) {
  std::error_code error;
  if (!fs::exists(fileURL(root, notesFolder), error)) return false;
  const NotesFolderReached reached = reachNotesFolder(root, notesFolder, held, volumes, false);
  const fs::path file = reached.folder / fileName;
  // Held from the read to the rename, as save does.
  const WriterLock lock(reached.folder, LibraryNotes::writerLockName);
  auto text = readRecordFile(file, LibraryNotes::largestNotesFile);
  auto members = text ? decodeFile(*text) : std::nullopt;
  if (!members || !change(*members)) return false;
  writeMembers(*members, file);
  return true;
}

}  // namespace vessik
