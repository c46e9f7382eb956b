/*
 * Reads a clip's properties and decodes single pictures from it, both through FFmpeg. Both entry
 * points open the container with openInput, and FFmpeg objects sit in unique_ptrs with their own
 * deleters, so an early return releases what was acquired. FrameGrabber opens the decoder once in
 * its constructor and keeps it with the container in State; grab then seeks, flushes, decodes one
 * frame, scales it and turns it upright. A grab moves the shared read position and decoder state,
 * so two grabs on one object must not overlap.
 */
#include "engine/media/clip_reader.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/core/text.hpp"
#include "engine/media/opencv_image.hpp"

namespace vessik::media {

namespace {

// FFmpeg's close and free functions take the address of a pointer and null it. The deleters here
// get the pointer by value, so what is nulled is their own parameter. avformat_close_input also
// closes the file, which freeing the context alone would not do.
struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

struct CodecCloser {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Null on failure. The log level set here is process-wide in FFmpeg, so it also silences other
// users of the library in the same process.
FormatPtr openInput(const std::filesystem::path& file) {
  av_log_set_level(AV_LOG_QUIET);
  // When opening fails, avformat_open_input has already freed the context, so ownership passes to
  // FormatPtr after success and not before. From there a failed stream probe closes the file on
  // return.
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return nullptr;
  FormatPtr context(raw);
  // Reads some packets to fill in durations and codec parameters that the header of some formats
  // leaves out.
  if (avformat_find_stream_info(context.get(), nullptr) < 0) return nullptr;
  return context;
}

/// Rotation in degrees from the stream's display matrix (0 when none).
double rotationOf(const AVStream* stream) {
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  if (!matrix) return 0;
  const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  // A degenerate matrix gives NaN, which would make the lround calls on this angle meaningless; it
  // counts as no rotation.
  return std::isfinite(angle) ? angle : 0;
}

// True for an odd number of quarter turns, within one degree. -90.4 rounds to -1 turn, is 0.4 off
// and odd: true. 180 gives 2 turns, even: false. 45 rounds to 1 turn but is 45 off: false.
bool quarterTurn(double degrees) {
  const long turns = std::lround(degrees / 90.0);
  return std::abs(degrees - turns * 90.0) < 1.0 && (turns % 2 != 0);
}

}  // namespace

std::optional<ClipInfo> readClipInfo(const std::filesystem::path& file) {
  FormatPtr context = openInput(file);
  if (!context) return std::nullopt;
  // A duration of zero passes; an unknown or negative one rejects the whole clip, even if its
  // streams are readable.
  if (context->duration == AV_NOPTS_VALUE || context->duration < 0) return std::nullopt;
  ClipInfo info;
  info.seconds = static_cast<double>(context->duration) / AV_TIME_BASE;
  if (!std::isfinite(info.seconds)) return std::nullopt;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const AVCodecParameters* codec = stream->codecpar;
    // Audio is counted ahead of the video filter below, so tracks that follow the first video
    // stream are counted too.
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO) ++info.audioTracks;
    if (codec->codec_type != AVMEDIA_TYPE_VIDEO || info.hasVideo) continue;
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art
    // Set before the size is checked: a video track without a usable size still counts as video,
    // with width and height left unset.
    info.hasVideo = true;
    if (codec->width > 0 && codec->height > 0) {
      // Display size: the sample aspect ratio widens the picture, a quarter turn swaps it.
      double width = codec->width;
      const AVRational sar =
          av_guess_sample_aspect_ratio(context.get(), const_cast<AVStream*>(stream), nullptr);
      // An unknown ratio comes back as 0/1 and leaves the width alone. A stored 1440x1080 picture
      // with ratio 4:3 becomes 1920x1080, and a quarter turn then makes it 1080x1920. The ratio
      // applies to stored pixels, so widening has to come before the swap.
      if (sar.num > 0 && sar.den > 0) width = width * sar.num / sar.den;
      double height = codec->height;
      if (quarterTurn(rotationOf(stream))) std::swap(width, height);
      info.width = static_cast<int>(std::lround(width));
      info.height = static_cast<int>(std::lround(height));
    }
  }
  // The entry belongs to the context, so its text is copied into info while the context is still
  // open. A value that is not valid UTF-8 leaves creationTime unset.
  if (const AVDictionaryEntry* tag = av_dict_get(context->metadata, "creation_time", nullptr, 0)) {
    if (isValidUtf8(tag->value)) info.creationTime = tag->value;
  }
  return info;
}

struct FrameGrabber::State {
  FormatPtr format;
  std::unique_ptr<AVCodecContext, CodecCloser> codec;
  int stream = -1;
  int maxSide = 0;
  double rotation = 0;
};

