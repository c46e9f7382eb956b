// The share clips' pipeline on libavformat, libavcodec, libswscale and libswresample. Every FFmpeg
// result is checked: a clip of frames that were never drawn or written must not pass for a clip.

#include "engine/media/share_video.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <limits>

namespace vessik::media {

namespace {

using Failed = ShareVideo::Failed;

// Failed does not derive from std::exception, so a handler for std::exception misses it;
// ShareClipJob::run() catches it by its own type.
[[noreturn]] void fail(std::string what) { throw Failed{std::move(what)}; }

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A negative result throws FFmpeg's own description of the error.
int check(int result) {
  // Results of zero or more pass through unchanged, so a call that returns a count can be wrapped
  // and its value used, as combine() does with swr_convert.
  if (result < 0) fail(errorText(result));
  return result;
}

// A null pointer means the step cannot be cancelled. The relaxed load is enough because the flag
// carries no other data with it: seeing it one pass late only delays the stop.
void checkCancel(const std::atomic<bool>* cancel) {
  if (cancel && cancel->load(std::memory_order_relaxed)) throw ShareVideo::Cancelled{};
}

// avcodec_free_context wants the address of a pointer and nulls it. Here that is the parameter's
// own copy, so the unique_ptr's value stays untouched. The frame, packet, input and resampler
// deleters work the same way.
struct CodecFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
struct InputClose {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;
struct ScaleFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleFree {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoFree {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

FramePtr newFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) fail(errorText(AVERROR(ENOMEM)));
  return frame;
}
PacketPtr newPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) fail(errorText(AVERROR(ENOMEM)));
  return packet;
}

// An output file: the muxer's context and its open file, closed (never finished) when dropped
// before finish(). Header and trailer failures are named by the step's own word.
class Output {
 public:
  Output(const std::filesystem::path& file, const char* format, std::string step)
      : file_(file), step_(std::move(step)) {
    // The log level belongs to the whole process, not to this context: FFmpeg stays quiet for
    // other users of the library too.
    av_log_set_level(AV_LOG_QUIET);
    check(avformat_alloc_output_context2(&context_, nullptr, format, file.c_str()));
    if (!context_) fail(step_);
  }
  ~Output() {
    // pb is set only between begin() and a completed finish(), so an output dropped before begin()
    // frees just its context, and one that was finished is not closed a second time.
    if (context_ && context_->pb) avio_closep(&context_->pb);
    avformat_free_context(context_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  AVFormatContext* get() const { return context_; }

  // The stream belongs to the context and is freed with it; callers keep the bare pointer only
  // while the Output lives.
  AVStream* addStream() {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (!stream) fail(step_);
    return stream;
  }

  void begin(AVDictionary** options = nullptr) {
    // The file is created or truncated here, not in the constructor, so a setup that fails earlier
    // leaves the disk untouched.
    check(avio_open(&context_->pb, file_.c_str(), AVIO_FLAG_WRITE));
    // Streams must have their codec parameters by now. The muxer may also replace each stream's
    // time base while writing the header, which is why encode() reads it afresh for every packet.
    if (avformat_write_header(context_, options) < 0) fail(step_);
  }

  void write(AVPacket* packet) {
    // The muxer takes over the packet's data and leaves the packet blank, so the caller can fill
    // the same one again at once.
    check(av_interleaved_write_frame(context_, packet));
    // A write error the buffered file kept to itself (a full disk) ends the step here.
    if (context_->pb->error < 0) check(context_->pb->error);
  }

  // The trailer's failure is named by `step`, or by the output's own step when none is given.
  void finish(const std::string& step = {}) {
    const std::string& word = step.empty() ? step_ : step;
    if (av_write_trailer(context_) < 0) fail(word);
    avio_flush(context_->pb);
    // The error has to be read after the flush, which may be the write that fails, and before the
    // close, which frees the object that holds it.
    const int error = context_->pb->error;
    if (avio_closep(&context_->pb) < 0 || error < 0) fail(word);
  }

 private:
  std::filesystem::path file_;
  std::string step_;
  AVFormatContext* context_ = nullptr;
};

// Sends `frame` (nullptr to flush) and writes every packet the encoder gives back, with its times
// moved from the encoder's time base to the stream's.
void encode(AVCodecContext* codec, const AVFrame* frame, AVStream* stream, Output& output,
            AVPacket* packet) {
  // Each call empties the encoder before it returns, so the next frame is not refused for packets
  // still waiting to be collected.
  check(avcodec_send_frame(codec, frame));
  while (true) {
    const int result = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants another frame before it gives more; EOF comes after a flush,
    // once the last packet is out. Both end the call normally.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    check(result);
    // With a codec time base of 1/30 and a stream time base of 1/15360, for example, frame 45
    // moves from 45 to 23040: 1.5 s in both.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    output.write(packet);
  }
}

InputPtr openInput(const std::filesystem::path& file) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* raw = nullptr;
  check(avformat_open_input(&raw, file.c_str(), nullptr, nullptr));
  // Ownership starts only after a successful open, since avformat_open_input frees the context
  // itself when it fails. From here on a throw closes the input.
  InputPtr input(raw);
  check(avformat_find_stream_info(input.get(), nullptr));
  return input;
}

int firstStream(const AVFormatContext* input, AVMediaType type) {
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    if (stream->codecpar->codec_type != type) continue;
    // Cover art is listed as a video stream too; taking it would give a single still for the
    // movie's picture.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    return static_cast<int>(i);
  }
  return -1;
}

// The row length is compared in ptrdiff_t, so a large width cannot overflow the product. A width
// of 1080 needs rows of at least 4320 bytes; a negative stride is refused.
bool drawable(const ShareFrame& frame) {
  return frame.pixels && frame.width > 0 && frame.height > 0 &&
         frame.bytesPerRow >= static_cast<std::ptrdiff_t>(frame.width) * 4;
}

}  // namespace

