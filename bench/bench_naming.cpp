// Naming on the planning hot path: a 10,000-file card renders one folder pattern and classifies
// one file name per file.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/backup/camera/camera_preset.hpp"
#include "engine/backup/camera/clip_gap.hpp"
#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/camera/folder_pattern.hpp"
#include "engine/core/dates.hpp"

using namespace vessik;

namespace {

// Names and profiles are prepared before the timed loops, so the figures cover the naming work
// itself. Two helpers hold the loops for rendering and classifying; the registered benchmarks pass
// them a pattern with its zone and locale, or a camera preset. Those loops and the splitting one
// handle a single date or name per iteration, while the clip gap search takes two full lists each
// time and scales its item count to match.
std::vector<std::string> cardNames(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char name[64];
    // Entry 1234 becomes DCIM/101GOPRO/GX021234.MP4 and entry 1235 becomes
    // DCIM/101GOPRO/GX031235.LRV; one name in four is an LRV.
    std::snprintf(name, sizeof name, "DCIM/%03dGOPRO/GX%02d%04d.%s", 100 + i / 1000, 1 + i % 3,
                  i % 10000, i % 4 == 3 ? "LRV" : "MP4");
    names.emplace_back(name);
  }
  return names;
}

void renderPattern(benchmark::State& state, const char* pattern, const char* zone,
                   const char* locale) {
  CameraProfile profile("HERO12 Black", std::nullopt, pattern, "Surf trip", CameraPreset::gopro());
  const std::optional<std::string> place = std::string("Ericeira");
  // The literal is a valid ISO 8601 time, so the result is dereferenced without a check.
  Date date = *parseIso8601("2024-05-03T10:15:00Z");
  for (auto _ : state) {
    date.secondsSince1970 += 61;  // a new date each call, as on a card
    benchmark::DoNotOptimize(
        renderFolderPattern(pattern, date, profile, zone, "100GOPRO", locale, place));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RenderDefaultPattern(benchmark::State& state) {
  renderPattern(state, "{yyyy}/{yyyy}-{mm}-{month}", "Europe/Lisbon", "en_US_POSIX");
}
BENCHMARK(BM_RenderDefaultPattern);

void BM_RenderEveryToken(benchmark::State& state) {
  renderPattern(state, "{yyyy}/{yyyy}-{mm}-{dd} {monthLocal} {tag}/{camera}/{cardFolder} {place}",
                "Europe/Lisbon", "fr");
}
BENCHMARK(BM_RenderEveryToken);

void classify(benchmark::State& state, const CameraPreset& preset) {
  const auto names = cardNames(10000);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(preset.kindOfPath(names[i]));
    // The library chooses the iteration count, which can exceed 10,000, so the index wraps round
    // to the first name.
    i = (i + 1) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ClassifyGopro(benchmark::State& state) { classify(state, CameraPreset::gopro()); }
BENCHMARK(BM_ClassifyGopro);

void BM_ClassifyOther(benchmark::State& state) { classify(state, CameraPreset::other()); }
BENCHMARK(BM_ClassifyOther);

void BM_SplitFileName(benchmark::State& state) {
  const auto names = cardNames(10000);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(splitFileName(lastPathComponent(names[i])));
    i = (i + 1) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitFileName);

void BM_ClipGapsOfACard(benchmark::State& state) {
  const auto names = cardNames(10000);
  const CameraPreset& catchAll = CameraPreset::other();
  std::vector<std::string> photos;
  // Steps of two give DSC10000, DSC10002 and so on up to DSC29998, so one number is missing
  // between each pair of neighbours: 9,999 holes in the numbering.
  for (int i = 0; i < 10000; ++i)
    photos.push_back("DCIM/100MSDCF/DSC" + std::to_string(10000 + i * 2) + ".JPG");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClipGap::find(names, CameraPreset::gopro()));
    benchmark::DoNotOptimize(ClipGap::find(photos, catchAll));
  }
  // Each iteration searches two lists of 10,000 names.
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ClipGapsOfACard);

}  // namespace

BENCHMARK_MAIN();
