#include "engine/core/held_folders.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "engine/core/anchored_folder.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

TEST(HeldFolders, EachNewFileLandsInTheFolderHeldOnTheAnchoredDriveUntilItIsLetGo) {
  // A file is made in copy/held, then the folders change under the handles: where the next file
  // lands with the handle still held, whether the path still leads to it, and where a file lands
  // once the handles are let go (as after a batch).
  struct Case {
    const char* change;
    std::function<void(const fs::path& dir)> apply;
    fs::path heldLandsIn;
    bool stillAt;
    fs::path afterLandsIn;
  };
  const std::vector<Case> cases = {
      {"nothing", [](const fs::path&) {}, "copy/held", true, "copy/held"},
      {"the folder removed", [](const fs::path& dir) { fs::remove_all(dir / "copy/held"); },
       "copy/held", true, "copy/held"},
      {"the folder replaced",
       [](const fs::path& dir) {
         fs::rename(dir / "copy/held", dir / "away");
         fs::create_directories(dir / "copy/held");
       },
       "away", false, "copy/held"},
      {"the root replaced",
       [](const fs::path& dir) {
         fs::rename(dir / "copy", dir / "copy-gone");
         fs::create_directories(dir / "copy/held");
       },
       "copy-gone/held", false, "copy-gone/held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    test::TempDir dir;
    fs::create_directories(dir / "copy/held");
    const AnchoredFolder root(dir / "copy");
    HeldFolders folders(&root);
    const fs::path folder = dir / "copy/held";
    const auto make = [&](const char* name) {
      const int fd = folders.createFile(folder / name, O_RDWR);
      const int error = fd < 0 ? errno : 0;
      if (fd >= 0) ::close(fd);
      return error;
    };
    ASSERT_EQ(make("first"), 0);
    c.apply(dir.path());
    ASSERT_EQ(make("held"), 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / c.heldLandsIn / "held"));
    EXPECT_EQ(folders.stillAt(folder.native()), c.stillAt);
    folders.clear();
    EXPECT_FALSE(folders.stillAt(folder.native())) << "nothing held";
    ASSERT_EQ(make("after"), 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / c.afterLandsIn / "after"));
    EXPECT_EQ(make("after"), EEXIST);
  }
}

TEST(HeldFolders, ANewFileIsNeverMadeThroughALinkedFolderBelowTheRoot) {
  // The drive copy holds A/2026; one of its folders is a link to a canary folder beside the drive.
  for (const char* linked : {"A", "A/2026"}) {
    for (const bool folderThere : {true, false}) {
      SCOPED_TRACE(std::string(linked) + (folderThere ? ", the folder there" : ", to be made"));
      test::TempDir dir;
      fs::create_directories(dir / "copy/A/2026");
      test::writeFile(dir / "canary/2026/keep.txt", "keep");
      test::writeFile(dir / "canary/keep.txt", "keep");
      const std::string before = test::treeHash(dir / "canary");
      fs::remove_all(dir / "copy" / linked);
      fs::create_directory_symlink(dir / "canary", dir / "copy" / linked);
      const AnchoredFolder root(dir / "copy");
      HeldFolders folders(&root);
      const fs::path folder = dir / "copy/A/2026" / (folderThere ? "" : "05");
      errno = 0;
      EXPECT_EQ(folders.createFile((folder / "x.jpg").lexically_normal(), O_RDWR), -1);
      EXPECT_EQ(errno, ELOOP);
      EXPECT_EQ(folders.open(folder.parent_path().native()), -1);
      EXPECT_EQ(test::treeHash(dir / "canary"), before);
    }
  }
}
