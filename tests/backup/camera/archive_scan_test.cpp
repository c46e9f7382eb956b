/*
 * Checks the scan that counts the media files in an existing archive folder and tells how its
 * dated folders are laid out. The cases build real trees in temporary directories through build
 * and call the counting and layout functions directly, then go on to the engine, the JSON form and
 * the command-line tool. The engine needs a volume inspector and a date provider, so Volumes and
 * NoDates fill those places with fixed answers, plus one set of unmounted folders that a test can
 * change after the engine is built.
 */
#include "engine/backup/camera/archive_scan.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/backup/records/destination.hpp"
#include "engine/backup/sources/capture_date_provider.hpp"
#include "engine/backup/sources/volume_inspector.hpp"
#include "engine/vessik_engine.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;
using Layout = ArchiveScan::Layout;

namespace {

struct Volumes : VolumeInspector {
  std::set<fs::path> unmounted;
  bool isMounted(const fs::path& folder) const override {
    // Paths are compared as written, so the one put in the set must equal the one handed to the
    // engine. A folder that does not exist reads as unmounted without being listed.
    return !unmounted.count(folder) && fs::is_directory(folder);
  }
  std::optional<std::string> deviceID(const fs::path&) const override { return {}; }
  std::optional<std::int64_t> freeBytes(const fs::path&) const override { return {}; }
  bool isInternal(const fs::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const fs::path&) const override { return {}; }
};

// Answers nothing, so a layout the engine reports with this in place comes from folder names, not
// from capture dates.
struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const fs::path&) const override { return {}; }
  std::optional<std::string> place(const fs::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const fs::path&) const override { return {}; }
};

// Paths ending in "/" are folders, others small files.
void build(const fs::path& root, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // File entries may name folders that no earlier entry made, so this relies on writeFile
    // creating the parents. A second call on the same root adds to the tree.
    if (path.ends_with("/")) {
      fs::create_directories(root / path);
    } else {
      test::writeFile(root / path, "x");
    }
  }
}

}  // namespace

TEST(ArchiveScan, CountsMediaByExtensionAndLeavesOutWhatIsNotABackedUpFile) {
  test::TempDir dir;
  build(dir.path(), {
                        "IMG_0001.JPG",               // counts: capitals
                        "2024/2024-05-17/C0001.mp4",  // counts
                        "a/b/c/d/e/DSC_0001.NEF",     // counts: any depth
                        "x.jpg/inside.wav",           // the folder does not, its file does
                        "2024/2024-05-17/C0002.MP4.vessik-partial",
                        "vessik-manifest.json",
                        "2024/vessik-manifest.json",
                        "notes.txt",
                        "noextension",
                        ".hidden.jpg",
                        ".thumbs/a.jpg",
                        "Trip.photoslibrary/originals/a.heic",  // a package is one entry
                        "Edit.FCPBUNDLE/media/b.mov",
                    });
  // Following the links would count files twice: the total would be 5 with one of them followed
  // and 6 with both, since "a" holds DSC_0001.NEF.
  fs::create_symlink(dir / "IMG_0001.JPG", dir / "link.jpg");
  fs::create_directory_symlink(dir / "a", dir / "linked-folder");
  EXPECT_EQ(ArchiveScan::countMedia(dir.path()), 4);
  // A missing path or a plain file as the root gives 0, not an exception.
  EXPECT_EQ(ArchiveScan::countMedia(dir / "missing"), 0);
  EXPECT_EQ(ArchiveScan::countMedia(dir / "notes.txt"), 0);
  // The folder itself may be reached through a link.
  EXPECT_EQ(ArchiveScan::countMedia(dir / "linked-folder"), 1);
}

