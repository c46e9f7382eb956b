// Camera identity reads only what it needs: a clip's id from box headers alone, however large the
// clip (a sparse 4 GiB MP4 with moov after the media data), and a photo's identity from one bounded
// head read. Counters: bytes and reads per identification.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/backup/camera/byte_source.hpp"
#include "engine/backup/camera/camera_serial.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

std::string box(const std::string& type, const std::string& payload) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(payload.size() + 8));
  return out + type + payload;
}

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vessik-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// ftyp, a 4 GiB mdat (64-bit size, a hole on disk), then moov/udta/CAME.
fs::path largeClip(const fs::path& folder) {
  fs::path path = folder / "C0001.MP4";
  std::string head = box("ftyp", std::string("isom\0\0\0\0isomiso2", 16));
  put32(head, 1);
  head += "mdat";
  const std::uint64_t mdatSize = (std::uint64_t{4} << 30) + 16;
  put32(head, static_cast<std::uint32_t>(mdatSize >> 32));
  put32(head, static_cast<std::uint32_t>(mdatSize));
  std::string id;
  for (int i = 0; i < 16; ++i) id += static_cast<char>(i + 1);
  std::string moov =
      box("moov", box("mvhd", std::string(100, '\0')) + box("trak", std::string(4000, '\0')) +
                      box("udta", box("CAME", id)));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0 && ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size()) &&
            ::pwrite(fd, moov.data(), moov.size(), off_t(head.size() - 16 + mdatSize)) ==
                ssize_t(moov.size());
  ::close(fd);
  if (!ok) std::abort();
  return path;
}

void BM_ClipIdOfLargeMp4(benchmark::State& state) {
  Folder folder;
  fs::path clip = largeClip(folder.path);
  std::uint64_t bytes = 0, reads = 0;
  for (auto _ : state) {
    auto file = FileByteSource::open(clip);
    CountingByteSource counting(*file);
    auto id = CameraSerial::cameraIDFromMP4(counting);
    if (!id) state.SkipWithError("no camera id");
    benchmark::DoNotOptimize(id);
    bytes = counting.bytesRead;
    reads = counting.reads;
  }
  state.counters["file_bytes"] = double(fs::file_size(clip));
  state.counters["bytes_read"] = double(bytes);
  state.counters["reads"] = double(reads);
}
BENCHMARK(BM_ClipIdOfLargeMp4)->Unit(benchmark::kMicrosecond);

// A 20 MB photo whose Exif data sits in its first segment: one 512 KiB head read, cache warm.
void BM_PhotoIdentityOfLargeJpeg(benchmark::State& state) {
  Folder folder;
  fs::path photo = folder.path / "IMG_0001.JPG";
  std::string tiff("MM\0*\0\0\0\x08\0\x01\x01\x0f\0\x02\0\0\0\x06\0\0\0\x1a\0\0\0\0Canon\0", 32);
  std::string jpeg("\xff\xd8\xff\xe1", 4);
  std::uint32_t length = static_cast<std::uint32_t>(2 + 6 + tiff.size());
  jpeg += static_cast<char>(length >> 8);
  jpeg += static_cast<char>(length);
  jpeg += std::string("Exif\0\0", 6) + tiff + std::string(20'000'000, '\x5a');
  FILE* out = std::fopen(photo.c_str(), "wb");
  std::fwrite(jpeg.data(), 1, jpeg.size(), out);
  std::fclose(out);
  for (auto _ : state) {
    auto identity = CameraSerial::identity(photo);
    if (!identity || identity->make != "Canon") state.SkipWithError("no make");
    benchmark::DoNotOptimize(identity);
  }
  state.counters["bytes_read"] = double(CameraSerial::photoHeadSize);
}
BENCHMARK(BM_PhotoIdentityOfLargeJpeg)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
