// Appending 64 entries to a manifest that already holds 100,000 (its time, and the bytes it writes:
// this process's write calls and the kernel's copies, from /proc/self/io), and loading that
// manifest: as this process last wrote it (not parsed again) and as a process that has not read it.
//   bench_manifest [FOLDER]   (default: the system's temporary folder)

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/sha256.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

vessik::ManifestEntry entry(int n) {
  vessik::ManifestEntry e;
  e.sha256 = vessik::sha256Hex(std::to_string(n));
  e.originalName = fmt::format("C{:04d}.MP4", n % 10000);
  e.path = fmt::format("2024-05-{:02d}/Sony FX3/{}", 1 + n % 28, e.originalName);
  e.size = 100'000'000 + n;
  e.captureDate = vessik::Date{1714731300.0 + n};
  e.camera = "Sony FX3";
  e.runId = fmt::format("20240503-101500-{:08x}", n / 500);
  if (n % 2 == 0) e.fingerprint = fmt::format("fp-{}", n);
  return e;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// Bytes this process has handed to write calls so far (kernel copies included).
double bytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  fs::path folder = base / "vessik-bench-manifest";
  fs::remove_all(folder);

  std::vector<vessik::ManifestEntry> initial;
  for (int n = 0; n < 100'000; ++n) initial.push_back(entry(n));
  auto start = Clock::now();
  vessik::Manifest::appendEntries(initial, folder);
  std::printf("writing 100000 entries at once: %.0f ms, file %.1f MiB\n", ms(Clock::now() - start),
              static_cast<double>(vessik::fileSize(vessik::Manifest::fileURL(folder))) / (1 << 20));

  const int rounds = 5;
  std::vector<double> appends, loads, coldLoads, written;
  for (int round = 0; round < rounds; ++round) {
    std::vector<vessik::ManifestEntry> batch;
    for (int n = 0; n < 64; ++n) batch.push_back(entry(200'000 + round * 64 + n));
    const double before = bytesWritten();
    start = Clock::now();
    vessik::Manifest::appendEntries(batch, folder);
    appends.push_back(ms(Clock::now() - start));
    written.push_back(bytesWritten() - before);

    start = Clock::now();
    vessik::Manifest loaded = vessik::Manifest::load(folder);
    loads.push_back(ms(Clock::now() - start));

    // The same file read by a process that has not seen it: parsed.
    vessik::manifest_cache::clear();
    start = Clock::now();
    loaded = vessik::Manifest::load(folder);
    coldLoads.push_back(ms(Clock::now() - start));
    if (loaded.entries.size() != 100'000u + 64u * (round + 1)) {
      std::printf("WRONG ENTRY COUNT %zu\n", loaded.entries.size());
      return 1;
    }
  }
  std::sort(appends.begin(), appends.end());
  std::sort(loads.begin(), loads.end());
  std::sort(coldLoads.begin(), coldLoads.end());
  std::sort(written.begin(), written.end());
  std::printf("append 64 entries to 100000: best %.0f ms, median %.0f ms (%d rounds)\n",
              appends.front(), appends[rounds / 2], rounds);
  std::printf("bytes written by that append: median %.0f (file %.1f MiB)\n", written[rounds / 2],
              static_cast<double>(vessik::fileSize(vessik::Manifest::fileURL(folder))) / (1 << 20));
  std::printf("load a 100000-entry manifest unchanged since: best %.0f ms, median %.0f ms\n",
              loads.front(), loads[rounds / 2]);
  std::printf("load it in a process that has not read it: best %.0f ms, median %.0f ms\n",
              coldLoads.front(), coldLoads[rounds / 2]);
  if (std::getenv("VESSIK_BENCH_KEEP") == nullptr) fs::remove_all(folder);
  return 0;
}
