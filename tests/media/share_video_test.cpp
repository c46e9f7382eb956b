/*
 * Writes real movies, sound files and combined clips with ShareVideo into a temporary folder and
 * checks them by reading them back through libavformat. FlatFrames, noiseFrames and tone make the
 * input, writeFrames and writeSound turn it into the two intermediate files, and combine joins
 * those into the MP4. Steps report trouble by throwing, and failure() turns a Failed into its text
 * so that tables can compare which step stopped.
 */
#include "engine/media/share_video.hpp"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <limits>
#include <random>

#include "support/test_support.hpp"

using namespace vessik;
using namespace vessik::media;
namespace fs = std::filesystem;

namespace {

// One stream of a written file, as libavformat reads it back.
struct StreamInfo {
  std::string codec;
  int width = 0;
  int height = 0;
  // Holds a pixel format for video and a sample format for audio, as codecpar does. -1 is libav's
  // "none" for both.
  int format = -1;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  int profile = FF_PROFILE_UNKNOWN;
  int rate = 0;
  int channels = 0;
  int packets = 0;
  double lastSeconds = -1;  // the latest presentation time of a packet
  double endSeconds = 0;    // the latest presentation time plus its packet's duration
};

struct FileInfo {
  std::string format;
  std::vector<StreamInfo> streams;
};

// Returns nullopt when the file can't be opened or its streams can't be probed. Packet counts and
// end times are not in the stream parameters, so the whole file is read through to collect them.
std::optional<FileInfo> readBack(const fs::path& file) {
  AVFormatContext* context = nullptr;
  // On failure libavformat frees the context itself, so ownership is taken only after this check.
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  // Closes the file on every return from here on. avformat_close_input wants the address of a
  // pointer, for which the lambda's own parameter serves.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(
      context, [](AVFormatContext* c) { avformat_close_input(&c); });
  if (avformat_find_stream_info(context, nullptr) < 0) return std::nullopt;
  FileInfo info;
  info.format = context->iformat->name;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* p = context->streams[i]->codecpar;
    StreamInfo s;
    s.codec = avcodec_get_name(p->codec_id);
    s.width = p->width;
    s.height = p->height;
    s.format = p->format;
    s.primaries = p->color_primaries;
    s.space = p->color_space;
    s.range = p->color_range;
    s.profile = p->profile;
    s.rate = p->sample_rate;
    s.channels = p->ch_layout.nb_channels;
    info.streams.push_back(s);
  }
  AVPacket* packet = av_packet_alloc();
  // A negative result means the end as well as a read error, so a damaged file shows up as too few
  // packets rather than as nullopt.
  while (av_read_frame(context, packet) >= 0) {
    // The streams were pushed in index order, so the packet's stream index finds its entry.
    StreamInfo& s = info.streams[packet->stream_index];
    const AVRational base = context->streams[packet->stream_index]->time_base;
    ++s.packets;
    // Timestamps count ticks of the stream's time base: with a base of 1/600, a pts of 300 is 0.5
    // s. The maximum is kept because H.264 packets are stored in decoding order, where the last
    // one read need not be the last one shown.
    const double at = static_cast<double>(packet->pts) * av_q2d(base);
    s.lastSeconds = std::max(s.lastSeconds, at);
    s.endSeconds =
        std::max(s.endSeconds, at + static_cast<double>(packet->duration) * av_q2d(base));
    // The packet is reused by the next read, so its payload is released first.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return info;
}

// Frames of one flat colour (BGRA) at the given size, counting the calls.
struct FlatFrames {
  int width = 64;
  int height = 48;
  std::uint32_t bgra = 0xff2040c0;
  int calls = 0;

  // The source points back at this object to count calls, so the FlatFrames must outlive it. Each
  // call makes a buffer of its own, kept alive by the frame's owner.
  ShareVideo::FrameSource source() {
    return [this](std::int64_t, double) {
      ++calls;
      auto pixels = std::make_shared<std::vector<std::uint32_t>>(
          static_cast<std::size_t>(width) * height, bgra);
      ShareFrame frame;
      frame.width = width;
      frame.height = height;
      frame.bytesPerRow = width * 4;
      frame.pixels = reinterpret_cast<const std::uint8_t*>(pixels->data());
      frame.owner = pixels;
      return frame;
    };
  }
};

