#include "Vessik/runwords/run_view.hpp"

#include <algorithm>

#include "Vessik/runwords/run_nouns.hpp"
#include "engine/core/mount_roots.hpp"

namespace vessik::app {

const RunHistory& RunView::runHistory() const {
  // A static object outlives the call, so the returned reference stays valid without a history.
  // The next three accessors work the same way.
  static const RunHistory empty;
  return history ? *history : empty;
}

const ShelfView& RunView::cardShelf() const {
  static const ShelfView empty;
  return shelf ? *shelf : empty;
}

const std::vector<MountedVolume>& RunView::mountedVolumes() const {
  static const std::vector<MountedVolume> empty;
  return volumes ? *volumes : empty;
}

const VolumeInspector& RunView::volumeInspector() const {
  static const VolumesWithoutFacts none;
  return inspector ? *inspector : none;
}

bool onItsVolume(const std::filesystem::path& url, const std::optional<std::string>& volume,
                 const std::vector<MountedVolume>& volumes) {
  if (!volume) return true;
  // The UUID alone is not enough: the right drive mounted at another path does not hold url.
  return std::any_of(volumes.begin(), volumes.end(), [&](const MountedVolume& mounted) {
    return mounted.uuid == volume && isSameOrBelow(url, mounted.url);
  });
}

std::vector<Destination> destinations(const RunState& state) {
  std::vector<Destination> copies;
  // The smaller number bounds the loop: a copyCount of 2 with one target gives one copy, and a
  // negative count gives none.
  const int count = std::min<int>(state.copyCount, static_cast<int>(state.targets.size()));
  for (int i = 0; i < count; ++i) {
    const CopyTarget& target = state.targets[static_cast<std::size_t>(i)];
    copies.push_back({i + 1, target.label, target.url, target.volumeUUID});
  }
  return copies;
}

std::string copyLabel(const RunState& state, int copy) {
  for (const Destination& destination : destinations(state))
    if (destination.copy == copy) return destination.label;
  return "Copy " + std::to_string(copy);
}

std::vector<std::string> liveLabels(const RunState& state) {
  const std::vector<int> waiting = waitingCopies(state);
  std::vector<std::string> labels;
  for (const Destination& copy : destinations(state))
    if (std::find(waiting.begin(), waiting.end(), copy.copy) == waiting.end())
      labels.push_back(copy.label);
  return labels;
}

std::vector<std::string> allLabels(const RunState& state) {
  std::vector<std::string> labels;
  for (const Destination& copy : destinations(state)) labels.push_back(copy.label);
  return labels;
}

std::string standardPath(const std::filesystem::path& folder) {
  std::string path = folder.lexically_normal().string();
  // The size test keeps the root "/" whole. Example: "/a/b/../c/" normalises to "/a/c/" and ends
  // as "/a/c".
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string layoutWords(FolderLayout layout) {
  switch (layout) {
    case FolderLayout::month:
      return "by month";
    case FolderLayout::day:
      return "by day";
    case FolderLayout::custom:
      return "by camera";
    case FolderLayout::dayTag:
      return "by day, named for the shoot";
    case FolderLayout::asShot:
      return "by month, in the camera's own folders";
    case FolderLayout::place:
      return "by place";
  }
  return "by month";
}

// Example: "/a/b//" loses both slashes and gives "b"; a path without a slash comes back whole.
std::string lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace vessik::app
