/*
 * Turns a photo file into a small BGR copy, with the file's extension choosing between OpenCV,
 * libheif and libraw. The HEIF and raw paths check the claimed size before unpacking pixels; the
 * OpenCV path does so when readImageMetadata supplies a size. Each path ends in fitInside and
 * fromMat, and the library buffers wrapped in cv::Mat on the way must outlive those calls.
 * Failures and standard exceptions come out of decodeThumbnail as nullopt.
 */
#include "engine/media/image_decode.hpp"

#include <libheif/heif.h>
#include <libraw/libraw.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/core/text.hpp"
#include "engine/media/image_metadata.hpp"
#include "engine/media/opencv_image.hpp"

namespace vessik::media {

namespace fs = std::filesystem;

// An image that already fits, or a maxSide of zero or less, returns the same Mat with shared
// pixels, so the owner of those pixels must stay alive. Otherwise sides are truncated: 2048x1536
// with maxSide 1024 becomes 1024x768. A 5000x2 strip at 1000 would get height 0, which max raises
// to 1.
cv::Mat fitInside(const cv::Mat& image, int maxSide) {
  const int longer = std::max(image.cols, image.rows);
  if (longer <= maxSide || maxSide <= 0) return image;
  const double scale = static_cast<double>(maxSide) / longer;
  const int w = std::max(1, static_cast<int>(image.cols * scale));
  const int h = std::max(1, static_cast<int>(image.rows * scale));
  cv::Mat out;
  cv::resize(image, out, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  return out;
}

// Both settings are process-wide, so they are made once, by whichever thread decodes first; the
// others wait in call_once until they hold.
void useOneOpenCvThread() {
  static std::once_flag once;
  std::call_once(once, [] {
    cv::setNumThreads(1);
    // A damaged file is ordinary on a card: the decoder's complaints are not news for the log.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  });
}

namespace {

// The sides are bounded before they are multiplied, so the product stays within 10^12 and cannot
// overflow. The limit itself is allowed: 12000x10000 is exactly 120,000,000 and passes as a
// non-JPEG.
bool tooLarge(std::int64_t width, std::int64_t height, std::int64_t limit) {
  return width <= 0 || height <= 0 || width > 1'000'000 || height > 1'000'000 ||
         width * height > limit;
}

/// Exif orientation 1..8 applied to an upright copy.
cv::Mat oriented(const cv::Mat& image, int orientation) {
  cv::Mat out;
  switch (orientation) {
    case 2:
      cv::flip(image, out, 1);
      return out;
    case 3:
      cv::rotate(image, out, cv::ROTATE_180);
      return out;
    case 4:
      cv::flip(image, out, 0);
      return out;
    case 5:
      cv::transpose(image, out);
      return out;
    case 6:
      cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
      return out;
    // Transposing and then turning by 180 degrees mirrors along the other diagonal. In a 3x2 image
    // the top-left pixel stays put in the transpose and ends at the bottom right of the 2x3
    // result.
    case 7:
      cv::transpose(image, out);
      cv::rotate(out, out, cv::ROTATE_180);
      return out;
    case 8:
      cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE);
      return out;
    default:
      // Orientation 1 needs no change; the Mat comes back with shared pixels.
      return image;
  }
}

// Must run before the first imread. The final 0 given to setenv keeps a value that the environment
// already has.
void limitOpenCv() {
  static std::once_flag once;
  // OpenCV's own ceiling, for headers exiv2 could not read: read once by OpenCV on first decode.
  std::call_once(
      once, [] { setenv("OPENCV_IO_MAX_IMAGE_PIXELS", std::to_string(maxJpegPixels).c_str(), 0); });
}

std::optional<Image> decodeWithOpenCv(const fs::path& file, int maxSide, bool jpeg) {
  limitOpenCv();
  auto metadata = readImageMetadata(file);
  int flags = cv::IMREAD_COLOR;
  if (metadata && metadata->width && metadata->height) {
    if (tooLarge(*metadata->width, *metadata->height, jpeg ? maxJpegPixels : maxDecodedPixels)) {
      return std::nullopt;
    }
    if (jpeg) {
      // The largest reduction that still leaves the longer side at least maxSide.
      const int longer = std::max(*metadata->width, *metadata->height);
      // For a longer side of 6000 and maxSide 1024, an eighth is 750, too small, and a quarter is
      // 1500, enough, so the decoder delivers about 1500 pixels and fitInside does the rest.
      // Reducing below maxSide would lose detail that could not be recovered.
      if (longer / 8 >= maxSide) {
        flags = cv::IMREAD_REDUCED_COLOR_8;
      } else if (longer / 4 >= maxSide) {
        flags = cv::IMREAD_REDUCED_COLOR_4;
      } else if (longer / 2 >= maxSide) {
        flags = cv::IMREAD_REDUCED_COLOR_2;
      }
    }
  } else if (!jpeg) {
    return std::nullopt;  // a PNG or TIFF whose header cannot be read is not decoded blind
  }
  // OpenCV turns a JPEG upright itself; other formats get the Exif orientation here.
  if (!jpeg) flags |= cv::IMREAD_IGNORE_ORIENTATION;
  cv::Mat image = cv::imread(file.string(), flags);
  if (image.empty()) return std::nullopt;
  if (image.type() != CV_8UC3) return std::nullopt;
  // A non-JPEG gets here with metadata present, since the branch above returned without it.
  // Turning before scaling is fine because the limit applies to the longer side, which a turn does
  // not change.
  if (!jpeg && metadata) image = oriented(image, metadata->orientation);
  return fromMat(fitInside(image, maxSide));
}

std::optional<Image> decodeHeif(const fs::path& file, int maxSide) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                 heif_context_free);
  if (!context) return std::nullopt;
  if (heif_context_read_from_file(context.get(), file.c_str(), nullptr).code != heif_error_Ok) {
    return std::nullopt;
  }
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
    return std::nullopt;
  }
  // Locals are destroyed in reverse order, so the image goes first, then the handle, then the
  // context they came from.
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
      rawHandle, heif_image_handle_release);
  if (tooLarge(heif_image_handle_get_width(handle.get()),
               heif_image_handle_get_height(handle.get()), maxDecodedPixels)) {
    return std::nullopt;
  }
  heif_image* rawImage = nullptr;
  // Rotation and mirroring of the container are applied by the decoder.
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                        nullptr)
          .code != heif_error_Ok) {
    return std::nullopt;
  }
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  // Rows may be padded, so the Mat below must use the decoder's stride, not width * 3.
  int stride = 0;
  const uint8_t* data =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!data || w <= 0 || h <= 0) return std::nullopt;
  // Wraps libheif's read-only pixels without a copy. The const_cast is there for cv::Mat's
  // constructor; nothing writes through rgb, and cvtColor puts its result into bgr's own memory.
  cv::Mat rgb(h, w, CV_8UC3, const_cast<uint8_t*>(data), static_cast<std::size_t>(stride));
  cv::Mat bgr;
  // Scaling first leaves fewer pixels to convert.
  cv::cvtColor(fitInside(rgb, maxSide), bgr, cv::COLOR_RGB2BGR);
  return fromMat(bgr);
}

