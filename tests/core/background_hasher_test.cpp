#include "engine/core/background_hasher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vessik;

TEST(BackgroundHasher, ChunksHashedOnItsThreadGiveTheDigestOfTheWhole) {
  std::string whole;
  for (int i = 0; i < 20'000; ++i) whole += static_cast<char>(i * 7919 % 251);
  BackgroundHasher hasher;
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}, std::size_t{7777}, whole.size()}) {
    SCOPED_TRACE(chunk);
    hasher.begin();
    // Two buffers taking turns, each rewritten as soon as add lets go of the other one: a chunk
    // still being hashed while its buffer changed would give another digest.
    std::string buffers[2];
    int current = 0;
    for (std::size_t at = 0; at < whole.size(); at += chunk, current ^= 1) {
      buffers[current] = whole.substr(at, chunk);
      hasher.add(buffers[current].data(), buffers[current].size());
      buffers[current ^ 1].assign(chunk, 'x');
      hasher.wait();
      buffers[current].assign(chunk, 'y');
    }
    EXPECT_EQ(hexString(hasher.finish()), sha256Hex(whole));
  }
  hasher.begin();
  EXPECT_EQ(hexString(hasher.finish()), sha256Hex(""));
  hasher.begin();
  hasher.add("abandoned", 9);
  hasher.begin();  // drops the unfinished digest
  hasher.add("abc", 3);
  EXPECT_EQ(hexString(hasher.finish()), sha256Hex("abc"));
}
