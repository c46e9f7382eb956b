// Writing and reading a catalog of 10,000 notes, grouping 50,000 notes into days, and writing a
// whole notes folder of 10,000 notes.
//   bench_notes [FOLDER]   (default: the system's temporary folder)

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/notes/catalog.hpp"
#include "engine/notes/notes_folder.hpp"
#include "engine/notes/shoot.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Times four note operations once each with a steady clock and prints the milliseconds. The notes
// are synthetic, each derived from its number alone, so repeated runs work on the same notes.
// Making and copying them happens before the first clock reading, and the catalog has to be
// written before it is read back from the same folder.
vessik::FileNote note(int n) {
  vessik::FileNote note(fmt::format("DCIM/{:03d}MEDIA/IMG_{:05d}.JPG", 100 + n / 1000, n),
                        n % 10 == 0 ? vessik::FileNote::Kind::clip : vessik::FileNote::Kind::photo,
                        5'000'000 + n, vessik::Date{1714731300.0 + n * 600.0});
  // Five minutes before the modification date. One note every 600 seconds is 144 a day, so 50,000
  // notes span about 347 days.
  note.taken = vessik::Date{1714731000.0 + n * 600.0};
  note.camera = n % 3 == 0 ? "Camera A" : "Camera B";
  note.width = 6000;
  note.height = 4000;
  // Only clips get a length, from 12.5 to 18.5 seconds.
  if (n % 10 == 0) note.seconds = 12.5 + n % 7;
  note.place = n % 5 == 0 ? "Lisbon" : "Porto";
  note.labels = {{"beach", 0.9}, {n % 2 ? "people" : "sky", 0.5}};
  if (n % 4 == 0) note.text = {"EXIT", fmt::format("GATE {}", n % 9)};
  note.faces = n % 3;
  // Both arms name the vector type, since a bare brace list cannot stand in a conditional
  // expression.
  note.flags = n % 17 == 0 ? std::vector<std::string>{"out of focus"} : std::vector<std::string>{};
  note.looked = 3;
  return note;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path root = base / "vessik-bench-notes";
  // Clears what a stopped run left. Working in a subfolder keeps this from deleting the folder
  // given on the command line.
  fs::remove_all(root);
  fs::create_directories(root);

  std::vector<vessik::FileNote> notes;
  for (int n = 0; n < 50'000; ++n) notes.push_back(note(n));
  const std::vector<vessik::FileNote> tenThousand(notes.begin(), notes.begin() + 10'000);

  auto start = Clock::now();
  vessik::LibraryNotes::writeCatalog(root, tenThousand);
  std::printf("writing a catalog of 10000 notes: %.0f ms\n", ms(Clock::now() - start));
  start = Clock::now();
  auto back = vessik::LibraryNotes::readCatalog(root);
  std::printf("reading it back (%zu notes): %.0f ms\n", back.size(), ms(Clock::now() - start));
  start = Clock::now();
  auto days = vessik::LibraryNotes::shoots(notes);
  std::printf("shoots() over 50000 notes (%zu days): %.0f ms\n", days.size(),
              ms(Clock::now() - start));
  start = Clock::now();
  vessik::LibraryNotes::writeNotesFolder(root, tenThousand, {}, "Bench", vessik::Date::now());
  std::printf("writing the notes folder of 10000 notes: %.0f ms\n", ms(Clock::now() - start));
  fs::remove_all(root);
  return 0;
}
