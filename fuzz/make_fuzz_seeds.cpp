// make_fuzz_seeds DIR: writes a starting corpus for each camera reader's target into DIR/<target>/,
// built from the fixtures the tests use, and for each stored-file reader into DIR/<reader>/, in
// the forms the writers give.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Vessik/foundation/run_history.hpp"
#include "backup/camera/camera_fixtures.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/summaries.hpp"
#include "engine/tidy/move_log.hpp"

using namespace vessik::test::camera;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Builds every seed in memory and saves it through one helper, which makes the folder and replaces
// a file of the same name, so a second run refreshes the corpus. The camera seeds come first, from
// TIFF blocks that several targets share; writeStoredFileSeeds then fills engine and app records
// and serialises them with the same encoders the fuzzed readers use to write back. The folder
// under the root ties a seed to its target or reader and must keep that name, while the file name
// is only a label.
void write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

const vessik::Date may3{1714731300};  // 2024-05-03T10:15:00Z

/// Stored files in the forms the app and the engine write them.
void writeStoredFileSeeds(const fs::path& root) {
  using namespace vessik;
  FileNote photo("2024/2024-05-03/IMG_0001.JPG", FileNote::Kind::photo, 4'000'000, may3);
  photo.taken = may3;
  photo.camera = "Canon EOS R5";
  photo.width = 6000;
  photo.height = 4000;
  photo.place = "Paris";
  photo.labels = {{"beach", 0.82}, {"sky", 0.4}};
  photo.text = {"EXIT"};
  photo.faces = 2;
  photo.faceArea = 0.12;
  photo.flags = {"blurry"};
  photo.looked = 3;
  // The clip sets length and sound and leaves the picture fields at their defaults, so the two
  // notes give the reader both filled and unfilled fields.
  FileNote clip("2024/2024-05-03/CLIP_0002.MP4", FileNote::Kind::clip, 90'000'000, may3);
  clip.seconds = 12.5;
  clip.audio = true;
  write(root / "notes_catalog", "two_notes", LibraryNotes::catalogText({photo, clip}));
  write(root / "notes_catalog", "empty", LibraryNotes::catalogText({}));

  // The two keys differ in shape, a day with dashes and a month with a slash, and so do the last
  // fields, "rules" and "agent".
  LibraryNotes::Summaries summaries{
      {"2024-05-03", {std::string(64, 'a'), "A day at the beach.", "rules"}},
      {"2024/05", {std::string(64, 'b'), "Two talks.", "agent"}}};
  write(root / "summaries", "two_days", LibraryNotes::summariesText(summaries));

  ShootCollections shoot;
  shoot.folder = "2024";
  shoot.made = may3;
  shoot.collections = {
      FootageCollection("trip-2024-05-03", "Paris", "PAR", FootageCollection::Source::guess,
                        {"2024/2024-05-03/IMG_0001.JPG"}),
      FootageCollection(std::string(FootageCollection::otherID), "Other", "OTH",
                        FootageCollection::Source::files, {"2024/2024-05-03/CLIP_0002.MP4"})};
  // The stored file is an object keyed by folder, and encoding a shoot gives only the value, so it
  // is wrapped under "2024" here; ShootCollections::load gives such pairs of folder and value
  // back.
  json::Value file = json::Value::object();
  json::appendMember(file, shoot.folder, json::encode(shoot));
  write(root / "collections", "one_folder", json::writePretty(file));

  MoveRun run;
  // The id begins with the same instant as may3, 10:15:00 on 3 May 2024.
  run.id = "20240503-101500-AB12";
  run.date = may3;
  run.scope = "everything";
  TidyMove move;
  move.from = "IMG_0001.JPG";
  move.to = "2024-05-03/IMG_0001.JPG";
  move.size = 4'000'000;
  move.date = may3;
  move.camera = "Canon EOS R5";
  run.moves = {move};
  run.newFolders = {"2024-05-03"};
  run.removedFolders = {"DCIM/100CANON"};
  run.finished = true;
  MoveLog log;
  log.runs = {run};
  write(root / "move_log", "one_run", json::writePretty(json::encode(log)));

  app::RunHistory history;
  // One copy has its optional fields and the other leaves them out, so both forms are in the seed.
  history.copies = {{"Photos drive", "0E4F-11AA", "Photos", "Backups"},
                    {"Home", std::nullopt, std::nullopt, "/home/ada/Backups"}};
  history.cameras = {{"canon-eos-r5", "canon", "EOS R5", "R5_", "{yyyy}/{yyyy-MM-dd}",
                      app::RunMode::autopilot, 3}};
  app::RunRecord record;
  record.jobId = run.id;
  record.date = may3;
  record.camera = "EOS R5";
  // The numbers agree with each other: 118 copied and 2 already present make 120, and the verdict,
  // the names and verifiedCopies all speak of two copies.
  record.media = 120;
  record.copied = 118;
  record.alreadyPresent = 2;
  record.bytes = 480'000'000;
  record.verdict = RunVerdict::clearCard(2);
  record.copies = {"Photos drive", "Home"};
  record.verifiedCopies = 2;
  history.runs = {record};
  history.gear = {{"0E4F-11AA", "EOS_DIGITAL", "R5_", "{yyyy}/{yyyy-MM-dd}", app::RunMode::askFirst,
                   "body-1", "canon", std::nullopt, may3}};
  history.autopilotDeclines = {{"canon-eos-r5", 1}};
  history.declinedDrives = {"5A2B-0001"};
  history.secondCopyNudgeAt = 4;
  history.placeNames = {{"Paris", "Home"}};
  write(root / "run_history", "one_run", json::writePretty(toJson(history)));
  write(root / "run_history", "empty", json::writePretty(toJson(app::RunHistory{})));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  fs::path root = argv[1];
  // The s suffix keeps the closing NUL inside the string; a plain literal turned into std::string
  // would stop before it, and TIFF counts that NUL as part of a text value.
  std::vector<Entry> ifd0 = {{makeTag, "NIKON CORPORATION\0"s}, {modelTag, "NIKON Z 6_2\0"s}};
  std::vector<Entry> exif = {{serialTag, "6012345\0"s}, {0x829a, "\0\0\0\x01"s, 5}};
  // The same entries in both byte orders, so that a seed starts on each side of the reader's
  // choice of order.
  std::string bigTiff = tiffBlock(Order::big, ifd0, exif);
  std::string littleTiff = tiffBlock(Order::little, ifd0, exif);
  // Make and model are in the first block and the serial is in the second, so an identity read
  // from this file has to join the two.
  std::string cmt = cmtFile(tiffBlock(Order::little, ifd0),
                            tiffBlock(Order::little, {{serialTag, "0231002468\0"s}}));

  write(root / "fuzz_photo_identity", "jpeg-big", jpegWithExif(bigTiff));
  write(root / "fuzz_photo_identity", "jpeg-little", jpegWithExif(littleTiff));
  write(root / "fuzz_photo_identity", "cmt", cmt);
  write(root / "fuzz_body_serial", "cmt", cmt);
  // The text CMT2 inside the "free" box comes before the real box, so a search for the bare name
  // meets a false match first.
  write(root / "fuzz_body_serial", "stray", box("free", "....CMT2xxxx") + cmt);
  // The target takes eight bytes off the front: an odd first byte means big-endian, the next gives
  // depth 0, two give tag 0, and the last four give directory offset 8, just past the TIFF header.
  // The offset counts from the start of the block, not of the seed.
  write(root / "fuzz_tiff_directory", "big", "\x01\0\0\0\0\0\0\x08"s + bigTiff);
  // Only the first byte differs from the big-endian prefix: the target reads the offset high byte
  // first whatever order the block has.
  write(root / "fuzz_tiff_directory", "little", "\0\0\0\0\0\0\0\x08"s + littleTiff);
  write(root / "fuzz_sidecar_identity", "device",
        sidecarXml(R"(<Device manufacturer="Sony" modelName="ILCE-7M4" serialNo="0012345"/>)"));
  // Two serial elements with different names and values, and no root element around them.
  write(root / "fuzz_sidecar_identity", "elements",
        "<Manufacturer>RED</Manufacturer><ModelName>V-RAPTOR</ModelName>"
        "<SerialNumber>0</SerialNumber><SerialNo>12</SerialNo>");
  // The first byte is the mode of FuzzedSource, taken modulo 3: 0 reports the true length.
  write(root / "fuzz_mp4_camera_id", "exact", "\0"s + mp4(cameraIDBytes()));
  // Mode 1 claims 2^40 bytes more than the source holds, here together with boxes that carry
  // 64-bit sizes.
  write(root / "fuzz_mp4_camera_id", "long",
        "\x01"s + box("ftyp", "isom") + box64("moov", box64("udta", box("CAME", cameraIDBytes()))));
  // 5 % 3 is 2, the failing mode, and 5 / 3 is 1, so the first read succeeds and the second fails.
  // The udta size of 0 means that the box runs to the end.
  write(root / "fuzz_mp4_camera_id", "to-end",
        "\x05"s + box("moov", "\0\0\0\0udta"s + box("CAME", cameraIDBytes())));
  writeStoredFileSeeds(root);
  return 0;
}
