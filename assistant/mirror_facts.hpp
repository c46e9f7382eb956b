#pragma once
// The facts of two compared drives, the rules' words about what each lacks, the prompt both model
// brains send, and the clean-up and check of a model's words.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

namespace vessik::agent {

struct MirrorFacts {
  struct Folder {
    std::string path;  // relative to the drive's root; "" for the top level
    int files = 0;
    std::int64_t bytes = 0;
    bool operator==(const Folder&) const = default;
  };
  struct Drive {
    std::string name;
    int files = 0;
    std::int64_t bytes = 0;
    int missingFiles = 0;
    std::int64_t missingBytes = 0;
    std::vector<Folder> missingFolders;  // most missing files first, at most five listed
    std::vector<std::string> leftAlone;
    int missingFolderCount = 0;  // all folders the missing files lie in
    bool operator==(const Drive&) const = default;

    Drive() = default;
    /// missingFolderCount defaults to the number of listed folders.
    Drive(std::string name, int files, std::int64_t bytes, int missingFiles,
          std::int64_t missingBytes, std::vector<Folder> missingFolders,
          std::vector<std::string> leftAlone, std::optional<int> missingFolderCount = {});

    /// "Alpha is missing 12 files (3.1 GB), all in June 2024."; none when nothing is missing.
    std::optional<std::string> sentence() const;
    /// The prompt's line for this drive.
    std::string factLine() const;
  };

  std::vector<Drive> drives;  // first drive, second drive
  bool operator==(const MirrorFacts&) const = default;

  static constexpr double timeoutSeconds = 30;

  /// "2024/2024-06-June" -> "June 2024"; otherwise the last component.
  static std::string folderLabel(const std::string& path);
  std::string rulesText() const;
  std::string prompt() const;
  /// The model's words with full folder paths shown as their labels and drive names spelled as
  /// the facts hold them.
  std::string cleanWords(const std::string& text) const;
  /// Why cleaned words may not be shown, or none.
  std::optional<std::string> checkWords(const std::string& text) const;
};

json::Value toJson(const MirrorFacts& facts);
/// Strict; throws json::DecodeError.
MirrorFacts mirrorFactsFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::agent
