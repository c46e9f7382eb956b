// The card's small files read whole and hashed ahead, on threads of their own, and taken in the
// order asked for.

#include "engine/backup/run/card_read_ahead.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

// However many are asked for against the window, and whichever are passed over unread, each file
// taken is the one asked for under its key, whole, with its hash; one larger than the bound comes
// back not whole, one that cannot be opened with its error.
TEST(CardReadAhead, EachFileTakenIsTheOneAskedForUnderItsKey) {
  struct Case {
    const char* name;
    std::size_t windowBytes;
    std::size_t windowFiles;
    int files;
    int takeEvery;  // every such file is taken, the others passed over
  };
  const std::vector<Case> cases = {
      {"a window of one file", 1 << 20, 1, 40, 1},
      {"fewer than the window", 1 << 20, 256, 10, 1},
      {"many times the window", 1 << 20, 16, 600, 1},
      {"a window of bytes smaller than the files asked for", 4096, 256, 200, 1},
      {"every other passed over", 1 << 20, 8, 300, 2},
      {"most passed over", 1 << 20, 64, 500, 7},
  };
  const std::size_t largest = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<std::string> bytes;
    for (int i = 0; i < c.files; ++i) {
      // Every tenth larger than the bound; every thirteenth never made.
      const std::size_t size = i % 10 == 9 ? largest + 1 : static_cast<std::size_t>(i * 7 % 1500);
      bytes.push_back(std::string(size, static_cast<char>('a' + i % 26)));
      if (i % 13 != 12) test::writeFile(dir / std::to_string(i), bytes.back());
    }
    CardReadAhead ahead(largest, c.windowBytes, c.windowFiles);
    for (int i = 0; i < c.files; ++i) ahead.add(std::to_string(i), dir / std::to_string(i));
    for (int i = 0; i < c.files; ++i) {
      if (i % c.takeEvery != 0) continue;
      SCOPED_TRACE(i);
      std::optional<FileReadAhead> read = ahead.take(std::to_string(i));
      ASSERT_TRUE(read);
      // Where it was read, whatever was found there: a write retried reads the file again.
      EXPECT_EQ(read->file, dir / std::to_string(i));
      if (i % 13 == 12) {
        EXPECT_EQ(read->openError, ENOENT);
        continue;
      }
      EXPECT_EQ(read->openError, 0);
      EXPECT_EQ(read->readError, 0);
      if (bytes[i].size() > largest) {
        EXPECT_FALSE(read->whole);
        continue;
      }
      ASSERT_TRUE(read->whole);
      EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), bytes[i]);
      EXPECT_EQ(read->sha, sha256Hex(bytes[i]));
    }
    EXPECT_FALSE(ahead.take("0")) << "taken already";
  }
}

// The run asks for files while it takes those asked for before: however far ahead it asks, and
// whichever it passes over, each file taken is the one asked for under its key.
TEST(CardReadAhead, FilesAskedForWhileOthersAreTakenComeBackInTurn) {
  struct Case {
    const char* name;
    int firstAsked;    // before the first take
    int askedPerTake;  // after each take, until every file is asked for
    int takeEvery;     // every such file is taken, the others passed over
  };
  const std::vector<Case> cases = {
      {"one asked for each taken", 5, 1, 1},
      {"asked for faster than taken", 3, 2, 1},
      {"many ahead, some passed over", 40, 3, 3},
      {"a few ahead, most passed over", 12, 1, 5},
  };
  const int files = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<std::string> bytes;
    for (int i = 0; i < files; ++i) {
      bytes.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'x'));
      test::writeFile(dir / std::to_string(i), bytes.back());
    }
    CardReadAhead ahead(2000, 1 << 20, 8);
    int asked = 0;
    const auto ask = [&](int count) {
      for (; count > 0 && asked < files; --count, ++asked) {
        ahead.add(std::to_string(asked), dir / std::to_string(asked));
      }
    };
    ask(c.firstAsked);
    int lastTaken = 0;
    for (int i = 0; i < files; ++i) {
      ask(std::max(0, i + 1 - asked));  // never one taken before it is asked for
      if (i % c.takeEvery != 0) continue;
      SCOPED_TRACE(i);
      std::optional<FileReadAhead> read = ahead.take(std::to_string(i));
      ASSERT_TRUE(read);
      EXPECT_EQ(read->file, dir / std::to_string(i));
      ASSERT_TRUE(read->whole);
      EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), bytes[i]);
      lastTaken = i;
      ask(c.askedPerTake);
    }
    EXPECT_FALSE(ahead.take(std::to_string(lastTaken))) << "taken already";
  }
}
