#pragma once
// The sort's share card at a moment of its 8.5-second clip: the opening sentence, then the board
// with its planes flying (HubScene::draw), then the closing sentences. 540 × 960 points, painted
// with QPainter in the kit's dark colours whatever the app's appearance.

#include <QImage>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/media/share_clip.hpp"
#include "hub_share_script.hpp"

class QPainter;

namespace vessik::app {

inline constexpr double hubShareCardWidth = 540;
inline constexpr double hubShareCardHeight = 960;
/// The still's moment: the board whole, every plane landed, the closing not begun.
inline constexpr double hubShareStillTime = 6.49;
inline constexpr double hubShareClipSeconds = 8.5;

/// Paints the card at t with its top-left corner at the painter's origin, in card points.
void paintHubShareCard(QPainter& painter, const HubShareScript& script, double t);

/// The card at scale × its size (2: 1080 × 1920), as a premultiplied ARGB32 image.
QImage renderHubShareCard(const HubShareScript& script, double t, double scale = 2);

/// The user's caches folder: $XDG_CACHE_HOME when it is absolute, else ~/.cache.
std::filesystem::path shareCachesFolder();

/// Writes the still (the card at 6.49 s, 1080 × 1920 PNG) as "Vessik/Sorts/<base>.png" under
/// caches, replacing any file of that name; its address, or none: a folder or file that cannot
/// be written is logged ("could not write the sort's picture: ").
std::optional<std::filesystem::path> writeHubSharePNG(const HubShareData& data,
                                                      const std::filesystem::path& caches);

/// The clip's order: 8.5 s of the card at 1080 × 1920 with one stamp strike at 6.0 s, files
/// "Vessik/Sorts/<base>-frames.mov", "-sound.caf" and ".mp4" under caches. Frames are painted on
/// the job's painting thread.
media::ShareClipOrder hubShareClipOrder(const HubShareData& data,
                                        const std::filesystem::path& caches);

}  // namespace vessik::app
