#pragma once
// File names: splitting a name, building a copy's final name from outside text, and moving a
// verified file to the first free name without ever replacing anything.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vessik {

/// The extension of a file name: the text after its last "."; empty when there is no dot, when
/// the only dot starts the name (".hidden") or when the name ends with the dot.
std::string_view fileExtension(std::string_view name);
/// The last "/"-separated component of a path (the whole text when it has no "/").
std::string_view lastPathComponent(std::string_view path);

struct FileNameParts {
  std::string stem;  // the name without its extension and dot
  std::string ext;   // "." + extension, or empty when the name has none

  bool operator==(const FileNameParts&) const = default;
};

/// IMG_0001.JPG -> IMG_0001 + .JPG; a.tar.gz -> a.tar + .gz; README -> README + "". Never fails.
FileNameParts splitFileName(std::string_view name);

/// The longest file name, in bytes, the drives we write to take (ext4, tmpfs, exFAT, ...).
inline constexpr std::size_t nameByteLimit = 255;

/// stem + suffix + ext when that fits in limit bytes; otherwise stem is cut at a whole character
/// (wholeCharacterPrefix) so that it does, keeping suffix and ext whole. An ext too long to leave
/// room for anything is taken as part of the stem. The one rule every copy, move and carry uses
/// for a name that would not fit.
std::string fittedName(std::string_view stem, std::string_view suffix, std::string_view ext,
                       std::size_t limit = nameByteLimit);

/// Where the file that will become target is written first: target + ".vessik-partial" when that
/// name fits; else target's name cut at a whole character, followed by "~" and the first 8 hex
/// digits of the SHA-256 of target's name (so two long names never share a partial), then
/// ".vessik-partial". attempt > 1 (another job holds the first choice) adds "-<attempt>" before
/// the ending, fitted the same way. Always ends with ".vessik-partial", which recovery looks for.
std::filesystem::path partialPathFor(const std::filesystem::path& target, int attempt = 1);
/// partialPathFor's text, made from the target's: the run keeps its paths as texts, not split.
std::string partialPathText(std::string_view target, int attempt = 1);
/// The name alone of partialPathFor(folder / name, attempt).
std::string partialNameFor(std::string_view name, int attempt = 1);
/// Appends partialNameFor(name, attempt) to out: a caller looking up many names keeps one buffer.
void appendPartialName(std::string& out, std::string_view name, int attempt = 1);

/// Partial names a writer tries for one file (partialPathFor's attempts 1, 2, ...), each made new
/// only, before it gives up: the others are other jobs' work in progress.
inline constexpr int partialAttempts = 100;

/// The final name of a copied file: prefix + stem + suffix + ext made one safe path component
/// (the prefix is a user setting and the stem comes from a card or phone: "/" and NUL become
/// "-", and an empty, "." or ".." name becomes "_"), cut to fit (fittedName). Ordinary names are
/// unchanged.
std::string finalFileName(std::string_view prefix, std::string_view stem, std::string_view suffix,
                          std::string_view ext);

/// copyRoot / folder / name, or nullopt (refused) when folder is not a contained relative path
/// (empty, absolute, or with an empty, "." or ".." component) or name is not one safe component.
std::optional<std::filesystem::path> finalTargetPath(const std::filesystem::path& copyRoot,
                                                     std::string_view folder,
                                                     std::string_view name);
/// finalTargetPath's text, or nullopt where it refuses.
std::optional<std::string> finalTargetText(std::string_view copyRoot, std::string_view folder,
                                           std::string_view name);

/// How moveNoReplace moves; each later method is the fallback of the one before.
enum class MoveMethod {
  renameNoReplace,  // renameat2(RENAME_NOREPLACE): atomic
  link,             // link() then unlink(): link also refuses an existing name
  placeholder,      // reserve the name with O_CREAT|O_EXCL, then rename over the reservation
};

/// Moves source to target when nothing exists at target, atomically with respect to other
/// processes taking the name. Starts with `first` and falls back to the next method when a file
/// system refuses one (EINVAL, ENOSYS, EPERM, ENOTSUP...). Throws
/// std::filesystem::filesystem_error: EEXIST when the name is taken, else the system's error;
/// source then stays where it was.
void moveNoReplace(const std::filesystem::path& source, const std::filesystem::path& target,
                   MoveMethod first = MoveMethod::renameNoReplace);

/// A name in the folder open as folder (an O_PATH handle will do; AT_FDCWD: the working folder),
/// for the calls that look up only that name.
struct NameAt {
  int folder;
  const char* name;
};
/// moveNoReplace between names in held folders: only the names are looked up. The error names
/// sourceShown and targetShown.
void moveNoReplace(NameAt source, NameAt target, std::string_view sourceShown,
                   std::string_view targetShown, MoveMethod first = MoveMethod::renameNoReplace);

/// Moves a verified file to target, or, when something exists there (a dangling link too), to the
/// first free name of the series stem_2.ext, stem_3.ext, ... in the same folder; returns where the
/// file is now. Every name is fitted (fittedName), so a long name keeps its suffix and extension.
/// Never replaces anything: when another process takes the chosen name between the check and the
/// move, the next free name is taken. Throws std::filesystem::filesystem_error with the move's
/// error (ENOENT for a missing folder, EXDEV when source lies on another volume...), and EINVAL for
/// a target whose name is empty, "." or ".."; source then stays where it was.
std::filesystem::path placeFile(const std::filesystem::path& source,
                                const std::filesystem::path& target);

/// The same, calling beforeMove with each chosen name just before moving to it (lets tests take
/// the name in that moment).
std::filesystem::path placeFile(
    const std::filesystem::path& source, const std::filesystem::path& target,
    const std::function<void(const std::filesystem::path& chosen)>& beforeMove);

/// Where placeOrFind left the file: moved to at, or found there already (source left as it was).
struct PlacedFile {
  std::filesystem::path at;
  bool alreadyThere = false;
};

/// placeFile, asking holdsSource (when given) of each taken name of the series in turn whether the
/// file there holds the source's bytes: the first that does ends the search, the source is not
/// moved, and beforeMove is called with that name first. Throws what placeFile throws, and what
/// beforeMove or holdsSource throws.
PlacedFile placeOrFind(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::function<void(const std::filesystem::path& chosen)>& beforeMove,
                       const std::function<bool(const std::filesystem::path& taken)>& holdsSource);

}  // namespace vessik
