// The files whose capture dates are read ahead of a plan are the files the plan dates.

#include "engine/devices/dated_files.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "backup/plan/plan_fixtures.hpp"
#include "support/test_support.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;

/// Answers nothing; remembers every file asked for its date.
struct AskedDates : CaptureDateProvider {
  mutable std::mutex lock;
  mutable std::set<fs::path> asked;
  std::optional<Date> captureDate(const fs::path& file) const override {
    std::lock_guard guard(lock);
    asked.insert(file);
    return std::nullopt;
  }
  std::optional<std::string> place(const fs::path&) const override { return std::nullopt; }
  std::optional<CameraMake> cameraMake(const fs::path&) const override { return std::nullopt; }
};

TEST(DatedFiles, AreTheFilesThePlanAsksTheDatesOf) {
  test::TempDir dir;
  const fs::path card = dir / "card";
  for (const char* rel :
       {"DCIM/100GOPRO/GX010001.MP4", "DCIM/100GOPRO/GOPR0002.JPG", "DCIM/100GOPRO/notes"}) {
    test::writeFile(card / rel, "media");
  }
  test::writeFile(card / "DCIM/100GOPRO/GX010001.LRV", "low");    // helper
  test::writeFile(card / "DCIM/100GOPRO/GX010001.THM", "thumb");  // helper
  test::writeFile(card / "mdb1.db", "housekeeping");              // ignored by the preset
  test::writeFile(card / "MISC/x.JPG", "housekeeping");           // ignored by the preset
  test::writeFile(card / "version.txt", "junk");                  // junk by name
  test::writeFile(card / "DCIM/100GOPRO/empty.MP4", "");          // size 0
  test::writeFile(card / ".hidden/a.JPG", "h");                   // not listed
  fs::create_directories(dir / "c1");
  RunRequest request = test::plan::request(card, {dir / "c1"});
  request.profile.preset = CameraPreset::gopro();

  auto dates = std::make_shared<AskedDates>();
  VessikEngine engine(std::make_shared<test::plan::FakeVolumes>(), dates, dir / "Journal");
  engine.plan(request, [](const EngineEvent&) {});

  const std::vector<fs::path> ahead = filesDatedBy(request);
  EXPECT_EQ(std::set<fs::path>(ahead.begin(), ahead.end()), dates->asked);
  EXPECT_EQ(ahead.size(), 3u);
}

TEST(DatedFiles, NoneForAMissingCard) {
  test::TempDir dir;
  EXPECT_TRUE(filesDatedBy(test::plan::request(dir / "gone", {dir / "c1"})).empty());
}

}  // namespace
}  // namespace vessik
