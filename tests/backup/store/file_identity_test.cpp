#include "engine/backup/store/file_identity.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "backup/store/file_fixtures.hpp"
#include "engine/backup/store/file_writing.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// Files written in a test folder here and, where the shared-memory file system (kept in memory,
// with no generation) takes one, a file there, each open for reading (the shared one last); all
// closed, and the shared one removed, at the end.
struct OpenTestFiles {
  test::TempDir dir;
  std::string shared = "/dev/shm/vessik-test-XXXXXX";
  bool sharedMade = false;
  std::vector<int> fds;

  explicit OpenTestFiles(std::initializer_list<const char*> names) {
    std::vector<fs::path> files;
    for (const char* name : names) {
      files.push_back(dir / name);
      test::writeFile(files.back(), "content");
    }
    if (const int made = ::mkstemp(shared.data()); made >= 0) {
      ::close(made);
      sharedMade = true;
      files.push_back(shared);
    }
    for (const fs::path& file : files) fds.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  }
  ~OpenTestFiles() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
    if (sharedMade) ::unlink(shared.c_str());
  }
  OpenTestFiles(const OpenTestFiles&) = delete;
  OpenTestFiles& operator=(const OpenTestFiles&) = delete;

  bool allOpen() const {
    return std::all_of(fds.begin(), fds.end(), [](int fd) { return fd >= 0; });
  }
};

}  // namespace

TEST(FileIdentities, SizeAndDateNeverFail) {
  test::TempDir dir;
  EXPECT_EQ(fileSize(dir / "missing"), 0);
  EXPECT_EQ(fileModificationDate(dir / "missing"), Date{0});

  test::writeFile(dir / "clip", test::patterned(1234));
  test::setModificationTime(dir / "clip", 1714731300.5);
  EXPECT_EQ(fileSize(dir / "clip"), 1234);
  EXPECT_NEAR(fileModificationDate(dir / "clip").secondsSince1970, 1714731300.5, 1e-6);

  // A link is measured itself, not what it leads to.
  fs::create_symlink("clip", dir / "link");
  EXPECT_EQ(fileSize(dir / "link"), 4);
}

TEST(FileIdentities, FileSystemFactsAreLearntOnceAndHeldOfTheirOwnFileSystemAlone) {
  // Files here and on the shared-memory file system (kept in memory, with no generation), each
  // looked at twice with the facts kept: the same identities as asked each time, only a file
  // system that refused is known to refuse, and only the one kept in memory is said to be.
  const OpenTestFiles opened({"a", "b"});
  ASSERT_TRUE(opened.allOpen());
  const std::vector<int>& fds = opened.fds;
  FileSystemFacts facts;
  for (int round = 0; round < 2; ++round) {
    for (int fd : fds) EXPECT_EQ(identityOf(fd, &facts), identityOf(fd));
  }
  for (int fd : fds) {
    const FileIdentity asked = identityOf(fd);
    EXPECT_EQ(facts.refusesGeneration(asked.device), asked.generation == 0);
  }
  if (opened.sharedMade) {
    const int fd = fds.back();
    const std::uint64_t device = identityOf(fd).device;
    EXPECT_TRUE(facts.inMemory(fd, device));
    EXPECT_TRUE(facts.inMemory(fd, device)) << "as learnt";
    EXPECT_FALSE(facts.refusesGeneration(device + 1));
  }
  // A file system that keeps generations (the test folder's, where it does) is on a drive.
  if (const FileIdentity here = identityOf(fds[0]); here.generation != 0) {
    EXPECT_FALSE(facts.inMemory(fds[0], here.device));
  }
  // A refusal known of another file system leaves this one asked.
  FileSystemFacts elsewhere;
  elsewhere.noteGenerationRefused(identityOf(fds[0]).device + 1);
  EXPECT_EQ(identityOf(fds[0], &elsewhere), identityOf(fds[0]));
}

TEST(FileIdentities, AnIdentityTakenWithItsHandleIsTheIdentityAskedAlone) {
  // Files here (a drive's file system, which may keep generations) and on the shared-memory one
  // (none), each asked three times with the facts kept: the identity the journal keeps is the one
  // asked alone, generation included, whether or not it was taken from the handle; a file
  // system whose generation is taken as refused keeps none.
  const OpenTestFiles opened({"a", "b", "c"});
  ASSERT_TRUE(opened.allOpen());
  const std::vector<int>& fds = opened.fds;
  FileSystemFacts facts;
  for (int round = 0; round < 3; ++round) {
    for (int fd : fds) {
      FileSystemHandle handle;
      const FileIdentity alone = identityOf(fd);
      EXPECT_EQ(identityOf(fd, facts, handle), alone);
      EXPECT_EQ(handle, handleOf(fd, alone.device));
    }
  }
  // Where the handle holds the generation (ext4's do), later files were spared the question.
  const FileIdentity here = identityOf(fds[0]);
  const FileSystemHandle hereHandle = handleOf(fds[0], here.device);
  if (here.generation != 0 && hereHandle.type == 1 && hereHandle.size == 8) {
    EXPECT_EQ(facts.handlesHoldGeneration(here.device), std::optional<bool>(true));
  }
  FileSystemFacts refusing;
  refusing.noteGenerationRefused(here.device);
  FileSystemHandle handle;
  EXPECT_EQ(identityOf(fds[0], refusing, handle), identityOf(fds[0], &refusing));
  EXPECT_EQ(identityOf(fds[0], refusing, handle).generation, 0u);
}

