/*
 * Exercises the file-writing functions on real files in temporary folders, checking both what ends
 * up on disk and which sync calls were made. Sync behaviour is observed by putting a counting,
 * failing or recording FileOps in place through ScopedFileOps for the length of a block, so the
 * functions under test are called exactly as elsewhere. Failures are mostly checked by the errno
 * value carried in std::system_error. The later tests pin down ownership: a copy makes a new file,
 * and only the identity it returned permits rewriting or deleting that file.
 */
#include "engine/backup/store/file_writing.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "backup/store/file_fixtures.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

// Fails every full sync with EIO without touching the descriptor; other operations keep the
// FileOps behaviour. The count lets a test tell one attempt from a retry.
class FailingSyncs : public FileOps {
 public:
  int fullSync(int) override {
    ++calls;
    errno = EIO;
    return -1;
  }
  int calls = 0;
};

}  // namespace

TEST(FileWriting, FullSyncGoesThroughTheSeamAndIsNotRetried) {
  test::TempDir dir;
  test::writeFile(dir / "clip", "content");
  {
    CountingFileOps ops;
    // Declared after ops, so it is destroyed first and never outlives the object it refers to. The
    // inner block ends this override before the next one begins.
    ScopedFileOps scope(ops);
    int fd = ::open((dir / "clip").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The free function, not a member of ops; the count of 1 below shows that the call reached
    // ops.
    fullSync(fd);
    ::close(fd);
    EXPECT_EQ(ops.syncs.load(), 1);
  }
  {
    FailingSyncs ops;
    ScopedFileOps scope(ops);
    int fd = ::open((dir / "clip").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    try {
      fullSync(fd);
      ADD_FAILURE() << "a failed sync was reported as done";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EIO);
    }
    ::close(fd);
    EXPECT_EQ(ops.calls, 1) << "a failed sync is not retried";
  }
}

TEST(FileWriting, SyncingFileSystemsSyncsEachDriveOnceThroughItsFirstFile) {
  // Two file systems without mounting anything: the test folder's and the shared-memory one.
  test::TempDir dir;
  const fs::path other = "/dev/shm";
  struct stat here {
  }, there{};
  // The device numbers are compared only once both stat calls have succeeded.
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "needs a second file system at " << other;
  }
  // mkdtemp replaces the X's in place, so the string must be writable and the folder's path is
  // read from it after the call.
  std::string pattern = (other / "vessik-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path shared = pattern;
  // Removes the shared-memory folder through a destructor, so it also goes when an ASSERT returns
  // from the test early.
  struct Remove {
    fs::path path;
    ~Remove() { fs::remove_all(path); }
  } removeShared{shared};
  std::vector<int> fds;
  // The order matters: a, b and d share one drive and c is on the other. Having d after c checks
  // that a drive is remembered even when another came in between.
  for (const fs::path& file : {dir / "a", dir / "b", shared / "c", dir / "d"}) {
    test::writeFile(file, "x");
    fds.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fds.back(), 0);
  }

  struct Recording : FileOps {
    int syncFileSystem(int fd) override {
      synced.push_back(fd);
      // The comma expression sets errno and then yields -1. The default failOn of -1 matches no
      // open descriptor, so every call goes on to the real sync.
      return fd == failOn ? (errno = EIO, -1) : FileOps::syncFileSystem(fd);
    }
    std::vector<int> synced;
    int failOn = -1;
  };
  {
    Recording ops;
    ScopedFileOps scope(ops);
    syncFileSystems(fds, "the batch");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(ops.synced, (std::vector<int>{fds[0], fds[2]}))
        << "one sync a drive, none missed, through the first file opened there";
  }
  {
    Recording ops;
    // Fails the first of the two drives, so carrying on would show up as fds[2] in the record and
    // a retry as a second fds[0].
    ops.failOn = fds[0];
    ScopedFileOps scope(ops);
    try {
      syncFileSystems(fds, "the batch");
      ADD_FAILURE() << "a failed sync was reported as done";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EIO);
      EXPECT_NE(std::string(e.what()).find("cannot sync the batch to its drive"),
                std::string::npos);
    }
    EXPECT_EQ(ops.synced, std::vector<int>{fds[0]}) << "nothing after a failure, nothing again";
  }
  for (int fd : fds) ::close(fd);
}

