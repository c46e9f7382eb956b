#pragma once
// A run's list of files on one copy. A value whose copies share one list until one of them
// changes, so handing the list to another thread copies no path.

#include <memory>
#include <string>
#include <vector>

namespace vessik::app {

class FileList {
 public:
  using Paths = std::vector<std::string>;

  FileList() = default;
  explicit FileList(Paths paths);

  /// The paths in the order they came; empty when none.
  const Paths& paths() const;
  /// The list as it stands, for another thread: later appends here never change it. Null when
  /// the list is empty.
  std::shared_ptr<const Paths> shared() const { return paths_; }
  /// Appends in place when nothing else holds the list, else on a copy of it.
  void push_back(std::string path);

  std::size_t size() const { return paths().size(); }
  bool empty() const { return paths().empty(); }
  Paths::const_iterator begin() const { return paths().begin(); }
  Paths::const_iterator end() const { return paths().end(); }

  bool operator==(const FileList& other) const { return paths() == other.paths(); }

 private:
  std::shared_ptr<Paths> paths_;
};

}  // namespace vessik::app
