// The first look at a big folder: a tree of 400,000 entries (400 folders of 999 empty files),
// made once under FOLDER, looked at three times. Prints the time of each look and what it
// counted: the walk stops once more than 300,000 entries are counted.
//   bench_folder_look [FOLDER]   (default: the system's temporary folder)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/tidy/folder_look.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path root = base / "vessik-bench-folder-look";
  const fs::path made = base / "vessik-bench-folder-look.made";
  if (!fs::exists(made)) {
    for (int f = 0; f < 400; ++f) {
      const fs::path folder =
          root / ("2021-" + std::to_string(f % 12 + 1) + " shoot " + std::to_string(f));
      fs::create_directories(folder);
      for (int i = 0; i < 999; ++i) std::ofstream(folder / ("P" + std::to_string(i) + ".JPG"));
    }
    std::ofstream{made};
  }
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    const vessik::FolderLook look = vessik::FolderLook::of(root);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("look %d: %.0f ms, %d files, %d folders, %d loose, %d overlapping (%d counted)\n",
                round + 1, ms, look.files, look.folders, look.loose, look.overlapping,
                look.files + look.folders);
  }
  return 0;
}