void ShareVideo::writeFrames(const std::filesystem::path& file, double width, double height,
                             double seconds, const FrameSource& frame,
                             const std::atomic<bool>* cancel, std::string_view encoderName) {
  // The range is tested before the casts below, because converting NaN or a value too large for
  // int is undefined. A width of 1080.9 passes and becomes 1080.
  const bool usable = std::isfinite(width) && std::isfinite(height) && width >= 2 && height >= 2 &&
                      width <= 16384 && height <= 16384;
  if (!usable) fail("start");
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const AVCodec* encoder = avcodec_find_encoder_by_name(std::string(encoderName).c_str());
  if (!encoder || encoder->type != AVMEDIA_TYPE_VIDEO) fail("start");

  Output output(file, "mov", "start");
  AVStream* stream = output.addStream();
  CodecPtr codec(avcodec_alloc_context3(encoder));
  if (!codec) fail("start");
  codec->width = w;
  codec->height = h;
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->time_base = {1, framesPerSecond};
  codec->framerate = {framesPerSecond, 1};
  codec->color_primaries = AVCOL_PRI_BT709;
  codec->color_trc = AVCOL_TRC_BT709;
  codec->colorspace = AVCOL_SPC_BT709;
  codec->color_range = AVCOL_RANGE_MPEG;
  // Such containers keep the codec's headers once, in the file's own header, instead of in the
  // stream. The flag must be set before the encoder is opened to have that effect.
  if (output.get()->oformat->flags & AVFMT_GLOBALHEADER) {
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  // x264 as it comes holds some 60 full frames at once for this size (a look-ahead of 40, B-frames
  // and a thread per core each with frames of its own): 560 MB and more for a phone-sized clip.
  // No look-ahead, no B-frames, one reference and two threads cutting each frame in slices
  // (sliced threads hold no frames of their own) keep a few frames: tens of MiB. A six-second
  // card needs no more: the picture is the same to the eye, the file a little larger.
  AVDictionary* options = nullptr;
  if (encoderName == "libx264") {
    av_dict_set(&options, "threads", "2", 0);
    av_dict_set(&options, "x264-params",
                "rc-lookahead=0:sync-lookahead=0:bframes=0:ref=1:sliced-threads=1", 0);
  }
  const int opened = avcodec_open2(codec.get(), encoder, &options);
  // The dictionary is freed before the result is checked, as check() may throw and nothing else
  // owns it. Entries the encoder did not recognise are still in it and go unreported.
  av_dict_free(&options);
  check(opened);
  check(avcodec_parameters_from_context(stream->codecpar, codec.get()));
  stream->time_base = codec->time_base;
  output.begin();

  FramePtr picture = newFrame();
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = w;
  picture->height = h;
  picture->color_primaries = AVCOL_PRI_BT709;
  picture->color_trc = AVCOL_TRC_BT709;
  picture->colorspace = AVCOL_SPC_BT709;
  picture->color_range = AVCOL_RANGE_MPEG;
  check(av_frame_get_buffer(picture.get(), 0));
  FramePtr input = newFrame();
  PacketPtr packet = newPacket();
  std::unique_ptr<SwsContext, ScaleFree> scale;

  // A count of 0 asks for no frame at all, but the flush and the trailer below still run.
  const std::int64_t count = frameCount(seconds);
  for (std::int64_t i = 0; i < count; ++i) {
    checkCancel(cancel);
    const std::string frameStep = "frame " + std::to_string(i);
    ShareFrame source;
    try {
      source = frame(i, static_cast<double>(i) / framesPerSecond);
    } catch (...) {
      fail(frameStep);
    }
    // A cancelled ShareClipJob::take() returns an empty frame, so a cancel during the wait ends
    // here as Failed and not as Cancelled. ShareClipJob::run() therefore looks at its flag before
    // it logs.
    if (!drawable(source)) fail(frameStep);
    // Premultiplied BGRA over an opaque card: the alpha is dropped as it stands.
    scale.reset(sws_getCachedContext(scale.release(), source.width, source.height, AV_PIX_FMT_BGRA,
                                     w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                     nullptr));
    // The old context was released into sws_getCachedContext, which either hands it back for
    // unchanged sizes or frees it and makes a new one. Holding on to it during the call would free
    // it twice.
    if (!scale) fail(frameStep);
    // The source is full range (1) and the output limited range (0), matching the range tagged on
    // the codec and the picture. Brightness is 0; contrast and saturation are 1.0 in 16.16 fixed
    // point, 1 << 16.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    if (sws_setColorspaceDetails(scale.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0) {
      fail(frameStep);
    }
    // The encoder may still hold a reference to the last frame's buffer. This gives the picture a
    // buffer of its own in that case, so drawing the next frame cannot change one still being
    // encoded.
    if (av_frame_make_writable(picture.get()) < 0) fail(frameStep);
    // The scaler's vector code reads whole blocks past the end of a row: the caller's rows are
    // copied into a picture FFmpeg allocates with the padding that code needs.
    if (!input->data[0] || input->width != source.width || input->height != source.height) {
      // Unref resets the format and sizes as well as the buffer, so they are set after it. The
      // buffer is then reused until a source of another size arrives.
      av_frame_unref(input.get());
      input->format = AV_PIX_FMT_BGRA;
      input->width = source.width;
      input->height = source.height;
      if (av_frame_get_buffer(input.get(), 0) < 0) fail(frameStep);
    }
    // av_image_copy_plane takes its strides as int, so a longer row would be cut short by the
    // cast.
    if (source.bytesPerRow > std::numeric_limits<int>::max()) fail(frameStep);
    av_image_copy_plane(input->data[0], input->linesize[0], source.pixels,
                        static_cast<int>(source.bytesPerRow), source.width * 4, source.height);
    if (sws_scale(scale.get(), input->data, input->linesize, 0, source.height, picture->data,
                  picture->linesize) != h) {
      fail(frameStep);
    }
    // Times count in the codec's time base of 1/30 s, so the index is the time: frame 45 shows at
    // 1.5 s.
    picture->pts = i;
    encode(codec.get(), picture.get(), stream, output, packet.get());
  }
  checkCancel(cancel);
  // The flush brings out packets the encoder still holds; it must come before the trailer, after
  // which no packet can be written.
  encode(codec.get(), nullptr, stream, output, packet.get());
  output.finish("finish");
}

