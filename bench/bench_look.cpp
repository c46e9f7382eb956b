// The per-file look and the review check: a 24-megapixel JPEG, a 10-minute 4K clip, the review
// check per photo, and peak memory with three looks in flight. Fixtures are made once with the
// ffmpeg command in FOLDER.
//   bench_look [FOLDER]   (default: the system's temporary folder)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/local_recogniser.hpp"
#include "engine/notes/look.hpp"
#include "engine/notes/review_check.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Makes a fixture unless the file is already there, so later runs skip the slow encoding. To
// change the arguments of a fixture, delete its old file or the old one is still used. Gives false
// when the command fails.
bool make(const fs::path& file, const std::string& arguments) {
  if (fs::exists(file)) return true;
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y " + arguments + " '" + file.string() + "'";
  return std::system(command.c_str()) == 0;
}

// Linux gives ru_maxrss in KiB. It is the highest value since the process began and never falls.
long peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder =
      (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "vessik-bench-look";
  fs::create_directories(folder);
  std::vector<fs::path> photos;
  for (int i = 0; i < 6; ++i) {
    const fs::path photo = folder / ("photo" + std::to_string(i) + ".jpg");
    // testsrc2 is busy enough to be sharp; each offset gives a different frame.
    if (!make(photo, "-f lavfi -i testsrc2=size=6000x4000:rate=1 -vf trim=start_frame=" +
                         std::to_string(i * 3) + " -frames:v 1 -q:v 3")) {
      std::fprintf(stderr, "cannot make %s\n", photo.c_str());
      return 1;
    }
    photos.push_back(photo);
  }
  const fs::path clip = folder / "ten-minutes-4k.mp4";
  std::printf("making the 10-minute 4K clip (once)...\n");
  std::fflush(stdout);
  // Two frames a second for 600 seconds is 1,200 frames, with a key frame at least every 60
  // frames, or 30 seconds.
  if (!make(clip, "-f lavfi -i testsrc2=size=3840x2160:rate=2 -t 600 -c:v mpeg4 -q:v 8 -g 60")) {
    std::fprintf(stderr, "cannot make the clip\n");
    return 1;
  }

  // Made once outside the timers, so its construction isn't counted in any look.
  vessik::media::LocalRecogniser recogniser;
  std::vector<double> times;
  for (const auto& photo : photos) {
    vessik::FileNote note(photo.filename().string(), vessik::FileNote::Kind::photo, 1,
                          vessik::Date{});
    const auto start = Clock::now();
    vessik::LibraryNotes::lookAtPhoto(photo, note, recogniser);
    times.push_back(ms(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  // With six times, index 3 is the upper of the two middle ones.
  std::printf("look at a 24-megapixel JPEG: median %.0f ms (best %.0f, worst %.0f)\n",
              times[times.size() / 2], times.front(), times.back());

  vessik::FileNote clipNote(clip.filename().string(), vessik::FileNote::Kind::clip, 1,
                            vessik::Date{});
  auto start = Clock::now();
  vessik::LibraryNotes::lookAtClip(clip, clipNote, recogniser);
  // Nothing here sets the note's seconds, so reading it relies on the look above having done so.
  std::printf("look at a 10-minute 4K clip (%zu frames): %.0f ms\n",
              vessik::LibraryNotes::clipFrameTimes(*clipNote.seconds).size(),
              ms(Clock::now() - start));

  start = Clock::now();
  auto flags = vessik::ReviewCheck::check(photos, recogniser);
  std::printf("review check: %.0f ms per 24-megapixel photo (%zu flags)\n",
              ms(Clock::now() - start) / static_cast<double>(photos.size()), flags.size());

  // Already includes the peak of the looks above, so the later figure rises only if three at once
  // need more.
  const long before = peakMiB();
  start = Clock::now();
  std::vector<std::thread> looks;
  for (int i = 0; i < 3; ++i) {
    // i is captured by value because the loop changes it while the threads run. The rest is by
    // reference and lives until the joins below.
    looks.emplace_back([&, i] {
      vessik::media::LocalRecogniser own;
      for (int round = 0; round < 2; ++round) {
        vessik::FileNote note("x", vessik::FileNote::Kind::photo, 1, vessik::Date{});
        // Threads 0 and 1 take photos 0 to 3; thread 2 takes the clip, then photo 5. Photo 4 isn't
        // used, which gives the five photos and one clip printed below.
        if (i == 2 && round == 0) {
          vessik::LibraryNotes::lookAtClip(clip, note, own);
        } else {
          vessik::LibraryNotes::lookAtPhoto(photos[static_cast<std::size_t>(i * 2 + round)], note,
                                            own);
        }
      }
    });
  }
  // All three must finish before the time and the peak are read.
  for (auto& look : looks) look.join();
  std::printf(
      "three looks in flight (5 photos, 1 clip): %.0f ms, peak memory %ld MiB (%ld before)\n",
      ms(Clock::now() - start), peakMiB(), before);
  return 0;
}
