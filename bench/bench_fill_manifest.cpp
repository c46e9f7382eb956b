// The receiving copy's manifest during a fill: appended to after every placed file, as against
// written in the fill's batches (64 files, or a 32nd of the manifest when more but at most 1,024,
// or 30 seconds; and at the end). The copy already holds a manifest
// of realistic size; the placed files are 20 MB clips and photos of 8 MB.
//   bench_fill_manifest [FOLDER] [EXISTING] [PLACED]
//   (defaults: the system's temporary folder, 20000 entries, 256 placed files)

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/core/sha256.hpp"
#include "engine/mirror/manifest_batch.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

vessik::ManifestEntry entry(int n) {
  vessik::ManifestEntry e;
  e.sha256 = vessik::sha256Hex(std::to_string(n));
  const bool clip = n % 3 == 0;
  e.originalName =
      clip ? fmt::format("C{:04d}.MP4", n % 10000) : fmt::format("DSC{:05d}.ARW", n % 100000);
  e.path =
      fmt::format("{}/2024-{:02d}-{:02d}/{}", 2018 + n % 7, 1 + n % 12, 1 + n % 28, e.originalName);
  e.size = clip ? 20'000'000 + n : 8'000'000 + n;
  e.captureDate = vessik::Date{1514764800.0 + n * 600.0};
  e.camera = clip ? "Sony FX3" : "Sony A7 IV";
  e.runId = fmt::format("20240503-101500-{:08x}", n / 500);
  e.fingerprint = fmt::format("fp-{}", n);
  return e;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

/// Places `placed` entries, each appended at once or through the fill's batches; returns the
/// seconds and the number of manifest writes.
std::pair<double, int> fill(const fs::path& folder, int placed, bool perFile) {
  vessik::ManifestBatch batch(folder, vessik::ManifestBatch::fillLimits);
  int writes = 0;
  auto start = Clock::now();
  for (int i = 0; i < placed; ++i) {
    if (perFile) {
      vessik::Manifest::appendEntries({entry(1'000'000 + i)}, folder);
      ++writes;
    } else if (batch.add(entry(1'000'000 + i))) {
      batch.write();
      ++writes;
    }
  }
  if (batch.pending()) {
    batch.write();
    ++writes;
  }
  return {seconds(Clock::now() - start), writes};
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int existing = argc > 2 ? std::atoi(argv[2]) : 20'000;
  const int placed = argc > 3 ? std::atoi(argv[3]) : 256;
  const fs::path folder = base / "vessik-bench-fill-manifest";

  std::vector<vessik::ManifestEntry> initial;
  for (int n = 0; n < existing; ++n) initial.push_back(entry(n));

  struct Mode {
    const char* name;
    bool perFile;
  };
  const Mode modes[] = {{"appended after every file", true}, {"batched as the fill does", false}};
  std::printf("fill of %d files onto a copy whose manifest holds %d entries\n", placed, existing);
  for (const Mode& mode : modes) {
    fs::remove_all(folder);
    vessik::Manifest::appendEntries(initial, folder);
    const double mib =
        static_cast<double>(vessik::fileSize(vessik::Manifest::fileURL(folder))) / (1 << 20);
    auto [secs, writes] = fill(folder, placed, mode.perFile);
    std::printf("  %-30s %4d manifest writes of ~%.1f MiB: %8.2f s, %7.2f ms per file\n", mode.name,
                writes, mib, secs, secs * 1000 / placed);
  }
  fs::remove_all(folder);
  return 0;
}
