#include "engine/backup/store/file_tools.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"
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

std::string patterned(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

/// Runs work in a child process that has given up root, so permissions apply. nullopt when the
/// machine refuses to switch users.
std::optional<std::string> asUnprivilegedUser(const std::function<std::string()>& work) {
  return test::inChildProcess([] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }, work);
}

// The name of each file whose cache is dropped, in the order asked.
struct DropsByName : CountingFileOps {
  std::mutex mutex;
  std::vector<std::string> names;
  int dropCache(int fd) override {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    std::lock_guard lock(mutex);
    names.push_back(path.filename().string());
    return CountingFileOps::dropCache(fd);
  }
};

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

TEST(FileTools, DigestHexPairsAreTwoLowerCaseDigitsPerByte) {
  Sha256 hash;
  hash.update("abc");
  Sha256Digest digest = hash.finish();
  std::vector<std::string> pairs = digestHexPairs(digest);
  ASSERT_EQ(pairs.size(), 32u);
  std::string joined;
  for (const auto& pair : pairs) {
    EXPECT_EQ(pair.size(), 2u);
    joined += pair;
  }
  EXPECT_EQ(joined, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(joined, hexString(digest));
  EXPECT_EQ(digestHexPairs(Sha256Digest{})[0], "00");
}

TEST(FileTools, Sha256OfFileMatchesTheContentForEveryChunkSize) {
  test::TempDir dir;
  struct Case {
    std::size_t size;
    std::int64_t chunk;
  };
  const std::vector<Case> cases = {
      {0, 4096},
      {0, 0},
      {1, 0},
      {4096, -5},
      {4097, 4097},
      {10000, 4097},
      {4096 * 3, 4096},
      {(1 << 20) + 3, 65536},
      {(1 << 20) + 3, 1 << 22},
  };
  for (const auto& c : cases) {
    std::string content = patterned(c.size);
    fs::path file = dir / ("f" + std::to_string(c.size));
    test::writeFile(file, content);
    EXPECT_EQ(sha256OfFile(file, c.chunk), sha256Hex(content)) << c.size << " by " << c.chunk;
  }
  EXPECT_EQ(sha256OfFile(dir / "f0", 0),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FileTools, Sha256OfFileFailsWithTheFileReadCodes) {
  test::TempDir dir;
  test::writeFile(dir / "plain", "x");
  fs::create_directory(dir / "folder");
  struct Case {
    fs::path path;
    int code;
  };
  const std::vector<Case> cases = {
      {dir / "missing", FileReadError::noSuchFile},
      {dir / "plain/inside", FileReadError::noSuchFile},  // cannot be opened at all
      {dir / "folder", FileReadError::unknown},           // opens, but a read fails
  };
  for (const auto& c : cases) {
    try {
      sha256OfFile(c.path, 4096);
      ADD_FAILURE() << c.path << " hashed";
    } catch (const FileReadError& e) {
      EXPECT_EQ(e.code, c.code) << c.path;
    }
  }
}

TEST(FileTools, Sha256OfFileLooksOnlyAtTheStopFlag) {
  test::TempDir dir;
  test::writeFile(dir / "clip", patterned(50000));

  RunControl paused;
  paused.pause();
  EXPECT_EQ(sha256OfFile(dir / "clip", 4096, &paused), sha256Hex(patterned(50000)));

  RunControl stopped;
  stopped.stop();
  EXPECT_THROW(sha256OfFile(dir / "clip", 4096, &stopped), EngineError);
  // The stop is seen before the first read: a folder, whose first read fails, still reports it.
  fs::create_directory(dir / "folder");
  try {
    sha256OfFile(dir / "folder", 4096, &stopped);
    ADD_FAILURE() << "hashed a folder";
  } catch (const EngineError& e) {
    EXPECT_EQ(e, EngineError::stopped());
  }
}

TEST(FileTools, HashingManyFilesReadsEachPastTheCacheWhileReadingAhead) {
  test::TempDir dir;
  // Around the window (10,000 bytes) and the chunk (4,096): files the window ends inside, files it
  // skips whole, one it crosses into; a missing file and a folder hash as "".
  const std::vector<std::pair<std::string, std::size_t>> made = {
      {"a", 0}, {"b", 1}, {"c", 4096}, {"d", 25000}, {"e", 3000}, {"f", 9999}, {"g", 10001}};
  std::vector<fs::path> files;
  std::vector<std::string> expected;
  for (const auto& [name, size] : made) {
    test::writeFile(dir / name, patterned(size + name[0]).substr(name[0]));
    files.push_back(dir / name);
    expected.push_back(sha256Hex(patterned(size + name[0]).substr(name[0])));
  }
  fs::create_directory(dir / "folder");
  files.insert(files.begin() + 2, dir / "missing");
  expected.insert(expected.begin() + 2, "");
  files.push_back(dir / "folder");
  expected.push_back("");
  files.push_back(dir / "a");  // twice in the list: read twice, each time past the cache
  expected.push_back(expected.front());

  DropsByName ops;
  ScopedFileOps scope(ops);
  EXPECT_EQ(sha256OfFiles(files, 4096, 10000), expected);
  EXPECT_EQ(sha256OfFiles({}, 4096, 10000), std::vector<std::string>{});
  for (const std::string name : {"b", "c", "d", "e", "f", "g", "folder"}) {
    EXPECT_EQ(std::count(ops.names.begin(), ops.names.end(), name), 2)
        << name << ": before reading, and after";
  }
  EXPECT_EQ(std::count(ops.names.begin(), ops.names.end(), "a"), 4);
  // Each drop before a file is read comes before the drop that ends the file before it.
  const auto first = [&](const std::string& name) {
    return std::find(ops.names.begin(), ops.names.end(), name) - ops.names.begin();
  };
  const auto last = [&](const std::string& name) {
    return ops.names.rend() - std::find(ops.names.rbegin(), ops.names.rend(), name) - 1;
  };
  EXPECT_LT(first("d"), last("c"));
  EXPECT_LT(first("f"), last("d")) << "the window reaches past a file while it is read";

  // Sizes given by the caller only size the reads: a file that grew or shrank since (or is no
  // file) is still read to its end, with the same hashing thread and buffers call after call.
  FilesHashing kept;
  std::vector<std::int64_t> told;
  for (std::size_t i = 0; i < files.size(); ++i)
    told.push_back(static_cast<std::int64_t>(i * 5000));
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(sha256OfFiles(files, 4096, 10000, 64, kept, &told), expected);
  }
  EXPECT_EQ(sha256OfFiles(files, 4096, 10000, 64, kept), expected);
}

TEST(FileTools, HeldHandlesAreReadFromTheStartPastTheCacheAndLeftOpenAsRead) {
  // Files the caller wrote, read through its own handles (positioned at their ends, as a writer
  // leaves them), beside files opened by their names, small and over a chunk, in one call.
  test::TempDir dir;
  struct Case {
    const char* name;
    std::size_t size;
    bool held;
  };
  const std::vector<Case> cases = {{"a", 0, true},     {"b", 5000, true}, {"c", 5000, false},
                                   {"d", 20000, true}, {"e", 1, false},   {"f", 20000, false},
                                   {"g", 4096, true}};
  std::vector<fs::path> files;
  std::vector<std::string> expected;
  std::vector<int> held;
  std::vector<std::int64_t> sizes;
  for (const Case& c : cases) {
    const std::string content = patterned(c.size + c.name[0]).substr(c.name[0]);
    files.push_back(dir / c.name);
    test::writeFile(files.back(), content);
    expected.push_back(sha256Hex(content));
    sizes.push_back(static_cast<std::int64_t>(c.size));
    held.push_back(c.held ? ::open(files.back().c_str(), O_RDWR | O_CLOEXEC) : -1);
    if (c.held) {
      ASSERT_GE(held.back(), 0);
      ::lseek(held.back(), 0, SEEK_END);
    }
  }
  DropsByName ops;
  ScopedFileOps scope(ops);
  FilesHashing with;
  EXPECT_EQ(sha256OfFiles(files, 4096, 10000, 64, with, &sizes, &held), expected);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // One drop before the read where the caller's write cached the same bytes; a file opened
    // here is dropped after too, leaving nothing of the read behind.
    EXPECT_EQ(std::count(ops.names.begin(), ops.names.end(), cases[i].name), cases[i].held ? 1 : 2);
    if (!cases[i].held) continue;
    EXPECT_EQ(::fcntl(held[i], F_GETFD), FD_CLOEXEC) << "left open for the caller";
    ::close(held[i]);
  }
}

