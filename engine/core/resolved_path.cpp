/*
 * Asks the kernel which path an open descriptor has, then compares that path with a folder as
 * text.
 */
#include "engine/core/resolved_path.hpp"

#include <unistd.h>

#include <climits>
#include <cstdio>

namespace vessik {

std::string resolvedPathOf(int fd) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link, path.data(), path.size());
  // A full buffer may be cut short; a deleted file's path is no place.
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') return {};
  path.resize(static_cast<std::size_t>(n));
  if (path.ends_with(" (deleted)")) return {};
  return path;
}

bool liesWithin(std::string_view path, std::string_view root) {
  if (path.empty() || root.empty()) return false;
  if (root == "/") return true;
  // With root "/a/b", "/a/b/c" passes because byte 4 is "/", while "/a/bc" fails there. A root
  // other than "/" must come without a trailing slash.
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

bool openedWithin(int fd, std::string_view root) {
  return root.empty() || liesWithin(resolvedPathOf(fd), root);
}

}  // namespace vessik
