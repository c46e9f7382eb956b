#pragma once
// The day summaries of a notes folder: a day keeps its stored sentence while its summary hash is
// unchanged (also one offered from another copy of the same days); every other day gets the
// assistant's shoot words, written by "agent" when the model's sentence was kept, else "rules".

#include <stop_token>
#include <vector>

#include "assistant/vessik_agent.hpp"
#include "engine/notes/shoot.hpp"
#include "engine/notes/summaries.hpp"

namespace vessik::agent {

struct DaySummaries {
  LibraryNotes::Summaries summaries;  // one per day given
  int reused = 0;                     // days whose stored summary still held
  int worded = 0;                     // days the assistant was asked about
};

/// Never fails; the assistant's reasons for turning a model down go to the log.
DaySummaries summarizeDays(const VessikAgent& agent, const std::vector<Shoot>& shoots,
                           const LibraryNotes::Summaries& stored,
                           const LibraryNotes::Summaries& offered = {}, std::stop_token stop = {});

}  // namespace vessik::agent
