#pragma once
// What the brain step's model card says for each readiness state: the status line, the control
// at its end, and the download's progress (a fraction and a line) while one runs or waits.

#include <optional>
#include <string>
#include <string_view>

#include "assistant/brain_setup_core.hpp"

namespace vessik::app {

/// The card's trailing control.
enum class BrainControl { spinner, ready, download, getOllama, openOllama, none };

std::string_view rawValue(BrainControl control);

std::string brainStatusLine(const agent::brain_setup::State& state);
BrainControl brainControl(const agent::brain_setup::State& state);

struct DownloadProgress {
  double fraction = 0;  // 0 to 1
  std::string line;
  bool operator==(const DownloadProgress&) const = default;
};

/// Present only while a download runs or waits. The fraction stays within 0 to 1 whatever the
/// sums say (a total of 0 or below, more completed than the total).
std::optional<DownloadProgress> downloadProgress(const agent::brain_setup::State& state);

}  // namespace vessik::app
