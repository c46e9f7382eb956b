#pragma once
// The run's share clip: 6 seconds of the story claim-ticket card at 1080 × 1920, the carry scene
// in its ticket slot giving way to the ticket, which is stamped at 3.6 s with the stamp sound.

#include <filesystem>
#include <string>

#include "Vessik/run/run_services.hpp"
#include "engine/media/share_clip.hpp"

class QPainter;
class QSizeF;

namespace vessik::app {

inline constexpr double runShareClipSeconds = 6;

/// "Vessik-run-0007": the ticket number zero-padded to at least four digits.
std::string runShareBaseName(int number);

/// Paints the ticket slot at t: the carry scene fading out while the ticket rises into place,
/// then its stamp landing.
void paintRunShareSlot(QPainter& painter, const QSizeF& slot, const TicketShareData& data,
                       double t);

/// The clip's order: its files are "<base>-frames.mov", "-sound.caf" and ".mp4" in folder;
/// frames are painted on the job's painting thread; `rings` stamp strikes at 3.6 s.
media::ShareClipOrder runShareClipOrder(const TicketShareData& data,
                                        const std::filesystem::path& folder);

}  // namespace vessik::app
