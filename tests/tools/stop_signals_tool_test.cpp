// SIGTERM and SIGINT end the tool's long jobs that write a drive as their stop does: a mirror or a
// tidy waiting for another process's manifest lock ends with a "stopped" stream error and exit
// status 1, nothing of the holder's touched and its journal kept, and the same job run again once
// the holder let go finishes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/core/json.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using test::shellQuote;
namespace fs = std::filesystem;

namespace {

struct Ended {
  int status = 0;
  std::string out;
  std::string err;
};

/// The tool with arguments, sent signal once it says it waits for another writer.
Ended signalledWhileWaiting(const std::string& arguments, int signal) {
  const test::StartedTool tool = test::startTool(arguments);
  Ended ended;
  FILE* said = ::fdopen(tool.err, "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  bool sent = false;
  while (::getline(&line, &capacity, said) > 0) {
    ended.err += line;
    if (!sent && ended.err.find("Vessik: waiting for ") != std::string::npos) {
      ::kill(tool.pid, signal);
      sent = true;
    }
  }
  std::free(line);
  std::fclose(said);
  char buffer[4096];
  for (ssize_t n; (n = ::read(tool.out, buffer, sizeof buffer)) > 0;) {
    ended.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(tool.out);
  ::waitpid(tool.pid, &ended.status, 0);
  EXPECT_TRUE(sent) << "it never said it waits: " << ended.err;
  return ended;
}

}  // namespace

TEST(StopSignalsTool, MirrorAndTidyEndAsAStopAtSigtermOrSigintWhileTheyWaitForALock) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "the system's lock table cannot be read";
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"mirror", SIGTERM}, {"mirror", SIGINT}, {"tidy", SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + ::strsignal(c.signal));
    test::TempDir dir;
    const fs::path a = dir / "A", b = dir / "B", journal = dir / "Journal";
    for (int i = 0; i < 3; ++i) {
      test::writeFile(a / ("DCIM/IMG_000" + std::to_string(i) + ".JPG"),
                      std::string(1000 + static_cast<std::size_t>(i), 'x'));
    }
    fs::create_directories(b);
    const bool mirror = std::string(c.name) == "mirror";
    const std::string arguments = mirror ? "mirror " + shellQuote(a.string()) + " " +
                                               shellQuote(b.string()) + " --journal " +
                                               shellQuote(journal.string())
                                         : "tidy-apply " + shellQuote(a.string()) +
                                               " --by date --copy-to " + shellQuote(b.string());
    auto holder = std::make_unique<test::HeldManifestLock>(b);
    ASSERT_NE(holder->pid(), 0);

    const Ended stopped = signalledWhileWaiting(arguments, c.signal);
    ASSERT_TRUE(WIFEXITED(stopped.status)) << "ended by signal " << WTERMSIG(stopped.status);
    EXPECT_EQ(WEXITSTATUS(stopped.status), 1);
    const std::vector<json::Value> lines = test::jsonLines(stopped.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["streamError"]["code"], "stopped");
    EXPECT_TRUE(fs::exists(b / ".vessik-manifest.lock")) << "the holder's lock file went";
    if (mirror) {
      EXPECT_FALSE(fs::is_empty(journal)) << "the journal is kept";
    }
    EXPECT_TRUE(Manifest::load(b).entries.empty());

    ASSERT_TRUE(holder->release());
    const test::ToolResult again = test::runTool(arguments);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Manifest::load(b).entries.size(), 3u);
    if (mirror) {
      EXPECT_TRUE(fs::is_empty(journal));
    }
  }
}
