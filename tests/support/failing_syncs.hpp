#pragma once
// A file layer whose syncs fail below one folder: a journal or a manifest that cannot be saved.

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/file_ops.hpp"

namespace vessik::test {

/// Fails with ENOSPC, once armed, the sync of every file written below folder (only the first
/// one, then disarmed, when once is set).
class FailingSyncsBelow : public FileOps {
 public:
  explicit FailingSyncsBelow(const std::filesystem::path& folder)
      : folder_(folder.string() + "/") {}
  int fullSync(int fd) override {
    std::error_code ec;
    const std::filesystem::path file =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (armed && !ec && file.string().starts_with(folder_)) {
      if (once) armed = false;
      errno = ENOSPC;
      return -1;
    }
    return FileOps::fullSync(fd);
  }
  std::atomic<bool> armed{false};
  std::atomic<bool> once{false};

 private:
  std::string folder_;
};

}  // namespace vessik::test