TEST(FileWriting, WriteDataAtomicallyCreatesFoldersAndFailsWithoutHarm) {
  test::TempDir dir;
  writeDataAtomically("one", dir / "a/b/file.json");
  EXPECT_EQ(test::readFile(dir / "a/b/file.json"), "one");
  writeDataAtomically("two", dir / "a/b/file.json");
  EXPECT_EQ(test::readFile(dir / "a/b/file.json"), "two");

  test::writeFile(dir / "blocker", "kept");
  // "blocker" is a regular file, so no folder can be made beneath it.
  EXPECT_THROW(writeDataAtomically("x", dir / "blocker/inner/file.json"), fs::filesystem_error);
  EXPECT_EQ(test::readFile(dir / "blocker"), "kept");
}

TEST(FileWriting, CopyFileInChunksCopiesHashesAndSyncsWhateverTheChunkSize) {
  test::TempDir dir;
  struct Case {
    std::size_t size;
    std::int64_t chunk;
    int chunks;  // afterChunk calls
  };
  // The last chunk may be short: 10 bytes by 3 go as 3, 3, 3 and 1, hence four calls. An empty
  // file gives no calls but is still synced once. A chunk size of 0 must still make progress, here
  // one byte at a time for 5 calls.
  for (Case c : {Case{0, 4096, 0}, Case{1, 4096, 1}, Case{8192, 4096, 2}, Case{8193, 4096, 3},
                 Case{10, 3, 4}, Case{5, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes in chunks of " << c.chunk);
    const std::string content = test::patterned(c.size);
    test::writeFile(dir / "from", content);
    // The copy refuses an existing target, so the previous case's file has to go first; on the
    // first pass there is nothing to remove and that is no error.
    fs::remove(dir / "to");
    CountingFileOps ops;
    ScopedFileOps scope(ops);
    Sha256 digest;
    std::vector<std::int64_t> written;
    copyFileInChunks(dir / "from", dir / "to", c.chunk, &digest,
                     [&](std::int64_t n) { written.push_back(n); });
    EXPECT_EQ(test::readFile(dir / "to"), content);
    EXPECT_EQ(hexString(digest.finish()), sha256Hex(content));
    EXPECT_EQ(ops.syncs.load(), 1);
    ASSERT_EQ(static_cast<int>(written.size()), c.chunks);
    if (!written.empty()) {
      // afterChunk receives the running total, not the size of the chunk, so the last value equals
      // the file size.
      EXPECT_EQ(written.back(), static_cast<std::int64_t>(c.size));
    }
  }
}

TEST(FileWriting, CopyFileInChunksThrowsOpenSyncAndChunkErrors) {
  test::TempDir dir;
  // A missing source: the target is still created (empty), then the open error is thrown.
  try {
    copyFileInChunks(dir / "missing", dir / "to", 4096);
    ADD_FAILURE() << "copied a missing file";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
  EXPECT_TRUE(fs::exists(dir / "to"));
  EXPECT_EQ(fs::file_size(dir / "to"), 0u);

  test::writeFile(dir / "from", test::patterned(100));
  // A target whose folder is a file.
  test::writeFile(dir / "blocker", "x");
  EXPECT_THROW(copyFileInChunks(dir / "from", dir / "blocker/to", 4096), std::system_error);

  {
    // The missing-source attempt left an empty "to", which would make this copy fail with EEXIST
    // before it reached the sync.
    fs::remove(dir / "to");
    FailingSyncs ops;
    ScopedFileOps scope(ops);
    try {
      copyFileInChunks(dir / "from", dir / "to", 4096);
      ADD_FAILURE() << "a failed sync was reported as done";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EIO);
    }
  }

  // What afterChunk throws ends the copy at that chunk.
  struct Pulled {};
  int calls = 0;
  fs::remove(dir / "to");
  // The second call throws after two chunks of 10, so 20 of the 100 bytes are on file: each chunk
  // is written before its callback, and the partial file stays. Pulled reaches the caller
  // unchanged.
  EXPECT_THROW(copyFileInChunks(dir / "from", dir / "to", 10, nullptr,
                                [&](std::int64_t) {
                                  if (++calls == 2) throw Pulled{};
                                }),
               Pulled);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(fs::file_size(dir / "to"), 20u);
}

TEST(FileWriting, CopyFileInChunksMakesANewFileOnlyAndLeavesWhateverHoldsTheName) {
  test::TempDir dir;
  test::writeFile(dir / "from", "new bytes");
  test::writeFile(dir / "elsewhere", "precious");
  test::writeFile(dir / "theirs", "another job's partial file");
  fs::create_symlink(dir / "elsewhere", dir / "linked");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_hard_link(dir / "elsewhere", dir / "shared");
  fs::create_directory(dir / "folder");
  for (const char* target : {"theirs", "linked", "dangling", "shared", "folder"}) {
    SCOPED_TRACE(target);
    const auto before = identityAt(dir / target);
    // Both functions have the same type, so one list can hold them. A call through a pointer has
    // no default arguments, which is why the digest and callback are spelled out.
    for (const auto& copy : {copyFileInChunks, writeFileInChunks}) {
      try {
        copy(dir / "from", dir / target, 4096, nullptr, {});
        ADD_FAILURE() << "wrote over what lay at the name";
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EEXIST);
      }
    }
    EXPECT_EQ(identityAt(dir / target), before);
  }
  EXPECT_EQ(test::readFile(dir / "theirs"), "another job's partial file");
  // Covers both "linked" and "shared", which lead to this same file.
  EXPECT_EQ(test::readFile(dir / "elsewhere"), "precious");
  EXPECT_TRUE(fs::is_symlink(dir / "linked"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  // Following the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(FileWriting, CopyAgainWritesOnlyTheFileTheJobMadeAndRemoveOwnFileDeletesOnlyIt) {
  test::TempDir dir;
  test::writeFile(dir / "from", "the source's bytes");
  const FileIdentity own = copyFileInChunks(dir / "from", dir / "partial", 4096);
  EXPECT_EQ(identityAt(dir / "partial"), own);
  // Longer than the source, so a rewrite that failed to cut the file to length would leave a tail
  // behind.
  test::writeFile(dir / "partial", "damaged on the way, and longer than the source");
  copyAgainInChunks(dir / "from", dir / "partial", own, 4096);
  EXPECT_EQ(test::readFile(dir / "partial"), "the source's bytes");
  // The same identity shows that the file was rewritten in place, not replaced by a new one.
  EXPECT_EQ(identityAt(dir / "partial"), own);

  // Another job's file took the name (ours was deleted): neither written nor deleted.
  fs::remove(dir / "partial");
  test::writeFile(dir / "partial", "theirs");
  try {
    copyAgainInChunks(dir / "from", dir / "partial", own, 4096);
    ADD_FAILURE() << "wrote into another job's file";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ESTALE);
  }
  // False means another file holds the name and was left there; true means the name is free
  // afterwards, whether or not there was something to delete.
  EXPECT_FALSE(removeOwnFile(dir / "partial", own));
  EXPECT_EQ(test::readFile(dir / "partial"), "theirs");
  EXPECT_TRUE(removeOwnFile(dir / "partial", *identityAt(dir / "partial")));
  EXPECT_FALSE(fs::exists(dir / "partial"));
  EXPECT_TRUE(removeOwnFile(dir / "partial", own));  // nothing there: gone already
}

TEST(FileWriting, DamageFirstByteInvertsItAndLeavesEmptyOrMissingFilesAlone) {
  test::TempDir dir;
  test::writeFile(dir / "photo", std::string("\x0f\x01\x02", 3));
  damageFirstByte(dir / "photo");
  // Inverting all bits turns 0x0f into 0xf0; the other bytes and the length stay as they were.
  EXPECT_EQ(test::readFile(dir / "photo"), std::string("\xf0\x01\x02", 3));
  test::writeFile(dir / "empty", "");
  damageFirstByte(dir / "empty");
  EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
  damageFirstByte(dir / "missing");
  EXPECT_FALSE(fs::exists(dir / "missing"));
}
