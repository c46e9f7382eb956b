// vessik-engine run: a backup from the command line, with the engine's fault hooks.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/core/json.hpp"
#include "support/program_path.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using test::shellQuote;
namespace fs = std::filesystem;

namespace {

using test::jsonLines;

// A value without an "event" key, such as the line that carries a stream error, falls back to the
// empty string and so is not counted.
int countEvents(const std::vector<json::Value>& values, const std::string& name) {
  int n = 0;
  for (const auto& v : values) n += v.value("event", "") == name ? 1 : 0;
  return n;
}

// A card of three photos and two empty copy folders under one temporary folder. `dir` must stay
// the first member: members are initialised in the order they are declared, and the three paths
// are built from it.
struct RunCard {
  test::TempDir dir;
  fs::path card = dir / "card";
  fs::path c1 = dir / "c1";
  fs::path c2 = dir / "c2";
  RunCard() {
    for (int i = 1; i <= 3; ++i) {
      const fs::path file = card / ("DCIM/100/IMG_000" + std::to_string(i) + ".JPG");
      // Sizes and fill bytes differ by file: i = 1 gives 40,000 times 'b', i = 3 gives 120,000
      // times 'd', which the copy test compares byte for byte.
      test::writeFile(file, std::string(static_cast<std::size_t>(40'000 * i), char('a' + i)));
      // Noon in UTC, so together with --tz UTC and the pattern the photos land in 2024/2024-06
      // whatever the machine's own time zone is.
      test::setModificationTime(file, 1717416000);  // 2024-06-03
    }
    fs::create_directories(c1);
    fs::create_directories(c2);
  }
  // Builds the arguments that the runs of one card share. The journal folder is the same on each
  // call, so a run after a stopped one starts with what that one left there. `extra` goes last, so
  // a test can add a hook or give an option a second time, as "--chunk 0" does after "--chunk
  // 16384".
  std::string run(const std::string& extra = "") const {
    return "run --source " + shellQuote(card.string()) + " --copy " +
           shellQuote("One=" + c1.string()) + " --copy " + shellQuote("Two=" + c2.string()) +
           " --tz UTC --pattern {yyyy}/{yyyy}-{mm} --disk 1:one --disk 2:two --chunk 16384 "
           // Room on both copies however full this machine's disk is.
           "--free 1:1000000000000000 --free 2:1000000000000000 --journal " +
           shellQuote((dir / "Journal").string()) + " " + extra;
  }
};

/// A run without faults finishes the job: every file once on each copy, no partial file, no second
/// name.
void expectFinishedClean(const RunCard& card) {
  // Uses the card's plain command, with the same copies and journal as the run before it. A failed
  // ASSERT here leaves this helper but not the test that called it.
  auto again = test::runTool(card.run());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(jsonLines(again.out).back()["verdict"], json::parse(R"({"clearCard":{"copies":2}})"));
  for (const fs::path& copy : {card.c1, card.c2}) {
    std::vector<std::string> files;
    for (auto& entry : fs::recursive_directory_iterator(copy)) {
      // Names are taken relative to the copy's root, so one expected list serves both copies.
      if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(copy));
    }
    // The order in which a directory is iterated is unspecified, so the names are sorted before
    // they are compared.
    std::sort(files.begin(), files.end());
    // The whole list is compared, not just looked up in: a leftover partial file or a photo placed
    // twice would be an extra entry and fail here.
    EXPECT_EQ(files,
              (std::vector<std::string>{"2024/2024-06/IMG_0001.JPG", "2024/2024-06/IMG_0002.JPG",
                                        "2024/2024-06/IMG_0003.JPG", "vessik-manifest.json"}));
  }
}

}  // namespace

TEST(RunTool, CopiesTheCardAndPrintsEveryEventEndingWithTheSummary) {
  RunCard c;
  // Taken before the run and compared at the end, to show that copying changes nothing on the
  // source.
  const std::string cardBefore = test::treeHash(c.card);
  auto result = test::runTool(c.run());
  ASSERT_EQ(result.status, 0) << result.err;
  auto values = jsonLines(result.out);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.front()["event"], "preflight");
  EXPECT_EQ(values.back()["event"], "summary");
  EXPECT_EQ(values.back()["verdict"], json::parse(R"({"clearCard":{"copies":2}})"));
  // Three photos on two copies give 3 * 2 = 6 file events.
  EXPECT_EQ(countEvents(values, "file"), 6);
  EXPECT_EQ(test::readFile(c.c2 / "2024/2024-06/IMG_0003.JPG"), std::string(120'000, 'd'));
  EXPECT_EQ(test::treeHash(c.card), cardBefore);
}

TEST(RunTool, FaultHooksEndTruthfully) {
  // `status` also decides how `last` is read: with 0 it is JSON to compare with the verdict,
  // otherwise the plain code of the stream error.
  struct Case {
    const char* name;
    std::string hooks;
    int status;
    std::string last;  // the verdict, or the stream error's code
    int retries;
  };
  // Exit status 0 means that the run reached a verdict, not that the card may be cleared: a
  // mismatch and a lost drive both end with 0 and "notSafe". In the first two cases the trailing
  // ":1" limits the damage to one read-back, so one retry repairs it; without it three retries are
  // spent and copy 2 is reported as a mismatch.
  const std::vector<Case> cases = {
      {"one damaged read-back", "--corrupt-write DCIM/100/IMG_0002.JPG:2:1", 0,
       R"({"clearCard":{"copies":2}})", 1},
      {"every read-back damaged", "--corrupt-write DCIM/100/IMG_0002.JPG:2", 0,
       R"({"notSafe":{"_0":{"mismatch":{"_0":[{"sourcePath":"DCIM/100/IMG_0002.JPG","copy":2}]}}}})",
       3},
      {"drive pulled", "--pull-drive DCIM/100/IMG_0002.JPG:1", 0,
       R"({"notSafe":{"_0":{"driveLost":{"copies":[1]}}}})", 0},
      {"sync failed", "--fail-sync 2", 0, R"({"notSafe":{"_0":{"driveLost":{"copies":[2]}}}})", 0},
      {"crash", "--crash-after DCIM/100/IMG_0002.JPG", 1, "simulatedCrash", 0},
      {"stop in a file", "--stop-after-chunk DCIM/100/IMG_0003.JPG", 1, "stopped", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh card for each case, so no copies or journal of an earlier fault can affect the next
    // one.
    RunCard card;
    auto result = test::runTool(card.run(c.hooks));
    EXPECT_EQ(result.status, c.status) << result.err;
    auto values = jsonLines(result.out);
    ASSERT_FALSE(values.empty());
    if (c.status == 0) {
      EXPECT_EQ(values.back()["verdict"], json::parse(c.last));
    } else {
      EXPECT_EQ(values.back()["streamError"]["code"], c.last);
    }
    EXPECT_EQ(countEvents(values, "retry"), c.retries);

    // Whatever happened, a run without faults then finishes the job.
    expectFinishedClean(card);
  }
}

TEST(RunTool, SigtermStopsTheRunAsTheControlFileDoes) {
  RunCard card;
  // The run starts paused, so the signal certainly comes in the middle of it.
  const fs::path control = card.dir / "control";
  // The control file lies beside the copies, not inside them, so it does not show up in the file
  // list that is checked at the end.
  test::writeFile(control, "pause");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // "exec" replaces the shell with the tool, so the pid that fork returns is the tool's own and
  // the signal reaches it rather than a shell around it.
  const std::string command = "exec " +
                              shellQuote(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL)) +
                              " " + card.run("--control-file " + shellQuote(control.string()));
  // The child sends its standard output into the pipe and leaves through _exit if the shell cannot
  // be started, so it never goes on running tests. The parent has to close its own write end, or
  // the reading loop would not see the end of the output.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  FILE* out = ::fdopen(fds[0], "r");
  std::vector<json::Value> values;
  bool signalled = false;
  char* line = nullptr;
  std::size_t capacity = 0;
  // Reads events as they arrive, because the signal has to go out while the tool is still running.
  // The loop ends when the tool's end of the pipe closes, and the child is waited for after that.
  while (::getline(&line, &capacity, out) > 0) {
    values.push_back(json::parse(line));
    if (!signalled && values.back().value("event", "") == "paused") {
      ::kill(pid, SIGTERM);
      // Keeps a second "paused" event from sending the signal again.
      signalled = true;
    }
  }
  // getline allocates this buffer and reuses it from line to line, so it is freed once, after the
  // loop.
  std::free(line);
  std::fclose(out);
  int status = 0;
  ::waitpid(pid, &status, 0);

  EXPECT_TRUE(signalled);
  // The tool must catch the signal and exit by itself; being killed by it would leave no exit
  // status to check.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back()["streamError"]["code"], "stopped");
  // This run is given no --control-file, so the "pause" still written there does not hold it up.
  expectFinishedClean(card);
}

TEST(RunTool, RefusesBadOptionsWithItsUsage) {
  RunCard c;
  // Each bad option follows a complete, valid command, so the refusal can come from nothing else.
  // Standard output must stay empty, so that a reader of the events is not handed usage text.
  for (const char* extra : {"--chunk 0", "--fail-sync two", "--pull-drive nocopy", "stray"}) {
    SCOPED_TRACE(extra);
    auto result = test::runTool(c.run(extra));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("usage: vessik-engine run"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(RunTool, ACopyLoadsNoMediaLibraryUntilAClipIsReadForItsDate) {
  // The libraries that look inside photos and clips, and the engine's own that holds them.
  const std::vector<std::string> media = {
      "libvessik_media", "libopencv", "libavformat", "libavcodec", "libswscale",
      "libtesseract",    "liblept",   "libheif",     "libraw",     "libgdal"};
  // Returns the names in a listing that start with one of the libraries above. What follows the
  // last slash of a line is compared by its beginning, so a version suffix after ".so" does not
  // matter.
  const auto mapped = [&](const fs::path& listing) {
    std::vector<std::string> found;
    std::istringstream lines(test::readFile(listing));
    for (std::string line; std::getline(lines, line);) {
      const std::string name = fs::path(line).filename();
      for (const std::string& library : media) {
        if (name.starts_with(library)) found.push_back(name);
      }
    }
    return found;
  };
  RunCard c;
  // Plain text under a clip's name: it copies like other bytes, and the later run with
  // --media-dates must still exit with 0 although it holds no video.
  test::writeFile(c.card / "DCIM/100/CLIP0001.MP4", "not really a clip");
  test::setModificationTime(c.card / "DCIM/100/CLIP0001.MP4", 1717416000);
  const fs::path plain = c.dir / "plain.txt";
  auto copy = test::runTool(c.run("--libraries-to " + shellQuote(plain.string())));
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(test::readFile(c.c1 / "2024/2024-06/CLIP0001.MP4"), "not really a clip");
  // An empty listing would let the next check pass without showing anything.
  EXPECT_FALSE(test::readFile(plain).empty());
  EXPECT_EQ(mapped(plain), std::vector<std::string>{});

  // Reading the clip's own date opens it with FFmpeg: the media library comes in then.
  const fs::path dated = c.dir / "dated.txt";
  auto withDates =
      test::runTool(c.run("--media-dates --libraries-to " + shellQuote(dated.string())));
  ASSERT_EQ(withDates.status, 0) << withDates.err;
  const std::vector<std::string> found = mapped(dated);
  for (const char* library : {"libvessik_media.so", "libavformat"}) {
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const std::string& name) {
      return name.starts_with(library);
    })) << library;
  }
}

// The tool raises its soft limit on open files first: started under a soft limit below what a
// batch of many small files holds open, it copies the card.
TEST(RunTool, RaisesItsOpenFileLimitFirst) {
  RunCard c;
  // The lengths run from 1000 to 1149 bytes, so no two of these files have the same content.
  for (int i = 0; i < 150; ++i) {
    const fs::path file = c.card / ("DCIM/100/SMALL" + std::to_string(1000 + i) + ".JPG");
    test::writeFile(file, std::string(1000 + static_cast<std::size_t>(i), 's'));
    test::setModificationTime(file, 1717416000);
  }
  // The limit is lowered in a child process, so the tests that follow keep theirs, and the tool
  // started from there inherits it. The second function hands its findings back as text, since a
  // failed expectation in the child would not be recorded in this process.
  auto problems = test::inChildProcess(
      [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 1024) return false;
        // Just the soft limit drops to 100; the hard limit stays at 1024 or more, which leaves the
        // tool room to raise its own.
        limit.rlim_cur = 100;
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
      },
      [&] {
        test::Problems p;
        auto result = test::runTool(c.run());
        p.check(result.status == 0, "the run failed: " + result.err);
        auto values = jsonLines(result.out);
        p.check(!values.empty() &&
                    values.back()["verdict"] == json::parse(R"({"clearCard":{"copies":2}})"),
                "the run did not end clear");
        return p.text;
      });
  if (!problems) GTEST_SKIP() << "the open-file limit cannot be lowered here";
  EXPECT_EQ(*problems, "");
}

// Another process holds copy One's manifest lock (a tool stopped with Ctrl-Z): the run says whom
// it waits for, and SIGINT then stops it as a stop, its journal kept; once the holder lets go, the
// next run finishes the job.
TEST(RunTool, SigintStopsARunWaitingForAnotherWritersLock) {
  RunCard card;
  test::HeldManifestLock holder(card.c1);
  ASSERT_NE(holder.pid(), 0);
  const fs::path out = card.dir / "out.jsonl";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Events go to a file and standard error to the pipe, because the message to wait for is said on
  // standard error.
  const std::string command = "exec " +
                              shellQuote(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL)) +
                              " " + card.run() + " >" + shellQuote(out.string());
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  FILE* err = ::fdopen(fds[0], "r");
  std::string said;
  bool signalled = false;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (::getline(&line, &capacity, err) > 0) {
    said += line;
    // The holder's pid is part of the text looked for, so a message that names another process
    // does not trigger the signal.
    if (!signalled &&
        std::string_view(line).find("waiting for process " + std::to_string(holder.pid())) !=
            std::string_view::npos) {
      ::kill(pid, SIGINT);
      signalled = true;
    }
  }
  std::free(line);
  std::fclose(err);
  int status = 0;
  ::waitpid(pid, &status, 0);

