#pragma once
// A quick, read-only count of what a folder holds, before anything is scanned: its files and
// folders, the files loose at its top, and month folders that overlap. Only names and entry types
// are read, never file contents.

#include <filesystem>
#include <optional>
#include <string>

namespace vessik {

struct FolderLook {
  std::filesystem::path url;
  int files = 0;        // anywhere below url; a package counts as one file
  int folders = 0;      // anywhere below url, packages left out
  int loose = 0;        // files directly inside url
  int overlapping = 0;  // month folders sharing a year and month with a differently named one

  /// The walk stops once more than this many entries are counted.
  static constexpr int entryCap = 300'000;

  /// Walks url, leaving out hidden entries and package contents. Never fails: a folder that
  /// cannot be read gives all counts 0. Blocks for the walk: call it off the GUI thread. cap
  /// stands in for entryCap in tests.
  static FolderLook of(const std::filesystem::path& url, int cap = entryCap);

  /// "1,250 files sit loose at the top, and 4 month folders overlap." (numbers grouped in the
  /// current locale); either part alone; none when there is nothing to say.
  std::optional<std::string> summary() const;

  bool operator==(const FolderLook&) const = default;
};

/// The month key of a folder name: "2021-3" for "2021-03", "2021-3" and "2021-03 Paris"; none
/// for names such as "2021-13", "2021-031" or "21-03".
std::optional<std::string> folderMonthKey(std::string_view name);

}  // namespace vessik