// Frames of noise, which no encoder can make small.
ShareVideo::FrameSource noiseFrames(int width, int height) {
  // The sizes are captured by value, so the source can outlive the call that made it.
  return [=](std::int64_t index, double) {
    auto pixels =
        std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width) * height);
    // Seeding with the frame index makes a frame the same in each run while neighbouring frames
    // differ, which leaves the encoder nothing to predict from.
    std::mt19937 random(static_cast<std::uint32_t>(index));
    // The top byte is alpha; setting it keeps the noise opaque.
    for (auto& p : *pixels) p = random() | 0xff000000u;
    return ShareFrame{width, height, width * 4,
                      reinterpret_cast<const std::uint8_t*>(pixels->data()), pixels};
  };
}

ShareSound tone(double seconds, int channels = 1) {
  ShareSound sound;
  sound.channels = channels;
  // Counts sample frames, not samples: 1.5 s at 44100 gives 66150, and stereo pushes twice as many
  // floats, interleaved.
  const auto frames = static_cast<std::size_t>(seconds * sound.rate);
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      sound.samples.push_back(0.25f * static_cast<float>(std::sin(i * 0.05)));
    }
  }
  return sound;
}

// An empty string means the step passed. Exceptions of other types go through to the test.
std::string failure(const std::function<void()>& step) {
  try {
    step();
  } catch (const ShareVideo::Failed& failed) {
    return failed.what;
  }
  return "";
}

}  // namespace

TEST(ShareVideo, FrameCountIsTheFlooredDurationAtThirtyAFrameSecond) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 8.5 s is exactly 255 frames, while a duration a nanosecond short of 1/30 s holds no whole
  // frame. Negative and non-finite durations count as zero, so that no loop runs on a meaningless
  // number.
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {6, 180}, {8.5, 255}, {0.1, 3}, {1.0 / 30 - 1e-9, 0}, {0, 0}, {-1, 0},
      {nan, 0}, {inf, 0},   {-inf, 0}};
  for (const auto& [seconds, count] : cases) {
    EXPECT_EQ(ShareVideo::frameCount(seconds), count) << seconds;
  }
}

TEST(ShareVideo, FramesAreH264InAMovieTaggedBt709LimitedAtThirtyASecond) {
  test::TempDir dir;
  // A picture of another size is scaled to fill the frame; the size asked for is floored.
  FlatFrames frames{.width = 30, .height = 20};
  // 64.9 by 48.2 becomes 64 by 48, and 0.5 s gives 15 frames, the last of them shown at 14/30 s.
  ShareVideo::writeFrames(dir / "a.mov", 64.9, 48.2, 0.5, frames.source());
  EXPECT_EQ(frames.calls, 15);
  const auto info = readBack(dir / "a.mov");
  ASSERT_TRUE(info);
  // The demuxer's name is a list that covers several related formats, so it is searched rather
  // than compared.
  EXPECT_NE(info->format.find("mov"), std::string::npos);
  ASSERT_EQ(info->streams.size(), 1U);
  const StreamInfo& video = info->streams[0];
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.width, 64);
  EXPECT_EQ(video.height, 48);
  EXPECT_EQ(video.format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.primaries, AVCOL_PRI_BT709);
  EXPECT_EQ(video.space, AVCOL_SPC_BT709);
  // The MPEG range is the limited one, with luma from 16 to 235.
  EXPECT_EQ(video.range, AVCOL_RANGE_MPEG);
  EXPECT_EQ(video.packets, 15);
  EXPECT_NEAR(video.lastSeconds, 14.0 / 30, 1e-6);
}

TEST(ShareVideo, NoFramesStillFinishesTheMovie) {
  test::TempDir dir;
  for (double seconds : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    FlatFrames frames;
    // Removes the previous pass's file, so that readBack can't succeed on an old one.
    fs::remove(dir / "empty.mov");
    ShareVideo::writeFrames(dir / "empty.mov", 64, 48, seconds, frames.source());
    EXPECT_EQ(frames.calls, 0);
    const auto info = readBack(dir / "empty.mov");
    // The muxer leaves out a track without samples: a finished, readable file of no packets.
    ASSERT_TRUE(info) << seconds;
    for (const StreamInfo& stream : info->streams) EXPECT_EQ(stream.packets, 0);
  }
}

