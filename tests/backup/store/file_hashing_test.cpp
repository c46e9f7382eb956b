#include "engine/backup/store/file_hashing.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "backup/store/file_fixtures.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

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

}  // namespace

TEST(FileHashing, DigestHexPairsAreTwoLowerCaseDigitsPerByte) {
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

TEST(FileHashing, Sha256OfFileMatchesTheContentForEveryChunkSize) {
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
    std::string content = test::patterned(c.size);
    fs::path file = dir / ("f" + std::to_string(c.size));
    test::writeFile(file, content);
    EXPECT_EQ(sha256OfFile(file, c.chunk), sha256Hex(content)) << c.size << " by " << c.chunk;
  }
  EXPECT_EQ(sha256OfFile(dir / "f0", 0),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FileHashing, Sha256OfFileFailsWithTheFileReadCodes) {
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

TEST(FileHashing, Sha256OfFileLooksOnlyAtTheStopFlag) {
  test::TempDir dir;
  test::writeFile(dir / "clip", test::patterned(50000));

  RunControl paused;
  paused.pause();
  EXPECT_EQ(sha256OfFile(dir / "clip", 4096, &paused), sha256Hex(test::patterned(50000)));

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

TEST(FileHashing, HashingManyFilesReadsEachPastTheCacheWhileReadingAhead) {
  test::TempDir dir;
  // Around the window (10,000 bytes) and the chunk (4,096): files the window ends inside, files it
  // skips whole, one it crosses into; a missing file and a folder hash as "".
  const std::vector<std::pair<std::string, std::size_t>> made = {
      {"a", 0}, {"b", 1}, {"c", 4096}, {"d", 25000}, {"e", 3000}, {"f", 9999}, {"g", 10001}};
  std::vector<fs::path> files;
  std::vector<std::string> expected;
  for (const auto& [name, size] : made) {
    test::writeFile(dir / name, test::patterned(size + name[0]).substr(name[0]));
    files.push_back(dir / name);
    expected.push_back(sha256Hex(test::patterned(size + name[0]).substr(name[0])));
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

TEST(FileHashing, HeldHandlesAreReadFromTheStartPastTheCacheAndLeftOpenAsRead) {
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
    const std::string content = test::patterned(c.size + c.name[0]).substr(c.name[0]);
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

TEST(FileHashing, AFileReadInOneGoEndsAtItsShortReadOnlyOnceItsToldSizeIsIn) {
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
    const std::string content = test::patterned(cases[i].size + i).substr(i);
    files.push_back(dir / std::to_string(i));
    test::writeFile(files.back(), content);
    told.push_back(cases[i].told);
    expected.push_back(sha256Hex(content));
  }
  FilesHashing with;
  EXPECT_EQ(sha256OfFiles(files, 1 << 20, 1 << 20, 4, with, &told), expected);
}

TEST(FileHashing, HashingSmallFilesSeveralAtOnceKeepsEachFilesHash) {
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
    const std::string bytes =
        test::patterned(file.size + file.name.size()).substr(file.name.size());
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

TEST(FileHashing, HashingDropsTheCacheBeforeAndAfterReading) {
  test::TempDir dir;
  test::writeFile(dir / "clip", "content");
  CountingFileOps ops;
  ScopedFileOps scope(ops);
  sha256OfFile(dir / "clip", 4096);
  EXPECT_EQ(ops.cacheDrops.load(), 2) << "before reading, and after";
}
