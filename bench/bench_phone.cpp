// The phone source: listing a scripted phone of 10,000 items once its catalog has settled (the
// settle waits run on a manual clock, so only the listing is timed), and one 2 GB download
// through libgphoto2's Directory Browse driver with the process's peak memory during it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/devices/phone_layer.hpp"
#include "engine/devices/phone_source.hpp"
#include "engine/devices/place_names.hpp"
#include "engine/devices/scripted_phone.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// 10,000 catalog entries: media files, every third with a clip and an edit as sidecars.
std::vector<PhoneItem> catalog() {
  std::vector<PhoneItem> items;
  int made = 0;
  for (int i = 0; made < 10'000; ++i) {
    PhoneItem photo;
    photo.handle = "p" + std::to_string(i);
    photo.folder = std::to_string(100 + i / 1000) + "APPLE";
    photo.name = "IMG_" + std::to_string(10000 + i) + ".HEIC";
    photo.size = 2'000'000;
    photo.created = Date{1'700'000'000.0 + i};
    ++made;
    if (i % 3 == 0) {
      for (const char* ext : {".MOV", ".AAE"}) {
        PhoneItem side = photo;
        side.handle += ext;
        side.name = "IMG_" + std::to_string(10000 + i) + ext;
        photo.sidecars.push_back(side);
        ++made;
      }
    }
    items.push_back(std::move(photo));
  }
  return items;
}

void BM_ListTenThousandItems(benchmark::State& state) {
  ManualPhoneClock clock;
  auto phone = std::make_shared<ScriptedPhone>(ScriptedPhone::Identity{}, &clock);
  phone->setCatalog(catalog());
  PlaceNames places("/nonexistent");
  std::size_t records = 0;
  for (auto _ : state) {
    PhoneSource source(phone, clock, &places);
    source.list();
    records = source.listFiles().files.size();
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ListTenThousandItems)->Unit(benchmark::kMillisecond);

long statusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  }
  return -1;
}

void BM_DownloadTwoGigabytes(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "vessik-bench-phone";
  fs::remove_all(root);
  fs::create_directories(root / "phone/DCIM/100APPLE");
  fs::create_directories(root / "staging");
  {
    // Real blocks, not a hole: the driver reads every byte.
    std::string block(8 << 20, 'v');
    std::ofstream out(root / "phone/DCIM/100APPLE/IMG_0001.MOV", std::ios::binary);
    for (int i = 0; i < 256; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  OpenedPhone opened = openFolderPhone(root / "phone");
  ManualPhoneClock clock;
  PlaceNames places("/nonexistent");
  PhoneSource source(opened.device, clock, &places);
  source.list();
  const SourceFile file = source.listFiles().files.at(0);
  long peak = 0;
  long before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root / "staging");
    fs::create_directories(root / "staging");
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    before = statusKiB("VmRSS:");
    state.ResumeTiming();
    fs::path local = source.fileURL(file, root / "staging");
    benchmark::DoNotOptimize(local);
    peak = statusKiB("VmHWM:");
  }
  state.counters["rss_before_MiB"] = static_cast<double>(before) / 1024.0;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["MiB_per_second"] =
      benchmark::Counter(2048.0, benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(root);
}
BENCHMARK(BM_DownloadTwoGigabytes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
