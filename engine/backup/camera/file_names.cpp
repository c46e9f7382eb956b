#include "engine/backup/camera/file_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "engine/backup/store/job_journal.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwMoveError(int error, const fs::path& source, const fs::path& target) {
  throw fs::filesystem_error("cannot move file", source, target,
                             std::error_code(error, std::generic_category()));
}

/// The file system does not offer this way of moving (try the next one).
bool refusedByFileSystem(int error) {
  return error == EINVAL || error == ENOSYS || error == EPERM || error == ENOTSUP ||
         error == EOPNOTSUPP;
}

int renameNoReplace(NameAt source, NameAt target) {
  return ::renameat2(source.folder, source.name, target.folder, target.name, RENAME_NOREPLACE) == 0
             ? 0
             : errno;
}

int linkThenUnlink(NameAt source, NameAt target) {
  if (::linkat(source.folder, source.name, target.folder, target.name, 0) != 0) return errno;
  if (::unlinkat(source.folder, source.name, 0) != 0) {
    // Both names now lead to the file; undo the new one so the caller sees a clean failure.
    int error = errno;
    ::unlinkat(target.folder, target.name, 0);
    return error;
  }
  return 0;
}

int renameOverPlaceholder(NameAt source, NameAt target) {
  // The empty file we create exclusively holds the name; renaming over our own placeholder can
  // replace nothing of anyone else's.
  int fd = ::openat(target.folder, target.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  if (::renameat(source.folder, source.name, target.folder, target.name) != 0) {
    int error = errno;
    ::unlinkat(target.folder, target.name, 0);
    return error;
  }
  return 0;
}

/// Anything at all under that name, a dangling link included (it would block the move too).
/// Other errors (a missing folder, no access) count as free, so the move reports the real cause.
bool nameTaken(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string_view fileExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string_view lastPathComponent(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

FileNameParts splitFileName(std::string_view name) {
  std::string_view ext = fileExtension(name);
  if (ext.empty()) return {std::string(name), {}};
  std::size_t dot = name.size() - ext.size() - 1;
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string fittedName(std::string_view stem, std::string_view suffix, std::string_view ext,
                       std::size_t limit) {
  std::string name;
  if (stem.size() + suffix.size() + ext.size() <= limit) {
    name.reserve(stem.size() + suffix.size() + ext.size());
    name.append(stem).append(suffix).append(ext);
    return name;
  }
  std::string whole;
  if (suffix.size() + ext.size() >= limit) {
    whole.append(stem).append(ext);  // the extension is not one: cut it with the stem
    stem = whole;
    ext = {};
  }
  const std::size_t room =
      limit > suffix.size() + ext.size() ? limit - suffix.size() - ext.size() : 0;
  name.append(stem.substr(0, wholeCharacterPrefix(stem, room))).append(suffix).append(ext);
  if (name.size() > limit) name.resize(wholeCharacterPrefix(name, limit));
  return name;
}

void appendPartialName(std::string& out, std::string_view name, int attempt) {
  const std::string_view ending = JobJournal::partialSuffix;
  std::string tag = attempt > 1 ? "-" + std::to_string(attempt) : std::string();
  if (name.size() + tag.size() + ending.size() <= nameByteLimit) {
    out.reserve(out.size() + name.size() + tag.size() + ending.size());
    out.append(name).append(tag).append(ending);
    return;
  }
  tag = "~" + sha256Hex(name).substr(0, 8) + tag;
  out.append(fittedName(name, tag, ending));
}

fs::path partialPathFor(const fs::path& target, int attempt) {
  return fs::path(partialPathText(target.native(), attempt));
}

std::string partialPathText(std::string_view target, int attempt) {
  // Made from the target's text where one separator stands before its name, as parent_path() /
  // name writes it: a run makes one for every file on every copy, and splitting the path again
  // cost more than the rest.
  const std::size_t slash = target.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  if (start < target.size() && (start <= 1 || target[start - 2] != '/')) {
    std::string partial;
    partial.reserve(target.size() + 32);
    partial.append(target.substr(0, start));
    appendPartialName(partial, target.substr(start), attempt);
    return partial;
  }
  const fs::path whole(target);
  return (whole.parent_path() / partialNameFor(whole.filename().string(), attempt)).native();
}

std::string partialNameFor(std::string_view name, int attempt) {
  std::string partial;
  appendPartialName(partial, name, attempt);
  return partial;
}

std::string finalFileName(std::string_view prefix, std::string_view stem, std::string_view suffix,
                          std::string_view ext) {
  std::string name;
  name.reserve(prefix.size() + stem.size() + suffix.size() + ext.size());
  name.append(prefix).append(stem).append(suffix).append(ext);
  if (name.size() <= nameByteLimit) return safeComponent(name);
  // Too long to be "", "." or "..": only "/" and NUL change, byte for byte, in each part.
  const std::string head = safeComponent(std::string(prefix).append(stem));
  const std::string tail = safeComponent(std::string(suffix).append(ext));
  return fittedName(head, tail, "");
}

std::optional<fs::path> finalTargetPath(const fs::path& copyRoot, std::string_view folder,
                                        std::string_view name) {
  std::optional<std::string> text = finalTargetText(copyRoot.native(), folder, name);
  if (!text) return std::nullopt;
  return fs::path(std::move(*text));
}

std::optional<std::string> finalTargetText(std::string_view copyRoot, std::string_view folder,
                                           std::string_view name) {
  if (!isContainedRelativePath(folder) || name.find('/') != std::string_view::npos ||
      !isContainedRelativePath(name)) {
    return std::nullopt;
  }
  // root / folder / name in one text, as joinInside(copyRoot, folder + "/" + name) writes it: the
  // run makes one for every file on every copy.
  std::string text;
  text.reserve(copyRoot.size() + folder.size() + name.size() + 2);
  text.append(copyRoot);
  if (!copyRoot.empty() && copyRoot.back() != '/') text += '/';
  text.append(folder).append("/").append(name);
  return text;
}

void moveNoReplace(const fs::path& source, const fs::path& target, MoveMethod first) {
  moveNoReplace(NameAt{AT_FDCWD, source.c_str()}, NameAt{AT_FDCWD, target.c_str()}, source.native(),
                target.native(), first);
}

void moveNoReplace(NameAt source, NameAt target, std::string_view sourceShown,
                   std::string_view targetShown, MoveMethod first) {
  int error = 0;
  switch (first) {
    case MoveMethod::renameNoReplace:
      error = renameNoReplace(source, target);
      if (error == 0) return;
      if (!refusedByFileSystem(error)) break;
      [[fallthrough]];
    case MoveMethod::link:
      error = linkThenUnlink(source, target);
      if (error == 0) return;
      if (!refusedByFileSystem(error)) break;
      [[fallthrough]];
    case MoveMethod::placeholder:
      error = renameOverPlaceholder(source, target);
      if (error == 0) return;
      break;
  }
  throwMoveError(error, fs::path(sourceShown), fs::path(targetShown));
}

fs::path placeFile(const fs::path& source, const fs::path& target) {
  return placeFile(source, target, nullptr);
}

fs::path placeFile(const fs::path& source, const fs::path& target,
                   const std::function<void(const fs::path& chosen)>& beforeMove) {
  return placeOrFind(source, target, beforeMove, nullptr).at;
}

PlacedFile placeOrFind(const fs::path& source, const fs::path& target,
                       const std::function<void(const fs::path& chosen)>& beforeMove,
                       const std::function<bool(const fs::path& taken)>& holdsSource) {
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") throwMoveError(EINVAL, source, target);
  const FileNameParts parts = splitFileName(name);
  const fs::path folder = target.parent_path();
  fs::path candidate = folder / fittedName(parts.stem, "", parts.ext);
  for (long long n = 2;; ++n) {
    if (!nameTaken(candidate)) {
      if (beforeMove) beforeMove(candidate);
      try {
        moveNoReplace(source, candidate);
        return {candidate, false};
      } catch (const fs::filesystem_error& error) {
        // Taken by another job since the check.
        if (error.code().value() != EEXIST) throw;
      }
    }
    // A taken name holding the same bytes (another job carrying the same file at once) is the
    // file already there: a second name would only hold it twice.
    if (holdsSource && holdsSource(candidate)) {
      if (beforeMove) beforeMove(candidate);
      return {candidate, true};
    }
    candidate = folder / fittedName(parts.stem, "_" + std::to_string(n), parts.ext);
  }
}

}  // namespace vessik
