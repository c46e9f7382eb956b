/*
 * Writes chunks through a BackgroundWriter into files in a temporary folder: add takes a
 * descriptor, a buffer and an offset, and wait returns the errno of a failed write, or 0. The
 * files are read back only after wait, since until then a chunk may still be on its way.
 */
#include "engine/core/background_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/test_support.hpp"

using namespace vessik;

namespace {

struct File {
  int handle;
  explicit File(const std::filesystem::path& path, int flags)
      : handle(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
  ~File() { ::close(handle); }
};

}  // namespace

TEST(BackgroundWriter, ChunksHandedOnAreWrittenWholeAtTheirOffsets) {
  std::string whole;
  // The bytes repeat every 251, and 1000, 4096 and 7777 are no multiples of that, so a chunk
  // landing at another chunk's offset would show.
  for (int i = 0; i < 30'000; ++i) whole += static_cast<char>(i * 7919 % 251);
  test::TempDir dir;
  BackgroundWriter writer;
  for (std::size_t chunk :
       {std::size_t{1000}, std::size_t{4096}, std::size_t{7777}, whole.size()}) {
    SCOPED_TRACE(chunk);
    const auto path = dir / ("out" + std::to_string(chunk));
    File out(path, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(out.handle, 0);
    // Two buffers taking turns, each rewritten as soon as add lets go of the other one: a chunk
    // still being written while its buffer changed would land damaged.
    std::string buffers[2];
    int current = 0;
    for (std::size_t at = 0; at < whole.size(); at += chunk, current ^= 1) {
      buffers[current] = whole.substr(at, chunk);
      writer.add(out.handle, buffers[current].data(), buffers[current].size(),
                 static_cast<off_t>(at));
      buffers[current ^ 1].assign(chunk, 'x');
    }
    // Has to return before out closes its descriptor, as the writer lives on into the next pass.
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(test::readFile(path), whole);
  }
}

TEST(BackgroundWriter, AFailedWriteIsReportedOnceAndLaterChunksWaitForIt) {
  test::TempDir dir;
  test::writeFile(dir / "read-only", "kept");
  File readOnly(dir / "read-only", O_RDONLY);
  File out(dir / "out", O_WRONLY | O_CREAT | O_TRUNC);
  BackgroundWriter writer;
  writer.add(readOnly.handle, "abc", 3, 0);
  writer.add(out.handle, "passed over", 11, 0);  // after a failure, until it is seen
  // Writing to a descriptor opened read-only fails with EBADF. This wait also clears the error, so
  // the next add is written.
  EXPECT_EQ(writer.wait(), EBADF);
  EXPECT_EQ(test::readFile(dir / "out"), "");
  writer.add(out.handle, "def", 3, 0);
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_EQ(test::readFile(dir / "out"), "def");
  EXPECT_EQ(test::readFile(dir / "read-only"), "kept");
}
