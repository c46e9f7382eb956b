/*
 * Checks that opening files and making folders below a held root descriptor refuses symbolic
 * links, upward names and absolute paths. Each case builds a fresh drive with a canary folder
 * beside it, may swap one part of the drive for a link, makes the call, and compares the result
 * and the canary's hash. The whole table runs once for each of the two lookup methods, which have
 * to agree on the error codes.
 */
#include "engine/core/beneath.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// Runs each case twice: with the kernel's one-call lookup and walking part by part, as where the
// kernel refuses the call.
class BothBeneathWalks {
 public:
  template <typename Work>
  static void run(Work work) {
    for (const bool byParts : {false, true}) {
      SCOPED_TRACE(byParts ? "by parts" : "kernel");
      walkBeneathByPartsForTests(byParts);
      work();
    }
    // Puts the kernel's lookup back, as the switch is global and would otherwise carry over into
    // later tests in the same process.
    walkBeneathByPartsForTests(false);
  }
};

// A drive with real folders A/2026/05 holding a photo, and a canary folder beside it holding a
// file of the same name.
struct DriveBesideCanary {
  // Declared first because root and canary are built from it; it is also destroyed last, after the
  // destructor has closed fd.
  test::TempDir dir;
  fs::path root = dir / "drive";
  fs::path canary = dir / "canary";
  int fd = -1;
  std::string canaryBefore;

  DriveBesideCanary() {
    test::writeFile(root / "A/2026/05/x.jpg", "photo");
    test::writeFile(canary / "05/x.jpg", "private");
    test::writeFile(canary / "x.jpg", "private");
    fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Taken once the canary is complete, so a later difference means that a call reached outside
    // the drive.
    canaryBefore = test::treeHash(canary);
  }
  ~DriveBesideCanary() { ::close(fd); }
  // Replaces the folder or file at rel with a link to target.
  void link(const std::string& rel, const fs::path& target) {
    // A link can't be made over an existing name, so the file or the folder with all it holds goes
    // first.
    fs::remove_all(root / rel);
    fs::create_directory_symlink(target, root / rel);
  }
  bool canaryUntouched() const { return test::treeHash(canary) == canaryBefore; }
};

// Turns the result of an open into 0 or its errno, closing a good handle. It has to wrap the open
// directly, before another call can change errno.
int openError(int fd) {
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  return errno;
}

}  // namespace