TEST(FileTools, AFileReadInOneGoEndsAtItsShortReadOnlyOnceItsToldSizeIsIn) {
  // A chunk wider than every file: each is asked for in one read a little past its told size,
  // and a short read ends it only when it brought all that size. A file that grew since, inside
  // that read or past it, or shrank, is still hashed whole.
  test::TempDir dir;
  struct Case {
    std::size_t size;
    std::int64_t told;
  };
  const std::vector<Case> cases = {{0, 0},         {1, 1},         {16384, 16384}, {16384, 16383},
                                   {16385, 16384}, {20000, 16384}, {40000, 16384}, {100, 16384},
                                   {4096, 0},      {4097, 4096}};
  std::vector<fs::path> files;
  std::vector<std::int64_t> told;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string content = patterned(cases[i].size + i).substr(i);
    files.push_back(dir / std::to_string(i));
    test::writeFile(files.back(), content);
    told.push_back(cases[i].told);
    expected.push_back(sha256Hex(content));
  }
  FilesHashing with;
  EXPECT_EQ(sha256OfFiles(files, 1 << 20, 1 << 20, 4, with, &told), expected);
}

TEST(FileTools, HashingSmallFilesSeveralAtOnceKeepsEachFilesHash) {
  // Files read whole and hashed several at once, among ones that are not: around the sizes that
  // take that way (64 KiB to 1 MiB within a chunk of 2 MiB), more of them than there are threads,
  // with sizes told by the caller that are wrong (the file grew, shrank) and files that cannot be
  // read, each file's cache dropped before it is read and after.
  test::TempDir dir;
  struct Made {
    std::string name;
    std::size_t size;
    std::int64_t told;
  };
  const std::vector<Made> made = {
      {"small", 65535, 65535},    {"least", 65536, 65536},         {"photo1", 200000, 200000},
      {"most", 1048576, 1048576}, {"past", 1048577, 1048577},      {"clip", 5000000, 5000000},
      {"grew", 300000, 200000},   {"grew-past", 1100000, 1048576}, {"shrank", 100000, 150000},
      {"photo2", 200001, 200001}, {"photo3", 199999, 199999},      {"photo4", 70000, 70000},
      {"photo5", 90000, 90000},   {"empty-told", 0, 100000},
  };
  std::vector<fs::path> files;
  std::vector<std::string> expected;
  std::vector<std::int64_t> told;
  for (const Made& file : made) {
    const std::string bytes = patterned(file.size + file.name.size()).substr(file.name.size());
    test::writeFile(dir / file.name, bytes);
    files.push_back(dir / file.name);
    expected.push_back(sha256Hex(bytes));
    told.push_back(file.told);
  }
  fs::create_directory(dir / "folder");
  files.insert(files.begin() + 3, dir / "missing");
  expected.insert(expected.begin() + 3, "");
  told.insert(told.begin() + 3, 100000);
  files.insert(files.begin() + 6, dir / "folder");
  expected.insert(expected.begin() + 6, "");
  told.insert(told.begin() + 6, 100000);

  CountingFileOps ops;
  ScopedFileOps scope(ops);
  FilesHashing kept;
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(sha256OfFiles(files, 2 << 20, 4 << 20, 8, kept, &told), expected) << call;
  }
  EXPECT_EQ(sha256OfFiles(files, 2 << 20, 4 << 20, 8, kept), expected);
  EXPECT_EQ(ops.cacheDrops.load(), 3 * 2 * static_cast<int>(made.size() + 1))
      << "each file (and the folder) before it is read and after, in each call";
}

