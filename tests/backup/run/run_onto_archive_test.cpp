// A run onto copies whose manifests already list many files: the manifest is read for a run by its
// entries' sizes and keys, and the entries of the card's sizes read from the file when looked for.
// What the run finds there, and what it writes, must be what it would find with every entry read.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "backup/run/run_fixtures.hpp"
#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/manifest_cache.hpp"
#include "engine/core/sha256.hpp"

using namespace vessik;
using namespace vessik::test::run;
namespace fs = std::filesystem;

namespace {

ManifestEntry listed(const std::string& name, std::int64_t size, const std::string& sha) {
  ManifestEntry e;
  e.path = std::string(cardFolder) + "/" + name;
  e.originalName = name;
  e.size = size;
  e.sha256 = sha;
  e.captureDate = Date{cardDay};
  e.camera = "Cam";
  e.runId = "20240503-120000-0000abcd";
  return e;
}

}  // namespace

TEST(RunOntoArchive, FindsHeldFilesCopiesNewOnesAndNeverReusesANameAmongManyEntries) {
  RunFixture f;
  const std::string held = f.add("DCIM/100CAM/HELD.JPG", 1000);
  const std::string sameSize = f.add("DCIM/100CAM/SAME.JPG", 2000);
  const std::string named = f.add("DCIM/100CAM/NAMED.JPG", 3000);
  const std::string other = content("someone else's", 2000);
  const std::string smaller = content("an older NAMED", 500);
  // Each copy: thousands of earlier files of other sizes (more than one read of the file), then
  // the card's HELD file, a stranger of SAME's size, and another NAMED.JPG of another size; all
  // three on the drive.
  std::vector<ManifestEntry> archive;
  for (int i = 0; i < 6000; ++i) {
    archive.push_back(
        listed("OLD_" + std::to_string(i) + ".JPG", 100'000 + i, sha256Hex(std::to_string(i))));
  }
  archive.push_back(listed("HELD.JPG", 1000, sha256Hex(held)));
  archive.push_back(listed("STRANGER.JPG", 2000, sha256Hex(other)));
  archive.push_back(listed("NAMED.JPG", 500, sha256Hex(smaller)));
  for (int copy = 1; copy <= 2; ++copy) {
    test::writeFile(f.landed(copy, "HELD.JPG"), held);
    test::writeFile(f.landed(copy, "STRANGER.JPG"), other);
    test::writeFile(f.landed(copy, "NAMED.JPG"), smaller);
    Manifest::appendEntries(archive, f.copies[copy - 1]);
  }
  ASSERT_GT(fs::file_size(Manifest::fileURL(f.copies[0])), std::uintmax_t{1} << 20);
  manifest_cache::clear();  // read as a run reads it, not as this process wrote it

  const Outcome run = f.perform();
  ASSERT_TRUE(run.summary) << run.otherError;
  EXPECT_EQ(run.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(run.summary->copied, 2);
  EXPECT_EQ(run.summary->alreadyPresent, 1);
  const std::string at = std::string(cardFolder) + "/";
  for (int copy = 1; copy <= 2; ++copy) {
    SCOPED_TRACE("copy " + std::to_string(copy));
    std::map<std::string, FileEvent> files;
    for (const FileEvent& file : run.filesOf(copy)) files[file.sourcePath] = file;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files["DCIM/100CAM/HELD.JPG"].check, CopyCheck::alreadyPresent);
    EXPECT_EQ(files["DCIM/100CAM/HELD.JPG"].destPath, at + "HELD.JPG");
    EXPECT_EQ(files["DCIM/100CAM/SAME.JPG"].check, CopyCheck::ok);
    EXPECT_EQ(files["DCIM/100CAM/SAME.JPG"].destPath, at + "SAME.JPG");
    EXPECT_EQ(files["DCIM/100CAM/NAMED.JPG"].check, CopyCheck::ok);
    EXPECT_EQ(files["DCIM/100CAM/NAMED.JPG"].destPath, at + "NAMED_2.JPG");
    EXPECT_EQ(test::readFile(f.landed(copy, "SAME.JPG")), sameSize);
    EXPECT_EQ(test::readFile(f.landed(copy, "NAMED_2.JPG")), named);
    EXPECT_EQ(test::readFile(f.landed(copy, "NAMED.JPG")), smaller);
    EXPECT_EQ(test::readFile(f.landed(copy, "STRANGER.JPG")), other);

    // The file is the archive, then the two new entries, as a reader that has not seen it finds.
    manifest_cache::clear();
    const std::vector<ManifestEntry> entries = Manifest::load(f.copies[copy - 1]).entries;
    ASSERT_EQ(entries.size(), archive.size() + 2);
    EXPECT_TRUE(std::equal(archive.begin(), archive.end(), entries.begin()));
    std::map<std::string, std::string> added;
    for (std::size_t i = archive.size(); i < entries.size(); ++i) {
      added[entries[i].path] = entries[i].sha256;
    }
    EXPECT_EQ(added, (std::map<std::string, std::string>{{at + "NAMED_2.JPG", sha256Hex(named)},
                                                         {at + "SAME.JPG", sha256Hex(sameSize)}}));
  }

  // Run again, the manifests read afresh: everything is found, nothing written.
  manifest_cache::clear();
  const std::string before = test::treeHash(f.copies[0]) + test::treeHash(f.copies[1]);
  const Outcome again = f.perform();
  ASSERT_TRUE(again.summary) << again.otherError;
  EXPECT_EQ(again.summary->copied, 0);
  EXPECT_EQ(again.summary->alreadyPresent, 3);
  EXPECT_EQ(test::treeHash(f.copies[0]) + test::treeHash(f.copies[1]), before);
}
