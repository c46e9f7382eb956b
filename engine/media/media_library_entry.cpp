// The media library's side (built into libvessik_media.so only): its table of readers, and the
// engine functions it borrows through the host that loaded it.

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/media/clip_tags.hpp"
#include "engine/media/image_decode.hpp"
#include "engine/media/local_recogniser.hpp"
#include "engine/media/media_library.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {
const media::MediaHost* host = nullptr;  // set by the entry point before any reader runs
}  // namespace

void logLine(std::string_view message) { host->logLine(message); }
bool isValidUtf8(std::string_view text) { return host->isValidUtf8(text); }
std::string asciiLower(std::string_view text) { return host->asciiLower(text); }

namespace media {

std::optional<ImageMetadata> readImageMetadata(const fs::path& file) {
  return host->readImageMetadata(file);
}

namespace {

// The steps' exceptions never cross into the engine: they come back as an outcome.
template <typename Step>
ShareVideoOutcome outcome(Step&& step) {
  try {
    step();
    return {};
  } catch (const ShareVideo::Failed& failed) {
    return {ShareVideoOutcome::Kind::failed, failed.what};
  } catch (const ShareVideo::Cancelled&) {
    return {ShareVideoOutcome::Kind::cancelled, {}};
  } catch (const std::exception& error) {
    return {ShareVideoOutcome::Kind::failed, error.what()};
  }
}

MediaLibrary table() {
  MediaLibrary out;
  out.version = mediaLibraryVersion;
  out.readClipTags = readClipTags;
  out.readClipInfo = readClipInfo;
  out.openGrabber = [](const fs::path& file, int maxSide) {
    return new FrameGrabber(file, maxSide);
  };
  out.grabberReady = [](const FrameGrabber& grabber) { return grabber.ready(); };
  out.grab = [](FrameGrabber& grabber, double seconds) { return grabber.grab(seconds); };
  out.closeGrabber = [](FrameGrabber* grabber) { delete grabber; };
  out.decodeThumbnail = decodeThumbnail;
  out.greyPixels = greyPixels;
  out.brightness = brightness;
  out.sharpness = sharpness;
  // A recogniser holds nothing but its cascade folder: its detectors are made on first use and
  // kept (per thread, or one for the process), so one made per call costs nothing.
  out.recognise = [](const fs::path& folder, const Image& image) {
    return LocalRecogniser(folder).recognise(image);
  };
  out.featurePrint = [](const Image& image) { return LocalRecogniser().featurePrint(image); };
  out.printDistance = [](const FeaturePrint& a, const FeaturePrint& b) {
    return LocalRecogniser().printDistance(a, b);
  };
  out.sameShotDistance = [] { return LocalRecogniser().sameShotDistance(); };
  out.facesAvailable = [](const fs::path& folder) {
    return LocalRecogniser(folder).facesAvailable();
  };
  out.textAvailable = [] { return LocalRecogniser().textAvailable(); };
  out.writeShareFrames = [](const fs::path& file, double width, double height, double seconds,
                            const ShareVideo::FrameSource& frame, const std::atomic<bool>* cancel,
                            std::string_view encoder) {
    return outcome(
        [&] { ShareVideo::writeFrames(file, width, height, seconds, frame, cancel, encoder); });
  };
  out.writeShareSound = [](const ShareSound& sound, const fs::path& file) {
    return outcome([&] { ShareVideo::writeSound(sound, file); });
  };
  out.combineShare = [](const fs::path& movie, const fs::path& sound, const fs::path& output,
                        double seconds, const std::atomic<bool>* cancel) {
    return outcome([&] { ShareVideo::combine(movie, sound, output, seconds, cancel); });
  };
  return out;
}

}  // namespace

}  // namespace media

}  // namespace vessik

extern "C" __attribute__((visibility("default"))) const vessik::media::MediaLibrary*
vessik_media_library(const vessik::media::MediaHost* host) {
  vessik::host = host;
  static const vessik::media::MediaLibrary library = vessik::media::table();
  return &library;
}
