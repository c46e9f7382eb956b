// The engine's side of the media library: loading it on first use, and the public functions of
// the readers it holds, each a call into the library (or, when it cannot be loaded, the answer
// for a file that cannot be read).

#include "engine/media/media_library.hpp"

#include <dlfcn.h>

#include <limits>
#include <system_error>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/media/clip_tags.hpp"
#include "engine/media/image_decode.hpp"
#include "engine/media/local_recogniser.hpp"

namespace fs = std::filesystem;

namespace vessik::media {

namespace {

void hostLog(std::string_view message) { logLine(message); }
bool hostValidUtf8(std::string_view text) { return isValidUtf8(text); }
std::string hostAsciiLower(std::string_view text) { return asciiLower(text); }
std::optional<ImageMetadata> hostImageMetadata(const fs::path& file) {
  return readImageMetadata(file);
}

// The initialiser is positional, so its order must follow MediaHost's fields. The library's entry
// point keeps this pointer rather than a copy, so the table has static storage and outlives every
// call the library makes back.
const MediaHost host{hostLog, hostValidUtf8, hostAsciiLower, hostImageMetadata};

// An installed program finds the library in lib/vessik beside its bin folder; one in the build
// tree, where the build put it.
std::vector<fs::path> places() {
  std::vector<fs::path> out;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  // The two parent_path calls drop the program's name and then its folder: /opt/app/bin/tool gives
  // /opt/app/lib/vessik/libvessik_media.so. When the link cannot be read, only the build's path is
  // tried.
  if (!error) out.push_back(program.parent_path().parent_path() / "lib/vessik/libvessik_media.so");
  out.emplace_back(VESSIK_MEDIA_LIBRARY);
  return out;
}

const MediaLibrary* load() {
  // Holds the reason from the last place that existed but failed; absent places leave it alone, so
  // "not found" is logged only when no place had the file.
  std::string why = "not found";
  for (const fs::path& place : places()) {
    std::error_code error;
    if (!fs::exists(place, error)) continue;
    // Never closed: its functions and the objects it made are used until the process ends.
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // dlerror clears its message as it returns it, so it is called once and the result kept; it
      // may also be null.
      const char* text = ::dlerror();
      why = text ? text : "cannot be opened";
      continue;
    }
    const auto entry = reinterpret_cast<MediaLibraryEntry>(::dlsym(handle, mediaLibraryEntry));
    const MediaLibrary* library = entry ? entry(&host) : nullptr;
    // The version is MediaLibrary's first field, so it can be checked before anything that depends
    // on the rest of the layout. On a mismatch the loop goes on to the next place.
    if (library && library->version == mediaLibraryVersion) return library;
    why = place.string() + " is of another build";
  }
  logLine("photos and clips cannot be looked into: the media library is unavailable (" + why + ")");
  return nullptr;
}

}  // namespace

const MediaLibrary* mediaLibrary() {
  // The static's initialiser runs once, and threads arriving meanwhile wait for it. A null result
  // is kept too, so a failed load is never retried. Nothing that load() calls, the log included,
  // may call mediaLibrary() again: re-entering the initialiser is undefined behaviour.
  static const MediaLibrary* const library = load();
  return library;
}

std::optional<std::map<std::string, std::string>> readClipTags(const fs::path& file) {
  const MediaLibrary* library = mediaLibrary();
  return library ? library->readClipTags(file) : std::nullopt;
}

std::optional<ClipInfo> readClipInfo(const fs::path& file) {
  const MediaLibrary* library = mediaLibrary();
  return library ? library->readClipInfo(file) : std::nullopt;
}

// Here the grabber stands for the library's own.
struct FrameGrabber::State {
  // Null when the library did not load. Otherwise it points to an object whose State is the
  // library's, not this struct, so it may only be handed to the table's functions; calling its
  // methods directly here would run the engine's versions on the wrong State.
  FrameGrabber* grabber = nullptr;
};

FrameGrabber::FrameGrabber(const fs::path& file, int maxSide) : state_(std::make_unique<State>()) {
  if (const MediaLibrary* library = mediaLibrary()) {
    state_->grabber = library->openGrabber(file, maxSide);
  }
}

FrameGrabber::~FrameGrabber() {
  // The library made the object and must delete it. A non-null grabber proves the library loaded,
  // so mediaLibrary() needs no check here or in the methods below.
  if (state_->grabber) mediaLibrary()->closeGrabber(state_->grabber);
}