// Each failure returns early with state_->codec still null, which is what ready() tests. The codec
// is built in a local and moved into the state once it is open, so a half-configured decoder is
// not mistaken for a usable one.
FrameGrabber::FrameGrabber(const std::filesystem::path& file, int maxSide)
    : state_(std::make_unique<State>()) {
  state_->maxSide = maxSide;
  state_->format = openInput(file);
  if (!state_->format) return;
  const AVCodec* decoder = nullptr;
  const int index =
      av_find_best_stream(state_->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) return;
  std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
  if (!codec) return;
  if (avcodec_parameters_to_context(codec.get(), state_->format->streams[index]->codecpar) < 0) {
    return;
  }
  codec->thread_count = 1;  // three looks run at once; each decodes on its own thread
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return;
  state_->codec = std::move(codec);
  state_->stream = index;
  state_->rotation = rotationOf(state_->format->streams[index]);
}

// Defined here because unique_ptr needs the complete State to delete it, and the header just
// declares that type.
FrameGrabber::~FrameGrabber() = default;

bool FrameGrabber::ready() const { return state_->codec != nullptr; }

std::optional<Image> FrameGrabber::grab(double seconds) {
  if (!ready() || !std::isfinite(seconds)) return std::nullopt;
  AVStream* stream = state_->format->streams[state_->stream];
  // Seconds become microseconds, then units of the stream's time base: 2.5 s is 2,500,000, or
  // 225,000 in a 1/90000 time base.
  const int64_t target =
      av_rescale_q(static_cast<int64_t>(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
  if (av_seek_frame(state_->format.get(), state_->stream, target, AVSEEK_FLAG_BACKWARD) < 0) {
    // A stream that cannot seek is read from where it stands.
    av_seek_frame(state_->format.get(), state_->stream, 0, AVSEEK_FLAG_BACKWARD);
  }
  // Drops frames left from the previous grab. It also ends draining: a decoder that was sent the
  // null packet accepts no new input until it is flushed.
  avcodec_flush_buffers(state_->codec.get());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return std::nullopt;
  bool decoded = false;
  // Set once the container has no more packets. The null packet tells the decoder to hand out the
  // frames it still holds, and later rounds just receive.
  bool draining = false;
  // Bounded: a damaged stream must not keep the look reading forever.
  for (int reads = 0; reads < 2000 && !decoded; ++reads) {
    if (!draining) {
      const int read = av_read_frame(state_->format.get(), packet.get());
      if (read < 0) {
        draining = true;
        avcodec_send_packet(state_->codec.get(), nullptr);
      } else if (packet->stream_index == state_->stream) {
        avcodec_send_packet(state_->codec.get(), packet.get());
        av_packet_unref(packet.get());
      } else {
        // Packets of other streams also use up the read limit, since continue still runs the
        // loop's increment.
        av_packet_unref(packet.get());
        continue;
      }
    }
    const int received = avcodec_receive_frame(state_->codec.get(), frame.get());
    if (received == 0) {
      decoded = true;
    } else if (received == AVERROR_EOF || (draining && received == AVERROR(EAGAIN))) {
      break;
    }
  }
  if (!decoded || frame->width <= 0 || frame->height <= 0) return std::nullopt;

  // Scale while converting, to fit maxSide x maxSide before any rotation.
  int w = frame->width;
  int h = frame->height;
  const int longer = std::max(w, h);
  // Multiplying in 64 bits before dividing avoids overflow and keeps precision. 1920x1080 with
  // maxSide 512 gives 512 and 1080 * 512 / 1920 = 288. The lower bound of 1 keeps a very thin
  // picture from losing a side.
  if (state_->maxSide > 0 && longer > state_->maxSide) {
    w = std::max(1, static_cast<int>(static_cast<int64_t>(w) * state_->maxSide / longer));
    h = std::max(1, static_cast<int>(static_cast<int64_t>(h) * state_->maxSide / longer));
  }
  std::unique_ptr<SwsContext, ScalerFree> scaler(
      sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h,
                     AV_PIX_FMT_BGR24, SWS_AREA, nullptr, nullptr, nullptr));
  // The scaler's vector code writes whole blocks past the end of a row: it writes into a picture
  // FFmpeg allocates itself, rows and end padded as that code needs, which is then copied.
  std::unique_ptr<AVFrame, FrameFree> converted(av_frame_alloc());
  if (!scaler || !converted) return std::nullopt;
  converted->format = AV_PIX_FMT_BGR24;
  converted->width = w;
  converted->height = h;
  if (sws_scale_frame(scaler.get(), converted.get(), frame.get()) < 0 || !converted->data[0]) {
    return std::nullopt;
  }
  const cv::Mat bgr(h, w, CV_8UC3, converted->data[0],
                    static_cast<std::size_t>(converted->linesize[0]));

  // The display matrix's angle is counter-clockwise.
  const long turns = ((std::lround(state_->rotation / 90.0) % 4) + 4) % 4;
  cv::Mat upright;
  if (turns == 1) {
    cv::rotate(bgr, upright, cv::ROTATE_90_COUNTERCLOCKWISE);
  } else if (turns == 2) {
    cv::rotate(bgr, upright, cv::ROTATE_180);
  } else if (turns == 3) {
    cv::rotate(bgr, upright, cv::ROTATE_90_CLOCKWISE);
  } else {
    // Shares the pixels of converted without copying, so converted has to stay alive until fromMat
    // has run.
    upright = bgr;
  }
  return fromMat(upright);
}

}  // namespace vessik::media
