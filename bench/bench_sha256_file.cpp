// Hashing a 1 GiB file past the cache (sha256OfFile, 8 MiB chunks) against `openssl dgst -sha256`
// reading the same file with its cache dropped first, and the memory the hashing needs.
//   bench_sha256_file [FOLDER]   (default: the system's temporary folder)

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/backup/store/file_hashing.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Writes one file of pseudo-random bytes, then times the openssl command and sha256OfFile on it
// for three rounds, with the file's cache dropped before each openssl run. The best time of each
// side gives its throughput, and the digests of the last round are compared at the end, so a
// mismatch makes the exit status 1. The first round also reports how far resident memory rose
// during the hashing.
constexpr std::int64_t fileBytes = std::int64_t{1} << 30;
constexpr std::int64_t chunk = 8 << 20;

// The field is passed with its colon ("VmRSS:"), since the number is parsed right after it: strtol
// skips the blanks and stops at the unit. A field that is not found gives -1.
long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

void dropCache(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  vessik::fileOps().dropCache(fd);
  ::close(fd);
}

// The fixed seed gives the same bytes on each run, so digests and times can be compared between
// runs.
void makeFile(const fs::path& file) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block((1 << 20) / 8);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::exit(1);
  for (std::int64_t written = 0; written < fileBytes; written += 1 << 20) {
    for (auto& word : block) word = random();
    if (::write(fd, block.data(), 1 << 20) != 1 << 20) std::exit(1);
  }
  // Pages not yet written to disk cannot be discarded from the page cache, so the sync has to come
  // before the first dropCache.
  vessik::fileOps().fullSync(fd);
  ::close(fd);
}

std::string openssl(const fs::path& file) {
  std::string command = "openssl dgst -sha256 -r '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  char out[200] = {};
  std::size_t n = std::fread(out, 1, sizeof out - 1, pipe);
  ::pclose(pipe);
  // With -r the digest comes first on the line: 32 bytes as 64 hex digits, with the file name
  // after it.
  return std::string(out, n).substr(0, 64);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  fs::path file = folder / "vessik-bench-1GiB.bin";
  makeFile(file);

  const int rounds = 3;
  double bestOurs = 1e9, bestTheirs = 1e9;
  std::string ours, theirs;
  for (int round = 0; round < rounds; ++round) {
    dropCache(file);
    auto start = Clock::now();
    theirs = openssl(file);
    bestTheirs = std::min(bestTheirs, seconds(Clock::now() - start));

    // sha256OfFile drops the file's cache itself; peak memory is measured around this call.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Writing 5 to clear_refs resets the kernel's high-water mark to the current resident size, so
    // the VmHWM read after the call belongs to this round alone.
    long baseline = statusKb("VmRSS:");
    start = Clock::now();
    ours = vessik::sha256OfFile(file, chunk);
    bestOurs = std::min(bestOurs, seconds(Clock::now() - start));
    long peak = statusKb("VmHWM:");
    if (round == 0) {
      std::printf("peak memory while hashing: %ld KiB above the %ld KiB before (buffer %lld KiB)\n",
                  peak - baseline, baseline, static_cast<long long>(chunk / 1024));
    }
  }
  // For reference: openssl with the file already in memory, i.e. the hashing speed alone.
  openssl(file);
  double warm = 1e9;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    openssl(file);
    warm = std::min(warm, seconds(Clock::now() - start));
  }
  fs::remove(file);

  const double mib = static_cast<double>(fileBytes) / (1 << 20);
  std::printf("sha256OfFile (8 MiB chunks, cache dropped): %.0f MiB/s (best of %d: %.3f s)\n",
              mib / bestOurs, rounds, bestOurs);
  std::printf("openssl dgst -sha256 (cache dropped):        %.0f MiB/s (best of %d: %.3f s)\n",
              mib / bestTheirs, rounds, bestTheirs);
  // Throughput is the inverse of time, hence theirs over ours: 0.4 s against our 0.5 s prints 80.0
  // %.
  std::printf("ratio: %.1f %% of openssl's throughput\n", 100.0 * bestTheirs / bestOurs);
  std::printf("(reference: openssl with the file cached: %.0f MiB/s)\n", mib / warm);
  if (ours != theirs) {
    std::printf("DIGESTS DIFFER: %s vs %s\n", ours.c_str(), theirs.c_str());
    return 1;
  }
  return 0;
}