TEST(ShareVideo, AFrameThatCannotBeDrawnStopsTheMovieAtThatFrame) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string encoder;
    // Gets the index and a good frame, which it may pass on, damage or refuse.
    std::function<ShareFrame(std::int64_t, ShareFrame)> frame;
    std::string what;
    int calls;
  };
  const std::vector<Case> cases = {
      {"no encoder", "no-such-encoder", [](auto, ShareFrame f) { return f; }, "start", 0},
      {"no pixels", "libx264",
       [](std::int64_t i, ShareFrame f) { return i == 17 ? ShareFrame{} : f; }, "frame 17", 18},
      {"short rows", "libx264",
       [](std::int64_t i, ShareFrame f) {
         // A row needs width * 4 bytes. For the 64 pixel frame that is 256, and this claims 64.
         if (i == 4) f.bytesPerRow = f.width;
         return f;
       },
       "frame 4", 5},
      {"throws", "libx264",
       [](std::int64_t i, ShareFrame f) {
         if (i == 2) throw std::runtime_error("cannot paint");
         return f;
       },
       "frame 2", 3},
  };
  for (const Case& c : cases) {
    FlatFrames flat;
    const auto inner = flat.source();
    // inner runs before the case's change, so the failing frame is counted too: a failure at frame
    // 17 means 18 calls. The unknown encoder is refused before a frame is asked for, hence 0.
    auto source = [&](std::int64_t i, double t) { return c.frame(i, inner(i, t)); };
    EXPECT_EQ(failure([&] {
                ShareVideo::writeFrames(dir / "f.mov", 64, 48, 1, source, nullptr, c.encoder);
              }),
              c.what)
        << c.name;
    EXPECT_EQ(flat.calls, c.calls) << c.name;
  }
  // 1.5 is floored to 1, which is refused like zero, negative and infinite widths.
  for (double size : {0.0, 1.5, -4.0, std::numeric_limits<double>::infinity()}) {
    FlatFrames flat;
    EXPECT_EQ(failure([&] { ShareVideo::writeFrames(dir / "f.mov", size, 48, 1, flat.source()); }),
              "start")
        << size;
  }
}

TEST(ShareVideo, CancelStopsBetweenFrames) {
  test::TempDir dir;
  std::atomic<bool> cancel = false;
  FlatFrames flat;
  const auto inner = flat.source();
  auto source = [&](std::int64_t i, double t) {
    // The flag is set while frame 5 is being made, and that frame is still returned. The stop
    // comes before frame 6, so six calls were made of the 60 that two seconds would need.
    if (i == 5) cancel = true;
    return inner(i, t);
  };
  EXPECT_THROW(ShareVideo::writeFrames(dir / "c.mov", 64, 48, 2, source, &cancel),
               ShareVideo::Cancelled);
  EXPECT_EQ(flat.calls, 6);

  FlatFrames whole;
  // The inputs are written without the flag, which is still set. Only combine gets it, and must
  // throw although both its inputs are whole.
  ShareVideo::writeFrames(dir / "p.mov", 64, 48, 1, whole.source());
  ShareVideo::writeSound(tone(1), dir / "s.caf");
  EXPECT_THROW(ShareVideo::combine(dir / "p.mov", dir / "s.caf", dir / "c.mp4", 1, &cancel),
               ShareVideo::Cancelled);
}