TEST(FileTools, HashingDropsTheCacheAndSyncingGoesThroughTheSeam) {
  test::TempDir dir;
  test::writeFile(dir / "clip", "content");
  {
    CountingFileOps ops;
    ScopedFileOps scope(ops);
    sha256OfFile(dir / "clip", 4096);
    EXPECT_EQ(ops.cacheDrops.load(), 2) << "before reading, and after";
    int fd = ::open((dir / "clip").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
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

TEST(FileTools, SyncingFileSystemsSyncsEachDriveOnceThroughItsFirstFile) {
  // Two file systems without mounting anything: the test folder's and the shared-memory one.
  test::TempDir dir;
  const fs::path other = "/dev/shm";
  struct stat here {
  }, there{};
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "needs a second file system at " << other;
  }
  std::string pattern = (other / "vessik-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path shared = pattern;
  struct Remove {
    fs::path path;
    ~Remove() { fs::remove_all(path); }
  } removeShared{shared};
  std::vector<int> fds;
  for (const fs::path& file : {dir / "a", dir / "b", shared / "c", dir / "d"}) {
    test::writeFile(file, "x");
    fds.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fds.back(), 0);
  }

  struct Recording : FileOps {
    int syncFileSystem(int fd) override {
      synced.push_back(fd);
      return fd == failOn ? (errno = EIO, -1) : FileOps::syncFileSystem(fd);
    }
    std::vector<int> synced;
    int failOn = -1;
  };
  {
    Recording ops;
    ScopedFileOps scope(ops);
    syncFileSystems(fds, "the batch");
    EXPECT_EQ(ops.synced, (std::vector<int>{fds[0], fds[2]}))
        << "one sync a drive, none missed, through the first file opened there";
  }
  {
    Recording ops;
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

TEST(FileTools, SizeAndDateNeverFail) {
  test::TempDir dir;
  EXPECT_EQ(fileSize(dir / "missing"), 0);
  EXPECT_EQ(fileModificationDate(dir / "missing"), Date{0});

  test::writeFile(dir / "clip", patterned(1234));
  test::setModificationTime(dir / "clip", 1714731300.5);
  EXPECT_EQ(fileSize(dir / "clip"), 1234);
  EXPECT_NEAR(fileModificationDate(dir / "clip").secondsSince1970, 1714731300.5, 1e-6);

  // A link is measured itself, not what it leads to.
  fs::create_symlink("clip", dir / "link");
  EXPECT_EQ(fileSize(dir / "link"), 4);
}

TEST(FileTools, WriteDataAtomicallyCreatesFoldersAndFailsWithoutHarm) {
  test::TempDir dir;
  writeDataAtomically("one", dir / "a/b/file.json");
  EXPECT_EQ(test::readFile(dir / "a/b/file.json"), "one");
  writeDataAtomically("two", dir / "a/b/file.json");
  EXPECT_EQ(test::readFile(dir / "a/b/file.json"), "two");

  test::writeFile(dir / "blocker", "kept");
  EXPECT_THROW(writeDataAtomically("x", dir / "blocker/inner/file.json"), fs::filesystem_error);
  EXPECT_EQ(test::readFile(dir / "blocker"), "kept");
}

TEST(FileTools, CollectRelativePathsSkipsHiddenAndDanglingAndFollowsLinksWithoutLooping) {
  test::TempDir dir;
  fs::path card = dir / "card";
  test::writeFile(card / "DCIM/100MEDIA/A001.JPG", "a");
  test::writeFile(card / "DCIM/100MEDIA/.A001.JPG.tmp", "hidden file");
  test::writeFile(card / ".Trashes/501/old.JPG", "hidden folder");
  test::writeFile(card / "MISC/notes.txt", "n");
  test::writeFile(dir / "elsewhere/outside.MOV", "o");
  fs::create_symlink(dir / "elsewhere", card / "linked");
  fs::create_symlink(card / "gone", card / "dangling");
  fs::create_symlink(card, card / "DCIM/loop");  // back to the top
  fs::create_symlink("..", card / "MISC/up");    // back to the parent
  test::writeFile(card / "bad\xff name.JPG", "not UTF-8, still listed");

  std::vector<std::string> list;
  collectRelativePaths(card, "", list);
  std::multiset<std::string> found(list.begin(), list.end());
  std::multiset<std::string> expected = {"DCIM/100MEDIA/A001.JPG", "MISC/notes.txt",
                                         "linked/outside.MOV", "bad\xff name.JPG"};
  EXPECT_EQ(found, expected);

  std::vector<std::string> prefixed = {"kept"};
  collectRelativePaths(card / "DCIM/100MEDIA", "top", prefixed);
  EXPECT_EQ(prefixed, (std::vector<std::string>{"kept", "top/A001.JPG"}));

  std::vector<std::string> none;
  collectRelativePaths(dir / "missing", "", none);
  EXPECT_TRUE(none.empty());
}

TEST(FileTools, CountRegularFilesCountsHiddenFilesButNotFoldersOrDanglingLinks) {
  test::TempDir dir;
  test::writeFile(dir / "a.jpg", "a");
  test::writeFile(dir / ".hidden", "h");
  test::writeFile(dir / ".Trashes/x/old.jpg", "o");
  test::writeFile(dir / "sub/deeper/b.mov", "b");
  fs::create_directory(dir / "empty");
  fs::create_symlink("a.jpg", dir / "file-link");
  fs::create_symlink("sub", dir / "folder-link");
  fs::create_symlink("nothing", dir / "dangling");
  fs::create_symlink(".", dir / "sub/self");
  EXPECT_EQ(countRegularFiles(dir.path()), 5);
  EXPECT_EQ(countRegularFiles(dir / "missing"), 0);
}

TEST(FileTools, UnreadableFoldersAddNothing) {
  test::TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  test::writeFile(dir / "card/open.jpg", "a");
  test::writeFile(dir / "card/locked/secret.jpg", "b");
  fs::permissions(dir / "card", fs::perms(0755));
  fs::permissions(dir / "card/locked", fs::perms::none);
  auto result = asUnprivilegedUser([&] {
    std::vector<std::string> list;
    collectRelativePaths(dir / "card", "", list);
    std::string out;
    for (const auto& rel : list) out += rel + ";";
    out += std::to_string(countRegularFiles(dir / "card")) + ";";
    out += std::to_string(countRegularFiles(dir / "card/locked"));
    return out;
  });
  if (!result) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(*result, "open.jpg;1;0");
}

TEST(FileTools, CopyFileInChunksCopiesHashesAndSyncsWhateverTheChunkSize) {
  test::TempDir dir;
  struct Case {
    std::size_t size;
    std::int64_t chunk;
    int chunks;  // afterChunk calls
  };
  for (Case c : {Case{0, 4096, 0}, Case{1, 4096, 1}, Case{8192, 4096, 2}, Case{8193, 4096, 3},
                 Case{10, 3, 4}, Case{5, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes in chunks of " << c.chunk);
    const std::string content = patterned(c.size);
    test::writeFile(dir / "from", content);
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
      EXPECT_EQ(written.back(), static_cast<std::int64_t>(c.size));
    }
  }
}

TEST(FileTools, CopyFileInChunksThrowsOpenSyncAndChunkErrors) {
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

  test::writeFile(dir / "from", patterned(100));
  // A target whose folder is a file.
  test::writeFile(dir / "blocker", "x");
  EXPECT_THROW(copyFileInChunks(dir / "from", dir / "blocker/to", 4096), std::system_error);

  {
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
  EXPECT_THROW(copyFileInChunks(dir / "from", dir / "to", 10, nullptr,
                                [&](std::int64_t) {
                                  if (++calls == 2) throw Pulled{};
                                }),
               Pulled);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(fs::file_size(dir / "to"), 20u);
}

TEST(FileTools, CopyFileInChunksMakesANewFileOnlyAndLeavesWhateverHoldsTheName) {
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
  EXPECT_EQ(test::readFile(dir / "elsewhere"), "precious");
  EXPECT_TRUE(fs::is_symlink(dir / "linked"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(FileTools, CopyAgainWritesOnlyTheFileTheJobMadeAndRemoveOwnFileDeletesOnlyIt) {
  test::TempDir dir;
  test::writeFile(dir / "from", "the source's bytes");
  const FileIdentity own = copyFileInChunks(dir / "from", dir / "partial", 4096);
  EXPECT_EQ(identityAt(dir / "partial"), own);
  test::writeFile(dir / "partial", "damaged on the way, and longer than the source");
  copyAgainInChunks(dir / "from", dir / "partial", own, 4096);
  EXPECT_EQ(test::readFile(dir / "partial"), "the source's bytes");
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
  EXPECT_FALSE(removeOwnFile(dir / "partial", own));
  EXPECT_EQ(test::readFile(dir / "partial"), "theirs");
  EXPECT_TRUE(removeOwnFile(dir / "partial", *identityAt(dir / "partial")));
  EXPECT_FALSE(fs::exists(dir / "partial"));
  EXPECT_TRUE(removeOwnFile(dir / "partial", own));  // nothing there: gone already
}

TEST(FileTools, FileSystemFactsAreLearntOnceAndHeldOfTheirOwnFileSystemAlone) {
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

TEST(FileTools, AnIdentityTakenWithItsHandleIsTheIdentityAskedAlone) {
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
TEST(FileTools, IsFileAtTellsTheFileTheJobMadeFromAnyOtherAtItsName) {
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
TEST(FileTools, IsFileAtByItsHandleTellsTheFileWrittenFromAnyOtherAtItsPath) {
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

TEST(FileTools, DamageFirstByteInvertsItAndLeavesEmptyOrMissingFilesAlone) {
  test::TempDir dir;
  test::writeFile(dir / "photo", std::string("\x0f\x01\x02", 3));
  damageFirstByte(dir / "photo");
  EXPECT_EQ(test::readFile(dir / "photo"), std::string("\xf0\x01\x02", 3));
  test::writeFile(dir / "empty", "");
  damageFirstByte(dir / "empty");
  EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
  damageFirstByte(dir / "missing");
  EXPECT_FALSE(fs::exists(dir / "missing"));
}