void ShareVideo::writeSound(const ShareSound& sound, const std::filesystem::path& file) {
  // The samples must divide into whole frames: 5 floats in 2 channels are refused. This also keeps
  // the copies below inside the vector.
  if (sound.rate <= 0 || sound.channels < 1 || sound.channels > 8 ||
      sound.samples.size() % static_cast<std::size_t>(sound.channels) != 0) {
    fail("start");
  }
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_F32LE);
  if (!encoder) fail("start");
  Output output(file, "caf", "start");
  AVStream* stream = output.addStream();
  CodecPtr codec(avcodec_alloc_context3(encoder));
  if (!codec) fail("start");
  codec->sample_fmt = AV_SAMPLE_FMT_FLT;
  codec->sample_rate = sound.rate;
  av_channel_layout_default(&codec->ch_layout, sound.channels);
  codec->time_base = {1, sound.rate};
  check(avcodec_open2(codec.get(), encoder, nullptr));
  check(avcodec_parameters_from_context(stream->codecpar, codec.get()));
  stream->time_base = codec->time_base;
  output.begin();

  constexpr std::int64_t chunk = 4096;
  // Total, chunk and position count samples per channel, not floats. 20000 stereo floats make a
  // total of 10000, written as 4096, 4096 and 1808.
  const auto total = static_cast<std::int64_t>(sound.samples.size()) / sound.channels;
  FramePtr frame = newFrame();
  PacketPtr packet = newPacket();
  for (std::int64_t at = 0; at < total; at += chunk) {
    const std::int64_t n = std::min(chunk, total - at);
    // Every chunk gets a new buffer, as the encoder may keep a reference to the one it was sent.
    // Unref clears all the fields, so each is set again.
    av_frame_unref(frame.get());
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = sound.rate;
    frame->nb_samples = static_cast<int>(n);
    check(av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout));
    check(av_frame_get_buffer(frame.get(), 0));
    // Interleaved sound lies in the first plane alone. The offset is in floats: at 4096 in stereo,
    // the copy starts at float 8192.
    std::memcpy(frame->data[0], sound.samples.data() + at * sound.channels,
                static_cast<std::size_t>(n * sound.channels) * sizeof(float));
    frame->pts = at;
    encode(codec.get(), frame.get(), stream, output, packet.get());
  }
  encode(codec.get(), nullptr, stream, output, packet.get());
  output.finish();
}