TEST(ShareVideo, CombineMakesAnMp4OfCopiedPictureAndAacSoundCutAtTheDuration) {
  test::TempDir dir;
  FlatFrames flat;
  ShareVideo::writeFrames(dir / "p.mov", 64, 48, 1, flat.source());
  // Longer than the one second movie, so the sound has to be cut as well.
  ShareVideo::writeSound(tone(1.5), dir / "s.caf");
  const auto sound = readBack(dir / "s.caf");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->format, "caf");
  ASSERT_EQ(sound->streams.size(), 1U);
  EXPECT_EQ(sound->streams[0].codec, "pcm_f32le");
  EXPECT_EQ(sound->streams[0].rate, 44100);
  EXPECT_EQ(sound->streams[0].channels, 1);

  // Cut below both inputs' lengths: 0.5 s is 300/600.
  ShareVideo::combine(dir / "p.mov", dir / "s.caf", dir / "out.mp4", 0.5);
  const auto out = readBack(dir / "out.mp4");
  ASSERT_TRUE(out);
  EXPECT_NE(out->format.find("mp4"), std::string::npos);
  ASSERT_EQ(out->streams.size(), 2U);
  EXPECT_EQ(out->streams[0].codec, "h264");
  // Half a second at 30 a second. The picture is copied, so its packets are still one to a frame.
  EXPECT_EQ(out->streams[0].packets, 15);
  EXPECT_EQ(out->streams[1].codec, "aac");
  EXPECT_EQ(out->streams[1].profile, FF_PROFILE_AAC_LOW);
  EXPECT_EQ(out->streams[1].rate, 44100);
  // AAC codes 1024 samples at a time, and 0.5 s is 22050 samples, about 21.5 such blocks. The end
  // can therefore miss the cut by up to one block, about 0.023 s.
  EXPECT_NEAR(out->streams[1].endSeconds, 0.5, 1024.0 / 44100);

  // Stereo sound keeps its two channels.
  ShareVideo::writeSound(tone(1, 2), dir / "s2.caf");
  ShareVideo::combine(dir / "p.mov", dir / "s2.caf", dir / "out2.mp4", 1);
  const auto stereo = readBack(dir / "out2.mp4");
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->streams[1].channels, 2);
  EXPECT_EQ(stereo->streams[0].packets, 30);

  // The moov atom sits before the media (faststart).
  const std::string bytes = test::readFile(dir / "out.mp4");
  // If moov were missing, find would give npos, the largest value, and the check would fail as
  // well.
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

TEST(ShareVideo, CombineWithoutBothTracksWritesNothing) {
  test::TempDir dir;
  FlatFrames flat;
  ShareVideo::writeFrames(dir / "p.mov", 64, 48, 0.2, flat.source());
  ShareVideo::writeSound(tone(0.2), dir / "s.caf");
  // The movie as the sound has no audio; the sound as the movie has no picture.
  EXPECT_EQ(failure([&] { ShareVideo::combine(dir / "p.mov", dir / "p.mov", dir / "o.mp4", 1); }),
            "tracks");
  EXPECT_EQ(failure([&] { ShareVideo::combine(dir / "s.caf", dir / "s.caf", dir / "o.mp4", 1); }),
            "tracks");
  // Both refusals must come before the output file is created.
  EXPECT_FALSE(fs::exists(dir / "o.mp4"));
  // Asks for some failure without fixing its text, since the step that reports a missing input
  // isn't part of what is checked.
  EXPECT_NE(
      failure([&] { ShareVideo::combine(dir / "missing.mov", dir / "s.caf", dir / "o.mp4", 1); }),
      "");
  EXPECT_NE(failure([&] {
              ShareSound bad;
              // A rate of zero describes no playable sound, so the write has to be refused.
              bad.rate = 0;
              ShareVideo::writeSound(bad, dir / "z.caf");
            }),
            "");
}

TEST(ShareVideo, AFullDiskFailsTheStepInsteadOfPassingForAClip) {
  test::TempDir dir;
  // The inputs for combine are made outside the small drive, so there its output alone can run out
  // of space.
  ShareVideo::writeFrames(dir / "p.mov", 320, 240, 1, noiseFrames(320, 240));
  ShareVideo::writeSound(tone(1), dir / "s.caf");
  const fs::path drive = dir / "drive";
  fs::create_directories(drive);
  const auto problems = test::withSmallDrive(drive, "64k", [&] {
    std::string out;
    const std::string frames = failure(
        [&] { ShareVideo::writeFrames(drive / "p.mov", 320, 240, 1, noiseFrames(320, 240)); });
    if (frames.empty()) out += "frames passed; ";
    // Frees what the first movie took, so that combine meets the limit by its own output.
    fs::remove(drive / "p.mov");
    const std::string combined =
        failure([&] { ShareVideo::combine(dir / "p.mov", dir / "s.caf", drive / "o.mp4", 1); });
    if (combined.empty()) out += "combine passed; ";
    return out;
  });
  // An empty optional means the small drive couldn't be set up, which is neither a pass nor a
  // failure.
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  // The body's text names each step that wrongly passed, so an empty text means that both failed
  // as they should.
  EXPECT_EQ(*problems, "");
}
