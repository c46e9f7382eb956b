/*
 * Looks for photos and clips that are empty, too short, black, blurry or close copies of the photo
 * before. The check over a list settles zero sizes first, then sends each file by its extension to
 * the clip or the photo tests, and the first test that fails gives the file its flag. Only the
 * near-duplicate test carries state from file to file, so its result depends on the order of the
 * list. The card scan shares the zero-size and extension tests but decodes nothing.
 */
#include "engine/notes/review_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/core/text.hpp"
#include "engine/media/clip_reader.hpp"
#include "engine/media/image_decode.hpp"
#include "engine/media/image_measures.hpp"
#include "engine/media/image_metadata.hpp"

namespace vessik {

namespace fs = std::filesystem;

// The names stand in the order of the enum's cases; a case added or moved there needs the same
// change here.
inline constexpr auto reviewReasonNames = json::names<ReviewFlag::Reason>(
    "Reason", {"empty", "tooShort", "black", "blurry", "nearDuplicate"});

template <>
inline constexpr auto json::codec<ReviewFlag> =
    json::record(json::field("path", &ReviewFlag::path),
                 json::field("reason", &ReviewFlag::reason, reviewReasonNames),
                 json::field("detail", &ReviewFlag::detail));

json::Value toJson(const ReviewFlag& flag) { return json::encode(flag); }

ReviewFlag reviewFlagFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<ReviewFlag>(value, path);
}

