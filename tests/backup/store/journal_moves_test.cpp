// A job's move of a verified file can be taken back by a power cut before its drive was synced:
// the file stands whole under its listed partial name, its record naming the final name. Replay
// places such a partial when its bytes are the record's, and only then.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/store/journal_fixture.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/backup/store/manifest.hpp"

using namespace vessik;
namespace fs = std::filesystem;

TEST(JournalMoves, AWholeListedPartialIsPlacedByTheRecordItsBytesMatch) {
  struct Case {
    const char* what;
    std::string recordPath;                  // the name the record gives, below the copy
    std::string partialBytes;                // at DCIM/A.JPG.vessik-partial
    std::optional<std::string> finalBefore;  // at the record's name
    std::optional<std::string> finalAfter;
    bool recorded;  // the manifest lists the record's name
  };
  const Case cases[] = {
      {"the move was taken back", "DCIM/A.JPG", "alpha", std::nullopt, "alpha", true},
      {"placed under the numbered name it took", "DCIM/A_2.JPG", "alpha", std::nullopt, "alpha",
       true},
      {"its bytes stand there already", "DCIM/A.JPG", "alpha", "alpha", "alpha", true},
      {"other bytes took the name", "DCIM/A.JPG", "alpha", "omega", "omega", false},
      {"a partial cut short", "DCIM/A.JPG", "alp", std::nullopt, std::nullopt, false},
      {"a partial of other bytes", "DCIM/A.JPG", "ALPHA", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::JournalFixture f;
    const fs::path partial = f.attached / "DCIM/A.JPG.vessik-partial";
    test::writeFile(partial, c.partialBytes);
    if (c.finalBefore) test::writeFile(f.attached / c.recordPath, *c.finalBefore);
    JobJournal dead;
    dead.jobId = "cut-job";
    dead.partials = {partial.string()};
    dead.placed = {f.placed(f.attached, c.recordPath, "alpha", false)};
    ASSERT_TRUE(dead.save(f.journals));

    JobJournal::replay(f.journals, f.filter);
    JobJournal::recover(f.journals, "next-job", f.filter);

    EXPECT_FALSE(fs::exists(partial)) << "no partial is left";
    const fs::path final = f.attached / c.recordPath;
    if (c.finalAfter) {
      EXPECT_TRUE(fs::exists(final));
      if (fs::exists(final)) {
        EXPECT_EQ(test::readFile(final), *c.finalAfter);
      }
    } else {
      EXPECT_FALSE(fs::exists(final));
    }
    std::vector<std::string> paths;
    for (const auto& entry : Manifest::load(f.attached).entries) paths.push_back(entry.path);
    EXPECT_EQ(paths,
              c.recorded ? std::vector<std::string>{c.recordPath} : std::vector<std::string>{});
  }
}