bool FrameGrabber::ready() const {
  return state_->grabber && mediaLibrary()->grabberReady(*state_->grabber);
}

std::optional<Image> FrameGrabber::grab(double seconds) {
  if (!state_->grabber) return std::nullopt;
  return mediaLibrary()->grab(*state_->grabber, seconds);
}

std::optional<Image> decodeThumbnail(const fs::path& file, int maxSide) {
  const MediaLibrary* library = mediaLibrary();
  return library ? library->decodeThumbnail(file, maxSide) : std::nullopt;
}

std::optional<GreyPixels> greyPixels(const Image& image, int maxSide) {
  const MediaLibrary* library = mediaLibrary();
  return library ? library->greyPixels(image, maxSide) : std::nullopt;
}

double brightness(const Image& image) {
  const MediaLibrary* library = mediaLibrary();
  return library ? library->brightness(image) : 1;
}

double sharpness(const Image& image) {
  const MediaLibrary* library = mediaLibrary();
  // Infinity exceeds every finite limit, so an unmeasured picture never counts as less sharp than
  // a threshold.
  return library ? library->sharpness(image) : std::numeric_limits<double>::infinity();
}

LocalRecogniser::LocalRecogniser(fs::path cascadeFolder)
    : cascadeFolder_(std::move(cascadeFolder)) {}

Recognition LocalRecogniser::recognise(const Image& image) const {
  const MediaLibrary* library = mediaLibrary();
  // The folder travels with each call because the library builds a fresh recogniser every time;
  // without the library the result is empty.
  return library ? library->recognise(cascadeFolder_, image) : Recognition{};
}

std::optional<FeaturePrint> LocalRecogniser::featurePrint(const Image& image) const {
  const MediaLibrary* library = mediaLibrary();
  return library ? library->featurePrint(image) : std::nullopt;
}

std::optional<float> LocalRecogniser::printDistance(const FeaturePrint& a,
                                                    const FeaturePrint& b) const {
  const MediaLibrary* library = mediaLibrary();
  // Also empty when either print is not 8 bytes long. Otherwise it is the share of 64 bits that
  // differ: 12 differing bits give 0.1875.
  return library ? library->printDistance(a, b) : std::nullopt;
}

float LocalRecogniser::sameShotDistance() const {
  const MediaLibrary* library = mediaLibrary();
  return library ? library->sameShotDistance() : 0;
}

bool LocalRecogniser::facesAvailable() const {
  const MediaLibrary* library = mediaLibrary();
  // Answers for the calling thread, whose cascade is loaded by this call if it was not yet.
  return library && library->facesAvailable(cascadeFolder_);
}

bool LocalRecogniser::textAvailable() const {
  const MediaLibrary* library = mediaLibrary();
  // Takes the lock that recognise holds while reading, so it can wait for a picture in progress,
  // and the first call sets up the text engine.
  return library && library->textAvailable();
}

namespace {

const MediaLibrary& shareLibrary() {
  const MediaLibrary* library = mediaLibrary();
  // The share steps return nothing, so a missing library has to be reported by throwing, before
  // the step starts.
  if (!library) throw ShareVideo::Failed{"the media library is unavailable"};
  return *library;
}

void rethrow(const ShareVideoOutcome& outcome) {
  // Failed also covers any std::exception that left the step inside the library, with its what()
  // as the text.
  switch (outcome.kind) {
    case ShareVideoOutcome::Kind::done:
      return;
    case ShareVideoOutcome::Kind::failed:
      throw ShareVideo::Failed{outcome.what};
    case ShareVideoOutcome::Kind::cancelled:
      throw ShareVideo::Cancelled{};
  }
}

}  // namespace

void ShareVideo::writeFrames(const fs::path& file, double width, double height, double seconds,
                             const FrameSource& frame, const std::atomic<bool>* cancel,
                             std::string_view encoder) {
  rethrow(shareLibrary().writeShareFrames(file, width, height, seconds, frame, cancel, encoder));
}

void ShareVideo::writeSound(const ShareSound& sound, const fs::path& file) {
  rethrow(shareLibrary().writeShareSound(sound, file));
}

void ShareVideo::combine(const fs::path& movie, const fs::path& sound, const fs::path& output,
                         double seconds, const std::atomic<bool>* cancel) {
  // The caller's own flag pointer is passed on, so it must stay valid until the call returns.
  rethrow(shareLibrary().combineShare(movie, sound, output, seconds, cancel));
}

}  // namespace vessik::media
