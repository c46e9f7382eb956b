// The media readers over pictures of every kind of size: from 1 x 1 up, odd sides, thin strips both
// ways and a few large ones, as JPEG, PNG and HEIC photos and H.264 and HEVC clips made here. Each
// file is looked at (the notes' look with the real recogniser), thumbnailed and, for a clip,
// grabbed; none may bring the process down (the sanitizer pass runs this too), and each gives one
// row of the printed table: what was read, or "could not read".
#include <gtest/gtest.h>
#include <libheif/heif.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/media/clip_reader.hpp"
#include "engine/media/image_decode.hpp"
#include "engine/media/local_recogniser.hpp"
#include "engine/notes/look.hpp"
#include "support/media_fixtures.hpp"
#include "support/test_support.hpp"

// libx265, which libheif's encoder uses to make the HEIC fixtures, keeps some of what it allocates
// for each encoder past its release, as does libnuma for its thread pool (whose stack may not
// reach x265); the sanitizer pass's leak check is for our code.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265.so\nleak:libnuma.so\n";
}

namespace vessik::media {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Size {
  int width = 0;
  int height = 0;
};

std::string text(const Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The table of sizes: every pair of some sides, strips of some widths against some lengths (both
// ways), and a few large ones.
std::vector<Size> sizesOf(const std::vector<int>& sides, const std::vector<int>& thin,
                          const std::vector<int>& lengths, const std::vector<Size>& large) {
  std::vector<Size> out;
  for (int w : sides) {
    for (int h : sides) out.push_back({w, h});
  }
  for (int t : thin) {
    for (int l : lengths) {
      out.push_back({t, l});
      out.push_back({l, t});
    }
  }
  out.insert(out.end(), large.begin(), large.end());
  return out;
}

/// The size a reader gives when it fits `size` inside maxSide x maxSide (never enlarged).
Size fitted(const Size& size, int maxSide) {
  const int longer = std::max(size.width, size.height);
  if (longer <= maxSide) return size;
  return {std::max(1, static_cast<int>(static_cast<std::int64_t>(size.width) * maxSide / longer)),
          std::max(1, static_cast<int>(static_cast<std::int64_t>(size.height) * maxSide / longer))};
}

/// Within a pixel of `expected` on each side: decoders that reduce while decoding round up.
bool near(const Image& image, const Size& expected) {
  return std::abs(image.width - expected.width) <= 1 &&
         std::abs(image.height - expected.height) <= 1 &&
         std::max(image.width, image.height) <= std::max(expected.width, expected.height);
}

std::string text(const std::optional<Image>& image) {
  return image ? std::to_string(image->width) + "x" + std::to_string(image->height)
               : "could not read";
}

/// One file of the sweep: how it was made and what the readers made of it.
struct Case {
  std::string kind;
  Size size;
  bool made = false;
  std::string row;    // the table's row
  std::string fault;  // empty when every reader did what it should
};

/// Runs every case on a few owned threads (the recogniser is called from several at once in the
/// app too), then prints the table and fails for each faulty case.
void sweep(std::vector<Case>& cases, const std::function<void(Case&)>& run) {
  std::atomic<std::size_t> next{0};
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i) {
    threads.emplace_back([&] {
      for (std::size_t at = next++; at < cases.size(); at = next++) run(cases[at]);
    });
  }
  for (auto& thread : threads) thread.join();
  int made = 0;
  for (const Case& c : cases) {
    std::printf("%-5s %-10s %s\n", c.kind.c_str(), text(c.size).c_str(), c.row.c_str());
    made += c.made;
    EXPECT_TRUE(c.fault.empty()) << c.kind << " " << text(c.size) << ": " << c.fault;
  }
  std::printf("%zu cases, %d made\n", cases.size(), made);
}

/// A picture with something in it at every size: the fixtures' scene, or noise where it is too
/// small for shapes; a clip's frames differ by `frame`.
cv::Mat picture(const Size& size, int frame = 0) {
  cv::Mat image = test::scene(size.width, size.height, size.width * 31 + size.height + frame);
  if (size.width < 8 || size.height < 8) cv::randu(image, 0, 256);
  return image;
}

bool writeHeic(const fs::path& file, const cv::Mat& bgr) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                 heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
      heif_error_Ok) {
    return false;
  }
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
  heif_image* rawImage = nullptr;
  if (heif_image_create(bgr.cols, bgr.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                        &rawImage)
          .code != heif_error_Ok) {
    return false;
  }
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  if (heif_image_add_plane(image.get(), heif_channel_interleaved, bgr.cols, bgr.rows, 8).code !=
      heif_error_Ok) {
    return false;
  }
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  cv::Mat rgb(bgr.rows, bgr.cols, CV_8UC3, plane, static_cast<std::size_t>(stride));
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  heif_image_handle* handle = nullptr;
  if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &handle).code !=
      heif_error_Ok) {
    return false;
  }
  heif_image_handle_release(handle);
  return heif_context_write_to_file(context.get(), file.c_str()).code == heif_error_Ok;
}

