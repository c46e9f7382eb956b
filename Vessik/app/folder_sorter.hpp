#pragma once
// The shared folder sorter as the commands reach it. Stands in until folder sorting is built:
// `pick` stays unset, so "Sort a Folder…" does nothing.

#include <functional>

namespace vessik::app {

class FolderSorter {
 public:
  /// Made on first use; lives for the process.
  static FolderSorter& shared();

  /// Offers the user a folder to sort; installed by the front desk, unset until then.
  std::function<void()> pick;
};

}  // namespace vessik::app
