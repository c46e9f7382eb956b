/*
 * Records files on two test drives, asks the engine for their parity, and checks the report in
 * both directions. Contents are matched by what they hold, not by path, and a file counts only
 * while it still stands as its manifest recorded it. The other tests cover a drive that is not
 * mounted and the report's JSON form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mirror/parity_report.hpp"
#include "mirror/mirror_fixtures.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::Drive;
using vessik::test::FakeVolumes;
using vessik::test::Files;
using vessik::test::TempDir;

TEST(Parity, CountsDistinctVerifiedContentsEachCopyLacks) {
  struct Case {
    const char* name;
    Files onA, onB;
    std::function<void(const Drive& a, const Drive& b)> after;
    // In order: contents missing on B, their bytes, contents missing on A, their bytes. In "each
    // lacks one", B lacks "bravo!" (6 bytes) and A lacks "charlie" (7), giving {1, 6, 1, 7}.
    ParityReport report;
  };
  const std::vector<Case> cases = {
      {"identical manifests", {{"a.jpg", "alpha"}}, {{"a.jpg", "alpha"}}, {}, {0, 0, 0, 0}},
      {"no manifests", {}, {}, {}, {0, 0, 0, 0}},
      {"each lacks one",
       {{"a.jpg", "alpha"}, {"b.jpg", "bravo!"}},
       {{"a.jpg", "alpha"}, {"c.mov", "charlie"}},
       {},
       {1, 6, 1, 7}},
      {"a recorded file deleted or resized counts nowhere",
       {{"gone.jpg", "gone"}, {"resized.jpg", "resized"}},
       {},
       [](const Drive& a, const Drive&) {
         fs::remove(a / "gone.jpg");
         a.put("resized.jpg", "resized and longer");
       },
       {0, 0, 0, 0}},
      {"one content under two paths on A counts once",
       {{"a.jpg", "same"}, {"copy/a.jpg", "same"}},
       {},
       {},
       {1, 4, 0, 0}},
      {"one content under other paths on each side is present",
       {{"2024/a.jpg", "same"}},
       {{"Moved/renamed.jpg", "same"}},
       {},
       {0, 0, 0, 0}},
      {"an unreadable manifest counts as empty",
       {{"a.jpg", "alpha"}},
       {{"a.jpg", "alpha"}},
       [](const Drive&, const Drive& b) { b.put("vessik-manifest.json", "{oops"); },
       {1, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir store;
    auto engine = test::makeEngine(std::make_shared<FakeVolumes>(), store / "Journal");
    Drive a{1, "A"};
    Drive b{2, "B"};
    a.record(c.onA);
    b.record(c.onB);
    // Runs after both manifests are written, so a change made here leaves the drive and its
    // manifest disagreeing.
    if (c.after) c.after(a, b);
    EXPECT_EQ(engine->parity(a.destination, b.destination), c.report);
  }
}

TEST(Parity, AnAbsentDriveGivesNoReport) {
  TempDir store;
  auto volumes = std::make_shared<FakeVolumes>();
  auto engine = test::makeEngine(volumes, store / "Journal");
  Drive a{1, "A"};
  Drive b{2, "B"};
  for (const fs::path& gone : {a.dir.path(), b.dir.path()}) {
    // The assignment replaces the previous set, so just one drive is absent in each round.
    volumes->unmounted = {gone};
    EXPECT_EQ(engine->parity(a.destination, b.destination), std::nullopt);
  }
}

TEST(ParityReportJson, KeysInOrderAndAllRequired) {
  // Four different values, so two swapped fields would show in the text.
  ParityReport report{1, 2, 3, 4};
  json::Value value = toJson(report);
  EXPECT_EQ(json::writeCompact(value),
            R"({"missingOnB":1,"bytesMissingOnB":2,"missingOnA":3,"bytesMissingOnA":4})");
  EXPECT_EQ(parityReportFromJson(value), report);
  for (const char* key : {"missingOnB", "bytesMissingOnB", "missingOnA", "bytesMissingOnA"}) {
    // A fresh copy each round, so exactly one key is missing.
    json::Value missing = value;
    missing.erase(key);
    EXPECT_THROW(parityReportFromJson(missing), json::DecodeError) << key;
  }
}
