#pragma once
// Review checks: which files deserve a second look (empty, too short, black, out of focus, the
// same shot as the photo before), and the card's empty photos and clips. They only read files.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/camera/clip_extensions.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"
#include "engine/media/image.hpp"
#include "engine/media/recogniser.hpp"

namespace vessik {

class RunControl;

struct ReviewFlag {
  enum class Reason { empty, tooShort, black, blurry, nearDuplicate };

  std::string path;  // the flagged file's full path
  Reason reason = Reason::empty;
  std::string detail;  // "0 bytes", "0.8 s", "brightness 0.02", "sharpness 12.5", a file name

  bool operator==(const ReviewFlag&) const = default;
};

/// {"detail", "path", "reason"}, all required; reason as its case name.
json::Value toJson(const ReviewFlag& flag);
ReviewFlag reviewFlagFromJson(const json::Value& value, const json::Path& path = {});

namespace ReviewCheck {

inline constexpr double shortClipSeconds = 1.5;
inline constexpr double blackBrightness = 0.04;
inline constexpr double blurSharpness = 30;
inline constexpr int blurMinSide = 256;
inline constexpr double sameShotSeconds = 10;
/// The detail of a file that exists but cannot be read (flagged with the reason `empty`).
inline constexpr const char* unreadableDetail = "cannot be read";

/// Why a file's size read as 0: it is gone, truly empty, or there but not readable.
enum class ZeroSize { vanished, empty, unreadable };
ZeroSize whyZeroSize(const std::filesystem::path& file);

/// Lower-case extensions of photos, and of clips (the system's one list, vessik::clipExtensions).
const std::set<std::string>& photoExtensions();
const ExtensionSet& clipExtensions();

/// At most one flag per file, in list order; stops between files when control is stopped. A
/// file that vanished gets no flag; one that exists but cannot be read is flagged `empty` with
/// unreadableDetail. Never throws.
std::vector<ReviewFlag> check(const std::vector<std::filesystem::path>& files,
                              const media::Recogniser& recogniser,
                              const RunControl* control = nullptr);

/// Every zero-byte photo or clip under the card's folder (hidden names skipped), in plain path
/// order, with "on the card, not copied". Never throws.
std::vector<ReviewFlag> emptyFiles(const std::filesystem::path& card);

/// Too short, black, blurry or nothing, from the duration and three frames.
std::optional<ReviewFlag> clipFlag(const std::filesystem::path& file);

/// Black, or blurry (longer side at least blurMinSide), or nothing.
std::optional<ReviewFlag> stillFlag(const media::Image& image, const std::filesystem::path& file);

/// The first image, upright, at most 1024 pixels on its longer side.
std::optional<media::Image> thumbnail(const std::filesystem::path& file);

/// The Exif capture time, read in the current time zone.
std::optional<Date> exifDate(const std::filesystem::path& file);

}  // namespace ReviewCheck

}  // namespace vessik
