/*
 * Turns a brain readiness state into what the model card shows. Separate functions pick the status
 * line, the trailing control and the download progress from the state's kind, and they share
 * nothing but the state passed in, so they can be called in any order. They have to agree with
 * each other: while a download runs or waits, the control is none and the progress is present.
 */
#include "Vessik/onboarding/brain_step_words.hpp"

#include <algorithm>

namespace vessik::app {
namespace {

using Kind = agent::brain_setup::State::Kind;

// A total of 0 or below returns before the division. The clamp covers sums that overrun: 300
// completed of 200 gives 1, not 1.5.
double fractionOf(const agent::brain_setup::State& s) {
  if (s.total <= 0) return 0;
  return std::clamp(static_cast<double>(s.completed) / static_cast<double>(s.total), 0.0, 1.0);
}

}  // namespace

std::string_view rawValue(BrainControl control) {
  switch (control) {
    case BrainControl::spinner:
      return "spinner";
    case BrainControl::ready:
      return "ready";
    case BrainControl::download:
      return "download";
    case BrainControl::getOllama:
      return "getOllama";
    case BrainControl::openOllama:
      return "openOllama";
    case BrainControl::none:
      return "none";
  }
  // Reached only by a value outside the enum; with no default case, a compiler can warn when a new
  // control is left out.
  return "none";
}

std::string brainStatusLine(const agent::brain_setup::State& s) {
  switch (s.kind) {
    case Kind::checking:
      return "Looking for a model on this computer";
    case Kind::appleReady:
      return "Built into this computer · nothing to download";
    case Kind::ollamaReady:
      return "Downloaded · works offline";
    case Kind::needsDownload:
    case Kind::downloading:
    case Kind::retrying:
      return "About 2 GB · works offline after this";
    case Kind::ollamaMissing:
      return s.installed ? "Ollama is installed but not running"
                         : "About 2 GB · runs in Ollama, a free app";
  }
  return {};
}

BrainControl brainControl(const agent::brain_setup::State& s) {
  switch (s.kind) {
    case Kind::checking:
      return BrainControl::spinner;
    case Kind::appleReady:
    case Kind::ollamaReady:
      return BrainControl::ready;
    case Kind::needsDownload:
      return BrainControl::download;
    case Kind::ollamaMissing:
      // The same flag picks the text in brainStatusLine, so the two must change together.
      return s.installed ? BrainControl::openOllama : BrainControl::getOllama;
    case Kind::downloading:
    case Kind::retrying:
      return BrainControl::none;
  }
  return BrainControl::none;
}

std::optional<DownloadProgress> downloadProgress(const agent::brain_setup::State& s) {
  namespace bs = agent::brain_setup;
  if (s.kind == Kind::retrying)
    return DownloadProgress{fractionOf(s), "Connection dropped · picking up where it left off"};
  if (s.kind != Kind::downloading) return std::nullopt;
  // Without a total there are no figures to show, so the line leaves them out and the bar stands
  // at 0.
  if (s.total <= 0)
    return DownloadProgress{0, "Starting download · keeps going while you finish setup"};
  return DownloadProgress{fractionOf(s), bs::gigabyteFigure(s.completed) + " of " +
                                             bs::gigabyteFigure(s.total) +
                                             " GB · keeps going while you finish setup"};
}

}  // namespace vessik::app
