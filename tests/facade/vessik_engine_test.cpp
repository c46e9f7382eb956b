/*
 * Checks what the engine promises before any job runs: its floor arithmetic, a constructor that
 * leaves the disk alone, a hook set with nothing in it, and how a source file gets its name.
 */
#include "engine/vessik_engine.hpp"

#include <gtest/gtest.h>

#include "engine/backup/sources/source_file.hpp"
#include "support/test_support.hpp"

using namespace vessik;

namespace {
// Answers every question with an empty optional, enough for a constructor that needs a provider.
struct NoDates : CaptureDateProvider {
  std::optional<Date> captureDate(const std::filesystem::path&) const override { return {}; }
  std::optional<std::string> place(const std::filesystem::path&) const override { return {}; }
  std::optional<CameraMake> cameraMake(const std::filesystem::path&) const override { return {}; }
};
}  // namespace

// 250 GB would give 25 GB and is held at 10; 99 gives 9, as the division drops the rest. No value
// at all gives the cap.
TEST(VessikEngine, InternalFloorIsATenthCappedAtTenGigabytes) {
  EXPECT_EQ(VessikEngine::internalFloor(std::nullopt), 10'000'000'000);
  EXPECT_EQ(VessikEngine::internalFloor(50'000'000'000), 5'000'000'000);
  EXPECT_EQ(VessikEngine::internalFloor(250'000'000'000), 10'000'000'000);
  EXPECT_EQ(VessikEngine::internalFloor(99), 9);
  EXPECT_EQ(VessikEngine::partialSuffix, ".vessik-partial");
}

TEST(VessikEngine, MakingAnEngineCreatesNothingOnDisk) {
  test::TempDir dir;
  auto journal = dir / "store/Journal";
  auto engine = std::make_shared<VessikEngine>(std::make_shared<VolumesWithoutFacts>(),
                                               std::make_shared<NoDates>(), journal);
  // Looks at the parent, so creating even the folder above Journal would fail.
  EXPECT_FALSE(std::filesystem::exists(dir / "store"));
  EXPECT_EQ(engine->journalDirectory(), journal);
  EXPECT_FALSE(engine->hooks().corruptWrite);
  EXPECT_FALSE(engine->hooks().afterChunk);
  // Only the volumes are null here, so they alone cause the throw.
  EXPECT_THROW(VessikEngine(nullptr, std::make_shared<NoDates>(), journal), std::invalid_argument);
}

TEST(EngineHooks, NoneHasEveryHookAbsent) {
  EngineHooks hooks = EngineHooks::none();
  EXPECT_FALSE(hooks.corruptWrite || hooks.pullDrive || hooks.syncBatch || hooks.failSync ||
               hooks.crashAfter || hooks.afterChunk || hooks.placing);
}

TEST(SourceFile, AnAbsentNameIsTheLastComponentOfRel) {
  SourceFile top("DSC0001.JPG", std::nullopt, 10, std::nullopt, Date{0});
  EXPECT_EQ(top.rel, "DSC0001.JPG");
  EXPECT_EQ(top.name, "DSC0001.JPG");
  EXPECT_EQ(SourceFile("DCIM/100/A.JPG", std::nullopt, 1, std::nullopt, Date{0}).name, "A.JPG");
  // A given name wins over the path's.
  EXPECT_EQ(SourceFile("DCIM/100/A.JPG", "B.JPG", 1, std::nullopt, Date{0}).name, "B.JPG");
}
