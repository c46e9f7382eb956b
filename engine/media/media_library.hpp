#pragma once
// Engine-internal: the readers built on FFmpeg, OpenCV, Tesseract, libheif and libraw live in a
// library of their own, libvessik_media.so, which the engine loads the first time one of them is
// called. A process that only copies (a run, a mirror, a fill) never maps those libraries: they
// are some 230 shared libraries, a fifth of a second to load warm and tens of MiB resident.
//
// The functions of clip_reader.hpp, clip_tags.hpp, image_decode.hpp, image_measures.hpp,
// local_recogniser.hpp and share_video.hpp are defined twice under their own names: in the library
// by their .cpp files, and in the engine by media_library.cpp, which calls the library's through
// MediaLibrary. The library keeps its symbols hidden, so the two never meet. It borrows the
// engine's log, text checks and exiv2 reader through MediaHost, so a test's log sink sees its lines
// too.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/media/clip_reader.hpp"
#include "engine/media/image.hpp"
#include "engine/media/image_measures.hpp"
#include "engine/media/image_metadata.hpp"
#include "engine/media/recogniser.hpp"
#include "engine/media/share_video.hpp"

namespace vessik::media {

/// What the library borrows from the engine.
struct MediaHost {
  void (*logLine)(std::string_view message);
  bool (*isValidUtf8)(std::string_view text);
  std::string (*asciiLower)(std::string_view text);
  std::optional<ImageMetadata> (*readImageMetadata)(const std::filesystem::path& file);
};

/// How a share video step ended, as it crosses into the engine (which throws it again).
struct ShareVideoOutcome {
  enum class Kind { done, failed, cancelled };
  Kind kind = Kind::done;
  std::string what;  // ShareVideo::Failed's, when failed
};

/// What the library offers: the public functions by their own names, and the two classes as
/// calls. A grabber is the library's own FrameGrabber, the caller's until closeGrabber.
struct MediaLibrary {
  int version = 0;  // mediaLibraryVersion of the library's build
  std::optional<std::map<std::string, std::string>> (*readClipTags)(
      const std::filesystem::path& file);
  std::optional<ClipInfo> (*readClipInfo)(const std::filesystem::path& file);
  FrameGrabber* (*openGrabber)(const std::filesystem::path& file, int maxSide);
  bool (*grabberReady)(const FrameGrabber& grabber);
  std::optional<Image> (*grab)(FrameGrabber& grabber, double seconds);
  void (*closeGrabber)(FrameGrabber* grabber);
  std::optional<Image> (*decodeThumbnail)(const std::filesystem::path& file, int maxSide);
  std::optional<GreyPixels> (*greyPixels)(const Image& image, int maxSide);
  double (*brightness)(const Image& image);
  double (*sharpness)(const Image& image);
  Recognition (*recognise)(const std::filesystem::path& cascadeFolder, const Image& image);
  std::optional<FeaturePrint> (*featurePrint)(const Image& image);
  std::optional<float> (*printDistance)(const FeaturePrint& a, const FeaturePrint& b);
  float (*sameShotDistance)();
  bool (*facesAvailable)(const std::filesystem::path& cascadeFolder);
  bool (*textAvailable)();
  ShareVideoOutcome (*writeShareFrames)(const std::filesystem::path& file, double width,
                                        double height, double seconds,
                                        const ShareVideo::FrameSource& frame,
                                        const std::atomic<bool>* cancel, std::string_view encoder);
  ShareVideoOutcome (*writeShareSound)(const ShareSound& sound, const std::filesystem::path& file);
  ShareVideoOutcome (*combineShare)(const std::filesystem::path& movie,
                                    const std::filesystem::path& sound,
                                    const std::filesystem::path& output, double seconds,
                                    const std::atomic<bool>* cancel);
};

/// Raised whenever MediaHost or MediaLibrary changes: a library of another build is refused.
inline constexpr int mediaLibraryVersion = 2;

/// The name of the library's entry point, a C function taking the host and returning its table.
inline constexpr const char* mediaLibraryEntry = "vessik_media_library";
using MediaLibraryEntry = const MediaLibrary* (*)(const MediaHost* host);

/// The library, loaded on the first call from any thread and kept for the life of the process;
/// nullptr when it cannot be loaded (said once in the log). Looked for in lib/vessik beside the
/// program's bin folder (an installed program), then where the build put it. A thread that gives
/// way to others calls it before it lowers its priority: the load is some 230 libraries, and
/// every other thread that loads a library or needs this one waits for it.
const MediaLibrary* mediaLibrary();

}  // namespace vessik::media
