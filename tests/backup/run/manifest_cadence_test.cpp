// When a run writes the manifests while it copies on: seldom enough that a large manifest costs a
// small part of the run, often enough that the journal's records stay few on a slow drive.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/backup/run/run.hpp"

using namespace vessik;
using namespace std::chrono_literals;

TEST(ManifestCadence, AWriteFallsDueByTimeOrRecordsAndTheJournalNeverPilesUpBehindASlowOne) {
  struct Case {
    const char* what;
    std::chrono::milliseconds since, lastWriteTook;
    std::size_t records;
    bool due;
  };
  const Case cases[] = {
      {"a few records, soon after a write", 100ms, 1ms, 10, false},
      {"a few records, seconds after", 5s, 1ms, 10, true},
      {"a batch's records of small files", 100ms, 1ms, 512, true},
      {"just short of them", 100ms, 1ms, 511, false},
      {"due, but within ten times the last write", 300ms, 40ms, 3000, false},
      {"due, and past ten times the last write", 400ms, 40ms, 3000, true},
      {"seconds after, within ten times a long write", 6s, 1s, 10, false},
      {"the journal full behind a slow write", 300ms, 40ms, 4096, true},
      {"the journal full, a very slow write", 100ms, 10s, 5000, true},
      {"nothing since the last write", 0ms, 0ms, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manifestsDue(c.since, c.lastWriteTook, c.records), c.due) << c.what;
  }
}
