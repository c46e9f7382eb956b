/*
 * Checks the sample fingerprint against a hash built by hand: the size as eight little-endian
 * bytes, then the first 65536 bytes, then the last 65536 if the file is longer than one block. The
 * tests also count the bytes read, and show what a sample cannot tell apart and what comes back
 * when nothing can be read.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/file_ops.hpp"
#include "engine/core/sha256.hpp"
#include "engine/mirror/fingerprints.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::TempDir;
using vessik::test::writeFile;

namespace {

std::string littleEndian(std::int64_t n) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(static_cast<std::uint64_t>(n) >> (8 * i));
  return out;
}

// The i / 251 term shifts the pattern as it goes on. With i * 7 alone it would repeat every 256
// bytes, and the block at offset 65536 would equal the first.
std::string patternedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

}  // namespace

TEST(SampleFingerprint, CoversTheSizeAndTheFirstAndLastBlock) {
  struct Case {
    std::size_t size;
    std::size_t secondOffset;  // 0: one block only
    std::int64_t bytesRead;
  };
  // At 65537 bytes the last block starts at offset 1 and overlaps the first, yet both are read
  // whole: 131072 bytes.
  const Case cases[] = {
      {0, 0, 0},
      {10, 0, 10},
      {65536, 0, 65536},
      {65537, 1, 131072},
      {131072, 65536, 131072},
      {200000, 200000 - 65536, 131072},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string bytes = patternedBytes(c.size);
    writeFile(dir / "f", bytes);
    std::string fed = littleEndian(static_cast<std::int64_t>(c.size)) + bytes.substr(0, 65536);
    if (c.secondOffset > 0) fed += bytes.substr(c.secondOffset, 65536);
    ContentReads before = contentReadsSoFar();
    EXPECT_EQ(sampleFingerprint(dir / "f", static_cast<std::int64_t>(c.size)),
              "sample:" + sha256Hex(fed))
        << c.size;
    EXPECT_EQ(contentReadsSoFar().bytes - before.bytes, c.bytesRead) << c.size;
    EXPECT_EQ(contentReadsSoFar().files - before.files, 1) << c.size;
  }
}

TEST(SampleFingerprint, UsesTheListedSizeNotOneReadAgain) {
  TempDir dir;
  writeFile(dir / "f", "0123456789");
  // The file holds ten bytes, but the hash starts with the 12 passed in.
  EXPECT_EQ(sampleFingerprint(dir / "f", 12),
            "sample:" + sha256Hex(littleEndian(12) + "0123456789"));
}

TEST(SampleFingerprint, FilesEqualAtBothEndsGetTheSameSample) {
  TempDir dir;
  std::string a = patternedBytes(300000);
  std::string b = a;
  // Byte 150000 lies between the first block's end at 65536 and the last block's start at 234464,
  // so no sample sees it.
  b[150000] ^= 1;
  writeFile(dir / "a", a);
  writeFile(dir / "b", b);
  EXPECT_EQ(sampleFingerprint(dir / "a", 300000), sampleFingerprint(dir / "b", 300000));
  b[299999] ^= 1;
  writeFile(dir / "b", b);
  EXPECT_NE(sampleFingerprint(dir / "a", 300000), sampleFingerprint(dir / "b", 300000));
}

TEST(SampleFingerprint, GivesNothingForWhatCannotBeReadAndKeepsTheCacheClear) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  EXPECT_EQ(sampleFingerprint(dir / "missing", 5), std::nullopt);
  EXPECT_EQ(sampleFingerprint(dir / "folder", 5), std::nullopt);

  // Installed after the two failed calls, so they do not enter the count.
  CountingFileOps ops;
  ScopedFileOps scoped(ops);
  writeFile(dir / "f", "abc");
  EXPECT_TRUE(sampleFingerprint(dir / "f", 3));
  EXPECT_EQ(ops.cacheDrops.load(), 1);
}
