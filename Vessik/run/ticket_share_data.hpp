#pragma once
// The claim ticket of a run that has just ended, from the run's facts alone.

#include <optional>
#include <string>
#include <utility>

#include "Vessik/run/run_services.hpp"
#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

struct TicketFacts {
  Stage stage = Stage::idle;
  std::optional<RunSummary> summary;
  int runs = 0;                                    // runs in the history, this one included
  std::string camera;                              // the run's camera profile name
  std::pair<std::string, std::string> mediaNouns;  // singular, plural
  VessikLook look;
  std::optional<std::string> phoneName;  // present while the source is an iPhone
  Date now;
};

/// The ticket, or none unless the stage is done and the summary's verdict is clear to format.
std::optional<TicketShareData> ticketShareDataOf(const TicketFacts& facts);

}  // namespace vessik::app