// isFileAt answers as comparing identityAt does, with or without a birth time to go by.
TEST(FileIdentities, IsFileAtTellsTheFileTheJobMadeFromAnyOtherAtItsName) {
  test::TempDir dir;
  test::writeFile(dir / "from", "bytes");
  const FileIdentity own = copyFileInChunks(dir / "from", dir / "partial", 4096);
  fs::create_symlink(dir / "partial", dir / "link");
  FileIdentity unborn = own;  // as where the file system tells no birth time
  unborn.birth = 0;
  FileIdentity otherGeneration = unborn;
  otherGeneration.generation = own.generation + 1;
  FileIdentity otherInode = own;
  otherInode.inode = own.inode + 1;
  struct Case {
    const char* name;
    fs::path at;
    FileIdentity identity;
    bool expected;
  };
  const Case cases[] = {
      {"its own file", dir / "partial", own, true},
      {"a link to it", dir / "link", own, false},
      {"nothing there", dir / "none", own, false},
      {"another inode", dir / "partial", otherInode, false},
      {"another generation, no birth time", dir / "partial", otherGeneration, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isFileAt(c.at, c.identity), c.expected) << c.name;
    EXPECT_EQ(isFileAt(c.at, c.identity), identityAt(c.at) == c.identity) << c.name;
  }
  EXPECT_EQ(isFileAt(dir / "partial", unborn), identityAt(dir / "partial") == unborn);

  // Deleted, and another file made at the name: not ours, whatever inode it was given.
  fs::remove(dir / "partial");
  test::writeFile(dir / "partial", "theirs");
  EXPECT_FALSE(isFileAt(dir / "partial", own));
}

// A file's handle, taken through the handle that wrote it, tells the file at a path from any
// other in one call: a link, another name of the same file, a file made at its name since.
TEST(FileIdentities, IsFileAtByItsHandleTellsTheFileWrittenFromAnyOtherAtItsPath) {
  test::TempDir dir;
  const int fd = ::open((dir / "partial").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  FileSystemFacts facts;
  const std::uint64_t device = identityOf(fd).device;
  const FileSystemHandle own = handleOf(fd, device, &facts);
  ::close(fd);
  if (own.empty()) GTEST_SKIP() << "the test folder's file system gives no handles";
  EXPECT_FALSE(facts.refusesHandles(device));
  fs::create_symlink(dir / "partial", dir / "link");
  fs::create_hard_link(dir / "partial", dir / "second name");
  fs::create_directories(dir / "inner");
  test::writeFile(dir / "inner" / "partial", "another file");
  FileSystemHandle otherMount = own;
  ++otherMount.mount;
  FileSystemHandle otherBytes = own;
  otherBytes.bytes[own.size - 1] ^= 1;
  struct Case {
    const char* name;
    fs::path at;
    FileSystemHandle handle;
    bool expected;
  };
  const Case cases[] = {
      {"its own file", dir / "partial", own, true},
      {"another name of it", dir / "second name", own, true},
      {"a link to it", dir / "link", own, false},
      {"nothing there", dir / "none", own, false},
      {"another file", dir / "inner" / "partial", own, false},
      {"on another mount", dir / "partial", otherMount, false},
      {"another file's handle", dir / "partial", otherBytes, false},
      {"no handle", dir / "partial", FileSystemHandle{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isFileAt(c.at, c.handle), c.expected) << c.name;

  // Deleted, and another file made at the name: not ours, whatever inode it was given.
  fs::remove(dir / "partial");
  fs::remove(dir / "second name");
  test::writeFile(dir / "partial", "theirs");
  EXPECT_FALSE(isFileAt(dir / "partial", own));

  // A file system known to refuse handles is not asked.
  FileSystemFacts refusing;
  refusing.noteHandlesRefused(device);
  const int again = ::open((dir / "partial").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(again, 0);
  EXPECT_TRUE(handleOf(again, device, &refusing).empty());
  EXPECT_FALSE(handleOf(again, device).empty());
  ::close(again);
}
