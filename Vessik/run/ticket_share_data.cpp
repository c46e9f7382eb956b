/*
 * Maps the facts of an ended run straight onto the ticket's values, reading nothing but its
 * argument; any verdict other than ClearCard gives no ticket.
 */
#include "ticket_share_data.hpp"

#include <variant>

#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

std::optional<TicketShareData> ticketShareDataOf(const TicketFacts& facts) {
  if (facts.stage != Stage::done || !facts.summary) return std::nullopt;
  const RunSummary& summary = *facts.summary;
  const auto* clear = std::get_if<RunVerdict::ClearCard>(&summary.verdict.value);
  if (!clear) return std::nullopt;
  TicketShareData data;
  data.number = facts.runs;
  data.camera = facts.camera;
  data.count = summary.media;
  data.countLabel =
      (summary.media == 1 ? facts.mediaNouns.first : facts.mediaNouns.second) + " carried";
  // One copy takes the singular: copies of 1 gives "1 drive", 2 gives "2 drives".
  data.copies = clear->copies == 1 ? "1 drive" : std::to_string(clear->copies) + " drives";
  data.size = byteText(summary.bytes);
  data.date = facts.now;
  data.look = facts.look;
  data.rings = summary.copied > 0 ? 2 : 1;
  data.phone = facts.phoneName.has_value();
  return data;
}

}  // namespace vessik::app
