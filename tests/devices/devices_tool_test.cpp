// vessik-engine volumes, disk and camera over fixtures, and a real loop-mounted card where the
// machine allows it.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>

#include "devices/devices_fixture.hpp"

namespace vessik {
namespace {

using test::FakeMachine;

// The made-up machine lives in files, so the tool, run as its own process, is pointed at it by
// path options. Each call below ends with the same sources string, so volumes and disk answer from
// one mount table and one sysfs tree.
TEST(DevicesTool, VolumesAndDiskOverFixtures) {
  test::TempDir dir;
  FakeMachine machine(dir.path());
  machine.disk("pci0000:00/usb2/2-1/host6/block", "sdb", {"sdb1"}, true);
  auto card = machine.media("CARD");
  machine.mount(card, "/dev/sdb1");
  std::filesystem::create_directories(card / "DCIM");
  // A network share below the same removable root, to show that lying there is not enough: the
  // list checked below holds a single volume, the card.
  machine.mount(machine.media("NAS"), "server:/x", "nfs");
  // The udev map inside machine.sources exists only in this process, so the tool gets its
  // properties as a JSON file, keyed by the device name without /dev/.
  test::writeFile(dir / "udev.json", R"({"sdb1":{"ID_FS_UUID":"1234-ABCD","ID_FS_LABEL":"EOS"}})");
  std::string sources = " --mountinfo " + test::shellQuote(machine.sources.mountInfo.string()) +
                        " --sysfs " + test::shellQuote(machine.sources.sysfs.string()) +
                        " --udev " + test::shellQuote((dir / "udev.json").string()) + " --roots " +
                        test::shellQuote(machine.media("").string());

  auto volumes = test::runTool("volumes" + sources);
  ASSERT_EQ(volumes.status, 0) << volumes.err;
  auto v = test::jsonLines(volumes.out).at(0);
  ASSERT_EQ(v["volumes"].size(), 1u);
  // The udev label wins over the mount folder: the volume is called EOS although it is mounted on
  // a folder named CARD.
  EXPECT_EQ(v["volumes"][0]["name"], "EOS");
  EXPECT_EQ(v["volumes"][0]["uuid"], "1234-ABCD");
  EXPECT_EQ(v["cards"][0], card.string());
  EXPECT_TRUE(v["drives"].empty());

  // Naming the volume's UUID as a copy moves it from cards to drives, even though its DCIM folder
  // is still there. The same volume is not reported in both lists.
  auto asCopy = test::runToolOk("volumes" + sources + " --copy-uuid 1234-ABCD");
  auto c = test::jsonLines(asCopy.out).at(0);
  EXPECT_TRUE(c["cards"].empty());
  EXPECT_EQ(c["drives"][0], card.string());

  // Two paths give two output lines in the order asked. A path that does not exist still gets its
  // line and leaves the exit status at 0.
  auto disk = test::runTool("disk " + test::shellQuote(card.string()) + " " +
                            test::shellQuote((dir / "nothing").string()) + sources);
  ASSERT_EQ(disk.status, 0) << disk.err;
  auto lines = test::jsonLines(disk.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["deviceID"], "disk:sdb");
  EXPECT_EQ(lines[0]["isInternal"], false);
  EXPECT_EQ(lines[0]["volumeRootPath"], card.string());
  // With no disk to name, the key is absent rather than null or empty, so readers of the output
  // have to test for its presence.
  EXPECT_FALSE(lines[1].contains("deviceID"));
  EXPECT_EQ(lines[1]["isMounted"], false);
}

TEST(DevicesTool, Camera) {
  test::TempDir dir;
  // Two empty folders are all there is to go by: the preset and the Fusion flag come from folder
  // names alone, with no media file to read. That is also why bodyKey is absent below.
  std::filesystem::create_directories(dir / "DCIM/100GFRNT");
  std::filesystem::create_directories(dir / "DCIM/100GBACK");
  auto result = test::runTool("camera " + test::shellQuote(dir.path().string()) + " --uuid U");
  ASSERT_EQ(result.status, 0) << result.err;
  auto line = test::jsonLines(result.out).at(0);
  EXPECT_EQ(line["preset"], "gopro");
  EXPECT_EQ(line["isFusion"], true);
  EXPECT_FALSE(line.contains("fusionOnly"));
  EXPECT_TRUE(line["others"].empty());
  EXPECT_EQ(line["displayName"], "GoPro");
  EXPECT_FALSE(line.contains("bodyKey"));
  // The key starts with the folder and the UUID joined by bars. Only this start is checked; what
  // follows the second bar is left open.
  EXPECT_TRUE(line["cacheKey"].get<std::string>().starts_with(dir.path().string() + "|U|"));
}

// The tool dates, places and names the camera of a file as the app does, in notes and in tidies.
TEST(DevicesTool, NotesAndTidyUseTheCaptureDatesPlacesAndCameras) {
  test::TempDir dir;
  const auto photos = dir / "Photos";
  // The position is degrees, minutes and seconds as fractions: 48/1 51/1 0/1 is 48 + 51/60 = 48.85
  // north and 2/1 21/1 0/1 is 2 + 21/60 = 2.35 east, which is in Paris. The reference letters give
  // the hemispheres.
  test::writeTaggedJpeg(photos / "x.jpg", {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                            {"Exif.Image.Make", "Canon"},
                                            {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                                            {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                            {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 0/1"},
                                            {"Exif.GPSInfo.GPSLongitudeRef", "E"}}});
  test::setModificationTime(photos / "x.jpg", 1'700'000'000);  // 2023-11-14: not the day shot
  const std::string folder = test::shellQuote(photos.string());

  auto plan = test::runTool("tidy-plan " + folder + " --by date");
  ASSERT_EQ(plan.status, 0) << plan.err << plan.out;
  // The 2024 folders prove that the EXIF date was read, since the modification time would have led
  // to 2023. The CAN_ prefix comes from the Make tag, Canon.
  EXPECT_EQ(test::jsonLines(plan.out).at(0)["moves"][0]["to"], "2024/2024-05-May/CAN_x.jpg");
  auto byPlace = test::runTool("tidy-plan " + folder + " --by place");
  ASSERT_EQ(byPlace.status, 0) << byPlace.err;
  EXPECT_EQ(test::jsonLines(byPlace.out).at(0)["moves"][0]["to"],
            "2024/2024-05/2024-05-01 Paris/CAN_x.jpg");
  auto byCamera = test::runTool("tidy-plan " + folder + " --by camera");
  ASSERT_EQ(byCamera.status, 0) << byCamera.err;
  // Only the camera, year and month levels are fixed here; the rest of the target path may change
  // without breaking this test.
  EXPECT_TRUE(test::jsonLines(byCamera.out)
                  .at(0)["moves"][0]["to"]
                  .get<std::string>()
                  .starts_with("Canon/2024/2024-05/"))
      << byCamera.out;

  // No model server answers on this port: the day gets the rules' sentence.
  auto notes = test::runTool("notes " + folder + " --brain http://127.0.0.1:9");
  ASSERT_EQ(notes.status, 0) << notes.err << notes.out;
  auto out = test::jsonLines(notes.out).at(0);
  EXPECT_EQ(out["shoots"], 1);
  EXPECT_EQ(out["worded"], 1);
  EXPECT_TRUE(std::filesystem::exists(photos / "Vessik Notes/shoots/2024-05-01 Paris.md"));
  auto catalog = test::jsonLines(test::readFile(photos / "Vessik Notes/catalog.jsonl"));
  ASSERT_EQ(catalog.size(), 1u);
  // The EXIF time carries no zone. It is written with the same clock reading and a Z, so 10:00:00
  // stays 10:00:00Z whatever zone the machine is in.
  EXPECT_EQ(catalog[0]["taken"], "2024-05-01T10:00:00Z");
  EXPECT_EQ(catalog[0]["place"], "Paris");
  auto summaries = json::parse(test::readFile(photos / "Vessik Notes/summaries.json"));
  // Names who worded the day: the fallback rules, as no model could be reached. An unreachable
  // model is therefore not an error, and the run above still ends with status 0.
  EXPECT_EQ(summaries["2024-05-01"]["by"], "rules");
  EXPECT_FALSE(summaries["2024-05-01"]["text"].get<std::string>().empty());

  // Unchanged, the day keeps its summary and nothing is worded again.
  auto again = test::runTool("notes " + folder);
  // This run works on the notes folder the first one left behind. Leaving out --brain this time
  // does not count as a change to the day.
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(test::jsonLines(again.out).at(0)["worded"], 0);
}

// A real vfat card on a loop device, seen through the system's mount table and sysfs. Needs root
// and loop devices; skips cleanly where either is refused.
TEST(DevicesTool, LoopMountedVfatCard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  test::TempDir dir;
  auto image = dir / "card.img";
  std::string quoted = test::shellQuote(image.string());
  // The chain makes a sparse 4 MB file and formats it with the label TESTCARD. A failure of either
  // command skips the test.
  if (std::system(
          ("truncate -s 4M " + quoted + " && mkfs.vfat -n TESTCARD " + quoted + " >/dev/null 2>&1")
              .c_str()) != 0)
    GTEST_SKIP() << "mkfs.vfat is missing";
  // The mount point gets a parent folder of its own, which the calls below pass as the removable
  // root.
  auto point = dir / "media" / "TESTCARD";
  std::filesystem::create_directories(point);
  std::string mountCommand =
      "mount -o loop " + quoted + " " + test::shellQuote(point.string()) + " 2>/dev/null";
  if (std::system(mountCommand.c_str()) != 0) GTEST_SKIP() << "loop mounts are refused here";
  std::filesystem::create_directories(point / "DCIM" / "100MEDIA");
  test::writeFile(point / "DCIM" / "100MEDIA" / "DJI_0001.JPG", "x");
  // The three outputs are gathered while the card is mounted and checked only after the unmount,
  // so a failed expectation further down cannot leave the mount behind.
  auto volumes = test::runToolOk("volumes --roots " + test::shellQuote((dir / "media").string()));
  auto disk = test::runToolOk("disk " + test::shellQuote((point / "DCIM").string()) + " --roots " +
                              test::shellQuote((dir / "media").string()));
  auto camera = test::runToolOk("camera " + test::shellQuote(point.string()));
  ::umount2(point.c_str(), MNT_DETACH);
  auto v = test::jsonLines(volumes.out).at(0);
  // The card is looked up by its mount path rather than by position, so the test does not depend
  // on what else is listed.
  bool listed = false;
  for (const auto& volume : v["volumes"])
    if (volume["url"] == point.string()) {
      listed = true;
      EXPECT_EQ(volume["isCard"], true);
    }
  EXPECT_TRUE(listed);
  auto d = test::jsonLines(disk.out).at(0);
  EXPECT_EQ(d["isMounted"], true);
  // The path asked about was the DCIM folder inside the card; the answer is the mount point above
  // it.
  EXPECT_EQ(d["volumeRootPath"], point.string());
  // The kernel hands out whichever loop device is free, so the number after the prefix differs
  // from run to run.
  EXPECT_TRUE(d["deviceID"].get<std::string>().starts_with("disk:loop")) << d.dump();
  EXPECT_EQ(test::jsonLines(camera.out).at(0)["preset"], "dji");
}

}  // namespace
}  // namespace vessik
