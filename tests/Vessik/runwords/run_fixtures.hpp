#pragma once
// Run states and a volume inspector made by hand, for the word tables.

#include <unicode/locid.h>

#include <map>
#include <set>
#include <string>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app::test {

/// Free and total bytes by folder; folders under "/home" are on this computer's own disk.
class FakeInspector : public VolumeInspector {
 public:
  std::map<std::string, std::int64_t> free;
  std::map<std::string, std::int64_t> total;
  mutable int calls = 0;

  bool isMounted(const std::filesystem::path&) const override { return true; }
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override {
    if (unplaced.contains(standardPath(path))) return std::nullopt;
    return path.string();
  }
  /// Folders the devices layer cannot place.
  std::set<std::string> unplaced;
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override {
    ++calls;
    auto it = free.find(standardPath(path));
    if (it == free.end()) return std::nullopt;
    return it->second;
  }
  bool isInternal(const std::filesystem::path& path) const override {
    return path.string().starts_with("/home");
  }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path& path) const override {
    auto it = total.find(standardPath(path));
    if (it == total.end()) return std::nullopt;
    return it->second;
  }
};

/// A card run in the plan stage with copies to the given drives (label = "Red", folder =
/// "/media/red").
inline RunState planState(std::initializer_list<const char*> copies = {"Red"}) {
  RunState state;
  state.stage = Stage::plan;
  MountedVolume card;
  card.url = "/media/card";
  card.name = "card";
  state.card = card;
  state.copyCount = static_cast<int>(copies.size());
  for (const char* label : copies) {
    std::string folder = std::string("/media/") + label;
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    state.targets.push_back({label, folder});
  }
  return state;
}

/// ICU's default locale for the life of the object ("en_US" writes 1,234).
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : before_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  ~LocaleScope() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  icu::Locale before_;
};

inline PlanReport reportOf(int media, int wouldCopy) {
  PlanReport report;
  report.media = media;
  report.wouldCopy = wouldCopy;
  report.alreadySafe = media - wouldCopy;
  return report;
}

inline PreflightEvent preflightOf(const RunState& state, std::initializer_list<int> waiting) {
  PreflightEvent preflight;
  for (const Destination& copy : destinations(state)) {
    const bool waits = std::find(waiting.begin(), waiting.end(), copy.copy) != waiting.end();
    preflight.copies.push_back(
        {copy.copy, copy.label, waits ? CopyState::waiting : CopyState::mounted, {}});
  }
  return preflight;
}

}  // namespace vessik::app::test