TEST(ArchiveScan, CountStopsAtTwoHundredThousand) {
  // 200,001 empty files, on a memory file system where there is one: creating them is the cost.
  std::string pattern = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0
                            ? "/dev/shm/vessik-test-XXXXXX"
                            : (fs::temp_directory_path() / "vessik-test-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so the string must be writable, and dir may
  // take its path only after this call.
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  // The ASSERT macros return from the test early, so a destructor removes the tree. The error_code
  // form keeps a failed removal from throwing there, which would end the program.
  struct Remover {
    fs::path path;
    ~Remover() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } dir{pattern};
  for (int folder = 0; folder < 5; ++folder) {
    fs::path sub = dir.path / fmt::format("{}", folder);
    fs::create_directory(sub);
    // Four folders of 40,001 files and a last one of 39,997 make 160,004 + 39,997 = 200,001, one
    // more than the limit.
    for (int i = 0; i < 40'001 - (folder == 4 ? 4 : 0); ++i) {
      int fd = ::open((sub / fmt::format("{}.jpg", i)).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
  }
  EXPECT_EQ(ArchiveScan::countMedia(dir.path), ArchiveScan::countLimit);  // 200,001 there
  // Two files have to go: after one removal exactly 200,000 are left, which reads the same as a
  // capped count. With 199,999 left the true number shows.
  fs::remove(dir.path / "0/0.jpg");
  fs::remove(dir.path / "0/1.jpg");
  EXPECT_EQ(ArchiveScan::countMedia(dir.path), ArchiveScan::countLimit - 1);
}

// The shape with the highest count wins; on a tie month goes before day and day before camera. In
// the row where a camera folder counts once, GoPro holds two months but adds one to the camera
// count, so the day folders win 2 to 1.
TEST(ArchiveScan, LayoutsTable) {
  struct Case {
    const char* name;
    std::vector<std::string> folders;
    Layout expected;
  } cases[] = {
      {"by month", {"2024/2024-05-May/", "2024/2024-06-June/"}, Layout::byMonth},
      {"by day", {"2024/2024-05-17/", "2023/2023-12-31/"}, Layout::byDay},
      {"by camera", {"2024/Canon EOS R5/2024-05/", "2024/Canon EOS R5/2024-06/"}, Layout::byCamera},
      {"month and day tie", {"2024/2024-05-May/", "2024/2024-05-17/"}, Layout::byMonth},
      {"day and camera tie", {"2024/2024-05-17/", "2024/GoPro/2024-05/"}, Layout::byDay},
      {"camera wins by count",
       {"2024/2024-05-17/", "2024/GoPro/2024-05/", "2024/Sony/2024-06/"},
       Layout::byCamera},
      {"a camera folder counts once",
       {"2024/GoPro/2024-05/", "2024/GoPro/2024-06/", "2024/2024-05-17/", "2023/2023-05-17/"},
       Layout::byDay},
      {"month and day at the top level", {"2024-05-May/", "2024-05-17/"}, Layout::other},
      {"folder of neither shape", {"2024/Holiday/pictures/"}, Layout::other},
      {"five-digit year", {"20245/20245-05-17/", "20245/2024-05-17/"}, Layout::other},
      {"month name with an accent", {"2024/2024-02-F\xc3\xa9vrier/"}, Layout::other},
      {"hidden year folder", {".2024/2024-05-17/"}, Layout::other},
      {"empty", {}, Layout::other},
  };
  for (const Case& c : cases) {
    // A new directory for each row keeps the folders of one row from counting in the next.
    test::TempDir dir;
    build(dir.path(), c.folders);
    EXPECT_EQ(toString(ArchiveScan::detectLayout(dir.path())), std::string(toString(c.expected)))
        << c.name;
  }
  // Files named like folders are not looked at.
  test::TempDir dir;
  // Without a trailing slash build makes 2024-05-17 a file, so the year folder holds no day
  // folder.
  build(dir.path(), {"2024/2024-05-17", "2024/2024-06-18.jpg"});
  fs::create_directory_symlink(dir / "2024", dir / "2025");
  EXPECT_EQ(ArchiveScan::detectLayout(dir.path()), Layout::other);
}

TEST(ArchiveScan, EngineScanNeedsAMountedFolderWithMedia) {
  test::TempDir dir, journal;
  // The test keeps its own pointer to the inspector, so a folder added to the set later is seen by
  // the engine already built.
  auto volumes = std::make_shared<Volumes>();
  VessikEngine engine(volumes, std::make_shared<NoDates>(), journal.path());
  Destination copy{1, "Archive", dir.path()};

  // The partial file brings a day-shaped folder into being, but no media is counted, so the engine
  // gives no result at all, not a count of 0 with a layout.
  build(dir.path(), {"vessik-manifest.json", "2024/2024-05-17/C0001.MP4.vessik-partial"});
  EXPECT_EQ(engine.scanArchive(copy), std::nullopt);

  build(dir.path(), {"2024/2024-05-17/C0002.MP4", "2024/2024-05-17/IMG_1.HEIC"});
  EXPECT_EQ(engine.scanArchive(copy), (ArchiveScan{2, Layout::byDay}));

  // The two media files are still on disk; only the inspector's answer changes.
  volumes->unmounted.insert(dir.path());
  EXPECT_EQ(engine.scanArchive(copy), std::nullopt);
  EXPECT_EQ(engine.scanArchive(Destination{2, "Gone", dir / "missing"}), std::nullopt);
}

TEST(ArchiveScan, Json) {
  ArchiveScan scan{1234, Layout::byCamera};
  json::Value value = toJson(scan);
  EXPECT_EQ(json::writeCompact(value), R"({"files":1234,"layout":"byCamera"})");
  EXPECT_EQ(archiveScanFromJson(value), scan);
  for (const char* layout : {"byMonth", "byDay", "byCamera", "other"}) {
    EXPECT_EQ(toString(archiveScanFromJson({{"files", 1}, {"layout", layout}}).layout),
              std::string(layout));
  }
  // Caught by hand because the kind matters as well as the type: a string that names no layout is
  // corrupted data.
  try {
    archiveScanFromJson({{"files", 1}, {"layout", "byYear"}});
    FAIL() << "unknown layout accepted";
  } catch (const json::DecodeError& e) {
    EXPECT_EQ(e.kind, json::DecodeError::Kind::dataCorrupted);
  }
  EXPECT_THROW(archiveScanFromJson({{"layout", "other"}}), json::DecodeError);
  EXPECT_THROW(archiveScanFromJson({{"files", 1}}), json::DecodeError);
}

TEST(ArchiveScan, CommandPrintsTheScanOrNone) {
  test::TempDir dir;
  build(dir.path(), {"archive/2024/2024-05-May/IMG_1.JPG", "archive/2024/2024-06-June/IMG_2.JPG",
                     "empty/notes.txt"});
  EXPECT_EQ(test::runToolOk("scan " + test::shellQuote((dir / "archive").string())).out,
            "{\"files\":2,\"layout\":\"byMonth\"}\n");
  // A folder without media and a missing folder both print none. Leaving out the argument is a
  // usage error with status 2.
  EXPECT_EQ(test::runToolOk("scan " + test::shellQuote((dir / "empty").string())).out, "none\n");
  EXPECT_EQ(test::runToolOk("scan " + test::shellQuote((dir / "missing").string())).out, "none\n");
  EXPECT_EQ(test::runTool("scan").status, 2);
}