// LibRaw's calls build on each other: open_file supplies the sizes, unpack loads the sensor data,
// dcraw_process develops it and dcraw_make_mem_image copies out the result. The parameters must be
// set before dcraw_process. It also applies the file's own rotation by default, so oriented is not
// called here.
std::optional<Image> decodeRaw(const fs::path& file, int maxSide) {
  auto processor = std::make_unique<LibRaw>();
  if (processor->open_file(file.c_str()) != LIBRAW_SUCCESS) return std::nullopt;
  if (tooLarge(processor->imgdata.sizes.raw_width, processor->imgdata.sizes.raw_height,
               maxDecodedPixels)) {
    return std::nullopt;
  }
  // Half size is plenty for a 1024-pixel copy and a quarter of the work.
  processor->imgdata.params.half_size = 1;
  processor->imgdata.params.use_camera_wb = 1;
  processor->imgdata.params.output_bps = 8;
  if (processor->unpack() != LIBRAW_SUCCESS) return std::nullopt;
  if (processor->dcraw_process() != LIBRAW_SUCCESS) return std::nullopt;
  int error = 0;
  libraw_processed_image_t* processed = processor->dcraw_make_mem_image(&error);
  if (!processed) return std::nullopt;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> guard(
      processed, LibRaw::dcraw_clear_mem);
  // The Mat below assumes packed 8-bit RGB. A monochrome raw has one colour, and reading it as
  // three would run past the buffer.
  if (processed->type != LIBRAW_IMAGE_BITMAP || processed->colors != 3 || processed->bits != 8) {
    return std::nullopt;
  }
  cv::Mat rgb(processed->height, processed->width, CV_8UC3, processed->data);
  cv::Mat bgr;
  cv::cvtColor(fitInside(rgb, maxSide), bgr, cv::COLOR_RGB2BGR);
  return fromMat(bgr);
}

}  // namespace

// An unlisted or missing extension takes the OpenCV path as a non-JPEG, so a JPEG under another
// name gets the lower pixel limit, no reduced decoding, and needs a readable header.
std::optional<Image> decodeThumbnail(const fs::path& file, int maxSide) {
  useOneOpenCvThread();
  const std::string extension = asciiLower(file.extension().string());
  try {
    if (extension == ".heic" || extension == ".heif" || extension == ".hif") {
      return decodeHeif(file, maxSide);
    }
    if (extension == ".dng" || extension == ".arw" || extension == ".nef" || extension == ".cr2" ||
        extension == ".cr3" || extension == ".raf" || extension == ".orf" || extension == ".rw2") {
      return decodeRaw(file, maxSide);
    }
    return decodeWithOpenCv(file, maxSide, extension == ".jpg" || extension == ".jpeg");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vessik::media
