/*
 * Runs the plan command, which works out a card copy in advance, and checks the events it prints
 * and that it leaves the disk as it was. Card builds a source with two dated photos and two empty
 * copy folders, and its base() gives a command line that tests extend with further options. Output
 * is compared first by the sequence of event names, then by decoding single events. Two tests run
 * the tool under unshare to get conditions that depend on privileges, and skip where the system
 * refuses.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "engine/backup/records/engine_event.hpp"
#include "engine/core/json.hpp"
#include "support/program_path.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using test::shellQuote;
namespace fs = std::filesystem;

namespace {

using test::jsonLines;

// A line without an event key is counted as streamError, so each value gives one name and
// positions match the output lines.
std::vector<std::string> planEventNames(const std::vector<json::Value>& values) {
  std::vector<std::string> names;
  for (const auto& v : values) {
    names.push_back(v.contains("event") ? v["event"].get<std::string>() : "streamError");
  }
  return names;
}

// The two photos take 3 bytes each, so a full copy needs 6. dir is declared first because the
// paths are built from it.
struct Card {
  test::TempDir dir;
  fs::path card = dir / "card";
  fs::path c1 = dir / "c1";
  fs::path c2 = dir / "c2";
  Card() {
    test::writeFile(card / "DCIM/100/IMG_0001.JPG", "one");
    test::writeFile(card / "DCIM/100/IMG_0002.JPG", "two");
    test::setModificationTime(card / "DCIM/100/IMG_0001.JPG", 1717416000);  // 2024-06-03
    test::setModificationTime(card / "DCIM/100/IMG_0002.JPG", 1717416000);
    fs::create_directories(c1);
    fs::create_directories(c2);
  }
  // The zone is fixed to UTC so that the date folder does not depend on the machine.
  std::string base() const {
    return "plan --source " + shellQuote(card.string()) + " --copy " +
           shellQuote("One=" + c1.string()) + " --copy " + shellQuote("Two=" + c2.string()) +
           " --tz UTC";
  }
};

}  // namespace

TEST(PlanTool, PrintsEveryEventAsOneLineAndWritesNothing) {
  Card c;
  std::string before = test::treeHash(c.dir.path());
  auto result = test::runTool(c.base() + " --disk 1:shared --disk 2:shared --unmounted 2" +
                              " --prefix P_ --journal " + shellQuote((c.dir / "J").string()));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::treeHash(c.dir.path()), before);
  EXPECT_FALSE(fs::exists(c.dir / "J"));

  auto values = jsonLines(result.out);
  EXPECT_EQ(planEventNames(values),
            (std::vector<std::string>{"preflight", "waitingForDrive", "cardSnapshot", "inventory",
                                      "plan"}));
  auto plan = engineEventFromJson(values.back()).get<EngineEvent::Kind::plan>();
  EXPECT_EQ(plan.media, 2);
  EXPECT_EQ(plan.waitingCopies, (std::vector<int>{2}));
  // Copy 2 was declared unmounted, so it waits and has no entry here; copy 1 needs 3 + 3 = 6
  // bytes.
  EXPECT_EQ(plan.neededBytes, (std::map<int, std::int64_t>{{1, 6}}));
  ASSERT_EQ(plan.landing.size(), 1u);
  // 1717416000 is 3 June 2024, 12:00 UTC, which gives the year folder and the month folder below
  // it.
  EXPECT_EQ(plan.landing[0].folder, "2024/2024-06-June");
  EXPECT_EQ(plan.landing[0].names, (std::vector<std::string>{"P_IMG_0001.JPG", "P_IMG_0002.JPG"}));
  auto preflight = engineEventFromJson(values[0]).get<EngineEvent::Kind::preflight>();
  EXPECT_EQ(preflight.copies[0].physicalDisk, "shared");
  // Each line is the compact flat form.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')), json::writeCompact(values[0]));
}

TEST(PlanTool, ARefusalEndsWithAStreamErrorLine) {
  struct Case {
    const char* name;
    std::string arguments;
    std::string code;
  };
  Card c;
  const std::vector<Case> cases = {
      {"missing source", "plan --source " + shellQuote((c.dir / "gone").string()) + " --copy A=/x",
       "sourceMissing"},
      {"no copies", "plan --source " + shellQuote(c.card.string()), "noDestinations"},
      // Both folders lie on the same device, so the real inspector finds the copy on the card.
      {"copy inside the card",
       "plan --source " + shellQuote(c.card.string()) + " --copy " +
           shellQuote("A=" + (c.card / "backup").string()),
       "destinationOnCard"},
  };
  // Made before the hash is taken, so that the new folder does not show up as a change.
  fs::create_directories(c.card / "backup");
  std::string before = test::treeHash(c.dir.path());
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto result = test::runTool(k.arguments);
    EXPECT_EQ(result.status, 1) << result.err;
    auto values = jsonLines(result.out);
    // The refusal is told twice, as an event and as the closing streamError, with the same code
    // and message. The ASSERT guards the two indexes below.
    ASSERT_EQ(planEventNames(values), (std::vector<std::string>{"error", "streamError"}));
    EXPECT_EQ(values[0]["code"], k.code);
    EXPECT_EQ(values[1]["streamError"]["code"], k.code);
    EXPECT_EQ(values[1]["streamError"]["message"], values[0]["message"]);
  }
  EXPECT_EQ(test::treeHash(c.dir.path()), before);
}

TEST(PlanTool, RejectsBadOptions) {
  for (const char* arguments :
       {"plan", "plan --source /x --free 1", "plan --source /x --required two",
        "plan --source /x --preset nope", "plan --source /x --bogus", "plan --source /x --copy A",
        "plan --source /x --fallback-date yesterday"}) {
    SCOPED_TRACE(arguments);
    auto result = test::runTool(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty());
  }
}

TEST(PlanTool, AnUnreadableSubFolderContributesNothingAndFailsNothing) {
  // Root reads every folder; a user namespace without a mapping runs the tool as nobody.
  if (std::system("unshare -U true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "user namespaces are refused here";
  }
  Card c;
  test::writeFile(c.card / "DCIM/101/IMG_0003.JPG", "three");
  fs::permissions(c.dir.path(), fs::perms::all);
  // With no permission bits even the owner is refused, once it lacks root's power to pass them by.
  fs::permissions(c.card / "DCIM/101", fs::perms::none);
  test::TempDir outDir;
  fs::path out = outDir / "out";
  // The outer shell opens the output file before unshare starts, so writing it needs no rights
  // inside the namespace.
  int status = std::system(("unshare -U " +
                            shellQuote(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL)) +
                            " " + c.base() + " --disk 1:a --disk 2:b >" + shellQuote(out.string()))
                               .c_str());
  // Restored before the first ASSERT, which could return early and leave a folder that clean-up
  // without root cannot enter.
  fs::permissions(c.card / "DCIM/101", fs::perms::owner_all);
  ASSERT_EQ(status, 0);
  auto values = jsonLines(test::readFile(out));
  // preflight, cardSnapshot, inventory and plan: no copy waits, so the inventory is at index 2.
  ASSERT_EQ(values.size(), 4u);
  auto inventory = engineEventFromJson(values[2]).get<EngineEvent::Kind::inventory>();
  EXPECT_EQ(inventory.files, 2);
  EXPECT_EQ(inventory.media, 2);
  auto plan = engineEventFromJson(values.back()).get<EngineEvent::Kind::plan>();
  EXPECT_EQ(plan.media, 2);
}

TEST(PlanTool, CopiesThatAreMissingOrNotFoldersWaitAndNothingIsWritten) {
  Card c;
  fs::remove(c.c1);
  fs::remove(c.c2);
  test::writeFile(c.c2, "a file where the copy's folder should be");
  std::string before = test::treeHash(c.dir.path());
  auto result = test::runTool(c.base());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::treeHash(c.dir.path()), before);
  auto values = jsonLines(result.out);
  EXPECT_EQ(planEventNames(values),
            (std::vector<std::string>{"preflight", "waitingForDrive", "waitingForDrive",
                                      "cardSnapshot", "inventory", "plan"}));
  auto plan = engineEventFromJson(values.back()).get<EngineEvent::Kind::plan>();
  EXPECT_EQ(plan.waitingCopies, (std::vector<int>{1, 2}));
  // This counts files to copy from the card, so it stays 2; bytes are listed per copy that is
  // there, and here none is.
  EXPECT_EQ(plan.wouldCopy, 2);
  EXPECT_TRUE(plan.neededBytes.empty());
}

TEST(PlanTool, AReadOnlyCopyIsPlannedLikeAnyOther) {
  // Writability is the run's question; the plan only reads.
  if (std::system("unshare -m true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "mount namespaces are refused here";
  }
  Card c;
  test::TempDir outDir;
  fs::path out = outDir / "out";
  // The mount exists only in the private namespace and goes with it. && keeps the tool from
  // running when the mount fails, so the output file is then not created.
  std::string script = "mount -t tmpfs -o ro tmpfs " + shellQuote(c.c1.string()) + " && " +
                       shellQuote(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL)) + " " +
                       c.base() + " --disk 1:a --disk 2:b >" + shellQuote(out.string());
  int status = std::system(("unshare -m sh -c " + shellQuote(script)).c_str());
  // A failure without output is taken as a refused mount and skips; a failure after the tool has
  // printed something goes on to the ASSERT below.
  if (status != 0 && (!fs::exists(out) || fs::file_size(out) == 0)) {
    GTEST_SKIP() << "cannot mount a read-only tmpfs here";
  }
  ASSERT_EQ(status, 0);
  auto values = jsonLines(test::readFile(out));
  auto plan = engineEventFromJson(values.back()).get<EngineEvent::Kind::plan>();
  EXPECT_EQ(plan.wouldCopy, 2);
  EXPECT_TRUE(plan.waitingCopies.empty());
  EXPECT_EQ(plan.neededBytes, (std::map<int, std::int64_t>{{1, 6}, {2, 6}}));
}
