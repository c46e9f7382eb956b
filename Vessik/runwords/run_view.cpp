#include "Vessik/runwords/run_view.hpp"

#include <algorithm>

namespace vessik::app {

namespace {

class NoDrives final : public VolumeInspector {
 public:
  bool isMounted(const std::filesystem::path&) const override { return false; }
  std::optional<std::string> deviceID(const std::filesystem::path&) const override {
    return std::nullopt;
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path&) const override {
    return std::nullopt;
  }
  bool isInternal(const std::filesystem::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path&) const override {
    return std::nullopt;
  }
};

}  // namespace

const RunHistory& RunView::runHistory() const {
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
  static const NoDrives none;
  return inspector ? *inspector : none;
}

std::vector<Destination> destinations(const RunState& state) {
  std::vector<Destination> copies;
  const int count = std::min<int>(state.copyCount, static_cast<int>(state.targets.size()));
  for (int i = 0; i < count; ++i) {
    const CopyTarget& target = state.targets[static_cast<std::size_t>(i)];
    copies.push_back({i + 1, target.label, target.url});
  }
  return copies;
}

std::string copyLabel(const RunState& state, int copy) {
  for (const Destination& destination : destinations(state))
    if (destination.copy == copy) return destination.label;
  return "Copy " + std::to_string(copy);
}

}  // namespace vessik::app
