#pragma once
// Paths of the build's tools and folders, given to a test program relative to its own folder
// (vessik_path_from_program in tests/CMakeLists.txt): its compile commands then do not depend on
// where the build is, so a clone in another folder reuses the compiler cache.

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

namespace vessik::build_tree {

// The absolute path of `relative` (to the running program's folder). The strings live as long as
// the program, so the result can be handed on as a C string.
inline const char* besideProgram(const char* relative) {
  static std::mutex mutex;
  static std::deque<std::string> paths;
  char self[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) std::abort();
  std::string path(self, static_cast<std::size_t>(length));
  path.erase(path.find_last_of('/') + 1);
  path += relative;
  std::lock_guard lock(mutex);
  return paths.emplace_back(std::move(path)).c_str();
}

}  // namespace vessik::build_tree
