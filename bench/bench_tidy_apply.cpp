// An in-place tidy of 20,000 files and its undo: time, log writes (each atomic write syncs the file
// and its folder) and file contents read (every hash drops the file's cache first).
//   bench_tidy_apply [FOLDER]   (default: the system's temporary folder)

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/posix_volume_inspector.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/tidy/apply.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Lays out a folder of one-byte files with a plan that moves each into a dated folder, then times
// Tidy::apply and Tidy::undo on it. Both run under one counting file-operations object, whose
// counters are printed after each phase and zeroed in between. Undo gets the root and the context
// but not the plan, so it has to follow apply on the same tree.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  fs::path root = base / "vessik-bench-tidy";
  // An earlier run that stopped midway may have left its tree here.
  fs::remove_all(root);
  constexpr int files = 20'000;

  vessik::TidyPlan plan;
  plan.source = root;
  plan.target = root;
  plan.mode = vessik::TidyMode::inPlace;
  for (int n = 0; n < files; ++n) {
    // The files spread over 200 folders of 100 each. For n = 201 this is loose/001/IMG_00201.JPG,
    // and the move below takes it to 2024/2024-05-06, as 201 % 28 is 5.
    std::string from = fmt::format("loose/{:03d}/IMG_{:05d}.JPG", n % 200, n);
    fs::create_directories((root / from).parent_path());
    std::ofstream(root / from) << "x";
    vessik::TidyMove move;
    move.from = from;
    move.to = fmt::format("2024/2024-05-{:02d}/IMG_{:05d}.JPG", 1 + n % 28, n);
    move.size = 1;
    move.date = vessik::Date{1714731300.0 + n};
    plan.moves.push_back(move);
  }
  // The parent comes before its 28 day folders, which match the days that 1 + n % 28 can give.
  plan.newFolders.push_back("2024");
  for (int day = 1; day <= 28; ++day)
    plan.newFolders.push_back(fmt::format("2024/2024-05-{:02d}", day));

  vessik::RunControl control;
  vessik::POSIXVolumeInspector volumes;
  vessik::MountRoots mounts = vessik::MountRoots::system();
  vessik::Tidy::TidyContext context{control, volumes, mounts, std::nullopt, {}};

  vessik::CountingFileOps ops;
  vessik::ScopedFileOps scoped(ops);
  auto start = Clock::now();
  auto summary = vessik::Tidy::apply(plan, context);
  double applyMs = ms(Clock::now() - start);
  // Each log write makes two syncs, so 40 syncs print as 20 log writes.
  std::printf("in-place apply of %d moves: %.0f ms, placed %d, log writes %d, file reads %d\n",
              files, applyMs, summary.placed, ops.syncs.load() / 2, ops.cacheDrops.load());

  ops.syncs = 0;
  ops.cacheDrops = 0;
  start = Clock::now();
  auto back = vessik::Tidy::undo(root, context);
  std::printf("undo of %d moves: %.0f ms, placed %d, log writes %d, file reads %d\n", files,
              ms(Clock::now() - start), back.placed, ops.syncs.load() / 2, ops.cacheDrops.load());
  fs::remove_all(root);
  return 0;
}
