#pragma once
// Listing a card's folders, behind a seam so tests can count what a detection opens.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vessik {

class FolderReader {
 public:
  virtual ~FolderReader() = default;
  /// The names in folder in the order the file system gives them; empty when it cannot be read.
  virtual std::vector<std::string> list(const std::filesystem::path& folder) const;
  /// A directory (links followed) is there.
  virtual bool isDirectory(const std::filesystem::path& path) const;
  /// Some entry (of any type) is there.
  virtual bool exists(const std::filesystem::path& path) const;
  /// The modification time in seconds since 1970; nullopt when it cannot be read.
  virtual std::optional<double> modificationTime(const std::filesystem::path& path) const;

  static const FolderReader& system();
};

}  // namespace vessik
