/*
 * Builds the sidebar's short lines from the tone and the history's totals.
 */
#include "Vessik/settingswords/sidebar_lines.hpp"

#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app::settings {

std::string toneWord(VessikTone tone) {
  switch (tone) {
    case VessikTone::calm:
      return "Calm";
    case VessikTone::hype:
      return "Hype";
    case VessikTone::facts:
      return "Just the facts";
  }
  return "Calm";
}

std::string runCountText(std::int64_t runs) {
  // Negative counts read as none, and 1 is split off for its singular.
  if (runs <= 0) return "No runs yet";
  if (runs == 1) return "1 run";
  return std::to_string(runs) + " runs";
}

std::string runsLine(VessikTone tone, std::int64_t runs) {
  return toneWord(tone) + " · " + runCountText(runs);
}

std::optional<std::string> carriedAmount(std::int64_t totalBytesCopied) {
  // Returning none instead of a zero amount lets the caller drop the whole sentence.
  if (totalBytesCopied <= 0) return std::nullopt;
  return byteText(totalBytesCopied);
}

}  // namespace vessik::app::settings