  EXPECT_TRUE(signalled) << said;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  const std::vector<json::Value> values = jsonLines(test::readFile(out));
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back()["streamError"]["code"], "stopped");
  EXPECT_FALSE(fs::is_empty(card.dir / "Journal")) << "the journal is kept";
  // The lock has to be let go before the finishing run, which would otherwise wait for it as well.
  ASSERT_TRUE(holder.release());
  expectFinishedClean(card);
}

// Paths given relative to the working folder are kept absolute: what the journal of a stopped run
// names (its partial files, its copies' roots) leads to the same files for a run started anywhere
// else, whose recovery would otherwise refuse names that are not plain absolute paths.
TEST(RunTool, RelativePathsAreKeptAsAbsolutePaths) {
  RunCard card;
  const fs::path control = card.dir / "control";
  test::writeFile(control, "");
  const std::string relative =
      "run --source card --copy One=c1 --copy Two=./c2/ --journal Journal --control-file control "
      "--tz UTC --pattern {yyyy}/{yyyy}-{mm} --disk 1:one --disk 2:two --chunk 16384 "
      "--free 1:1000000000000000 --free 2:1000000000000000 "
      "--stop-after-chunk DCIM/100/IMG_0002.JPG";
  const fs::path out = card.dir / "out";
  // The folder is changed inside the shell that std::system starts, so this process keeps its own
  // working folder and the finishing run starts from a different one than the stopped run did.
  const std::string command = "cd " + shellQuote(card.dir.path().string()) + " && " +
                              shellQuote(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL)) +
                              " " + relative + " >" + shellQuote(out.string()) + " 2>/dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::vector<json::Value> lines = jsonLines(test::readFile(out));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["streamError"]["code"], "stopped");

  // Every path the kept journal holds, as written.
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(card.dir / "Journal")) {
    if (entry.path().extension() != ".json") continue;
    const json::Value journal = json::parse(test::readFile(entry.path()));
    for (const auto& partial : journal["partials"]) paths.push_back(partial.get<std::string>());
    for (const auto& placed : journal["placed"]) {
      paths.push_back(placed["copyRoot"].get<std::string>());
    }
    // In these two objects the paths are the keys, and a journal without one of them adds nothing.
    for (const char* name : {"drives", "made"}) {
      // Kept in a variable because items() refers to the object it is called on; a temporary could
      // be gone while the loop still runs.
      const json::Value named = journal.value(name, json::Value::object());
      for (const auto& item : named.items()) paths.push_back(item.key());
    }
  }
  ASSERT_FALSE(paths.empty()) << "the stopped run kept nothing to look at";
  for (const std::string& path : paths) {
    EXPECT_TRUE(path.starts_with(card.dir.path().string() + "/")) << path;
    // The prefix check alone is not enough: "./c2/" simply joined to the folder would give
    // "..././c2/", which starts correctly but is not a plain path.
    EXPECT_EQ(path.find("/./"), std::string::npos) << path;
  }
  expectFinishedClean(card);
}
