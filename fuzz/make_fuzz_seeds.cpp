// make_fuzz_seeds DIR: writes a starting corpus for each fuzz target into DIR/<target>/, built
// from the fixtures the tests use.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backup/camera_fixtures.hpp"

using namespace vessik::test::camera;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  fs::path root = argv[1];
  std::vector<Entry> ifd0 = {{makeTag, "NIKON CORPORATION\0"s}, {modelTag, "NIKON Z 6_2\0"s}};
  std::vector<Entry> exif = {{serialTag, "6012345\0"s}, {0x829a, "\0\0\0\x01"s, 5}};
  std::string bigTiff = tiffBlock(Order::big, ifd0, exif);
  std::string littleTiff = tiffBlock(Order::little, ifd0, exif);
  std::string cmt = cmtFile(tiffBlock(Order::little, ifd0),
                            tiffBlock(Order::little, {{serialTag, "0231002468\0"s}}));

  write(root / "fuzz_photo_identity", "jpeg-big", jpegWithExif(bigTiff));
  write(root / "fuzz_photo_identity", "jpeg-little", jpegWithExif(littleTiff));
  write(root / "fuzz_photo_identity", "cmt", cmt);
  write(root / "fuzz_body_serial", "cmt", cmt);
  write(root / "fuzz_body_serial", "stray", box("free", "....CMT2xxxx") + cmt);
  write(root / "fuzz_tiff_directory", "big", "\x01\0\0\0\0\0\0\x08"s + bigTiff);
  write(root / "fuzz_tiff_directory", "little", "\0\0\0\0\0\0\0\x08"s + littleTiff);
  write(root / "fuzz_sidecar_identity", "device",
        sidecarXml(R"(<Device manufacturer="Sony" modelName="ILCE-7M4" serialNo="0012345"/>)"));
  write(root / "fuzz_sidecar_identity", "elements",
        "<Manufacturer>RED</Manufacturer><ModelName>V-RAPTOR</ModelName>"
        "<SerialNumber>0</SerialNumber><SerialNo>12</SerialNo>");
  write(root / "fuzz_mp4_camera_id", "exact", "\0"s + mp4(cameraIDBytes()));
  write(root / "fuzz_mp4_camera_id", "long",
        "\x01"s + box("ftyp", "isom") + box64("moov", box64("udta", box("CAME", cameraIDBytes()))));
  write(root / "fuzz_mp4_camera_id", "to-end",
        "\x05"s + box("moov", "\0\0\0\0udta"s + box("CAME", cameraIDBytes())));
  return 0;
}
