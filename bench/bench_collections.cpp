// The collection guess and the trips over 20,000 notes, and both editor exports of the result.
//   bench_collections

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/collections/editor_export.hpp"
#include "engine/collections/footage_guess.hpp"
#include "engine/collections/trips.hpp"
#include "engine/notes/file_note.hpp"

using Clock = std::chrono::steady_clock;
using vessik::Date;
using vessik::FileNote;

namespace {

constexpr int noteCount = 20'000;

// Twenty outings of about 800 files a few weeks apart, a few hundred undated files, clips with
// talking heads, themed labels, places on some files and names with phrases on others.
FileNote note(int n) {
  // 20,000 notes in blocks of 1,000 give outings 0 to 19.
  const int outing = n / 1000;
  const bool clip = n % 6 == 0;
  const std::string name = n % 4 == 0    ? fmt::format("Beach day {} - {:04d}.JPG", outing, n)
                           : clip        ? fmt::format("GOPR{:04d}.MP4", n)
                           : n % 97 == 0 ? fmt::format("Screenshot {}.png", n)
                                         : fmt::format("IMG_{:05d}.JPG", n);
  FileNote note(fmt::format("{}/{}", outing, name),
                clip ? FileNote::Kind::clip : FileNote::Kind::photo, 4'000'000,
                Date{1700000000.0 + n * 90.0});
  // The last 50 notes of each block keep only the date given above. The others start 20 days apart
  // per outing and follow at one a minute: note 2,003 is taken 40 days and 3 minutes after the
  // first.
  if (n % 1000 < 950) note.taken = Date{1700000000.0 + outing * 20 * 86400.0 + (n % 1000) * 60.0};
  if (n % 7 == 0) note.place = outing % 2 ? "Lisbon" : "Porto";
  static const char* labels[] = {"beach", "food", "dog", "building", "paper", "sky", "cake"};
  note.labels = {{labels[n % 7], 0.6}, {n % 3 ? "people" : "tree", 0.4}};
  if (clip) {
    note.seconds = 4.0 + n % 30;
    note.audio = n % 12 == 0;
    note.faces = n % 3;
    note.faceArea = 0.05;
    note.faceFrames = 0.5;
  }
  note.width = 4000;
  note.height = 3000;
  // Every 500th note is flagged, 40 in all.
  if (n % 500 == 0) note.flags = {"all black"};
  return note;
}

// Runs the work several times and keeps the shortest time, since other load on the machine can
// only add to it. The work must be repeatable: what it assigns to captured variables is left from
// the last round.
template <class F>
double bestMs(F&& work, int rounds = 5) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  std::vector<FileNote> notes;
  notes.reserve(noteCount);
  for (int n = 0; n < noteCount; ++n) notes.push_back(note(n));
  // A fixed date later than any in the notes, so the results don't change with the day of the run.
  const Date reference{1760000000.0};

  std::size_t tripCount = 0;
  const double tripsMs =
      bestMs([&] { tripCount = vessik::Collections::trips(notes, reference).size(); });
  std::printf("trips of %d notes (%zu trips): %.1f ms\n", noteCount, tripCount, tripsMs);

  std::vector<vessik::FootageCollection> guessed;
  const double guessMs = bestMs([&] { guessed = vessik::Collections::guess(notes, reference); });
  std::printf("guess of %d notes (%zu collections): %.1f ms\n", noteCount, guessed.size(), guessMs);

  vessik::ShootCollections collections;
  // The exports use the guess's own result, so the guess has to run first.
  collections.collections = guessed;
  std::vector<vessik::EditorExport::Clip> clips;
  // Gathered once and timed apart, so both export times below cover only the writing of the text
  // from the same clips.
  const double gatherMs = bestMs(
      [&] { clips = vessik::EditorExport::gatherClips(collections, notes, "/media/me/Card"); });
  std::size_t bytes = 0;
  const double fcpxmlMs =
      bestMs([&] { bytes = vessik::EditorExport::exportFCPXML(clips, "Bench").size(); });
  std::printf("gathering %zu clips: %.1f ms; FCPXML (%zu bytes): %.1f ms\n", clips.size(), gatherMs,
              bytes, fcpxmlMs);
  const double xmemlMs =
      bestMs([&] { bytes = vessik::EditorExport::exportXMEML(clips, "Bench").size(); });
  std::printf("XMEML (%zu bytes): %.1f ms\n", bytes, xmemlMs);
  return 0;
}
