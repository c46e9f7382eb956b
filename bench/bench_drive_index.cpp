// Reading a drive index of 1,000,000 files: the streamed decoder (each entry dropped from the
// parsed tree as it closes) against decoding the whole parsed tree. Each read runs in a child
// process so its peak resident memory is its own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/atomic_file.hpp"
#include "engine/core/json.hpp"
#include "engine/mirror/drive_index.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

/// Runs read in a child; gives its peak resident memory in MiB, or -1.
template <class Read>
double peakOfChild(Read read) {
  pid_t child = ::fork();
  if (child == 0) {
    read();
    ::_exit(0);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const fs::path& indexFile() {
  static const fs::path file = [] {
    fs::path folder = fs::temp_directory_path() / "vessik-bench-drive-index";
    fs::create_directories(folder);
    // Written by a child, so this process stays small for the children it forks later.
    peakOfChild([&] {
      DriveIndex index;
      for (int i = 0; i < 1'000'000; ++i) {
        index.entries["DCIM/" + std::to_string(100 + i / 1000) + "CANON/IMG_" +
                      std::to_string(i) + ".CR3"] = {25'000'000 + i, 1714730100.123 + i,
                                                     std::string(64, 'a'),
                                                     "sample:" + std::string(64, 'b')};
      }
      DriveIndex::write(folder, index);
    });
    return folder / DriveIndex::fileName;
  }();
  return file;
}

void BM_StreamedDecode(benchmark::State& state) {
  const fs::path& file = indexFile();
  double peak = 0;
  for (auto _ : state) {
    peak = peakOfChild([&] {
      auto bytes = readWholeFile(file);
      benchmark::DoNotOptimize(decodeDriveIndex(*bytes).entries.size());
    });
  }
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_StreamedDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TreeDecode(benchmark::State& state) {
  const fs::path& file = indexFile();
  double peak = 0;
  for (auto _ : state) {
    peak = peakOfChild([&] {
      auto bytes = readWholeFile(file);
      benchmark::DoNotOptimize(driveIndexFromJson(json::parseUnordered(*bytes)).entries.size());
    });
  }
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_TreeDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