void ShareVideo::combine(const std::filesystem::path& movie, const std::filesystem::path& sound,
                         const std::filesystem::path& outputFile, double seconds,
                         const std::atomic<bool>* cancel) {
  InputPtr picture = openInput(movie);
  const int videoIndex = firstStream(picture.get(), AVMEDIA_TYPE_VIDEO);
  if (videoIndex < 0) fail("tracks");
  InputPtr audio = openInput(sound);
  const int audioIndex = firstStream(audio.get(), AVMEDIA_TYPE_AUDIO);
  if (audioIndex < 0) fail("tracks");
  const AVStream* videoIn = picture->streams[videoIndex];
  const AVStream* audioIn = audio->streams[audioIndex];
  const AVCodec* decoder = avcodec_find_decoder(audioIn->codecpar->codec_id);
  if (!decoder) fail("tracks");

  // The cut, at a time scale of 600.
  const std::int64_t cut =
      std::isfinite(seconds) && seconds > 0 ? std::llround(std::min(seconds, 86400.0) * 600) : 0;
  // Picture and sound are both cut from this one value, each converted to its own units: 6 s is
  // 3600 here, and 264600 samples at 44100 Hz.
  const AVRational scale600{1, 600};

  CodecPtr audioDecoder(avcodec_alloc_context3(decoder));
  if (!audioDecoder) fail("tracks");
  check(avcodec_parameters_to_context(audioDecoder.get(), audioIn->codecpar));
  check(avcodec_open2(audioDecoder.get(), decoder, nullptr));
  // Decoder, resampler and encoder all run at this rate, so the resampler changes only the sample
  // layout and one decoded sample stays one encoded sample. The cut arithmetic below relies on
  // that.
  const int rate = audioDecoder->sample_rate;
  if (rate <= 0 || audioDecoder->ch_layout.nb_channels < 1) fail("tracks");

  // FFmpeg's own AAC encoder: the mp4 muxer takes no float PCM.
  const AVCodec* aac = avcodec_find_encoder_by_name("aac");
  if (!aac) fail("export");
  Output output(outputFile, "mp4", "export");
  AVStream* videoOut = output.addStream();
  check(avcodec_parameters_copy(videoOut->codecpar, videoIn->codecpar));
  // The tag was chosen for the source's container. Zero lets the mp4 muxer pick its own instead of
  // rejecting one it does not know.
  videoOut->codecpar->codec_tag = 0;
  videoOut->time_base = videoIn->time_base;

  AVStream* audioOut = output.addStream();
  CodecPtr encoder(avcodec_alloc_context3(aac));
  if (!encoder) fail("export");
  encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder->sample_rate = rate;
  encoder->profile = FF_PROFILE_AAC_LOW;
  check(av_channel_layout_copy(&encoder->ch_layout, &audioDecoder->ch_layout));
  encoder->time_base = {1, rate};
  if (output.get()->oformat->flags & AVFMT_GLOBALHEADER) {
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  check(avcodec_open2(encoder.get(), aac, nullptr));
  check(avcodec_parameters_from_context(audioOut->codecpar, encoder.get()));
  audioOut->time_base = encoder->time_base;

  SwrContext* rawResample = nullptr;
  check(swr_alloc_set_opts2(&rawResample, &encoder->ch_layout, encoder->sample_fmt, rate,
                            &audioDecoder->ch_layout, audioDecoder->sample_fmt, rate, 0, nullptr));
  std::unique_ptr<SwrContext, ResampleFree> resample(rawResample);
  check(swr_init(resample.get()));
  // The starting size of 1 is no limit: av_audio_fifo_write enlarges the queue when it needs room.
  std::unique_ptr<AVAudioFifo, FifoFree> fifo(
      av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 1));
  if (!fifo) fail(errorText(AVERROR(ENOMEM)));

  AVDictionary* options = nullptr;
  check(av_dict_set(&options, "movflags", "+faststart", 0));
  try {
    output.begin(&options);
  } catch (...) {
    av_dict_free(&options);
    throw;
  }
  av_dict_free(&options);

  // The picture, copied packet by packet up to the cut.
  PacketPtr packet = newPacket();
  const std::int64_t videoCut = av_rescale_q(cut, scale600, videoIn->time_base);
  while (true) {
    checkCancel(cancel);
    const int result = av_read_frame(picture.get(), packet.get());
    if (result == AVERROR_EOF) break;
    check(result);
    // The test is strict: with a cut at 6 s, the frame at 5.967 s stays and one at exactly 6 s
    // goes. Packets without a time cannot be placed and are dropped.
    const bool keep = packet->stream_index == videoIndex && packet->pts != AV_NOPTS_VALUE &&
                      packet->pts < videoCut;
    if (keep) {
      av_packet_rescale_ts(packet.get(), videoIn->time_base, videoOut->time_base);
      packet->stream_index = videoOut->index;
      // The byte position refers to the source file and means nothing in the new one.
      packet->pos = -1;
      output.write(packet.get());
    }
    // Skipped packets are released here; written ones are already blank, for which this does
    // nothing.
    av_packet_unref(packet.get());
  }

  // The sound: decoded, made planar, encoded in the encoder's frames up to the cut.
  const std::int64_t audioCut = av_rescale(cut, rate, 600);
  std::int64_t queued = 0;  // samples put into the fifo
  std::int64_t sent = 0;    // samples handed to the encoder
  FramePtr decoded = newFrame();
  FramePtr planar = newFrame();
  const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  // Converts one decoded frame, or with nullptr whatever the resampler still holds, and queues
  // only what fits before the cut. With a cut of 264600 and 262144 samples queued, a frame of 4096
  // adds its first 2456.
  auto queue = [&](const AVFrame* in) {
    const int room = static_cast<int>(std::max<std::int64_t>(0, audioCut - queued));
    const int capacity = swr_get_out_samples(resample.get(), in ? in->nb_samples : 0);
    check(capacity);
    // A frame buffer cannot be allocated for zero samples, and there is nothing to convert.
    if (capacity == 0) return;
    av_frame_unref(planar.get());
    planar->format = encoder->sample_fmt;
    planar->sample_rate = rate;
    planar->nb_samples = capacity;
    check(av_channel_layout_copy(&planar->ch_layout, &encoder->ch_layout));
    check(av_frame_get_buffer(planar.get(), 0));
    const int made =
        check(swr_convert(resample.get(), planar->data, capacity,
                          in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr,
                          in ? in->nb_samples : 0));
    const int take = std::min(made, room);
    if (take > 0) {
      check(av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planar->data), take));
      queued += take;
    }
  };
  // The encoder takes full frames, except for a shorter last one, so a remainder waits in the fifo
  // until `last`. At 1024 a frame, 264600 samples make 258 full frames and a final one of 408.
  auto drain = [&](bool last) {
    while (av_audio_fifo_size(fifo.get()) >= frameSize ||
           (last && av_audio_fifo_size(fifo.get()) > 0)) {
      checkCancel(cancel);
      const int n = std::min(frameSize, av_audio_fifo_size(fifo.get()));
      FramePtr out = newFrame();
      out->format = encoder->sample_fmt;
      out->sample_rate = rate;
      out->nb_samples = n;
      check(av_channel_layout_copy(&out->ch_layout, &encoder->ch_layout));
      check(av_frame_get_buffer(out.get(), 0));
      if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(out->data), n) != n) {
        fail("export");
      }
      // The time is the number of samples sent before this frame, in the encoder's time base of
      // 1/rate, so frames follow each other without gaps.
      out->pts = sent;
      sent += n;
      encode(encoder.get(), out.get(), audioOut, output, packet.get());
    }
  };
  auto receive = [&] {
    while (true) {
      const int result = avcodec_receive_frame(audioDecoder.get(), decoded.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      check(result);
      queue(decoded.get());
      av_frame_unref(decoded.get());
      // Draining after each decoded frame keeps the fifo below one encoder frame between calls.
      drain(false);
    }
  };
  // Reading stops as soon as the cut is filled. A sound shorter than the cut ends at EOF instead,
  // and no silence is added to match the picture.
  while (queued < audioCut) {
    checkCancel(cancel);
    const int result = av_read_frame(audio.get(), packet.get());
    if (result == AVERROR_EOF) break;
    check(result);
    if (packet->stream_index == audioIndex) {
      const int sentResult = avcodec_send_packet(audioDecoder.get(), packet.get());
      // The packet is emptied before the check and before receive(), since drain() uses the same
      // packet for the encoder's output.
      av_packet_unref(packet.get());
      check(sentResult);
      receive();
    } else {
      av_packet_unref(packet.get());
    }
  }
  // The stages are flushed in the order the samples travel: decoder, resampler, fifo, encoder.
  // Each may still hold samples the next one needs, so another order would lose the end of the
  // sound.
  check(avcodec_send_packet(audioDecoder.get(), nullptr));
  receive();
  queue(nullptr);
  drain(true);
  encode(encoder.get(), nullptr, audioOut, output, packet.get());
  // A last look before the trailer, so that a clip cancelled during the final flush is not
  // finished.
  checkCancel(cancel);
  output.finish();
}

}  // namespace vessik::media
