/*
 * Raises the process's soft limit on open files and tells a shortage of handles from other errors.
 * raiseOpenFileLimit returns what openFileLimit reads back, not what it asked for, so a refused
 * raise still reports the limit in force.
 */
#include "engine/core/open_files.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <system_error>

namespace vessik {

namespace {

// The most a process's limit can be set to when the hard limit says unbounded.
rlim_t systemCeiling() {
  std::ifstream in("/proc/sys/fs/nr_open");
  unsigned long long ceiling = 0;
  if (in >> ceiling && ceiling > 0) return static_cast<rlim_t>(ceiling);
  // 1048576, used when the ceiling cannot be read or reads as zero.
  return 1 << 20;
}

std::size_t asCount(rlim_t value) {
  if (value == RLIM_INFINITY || value > std::numeric_limits<std::size_t>::max()) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(value);
}

}  // namespace

std::size_t raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return openFileLimit();
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? systemCeiling() : limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    // The hard limit is passed back unchanged, since an ordinary process that lowers it cannot
    // raise it again. With soft 1024 and hard 4096, soft becomes 4096.
    rlimit raised{wanted, limit.rlim_max};
    (void)::setrlimit(RLIMIT_NOFILE, &raised);
  }
  return openFileLimit();
}

std::size_t openFileLimit() {
  rlimit limit{};
  // A limit that cannot be read counts as unbounded.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::numeric_limits<std::size_t>::max();
  return asCount(limit.rlim_cur);
}

bool isOpenFileLimit(int error) { return error == EMFILE || error == ENFILE; }

std::optional<int> openFileLimitIn(const std::exception& error) {
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  if (!system) return std::nullopt;
  const std::error_category& category = system->code().category();
  // An error number has meaning only within its category: the same value in a library's own
  // category is not EMFILE.
  if (category != std::generic_category() && category != std::system_category()) {
    return std::nullopt;
  }
  if (!isOpenFileLimit(system->code().value())) return std::nullopt;
  return system->code().value();
}

std::system_error openFileLimitError(int error, const std::string& what) {
  return std::system_error(error, std::generic_category(),
                           "this computer has no file handle left for " + what);
}

}  // namespace vessik
