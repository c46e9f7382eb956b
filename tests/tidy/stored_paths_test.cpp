#include "engine/tidy/stored_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/backup/store/manifest.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "tidy/tidy_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

ShootCollections sorted(std::string folder, std::vector<std::string> paths) {
  ShootCollections value;
  value.folder = std::move(folder);
  value.collections = {FootageCollection("beach", "Beach", "BEA", FootageCollection::Source::user,
                                         std::move(paths))};
  value.made = test::may3();
  return value;
}

TEST(StoredPaths, TheManifestAndCollectionsFollowMovedFiles) {
  TempDir dir;
  const fs::path& root = dir.path();
  ManifestEntry entry;
  entry.sha256 = std::string(64, 'a');
  entry.path = "x.jpg";
  entry.size = 1;
  Manifest::appendEntries({entry}, root);
  ShootCollections::save(sorted("", {"x.jpg", "m.jpg"}), root);
  ShootCollections::save(sorted("other", {"o.jpg"}), root);

  Tidy::rewritePaths(root, {{"x.jpg", "A/x.jpg"}}, std::nullopt);
  EXPECT_EQ(Manifest::load(root).entries.at(0).path, "A/x.jpg");
  auto all = ShootCollections::load(root);
  EXPECT_EQ(all.at("").collections.at(0).paths, (std::vector<std::string>{"A/x.jpg", "m.jpg"}));
  EXPECT_EQ(all.at("other").collections.at(0).paths, (std::vector<std::string>{"o.jpg"}));

  Tidy::rewritePaths(root, {{"A/x.jpg", "x.jpg"}}, std::nullopt);
  EXPECT_EQ(Manifest::load(root).entries.at(0).path, "x.jpg");
  EXPECT_EQ(ShootCollections::load(root).at("").collections.at(0).paths,
            (std::vector<std::string>{"m.jpg", "x.jpg"}));
}

TEST(StoredPaths, NothingIsWrittenWithoutRecordsOrMovesAndBadManifestsStay) {
  TempDir dir;
  Tidy::rewritePaths(dir.path(), {{"a", "b"}}, std::nullopt);
  EXPECT_TRUE(fs::is_empty(dir.path()));
  test::writeFile(Manifest::fileURL(dir.path()), "damaged");
  Tidy::rewritePaths(dir.path(), {{"a", "b"}}, dir / "Notes elsewhere");
  EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())), "damaged");
  ManifestEntry entry;
  entry.sha256 = std::string(64, 'a');
  entry.path = "a";
  fs::remove(Manifest::fileURL(dir.path()));
  Manifest::appendEntries({entry}, dir.path());
  auto before = fs::last_write_time(Manifest::fileURL(dir.path()));
  std::string text = test::readFile(Manifest::fileURL(dir.path()));
  Tidy::rewritePaths(dir.path(), {}, std::nullopt);
  EXPECT_EQ(fs::last_write_time(Manifest::fileURL(dir.path())), before);
  EXPECT_EQ(test::readFile(Manifest::fileURL(dir.path())), text);
}

}  // namespace
}  // namespace vessik
