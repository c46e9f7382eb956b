// Camera identification of a large card (200 folders of 2,000 files on tmpfs when /dev/shm is
// there), cold and cached, and a volume listing of 40 mounts that need no card-layout probe.
//   bench_devices [FOLDER]   (default /dev/shm, else the temporary folder)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/atomic_file.hpp"
#include "engine/devices/card_detection.hpp"
#include "engine/devices/volume_listing.hpp"

namespace fs = std::filesystem;
using namespace vessik;

namespace {

// Set in main before the benchmarks run; bigCard and the mounts benchmark build their folders
// under it.
fs::path workFolder;

const fs::path& bigCard() {
  // Built on the first call only. The benchmarks call this before their timed loops, so making
  // 400,000 files isn't measured.
  static fs::path card = [] {
    fs::path root = workFolder / "vessik-bench-card";
    // This is the last file the loops write (folder 100 + 199, file 1999), so finding it means the
    // tree is complete. A tree left half made is filled in again.
    if (!fs::exists(root / "DCIM" / "299MSDCF" / "DSC01999.ARW")) {
      for (int f = 0; f < 200; ++f) {
        fs::path folder = root / "DCIM" / (std::to_string(100 + f) + "MSDCF");
        fs::create_directories(folder);
        for (int i = 0; i < 2000; ++i) {
          char name[32];
          std::snprintf(name, sizeof name, "DSC%05d.ARW", i);
          std::ofstream(folder / name).put('x');
        }
      }
    }
    return root;
  }();
  return card;
}

void BM_IdentifyCold(benchmark::State& state) {
  const fs::path& card = bigCard();
  for (auto _ : state) {
    CardIdentifier identifier;  // a fresh cache each time
    benchmark::DoNotOptimize(identifier.identify(card, "UUID"));
  }
}
BENCHMARK(BM_IdentifyCold)->Unit(benchmark::kMillisecond);

/// Counts listings, to show a cached answer opens no folder.
class CountingReader : public FolderReader {
 public:
  std::vector<std::string> list(const fs::path& folder) const override {
    ++lists;
    return FolderReader::list(folder);
  }
  // Mutable because list is const in the base class and still has to count.
  mutable long lists = 0;
};

void BM_IdentifyCached(benchmark::State& state) {
  const fs::path& card = bigCard();
  CountingReader reader;
  CardIdentifier identifier(reader);
  // Fills the cache before the count is noted, so folders_listed holds only what the timed calls
  // opened, which is 0 when each answer comes from the cache.
  identifier.identify(card, "UUID");
  long before = reader.lists;
  for (auto _ : state) benchmark::DoNotOptimize(identifier.identify(card, "UUID"));
  state.counters["folders_listed"] = static_cast<double>(reader.lists - before);
}
BENCHMARK(BM_IdentifyCached)->Unit(benchmark::kMicrosecond);

void BM_List40Mounts(benchmark::State& state) {
  fs::path root = workFolder / "vessik-bench-mounts";
  DeviceSources sources;
  sources.mountInfo = root / "mountinfo";
  sources.sysfs = root / "sys";
  // Makes an empty fixture, which the loop fills with one entry per drive.
  sources.udevFixture.emplace();
  sources.roots = std::vector<fs::path>{root / "media"};
  std::string table = "1 0 254:0 / / rw - ext4 /dev/vda rw\n";
  for (int i = 0; i < 40; ++i) {
    fs::path point = root / "media" / ("DRIVE" + std::to_string(i));
    fs::create_directories(point / "DCIM");  // a card by its DCIM folder: no layout probe
    // Row 21 reads 71 1 8:21, mounted at DRIVE21 from /dev/sdc21. The letters repeat after 20
    // drives, but the number keeps each name unique. The fixture key below must spell the same
    // name without /dev/, or the drive's UUID and label wouldn't match its mount.
    table += std::to_string(50 + i) + " 1 8:" + std::to_string(i) + " / " + point.string() +
             " rw - vfat /dev/sd" + static_cast<char>('b' + i % 20) + std::to_string(i) + " rw\n";
    (*sources.udevFixture)["sd" + std::string(1, static_cast<char>('b' + i % 20)) +
                           std::to_string(i)] = {{"ID_FS_UUID", "U" + std::to_string(i)},
                                                 {"ID_FS_LABEL", "Drive " + std::to_string(i)}};
  }
  writeFileAtomically(sources.mountInfo, table);
  std::size_t count = 0;
  for (auto _ : state) {
    auto volumes = listVolumes(sources, [] { return std::set<std::string>{"U0", "U1"}; });
    count = volumes.size();
    benchmark::DoNotOptimize(volumes);
  }
  state.counters["volumes"] = static_cast<double>(count);
}
BENCHMARK(BM_List40Mounts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argv, so it must come before argv[1] is read as the
  // folder.
  benchmark::Initialize(&argc, argv);
  workFolder =
      argc > 1 ? fs::path(argv[1])
               : (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
  benchmark::RunSpecifiedBenchmarks();
  // Removes only the two folders made here, never the work folder itself, which may be /dev/shm.
  fs::remove_all(workFolder / "vessik-bench-card");
  fs::remove_all(workFolder / "vessik-bench-mounts");
  return 0;
}
