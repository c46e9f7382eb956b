// The library notes run: a second pass over 10,000 unchanged files (no file opened), and a first
// pass over 200 photos and 20 clips with three looks at a time.
//   bench_notes_run [FOLDER]   (default: the system's temporary folder)

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/media/local_recogniser.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/library_notes_run.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Times two builds of library notes, one where nothing has changed and one where everything is
// new. For the second pass it writes placeholder files and a catalog that already describes them,
// and counts the looks through a wrapped callback. For the first pass it has ffmpeg make real
// photos and clips, keeps them for later runs, and deletes only the notes folder so that the build
// starts without earlier notes.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// True only if the shell could start ffmpeg and it ended with status 0. The string passes through
// the shell, so callers quote their paths.
bool ffmpeg(const std::string& arguments) {
  return std::system(("ffmpeg -nostdin -loglevel error -y " + arguments).c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  vessik::media::LocalRecogniser recogniser;
  vessik::NoEmbeddedDates dates;

  // Second pass over 10,000 unchanged files.
  const fs::path many = base / "vessik-bench-notes-run-many";
  fs::remove_all(many);
  for (int i = 0; i < 10'000; ++i) {
    const fs::path file = many / ("DCIM/" + std::to_string(100 + i / 1000) + "MEDIA") /
                          ("IMG_" + std::to_string(10000 + i) + ".JPG");
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the size and date read below are
    // final.
    std::ofstream(file) << "not really a photo " << i;
  }
  // Atomic because looks can run on several threads at once.
  std::atomic<int> opened{0};
  vessik::LibraryNotes::BuildOptions options;
  options.recogniser = &recogniser;
  options.dates = &dates;
  // The first pass's notes, written as a catalog without looking (the files are not photos).
  std::vector<vessik::FileNote> notes;
  for (const auto& path : vessik::LibraryNotes::mediaFiles(many)) {
    // Size and date come from the files on disk, so the notes agree with what the build finds
    // there.
    vessik::FileNote note(path, vessik::FileNote::Kind::photo, vessik::fileSize(many / path),
                          vessik::fileModificationDate(many / path));
    // Marks the note as up to date, so that the build has no cause to look again.
    note.looked = vessik::LibraryNotes::lookVersion;
    notes.push_back(note);
  }
  vessik::LibraryNotes::writeCatalog(many, notes);
  options.look = [&](const fs::path& url, const std::string& path) {
    ++opened;
    return vessik::LibraryNotes::look(url, path, dates, recogniser);
  };
  auto start = Clock::now();
  auto second = vessik::LibraryNotes::build(many, options);
  std::printf("second pass over 10000 unchanged files: %.0f ms, %d reused, %d looked, %d opened\n",
              ms(Clock::now() - start), second.reused, second.looked, opened.load());
  fs::remove_all(many);

  // First pass over 200 photos and 20 clips.
  const fs::path folder = base / "vessik-bench-notes-run-first";
  // The marker is written last, so a set left half made by a failure is removed and made again.
  if (!fs::exists(folder / "done")) {
    fs::remove_all(folder);
    fs::create_directories(folder / "DCIM");
    std::printf("making 200 photos and 20 clips (once)...\n");
    // Shows the message before the long ffmpeg run even when the output is buffered.
    std::fflush(stdout);
    if (!ffmpeg("-f lavfi -i testsrc2=size=4000x3000:rate=1 -frames:v 200 -q:v 4 '" +
                (folder / "DCIM/IMG_%04d.JPG").string() + "'")) {
      return 1;
    }
    for (int i = 0; i < 20; ++i) {
      if (!ffmpeg("-f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine -t 20 -c:v mpeg4 "
                  "-q:v 6 -c:a aac '" +
                  (folder / ("DCIM/C" + std::to_string(1000 + i) + ".MP4")).string() + "'")) {
        return 1;
      }
    }
    std::ofstream(folder / "done") << "";
  }
  fs::remove_all(folder / "Vessik Notes");
  vessik::LibraryNotes::BuildOptions first;
  first.recogniser = &recogniser;
  first.dates = &dates;
  start = Clock::now();
  auto outcome = vessik::LibraryNotes::build(folder, first);
  const double seconds = ms(Clock::now() - start) / 1000;
  std::printf(
      "first pass over %zu files (200 photos of 12 MP, 20 clips of 20 s 1080p): %.1f s, "
      "%.1f files per second with three looks at a time\n",
      outcome.notes.size(), seconds, static_cast<double>(outcome.looked) / seconds);
  return 0;
}