bool heicEncoderPresent() {
  static const bool present = heif_have_encoder_for_format(heif_compression_HEVC) != 0;
  return present;
}

/// The BT.601 studio-range YUV of a BGR picture into a 4:2:0 or 4:4:4 frame (4:2:0 takes each
/// pair of rows' and columns' first pixel's colour).
void fillFrame(AVFrame& frame, const cv::Mat& bgr) {
  const bool half = frame.format == AV_PIX_FMT_YUV420P;
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    std::uint8_t* luma = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
    const bool chromaRow = !half || y % 2 == 0;
    const int cy = half ? y / 2 : y;
    std::uint8_t* u = frame.data[1] + static_cast<std::ptrdiff_t>(cy) * frame.linesize[1];
    std::uint8_t* v = frame.data[2] + static_cast<std::ptrdiff_t>(cy) * frame.linesize[2];
    for (int x = 0; x < bgr.cols; ++x) {
      const int b = row[x][0];
      const int g = row[x][1];
      const int r = row[x][2];
      luma[x] = static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      if (!chromaRow || (half && x % 2 != 0)) continue;
      const int cx = half ? x / 2 : x;
      u[cx] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
      v[cx] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
  }
}

/// Encodes a half-second clip of changing pictures at ten frames a second into an MP4 with
/// libavcodec's `encoder`, in this process (an ffmpeg command's start cost more than the encode
/// of these small clips): 4:2:0 where the sides are even, 4:4:4 where one is odd (4:2:0 cannot be
/// odd). False when the encoder refuses the size.
bool writeClip(const fs::path& file, const std::string& encoderName, const Size& size) {
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
  if (!encoder) return false;
  AVFormatContext* rawOutput = nullptr;
  if (avformat_alloc_output_context2(&rawOutput, nullptr, "mp4", file.c_str()) < 0) return false;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> output(rawOutput,
                                                                      [](AVFormatContext* c) {
                                                                        avio_closep(&c->pb);
                                                                        avformat_free_context(c);
                                                                      });
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
      avcodec_alloc_context3(encoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  if (!codec || !frame || !packet) return false;
  const bool even = size.width % 2 == 0 && size.height % 2 == 0;
  codec->width = size.width;
  codec->height = size.height;
  codec->pix_fmt = even ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
  codec->time_base = {1, 10};
  codec->framerate = {10, 1};
  codec->sample_aspect_ratio = {1, 1};
  if (output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (encoderName == "libx265") av_dict_set(&options, "x265-params", "log-level=none", 0);
  const int opened = avcodec_open2(codec.get(), encoder, &options);
  av_dict_free(&options);
  if (opened < 0) return false;
  AVStream* stream = avformat_new_stream(output.get(), nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0) return false;
  stream->time_base = codec->time_base;
  if (avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE) < 0 ||
      avformat_write_header(output.get(), nullptr) < 0) {
    return false;
  }
  // Writes what the encoder has ready.
  const auto drain = [&] {
    for (;;) {
      const int got = avcodec_receive_packet(codec.get(), packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(output.get(), packet.get()) < 0) return false;
    }
  };
  frame->format = codec->pix_fmt;
  frame->width = size.width;
  frame->height = size.height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
  for (int index = 0; index < 5; ++index) {
    if (av_frame_make_writable(frame.get()) < 0) return false;
    fillFrame(*frame, picture(size, index));
    frame->pts = index;
    if (avcodec_send_frame(codec.get(), frame.get()) < 0 || !drain()) return false;
  }
  if (avcodec_send_frame(codec.get(), nullptr) < 0 || !drain() ||
      av_write_trailer(output.get()) < 0) {
    return false;
  }
  return fs::exists(file) && fs::file_size(file) > 0;
}

FileNote noteOf(const fs::path& file, FileNote::Kind kind) {
  return FileNote(file.filename().string(), kind, static_cast<std::int64_t>(fs::file_size(file)),
                  Date{0});
}

std::string labelsOf(const FileNote& note) {
  std::string out;
  for (const auto& label : note.labels) out += (out.empty() ? "" : ",") + label.name;
  return out.empty() ? "-" : out;
}

void photoCase(Case& c, const fs::path& folder, const LocalRecogniser& recogniser) {
  const fs::path file = folder / (c.kind + "-" + text(c.size) + "." + c.kind);
  const cv::Mat image = picture(c.size);
  c.made = c.kind == "heic" ? writeHeic(file, image) : cv::imwrite(file.string(), image);
  if (!c.made) {
    c.row = "not made (the encoder refuses this size)";
    return;
  }
  FileNote note = noteOf(file, FileNote::Kind::photo);
  LibraryNotes::lookAtPhoto(file, note, recogniser);
  const auto large = decodeThumbnail(file, 1024);
  const auto tile = decodeThumbnail(file, 96);
  const std::string noted = note.width && note.height
                                ? std::to_string(*note.width) + "x" + std::to_string(*note.height)
                                : "no size";
  c.row = "note " + noted + " [" + labelsOf(note) + "], thumbnails " + text(large) + " and " +
          text(tile);
  if (!large || !near(*large, fitted(c.size, 1024))) c.fault = "thumbnail " + text(large);
  if (!tile || !near(*tile, fitted(c.size, 96))) c.fault += " tile " + text(tile);
  // exiv2 reads the size of JPEG and PNG files (not HEIC's here).
  if (c.kind != "heic" && (note.width != c.size.width || note.height != c.size.height)) {
    c.fault += " note " + noted;
  }
}

void clipCase(Case& c, const fs::path& folder, const LocalRecogniser& recogniser) {
  const fs::path file = folder / (c.kind + "-" + text(c.size) + ".mp4");
  c.made = writeClip(file, c.kind == "h264" ? "libx264" : "libx265", c.size);
  if (!c.made) {
    c.row = "not made (the encoder refuses this size)";
    return;
  }
  const auto info = readClipInfo(file);
  FileNote note = noteOf(file, FileNote::Kind::clip);
  LibraryNotes::lookAtClip(file, note, recogniser);
  std::optional<Image> frames[3];
  const int sides[3] = {1024, 512, 96};
  for (int i = 0; i < 3; ++i) {
    FrameGrabber grabber(file, sides[i]);
    frames[i] = grabber.grab(i * 0.2);
  }
  c.row = "info " +
          (info && info->width && info->height
               ? std::to_string(*info->width) + "x" + std::to_string(*info->height)
               : std::string("could not read")) +
          " [" + labelsOf(note) + "], frames " + text(frames[0]) + ", " + text(frames[1]) +
          " and " + text(frames[2]);
  if (!info || info->width != c.size.width || info->height != c.size.height) c.fault = "info";
  if (note.width != c.size.width || note.height != c.size.height) c.fault += " note";
  for (int i = 0; i < 3; ++i) {
    if (!frames[i] || !near(*frames[i], fitted(c.size, sides[i]))) {
      c.fault += " frame " + text(frames[i]);
    }
  }
}

std::vector<Case> casesOf(const std::vector<std::string>& kinds, const std::vector<Size>& sizes) {
  std::vector<Case> cases;
  for (const auto& kind : kinds) {
    for (const Size& size : sizes) {
      Case c;
      c.kind = kind;
      c.size = size;
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

TEST(MediaSweep, PhotosOfEverySizeAreLookedAtAndThumbnailed) {
  TempDir dir;
  const LocalRecogniser recogniser;
  // 50 and 51 sit either side of the barcode detector's smallest window, 20 and 21 of the QR
  // readers' limits.
  std::vector<Case> cases =
      casesOf({"jpg", "png"}, sizesOf({1, 2, 3, 7, 16, 17, 20, 21, 40, 41, 48, 50, 51, 64, 95, 101},
                                      {1, 2, 5, 21, 50, 51}, {1024, 1025, 4000},
                                      {{1025, 1025}, {2049, 1537}, {4000, 3000}, {6001, 4001}}));
  sweep(cases, [&](Case& c) { photoCase(c, dir.path(), recogniser); });
}

TEST(MediaSweep, HeicPhotosOfEverySizeAreLookedAtAndThumbnailed) {
  if (!heicEncoderPresent()) GTEST_SKIP() << "libheif has no HEVC encoder here";
  TempDir dir;
  const LocalRecogniser recogniser;
  std::vector<Case> cases =
      casesOf({"heic"}, sizesOf({1, 2, 3, 17, 51, 64, 101}, {1, 2, 51}, {1025}, {{2049, 1537}}));
  sweep(cases, [&](Case& c) { photoCase(c, dir.path(), recogniser); });
  // The encoder takes the ordinary sizes at least.
  EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [](const Case& c) { return c.made; }));
}

TEST(MediaSweep, ClipsOfEverySizeAreLookedAtThumbnailedAndGrabbed) {
  TempDir dir;
  const LocalRecogniser recogniser;
  std::vector<Case> cases =
      casesOf({"h264"}, sizesOf({1, 2, 3, 17, 48, 64, 90, 120, 121}, {2}, {1080}, {{1920, 1080}}));
  const auto hevc = casesOf({"hevc"}, sizesOf({1, 16, 17, 64, 120, 121}, {16}, {1080}, {}));
  cases.insert(cases.end(), hevc.begin(), hevc.end());
  sweep(cases, [&](Case& c) { clipCase(c, dir.path(), recogniser); });
  // x264 takes every size here; x265 at least the 120 x 90.
  for (const Case& c : cases) {
    if (c.kind == "h264" || (c.size.width == 120 && c.size.height == 90)) {
      EXPECT_TRUE(c.made) << c.kind << " " << text(c.size);
    }
  }
}

}  // namespace
}  // namespace vessik::media