TEST(Beneath, APathWithALinkAnywhereOnTheWayIsRefusedAndTheLinkNamed) {
  struct Case {
    const char* what;
    const char* linked;  // the part made a link, "" for none
    const char* target;  // below the test's folder
    const char* open;
    int flags;
    int error;
    const char* named;
  };
  // A link is refused even if it stays inside the drive: with A/2026 leading to drive/A,
  // A/2026/2026/05/x.jpg would reach the photo, yet ELOOP is expected. O_PATH gets no exception
  // for a link in the last part. The EXDEV rows are refused for their spelling, so no link is
  // named.
  const std::vector<Case> cases = {
      {"real folders", "", "", "A/2026/05/x.jpg", O_RDONLY, 0, ""},
      {"the root itself", "", "", "", O_PATH | O_DIRECTORY, 0, ""},
      {"a folder at the top", "A", "canary", "A/2026/05/x.jpg", O_RDONLY, ELOOP, "A"},
      {"a folder in the middle", "A/2026", "canary", "A/2026/05/x.jpg", O_RDONLY, ELOOP, "A/2026"},
      {"the file's folder", "A/2026/05", "canary/05", "A/2026/05/x.jpg", O_RDONLY, ELOOP,
       "A/2026/05"},
      {"a link inside the drive", "A/2026", "drive/A", "A/2026/2026/05/x.jpg", O_RDONLY, ELOOP,
       "A/2026"},
      {"the file itself", "A/2026/05/x.jpg", "canary/x.jpg", "A/2026/05/x.jpg", O_RDONLY, ELOOP,
       "A/2026/05/x.jpg"},
      {"the file itself, held", "A/2026/05/x.jpg", "canary/x.jpg", "A/2026/05/x.jpg", O_PATH, ELOOP,
       "A/2026/05/x.jpg"},
      {"the folder, held", "A/2026/05", "canary/05", "A/2026/05", O_PATH | O_DIRECTORY, ELOOP,
       "A/2026/05"},
      {"a new file in a linked folder", "A/2026", "canary", "A/2026/05/new.jpg",
       O_WRONLY | O_CREAT | O_EXCL, ELOOP, "A/2026"},
      {"a name leading up", "", "", "A/../../canary/x.jpg", O_RDONLY, EXDEV, ""},
      {"a path from the top", "", "", "/etc/hostname", O_RDONLY, EXDEV, ""},
      {"an empty part", "", "", "A//2026", O_PATH, EXDEV, ""},
      {"a missing file", "", "", "A/2026/05/none.jpg", O_RDONLY, ENOENT, ""},
      {"a file as a folder", "", "", "A/2026/05/x.jpg/y", O_RDONLY, ENOTDIR, ""},
  };
  BothBeneathWalks::run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      DriveBesideCanary drive;
      if (*c.linked) drive.link(c.linked, drive.dir / c.target);
      EXPECT_EQ(openError(openBeneath(drive.fd, c.open, c.flags, 0644)), c.error);
      // Expects the path up to and including the first link, or an empty text when the failure has
      // another cause, such as ENOENT.
      EXPECT_EQ(linkOnTheWay(drive.fd, c.open), c.named);
      EXPECT_TRUE(drive.canaryUntouched());
    }
  });
}

TEST(Beneath, MakingFoldersMakesEachMissingOneAndNeverGoesThroughALink) {
  struct Case {
    const char* what;
    const char* linked;
    const char* make;
    int error;
    const char* made;  // a folder that then stands on the drive
  };
  // A/../canary would lead to a folder inside the drive, yet it is refused with EXDEV: an upward
  // part is not resolved at all. In the linked rows a call that followed the link could make
  // 06/day in the canary, which its hash would show.
  const std::vector<Case> cases = {
      {"all there", "", "A/2026/05", 0, "A/2026/05"},
      {"some missing", "", "A/2026/06/day", 0, "A/2026/06/day"},
      {"all missing", "", "B/2027", 0, "B/2027"},
      {"a linked folder on the way", "A/2026", "A/2026/06/day", ELOOP, ""},
      {"a linked folder at the end", "A/2026/05", "A/2026/05", ELOOP, ""},
      {"a file in the way", "", "A/2026/05/x.jpg/day", ENOTDIR, ""},
      {"a name leading up", "", "A/../canary", EXDEV, ""},
  };
  BothBeneathWalks::run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      DriveBesideCanary drive;
      if (*c.linked) drive.link(c.linked, drive.canary);
      const int fd = makeFoldersBeneath(drive.fd, c.make);
      // Kept at once, since the calls below may overwrite errno.
      const int error = fd < 0 ? errno : 0;
      if (fd >= 0) {
        // The handle is on the folder made, on the drive.
        struct stat held {};
        struct stat there {};
        ASSERT_EQ(::fstat(fd, &held), 0);
        ASSERT_EQ(::stat((drive.root / c.make).c_str(), &there), 0);
        // Equal inode numbers show that the handle is on the folder the path names, not on a
        // parent or the root.
        EXPECT_EQ(held.st_ino, there.st_ino);
        ::close(fd);
      }
      EXPECT_EQ(error, c.error);
      if (*c.made) {
        // symlink_status doesn't follow a link in the last part, so a link to a folder would fail
        // here.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(drive.root / c.made)));
      }
      EXPECT_TRUE(drive.canaryUntouched());
    }
  });
}
