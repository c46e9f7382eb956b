// A card's links that lead off the card: never carried, named in the plan and the summary, and a
// link made after the listing never read through.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/store/manifest.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;

namespace {

/// Every regular file below the copies, by name.
std::vector<std::string> namesOnCopies(const RunFixture& f) {
  std::vector<std::string> out;
  for (const fs::path& copy : f.copies) {
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
      if (entry.is_regular_file()) out.push_back(entry.path().filename().string());
    }
  }
  return out;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(CardLinks, ALinkOffTheCardIsSkippedByNameAndTheRestOfTheCardIsClear) {
  RunFixture f;
  const std::string a = f.add("DCIM/100MEDIA/A001.JPG", 3000);
  test::writeFile(f.dir / "outside/id_key", "secret key");
  test::writeFile(f.dir / "outside/DCIM/B001.JPG", "not the card's");
  const std::string canary = test::treeHash(f.dir / "outside");
  fs::create_symlink("../../../outside/id_key", f.card / "DCIM/100MEDIA/KEY.JPG");
  fs::create_symlink("../../outside/DCIM", f.card / "DCIM/101MEDIA");
  fs::create_symlink("A001.JPG", f.card / "DCIM/100MEDIA/SAME.JPG");  // within: carried

  const RunRequest request = f.request();
  const PlanReport plan = f.engine()->plan(request, [](const EngineEvent&) {});
  const std::vector<std::string> skipped = {"DCIM/100MEDIA/KEY.JPG", "DCIM/101MEDIA"};
  EXPECT_EQ(plan.linksOutside, skipped);
  EXPECT_EQ(plan.media, 2);
  EXPECT_EQ(planReportFromJson(toJson(plan, json::DateStyle::iso8601), json::DateStyle::iso8601),
            plan);

  const Outcome run = f.perform(request);
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->linksOutside, skipped);
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(runSummaryFromJson(toJson(*run.summary)), *run.summary);
  const std::vector<std::string> names = namesOnCopies(f);
  EXPECT_FALSE(holds(names, "KEY.JPG"));
  EXPECT_FALSE(holds(names, "B001.JPG"));
  EXPECT_TRUE(holds(names, "SAME.JPG"));
  for (int copy : {1, 2}) {
    for (const ManifestEntry& entry : Manifest::load(f.copies[copy - 1]).entries) {
      EXPECT_NE(entry.originalName, "KEY.JPG");
    }
  }
  EXPECT_EQ(test::readFile(f.landed(1, "A001.JPG")), a);
  EXPECT_EQ(test::treeHash(f.dir / "outside"), canary);

  // A card without such links writes no key for them: the summary reads as before.
  RunSummary plain = *run.summary;
  plain.linksOutside.clear();
  EXPECT_FALSE(toJson(plain).contains("linksOutside"));
}

TEST(CardLinks, AFileMadeALinkOffTheCardAfterTheListingIsNotReadThroughIt) {
  // Files larger than a read ahead takes whole: each is opened when its turn comes.
  for (const bool small : {false, true}) {
    SCOPED_TRACE(small ? "read ahead" : "opened in turn");
    RunFixture f;
    const std::size_t size = small ? 3000 : 3 * 1024 * 1024;
    f.add("DCIM/A001.JPG", size);
    f.add("DCIM/A002.JPG", size);
    test::writeFile(f.dir / "outside/id_key", std::string(size, 'k'));
    const std::string canary = test::treeHash(f.dir / "outside");
    bool swapped = false;
    // Swapped at the first file's first chunk; a small second file may be read already.
    f.hooks.afterChunk = [&](const std::string&) {
      if (std::exchange(swapped, true)) return;
      fs::remove(f.card / "DCIM/A002.JPG");
      fs::create_symlink(f.dir / "outside/id_key", f.card / "DCIM/A002.JPG");
    };
    const Outcome run = f.perform(f.request());
    ASSERT_TRUE(run.summary) << run.otherError;
    EXPECT_TRUE(swapped);
    // Never called clear: the card changed, and a file was not read.
    EXPECT_NE(run.summary->verdict, RunVerdict::clearCard(2));
    for (const fs::path& copy : f.copies) {
      for (const auto& entry : fs::recursive_directory_iterator(copy)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = test::readFile(entry.path());
        EXPECT_EQ(bytes.find("kkkk"), std::string::npos) << entry.path();
      }
    }
    EXPECT_EQ(test::treeHash(f.dir / "outside"), canary);
  }
}
