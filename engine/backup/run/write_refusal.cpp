// What a copy's failed write says of the copy, by the error's number or kind.

#include "engine/backup/run/write_refusal.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/backup/records/engine_error.hpp"
#include "engine/core/beneath.hpp"

namespace vessik {

// Sorts a failed write into a refusal with a verdict and its words, or nullopt for a copy that
// seems gone. A thrown error is unwrapped to its number, which the errno switch then judges. A
// name too long has no case there and would come out as "fileSystem", so a caller that wants only
// the file to fail asks nameTooLong first.
bool nameTooLong(const std::exception& error) {
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  return system && system->code() == std::errc::filename_too_long;
}

std::optional<CopyRefusal> refusalOf(int copy, int error) {
  switch (error) {
    // Zero carries no reason to show, so it yields no refusal either.
    case 0:
    case EIO:
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case ESTALE:
    case ENOTCONN:
    case EBADF:
      return std::nullopt;
    case ENOSPC:
    case EDQUOT:
      return CopyRefusal{copy, "full", std::strerror(error)};
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOTDIR:
    case EEXIST:
    case EISDIR:
      return CopyRefusal{copy, "notWritable", std::strerror(error)};
    default:
      return CopyRefusal{copy, "fileSystem", std::strerror(error)};
  }
}

std::optional<CopyRefusal> refusalOf(int copy, const std::exception& error) {
  if (const auto* link = dynamic_cast<const LinkOnTheWay*>(&error)) {
    return CopyRefusal{copy, "notWritable", link->refusal()};
  }
  if (const auto* engine = dynamic_cast<const EngineError*>(&error)) {
    if (engine->kind() != EngineError::Case::notWritable) return std::nullopt;
    return CopyRefusal{copy, "notWritable", engine->message()};
  }
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  if (!system) return std::nullopt;
  // Only these two categories hold errno values; another category's number could equal ENOSPC by
  // chance and be told as "full".
  const std::error_category& category = system->code().category();
  if (category != std::generic_category() && category != std::system_category()) {
    return std::nullopt;
  }
  return refusalOf(copy, system->code().value());
}

}  // namespace vessik
