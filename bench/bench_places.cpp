// Place names and capture dates: loading the shipped city table (time and heap it holds), nearest
// over 100,000 random points, nearest along the 45th and the 69th parallels (the search spans 7
// and 13 cell columns there), 100,000 cached capture-date asks (one stat and one lookup each), and
// the memory that dates, places and makes of 1,000 24-megapixel photos leave behind.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/core/atomic_file.hpp"
#include "engine/devices/media_capture_dates.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

void BM_LoadTable(benchmark::State& state) {
  double heap = 0;
  for (auto _ : state) {
    double before = static_cast<double>(mallinfo2().uordblks);
    PlaceNames names(PlaceNames::defaultTable());
    benchmark::DoNotOptimize(names.nearest(48.85, 2.35));
    heap = static_cast<double>(mallinfo2().uordblks) - before;
  }
  state.counters["heap_MiB"] = heap / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

void BM_Nearest100000(benchmark::State& state) {
  PlaceNames names(PlaceNames::defaultTable());
  names.nearest(48.85, 2.35);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 100'000; ++i) points.emplace_back(lat(random), lon(random));
  for (auto _ : state)
    for (const auto& [a, b] : points) benchmark::DoNotOptimize(names.nearest(a, b));
  state.counters["per_point_us"] = benchmark::Counter(
      100'000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Nearest100000)->Unit(benchmark::kMillisecond);

// 10,000 points on one parallel (the argument, degrees north), every longitude.
void BM_NearestAlongParallel(benchmark::State& state) {
  PlaceNames names(PlaceNames::defaultTable());
  names.nearest(48.85, 2.35);
  const double latitude = static_cast<double>(state.range(0));
  std::mt19937 random(11);
  std::uniform_real_distribution<double> lat(latitude - 0.5, latitude + 0.5), lon(-180, 180);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 10'000; ++i) points.emplace_back(lat(random), lon(random));
  for (auto _ : state)
    for (const auto& [a, b] : points) benchmark::DoNotOptimize(names.nearest(a, b));
  state.counters["per_point_us"] = benchmark::Counter(
      10'000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  state.counters["columns"] = static_cast<double>(2 * PlaceNames::columnSpan(latitude) + 1);
}
BENCHMARK(BM_NearestAlongParallel)->Arg(45)->Arg(69)->Unit(benchmark::kMillisecond);

void BM_CachedAsks100000(benchmark::State& state) {
  fs::path file = fs::temp_directory_path() / "vessik-bench-capture.jpg";
  writeFileAtomically(file, std::string(1000, 'x'));
  MediaCaptureDates dates;
  dates.captureDate(file);
  for (auto _ : state)
    for (int i = 0; i < 100'000; ++i) benchmark::DoNotOptimize(dates.captureDate(file));
  fs::remove(file);
}
BENCHMARK(BM_CachedAsks100000)->Unit(benchmark::kMillisecond);

/// Resident memory of this process in bytes.
double residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0;
}

/// One 6000 x 4000 JPEG with a capture date, a camera and a place, seen under 1,000 names.
std::vector<fs::path> largePhotos(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::path base = folder / "base.jpg";
  std::string command =
      "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=6000x4000 "
      "-frames:v 1 -q:v 3 '" +
      base.string() + "' </dev/null";
  if (std::system(command.c_str()) != 0) return {};
  auto image = Exiv2::ImageFactory::open(base.string());
  image->readMetadata();
  Exiv2::ExifData exif;
  exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
  exif["Exif.Image.Make"] = "Canon";
  exif["Exif.Image.Model"] = "EOS R5";
  exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
  exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 0/1";
  exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
  exif["Exif.GPSInfo.GPSLongitude"] = "2/1 21/1 0/1";
  image->setExifData(exif);
  image->writeMetadata();
  std::vector<fs::path> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back(folder / ("IMG_" + std::to_string(1000 + i) + ".JPG"));
    fs::create_hard_link(base, names.back());
  }
  return names;
}

// Every name is a new cache key, so each file is opened and its tags read once; no pixels.
void BM_ThousandLargePhotos(benchmark::State& state) {
  fs::path folder = fs::temp_directory_path() / "vessik-bench-large-photos";
  auto photos = largePhotos(folder);
  if (photos.empty()) {
    state.SkipWithError("ffmpeg could not write the photo");
    return;
  }
  MediaCaptureDates dates;
  dates.captureDate(folder / "base.jpg");
  dates.place(folder / "base.jpg");
  dates.cameraMake(folder / "base.jpg");
  malloc_trim(0);
  double resident = residentBytes();
  double heap = static_cast<double>(mallinfo2().uordblks);
  for (auto _ : state)
    for (const auto& photo : photos) {
      benchmark::DoNotOptimize(dates.captureDate(photo));
      benchmark::DoNotOptimize(dates.place(photo));
      benchmark::DoNotOptimize(dates.cameraMake(photo));
    }
  malloc_trim(0);
  state.counters["rss_growth_MiB"] = (residentBytes() - resident) / (1024.0 * 1024.0);
  state.counters["heap_growth_MiB"] =
      (static_cast<double>(mallinfo2().uordblks) - heap) / (1024.0 * 1024.0);
  state.counters["per_photo"] = benchmark::Counter(
      1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  fs::remove_all(folder);
}
BENCHMARK(BM_ThousandLargePhotos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
