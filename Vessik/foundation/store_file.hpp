#pragma once
// One file of the store folder ("setup.json", "runs.json"): read once at start, rewritten whole
// and atomically on every change. A file that exists but could not be read or decoded is never
// silently replaced: before the first write over it, it is moved aside as
// "<name>.unreadable-<yyyyMMdd-HHmmss>".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vessik::app {

class StoreFile {
 public:
  explicit StoreFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  /// The whole file; nullopt when it is missing or cannot be read. An existing file that cannot be
  /// read is remembered as unusable. Never throws.
  std::optional<std::string> read();
  /// The caller could not decode what read() gave: the file will be moved aside before the first
  /// write.
  void markUnusable() { unusable_ = true; }
  bool isUnusable() const { return unusable_; }

  /// Moves an unusable file aside (once), then writes bytes atomically, creating the folder.
  /// Throws std::exception with a description on failure; the old file is then untouched.
  void write(std::string_view bytes);

 private:
  std::filesystem::path path_;
  bool unusable_ = false;
};

}  // namespace vessik::app
