/*
 * Gives each shoot a summary: a sentence already held is reused while its hash matches the
 * shoot's, and the agent is asked for a new one otherwise.
 */
#include "assistant/day_summaries.hpp"

#include "assistant/shoot_facts.hpp"
#include "engine/core/log.hpp"

namespace vessik::agent {

DaySummaries summarizeDays(const VessikAgent& agent, const std::vector<Shoot>& shoots,
                           const LibraryNotes::Summaries& stored,
                           const LibraryNotes::Summaries& offered, std::stop_token stop) {
  DaySummaries out;
  for (const Shoot& shoot : shoots) {
    const std::string hash = shoot.summaryHash();
    const LibraryNotes::Summary* kept = nullptr;
    // stored is looked at first, so it wins when both hold the current hash.
    for (const auto* source : {&stored, &offered}) {
      auto it = source->find(shoot.id);
      if (!kept && it != source->end() && it->second.hash == hash) kept = &it->second;
    }
    if (kept) {
      out.summaries[shoot.id] = *kept;
      ++out.reused;
      continue;
    }
    const AgentAnswer answer = agent.shootWords(ShootFacts(shoot), stop);
    ++out.worded;
    if (!answer.rejected.empty()) logLine(rejectionLogLine("shoot " + shoot.id, answer.rejected));
    // The hash is kept beside the text so that a later run can tell whether the sentence still
    // fits.
    out.summaries[shoot.id] = LibraryNotes::Summary{
        hash, answer.text, answer.source == AdviceSource::model ? "agent" : "rules"};
  }
  return out;
}

}  // namespace vessik::agent