namespace ReviewCheck {

namespace {

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string formatted(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Gives "jpg" for "IMG_1.JPG" and an empty string for a name without an extension, which neither
// extension list is asked to treat specially.
std::string extensionOf(const fs::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return asciiLower(extension);
}

}  // namespace

// Callers come here after a size read as 0, which alone doesn't tell a missing file from an empty
// one. lstat looks at the item itself, so a symbolic link is not followed and ends as unreadable.
ZeroSize whyZeroSize(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    // ENOTDIR means that a folder on the way is no longer a folder, so the file is as gone as with
    // ENOENT.
    return errno == ENOENT || errno == ENOTDIR ? ZeroSize::vanished : ZeroSize::unreadable;
  }
  if (S_ISREG(info.st_mode) && info.st_size == 0) {
    // Opening tests the permission to read, which lstat doesn't need. O_NONBLOCK keeps the call
    // from hanging should a pipe have taken the name since lstat.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ZeroSize::unreadable;
    ::close(fd);
    return ZeroSize::empty;
  }
  // Reached by links, folders and other special items, and by a regular file that shows a size
  // here although the caller read 0.
  return ZeroSize::unreadable;
}

namespace {

// The last photo that passed the black and blur tests. Without a print it still takes the place of
// the one before, and the next photo is then compared with nothing.
struct PreviousPhoto {
  std::string name;
  Date date;
  std::optional<media::FeaturePrint> print;
};

}  // namespace

const std::set<std::string>& photoExtensions() {
  static const std::set<std::string> set = {"jpg", "jpeg", "heic", "heif", "png",
                                            "tif", "tiff", "dng",  "arw",  "nef",
                                            "cr2", "cr3",  "raf",  "orf",  "rw2"};
  return set;
}

// The qualified name matters: without it the function would call itself.
const ExtensionSet& clipExtensions() { return vessik::clipExtensions(); }

std::optional<media::Image> thumbnail(const fs::path& file) {
  return media::decodeThumbnail(file, 1024);
}

std::optional<Date> exifDate(const fs::path& file) {
  auto metadata = media::readImageMetadata(file);
  if (!metadata || !metadata->dateTimeOriginal) return std::nullopt;
  return media::exifDateTime(*metadata->dateTimeOriginal);
}

// Black is tested first, so a dark picture is reported as black and its sharpness is never
// measured.
std::optional<ReviewFlag> stillFlag(const media::Image& image, const fs::path& file) {
  const double b = media::brightness(image);
  if (b < blackBrightness) {
    return ReviewFlag{file.string(), ReviewFlag::Reason::black, formatted("brightness %.2f", b)};
  }
  // The longer side decides: a 300 by 200 image is measured for blur, a 200 by 150 one is not.
  if (std::max(image.width, image.height) >= blurMinSide) {
    const double s = media::sharpness(image);
    if (s < blurSharpness) {
      return ReviewFlag{file.string(), ReviewFlag::Reason::blurry, formatted("sharpness %.1f", s)};
    }
  }
  return std::nullopt;
}

// A clip of exactly 1.5 s is long enough. An unreadable clip gives no flag, and a short one is
// flagged before any frame is decoded.
std::optional<ReviewFlag> clipFlag(const fs::path& file) {
  auto info = media::readClipInfo(file);
  if (!info) return std::nullopt;
  const double d = info->seconds;
  if (d < shortClipSeconds) {
    return ReviewFlag{file.string(), ReviewFlag::Reason::tooShort, formatted("%.1f s", d)};
  }
  media::FrameGrabber grabber(file, 512);
  std::vector<double> brightness;
  std::vector<double> sharpness;
  // A clip of 10 s is sampled at 1, 5 and 9 s. A frame that can't be grabbed is left out, and the
  // verdict rests on the others.
  for (double share : {0.1, 0.5, 0.9}) {
    auto frame = grabber.grab(share * d);
    if (!frame) continue;
    brightness.push_back(media::brightness(*frame));
    sharpness.push_back(media::sharpness(*frame));
  }
  // all_of is true for an empty list, so without this return a clip with no frames would count as
  // black and max_element would have nothing to point at.
  if (brightness.empty()) return std::nullopt;
  // One frame that is bright enough clears the clip: 0.01, 0.02 and 0.05 are not black. The detail
  // gives the brightest frame, the one closest to passing.
  if (std::all_of(brightness.begin(), brightness.end(),
                  [](double b) { return b < blackBrightness; })) {
    return ReviewFlag{
        file.string(), ReviewFlag::Reason::black,
        formatted("brightness %.2f", *std::max_element(brightness.begin(), brightness.end()))};
  }
  // Unlike stillFlag, this applies no minimum side to the frames.
  if (std::all_of(sharpness.begin(), sharpness.end(), [](double s) { return s < blurSharpness; })) {
    return ReviewFlag{
        file.string(), ReviewFlag::Reason::blurry,
        formatted("sharpness %.1f", *std::max_element(sharpness.begin(), sharpness.end()))};
  }
  return std::nullopt;
}

std::vector<ReviewFlag> check(const std::vector<fs::path>& files,
                              const media::Recogniser& recogniser, const RunControl* control) {
  std::vector<ReviewFlag> flags;
  std::optional<PreviousPhoto> previous;
  for (const auto& file : files) {
    // A stop is no error here: the flags found so far are returned.
    if (control && control->stopped()) break;
    try {
      if (fileSize(file) == 0) {
        switch (whyZeroSize(file)) {
          case ZeroSize::vanished:
            break;
          case ZeroSize::empty:
            flags.push_back({file.string(), ReviewFlag::Reason::empty, "0 bytes"});
            break;
          case ZeroSize::unreadable:
            flags.push_back({file.string(), ReviewFlag::Reason::empty, unreadableDetail});
            break;
        }
        // The breaks above leave only the switch; this ends the file's turn, whichever case it
        // was.
        continue;
      }
      const std::string extension = extensionOf(file);
      if (clipExtensions().count(extension)) {
        if (auto flag = clipFlag(file)) flags.push_back(std::move(*flag));
        continue;
      }
      if (!photoExtensions().count(extension)) continue;
      auto image = thumbnail(file);
      if (!image) continue;
      if (auto flag = stillFlag(*image, file)) {
        flags.push_back(std::move(*flag));
        // A black or blurry photo doesn't become previous, so the next one is compared with the
        // last good photo.
        continue;
      }
      const Date date = exifDate(file).value_or(fileModificationDate(file));
      auto print = recogniser.featurePrint(*image);
      // The gap counts in either direction, and both photos need a print. previous moves on even
      // after a duplicate: with like photos at 0, 8 and 16 s, the third is compared with the
      // second, 8 s away, and names it in its detail.
      if (previous &&
          std::abs(date.secondsSince1970 - previous->date.secondsSince1970) <= sameShotSeconds &&
          print && previous->print) {
        auto distance = recogniser.printDistance(*print, *previous->print);
        if (distance && *distance < recogniser.sameShotDistance()) {
          flags.push_back({file.string(), ReviewFlag::Reason::nearDuplicate, previous->name});
        }
      }
      previous = PreviousPhoto{file.filename().string(), date, std::move(print)};
    } catch (const std::exception&) {
      // A file that breaks a decoder is no reason to stop checking the others.
    }
  }
  return flags;
}

std::vector<ReviewFlag> emptyFiles(const fs::path& card) {
  std::vector<std::string> paths;
  collectRelativePaths(card, "", paths);
  // Sorted here so that the flags come out in path order, whatever order the folders were read in.
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return plainLess(a, b); });
  std::vector<ReviewFlag> flags;
  for (const auto& rel : paths) {
    const fs::path file = card / rel;
    const std::string name = file.filename().string();
    // Looks at the file's own name only, not at the folders above it.
    if (startsWith(name, ".")) continue;
    const std::string extension = extensionOf(file);
    // The extension is tested before the size, so other files on the card cost no size lookup.
    if (!clipExtensions().count(extension) && !photoExtensions().count(extension)) continue;
    if (fileSize(file) != 0) continue;
    switch (whyZeroSize(file)) {
      case ZeroSize::vanished:
        break;
      case ZeroSize::empty:
        flags.push_back({file.string(), ReviewFlag::Reason::empty, "on the card, not copied"});
        break;
      case ZeroSize::unreadable:
        flags.push_back({file.string(), ReviewFlag::Reason::empty, unreadableDetail});
        break;
    }
  }
  return flags;
}

}  // namespace ReviewCheck

}  // namespace vessik
