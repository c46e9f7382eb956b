// vessik-app-tool run --go: a fixture card carried to its verdict by the run model and the real
// engine, as JSON lines.
#include <QProcess>
#include <QProcessEnvironment>
#include <fstream>

#include "app_test.hpp"
#include "app_tool_run.hpp"
#include "engine/core/json.hpp"

using namespace vessik;

// Runs the app tool's run command on a made-up card and drives, and follows the JSON lines it
// prints up to the final one. The run helper collects the lines, and last picks the newest line
// that has a given key. One test takes a two-drive run to a clear verdict; the other covers an
// active app and a plan that is refused.
class RunToolTest : public QObject {
  Q_OBJECT

  struct Output {
    std::vector<json::Value> lines;
    // Searches from the end, so a key that is reported repeatedly gives its latest value. The
    // result is the value under the key, not the whole line, and is empty when no line has it.
    std::optional<json::Value> last(const std::string& kind) const {
      for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->contains(kind)) return (*it)[kind];
      return std::nullopt;
    }
  };

  // Room on the fixture drives however full this machine's disk is.
  inline static const QString room = "1000000000000000";

  static Output run(const QStringList& args) {
    return {app::test::runAppToolOk(QStringList{"run"} + args).lines};
  }

 private Q_SLOTS:
  void goCarriesAFixtureCardToItsVerdict() {
    app::test::TestFolders folders;
    const auto card = folders.path("card/DCIM/100GOPRO");
    std::filesystem::create_directories(card);
    // The character at index 7 is the last digit, so one file is 50,000 times "1" and the other
    // 50,000 times "2". They have equal sizes but different contents and cannot pass for
    // duplicates.
    for (const char* name : {"GX010001.MP4", "GX010002.MP4"})
      std::ofstream(card / name) << std::string(50'000, name[7]);
    std::filesystem::create_directories(folders.path("a"));
    std::filesystem::create_directories(folders.path("b"));
    const QString root = QString::fromStdString(folders.root().string());
    // Both drives are declared by label, and --free refers to the same labels, so the two sets
    // must agree.
    const Output out = run({"--card", root + "/card", "--drive", "A=" + root + "/a", "--drive",
                            "B=" + root + "/b", "--copies", "2", "--store", root + "/store", "--go",
                            "--free", "A=" + room, "--free", "B=" + room});
    // QVERIFY leaves the test when it fails, which is what makes the dereference after it valid.
    QVERIFY(out.last("end"));
    const json::Value end = *out.last("end");
    QCOMPARE(end["stage"].get<std::string>(), std::string("done"));
    QCOMPARE(end["summary"]["copied"].get<int>(), 2);
    QVERIFY(end["summary"]["verdict"].contains("clearCard"));
    std::vector<std::string> stages;
    // The end line has a stage of its own. Counting it would add a second "done" to the list.
    for (const json::Value& line : out.lines)
      if (line.contains("stage") && !line.contains("end"))
        stages.push_back(line["stage"].get<std::string>());
    QCOMPARE(stages, (std::vector<std::string>{"checkIn", "plan", "carry", "recount", "done"}));
    QCOMPARE((*out.last("bell"))["strikes"].get<int>(), 2);
    const json::Value note = *out.last("notification");
    QCOMPARE(note["title"].get<std::string>(), std::string("Clear To Format"));
    // The notification carries the job's own id, which ties it to the summary of this run.
    QCOMPARE(note["id"].get<std::string>(), end["summary"]["jobId"].get<std::string>());
    QVERIFY(note["sound"].get<bool>());
    QVERIFY(std::filesystem::exists(folders.path("b/vessik-manifest.json")));
  }

  void activeAppPostsNothingAndABlockedPlanEnds() {
    app::test::TestFolders folders;
    std::filesystem::create_directories(folders.path("card/DCIM"));
    std::ofstream(folders.path("card/DCIM/a.jpg")) << "jpeg";
    std::filesystem::create_directories(folders.path("a"));
    const QString root = QString::fromStdString(folders.root().string());
    // A single drive and no --copies, with --active as the point of the test. The run must still
    // reach "done", so the missing notification is not just the result of a run that stopped
    // early.
    Output out = run({"--card", root + "/card", "--drive", "A=" + root + "/a", "--store",
                      root + "/store", "--go", "--active", "--free", "A=" + room});
    QVERIFY(out.last("end"));
    QCOMPARE((*out.last("end"))["stage"].get<std::string>(), std::string("done"));
    QVERIFY(!out.last("notification"));
    // A copy inside the card: the plan is refused and the tool ends with its reason.
    out = run({"--card", root + "/card", "--drive", "A=" + root + "/card/copy", "--store",
               root + "/store", "--go"});
    QVERIFY(out.last("end"));
    // The end line comes even though nothing was carried, and it gives the reason as a code, so a
    // caller need not read message text.
    QCOMPARE((*out.last("end"))["blockedError"]["code"].get<std::string>(),
             std::string("destinationOnCard"));
  }
};

VESSIK_APP_TEST_MAIN(RunToolTest)
#include "run_tool_test.moc"
