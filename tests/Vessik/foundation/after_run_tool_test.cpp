// vessik-app-tool run after the run: a fixture card carried by the real engine, then the
// worth-a-look list saved through the save dialog's answer, the file-manager lines and the
// library notes written on the copy by the tool's queue.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app_test.hpp"
#include "app_tool_run.hpp"
#include "engine/core/json.hpp"

using namespace vessik;
using namespace vessik::app::test;

class AfterRunToolTest : public QObject {
  Q_OBJECT

  struct Output {
    int code = -1;
    bool crashed = false;  // ended by a signal
    std::vector<json::Value> lines;
    /// The values of the lines holding key, in order.
    std::vector<json::Value> all(const std::string& key) const {
      std::vector<json::Value> out;
      for (const json::Value& line : lines)
        if (line.contains(key)) out.push_back(line[key]);
      return out;
    }
  };

  std::unique_ptr<TestFolders> folders;

  QString at(const std::string& rel) const {
    return QString::fromStdString(folders->path(rel).string());
  }

  /// The engine's lines of a plan of the three photos to A and of a run copying them, and the
  /// copies on A where the run files them.
  void writeReplay() {
    const json::Value none = json::Value::array();
    auto line = [](json::Value event, double t) {
      event["t"] = t;
      event["version"] = 1;
      return event.dump() + "\n";
    };
    json::Value preflight = {{"event", "preflight"}, {"sameDiskGroups", none}};
    preflight["copies"] = json::Value::array(
        {{{"copy", 1}, {"label", "A"}, {"state", "mounted"}, {"physicalDisk", "d1"}}});
    json::Value plan = {{"event", "plan"},        {"media", 3},           {"bytes", 12000},
                        {"wouldCopy", 3},         {"alreadySafe", 0},     {"helpersSkipped", 0},
                        {"firstDate", 738000000}, {"lastDate", 738000000}};
    for (const char* key : {"junkSkipped", "examples", "dateFallbacks", "waitingCopies",
                            "sameDiskGroups", "clipGaps", "landing"})
      plan[key] = none;
    plan["folders"] = {{"2024/06", 3}};
    plan["neededBytes"] = {{"1", 12000}};
    plan["places"] = json::Value::object();
    std::ofstream(folders->path("plan.jsonl")) << line(preflight, 0) << line(plan, 1);

    std::ofstream run(folders->path("run.jsonl"));
    std::filesystem::create_directories(folders->path("a/2024/06"));
    for (int i = 1; i <= 3; ++i) {
      const std::string name = "IMG_000" + std::to_string(i) + ".JPG";
      std::ofstream(folders->path("a/2024/06") / name) << std::string(4000, char('0' + i));
      run << line({{"event", "file"},
                   {"copy", 1},
                   {"sourcePath", "DCIM/100CANON/" + name},
                   {"sha256", "00"},
                   {"check", "ok"},
                   {"destPath", "2024/06/" + name}},
                  i);
    }
    json::Value summary = {{"event", "summary"},  {"jobId", "job-1"},      {"requiredCopies", 1},
                           {"media", 3},          {"bytes", 12000},        {"copied", 3},
                           {"alreadyPresent", 0}, {"helpersSkipped", 0},   {"cardCountBefore", 3},
                           {"cardCountAfter", 3}, {"cardUntouched", true}, {"bytesCopied", 12000}};
    for (const char* key : {"junkSkipped", "waitingCopies", "lostCopies", "sameDiskGroups",
                            "failed", "dateFallbacks", "clipGaps"})
      summary[key] = none;
    summary["verdict"] = {{"clearCard", {{"copies", 1}}}};
    summary["verifiedCopies"] = json::Value::array({1});
    run << line({{"event", "copyDone"}}, 3)
        << line({{"event", "cardCheck"}, {"countAfter", 3}, {"match", true}}, 3)
        << line(summary, 3);
  }

  /// A card of three photos carried to drive A, plus args.
  Output carry(const QStringList& args) {
    return tool(QStringList{"run", "--card", at("card"), "--drive", "A=" + at("a"), "--store",
                            at("store"), "--go", "--free", "A=1000000000000000"} +
                args);
  }

  /// The same card, its plan and run replayed on virtual time (writeReplay), plus args.
  Output replay(const QStringList& args) {
    return tool(QStringList{"run", "--card", at("card"), "--drive", "A=" + at("a"), "--store",
                            at("store"), "--go", "--review-flags", "[]", "--replay-plan",
                            at("plan.jsonl"), "--replay-run", at("run.jsonl")} +
                args);
  }

  Output tool(const QStringList& args) {
    ToolRun run = runAppTool(args);
    return {run.status, run.crashed, std::move(run.lines)};
  }

 private Q_SLOTS:
  void init() {
    folders = std::make_unique<TestFolders>();
    std::filesystem::create_directories(folders->path("card/DCIM/100CANON"));
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"})
      std::ofstream(folders->path("card/DCIM/100CANON") / name) << std::string(4000, name[7]);
    std::filesystem::create_directories(folders->path("a"));
  }

  void exportAnswersTheSaveDialogAndAFailedSaveShowsTheToast() {
    // A file where the folder of the first answer must be: that save fails.
    std::ofstream(folders->path("obstacle")) << "a file";
    const json::Value flag = {
        {"path", "/copies/IMG_0002.JPG"}, {"reason", "blurry"}, {"detail", "sharpness 12.5"}};
    // Given at 0 s, both wait for the run's end and the review's flags.
    const Output out =
        carry({"--review-flags", QString::fromStdString(json::Value{flag}.dump()), "--at",
               "0:export:" + at("obstacle/list.txt"), "--at", "0:export:" + at("list.txt")});
    QCOMPARE(out.code, 0);
    const auto toasts = out.all("toast");
    QVERIFY(std::find(toasts.begin(), toasts.end(),
                      json::Value("I couldn't save the list. Try another folder.")) !=
            toasts.end());
    QVERIFY(!std::filesystem::exists(folders->path("obstacle/list.txt")));
    const std::string text = fileText(folders->path("list.txt"));
    QVERIFY2(text.find("1. IMG_0002.JPG: Out of focus (sharpness 12.5)\n   /copies/IMG_0002.JPG") !=
                 std::string::npos,
             text.c_str());
    QVERIFY(text.find("Vessik looked at 3 new files. 1 may not be keepers.") != std::string::npos);
  }

  void fileManagerCallsArePrinted() {
    const Output out = carry({"--at", "0:open-copy", "--at", "0:reveal:Nowhere"});
    QCOMPARE(out.code, 0);
    // The run's files selected in their folder on A; a folder no file landed in is opened.
    const auto reveals = out.all("reveal");
    QCOMPARE(reveals.size(), std::size_t(1));
    const json::Value uris = reveals[0]["uris"];
    QCOMPARE(uris.size(), std::size_t(3));
    for (const json::Value& uri : uris) {
      const std::string text = uri.get<std::string>();
      QVERIFY2(text.starts_with("file://" + folders->path("a").string() + "/"), text.c_str());
      QVERIFY(text.find("IMG_000") != std::string::npos);
    }
    const auto opens = out.all("open");
    QCOMPARE(opens.size(), std::size_t(1));
    QCOMPARE(opens[0]["url"].get<std::string>(), "file://" + folders->path("a/Nowhere").string());
  }

  void untilNotesRunsTheNotesJobToItsEnd() {
    const Output out = carry({"--describe-seconds", "0.01", "--until", "notes"});
    QCOMPARE(out.code, 0);
    const auto notes = out.all("notes");
    QVERIFY(notes.size() >= 3);
    QCOMPARE(notes.front()["kind"].get<std::string>(), std::string("queued"));
    QCOMPARE(notes[1]["kind"].get<std::string>(), std::string("working"));
    const json::Value done = notes.back();
    QCOMPARE(done["kind"].get<std::string>(), std::string("done"));
    QCOMPARE(done["drives"].dump(), std::string(R"(["A"])"));
    QCOMPARE(done["files"].get<int>(), 3);
    QCOMPARE(done["looked"].get<int>(), 3);
    QVERIFY(std::filesystem::exists(folders->path("a/Vessik Notes/catalog.jsonl")));
    // The queue's line on each change, empty once the job is done; the end comes after it.
    const auto statuses = out.all("status");
    QCOMPARE(statuses.front().get<std::string>(), std::string("Library notes on A are next"));
    QVERIFY(statuses.back().is_null());
    QVERIFY(out.lines.back().contains("end"));
  }

  void replayedRunNotesTakeTheirTimeOnVirtualTime_data() {
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<double>("took");
    QTest::addColumn<bool>("notified");
    // Three files, one after another.
    QTest::newRow("over 20 s") << "7" << 21.0 << true;
    QTest::newRow("under 20 s") << "6" << 18.0 << false;
  }
  void replayedRunNotesTakeTheirTimeOnVirtualTime() {
    QFETCH(QString, seconds);
    QFETCH(double, took);
    QFETCH(bool, notified);
    writeReplay();
    const Output out = replay({"--describe-seconds", seconds, "--until", "notes"});
    QCOMPARE(out.code, 0);
    double queued = -1, done = -1;
    for (const json::Value& line : out.lines) {
      if (!line.contains("notes")) continue;
      if (line["notes"]["kind"] == "queued") queued = line["t"].get<double>();
      if (line["notes"]["kind"] == "done") done = line["t"].get<double>();
    }
    QVERIFY(queued >= 0 && done >= 0);
    QCOMPARE(done - queued, took);
    bool ready = false;
    for (const json::Value& note : out.all("notification"))
      ready = ready || note["title"] == "Library notes are ready";
    QCOMPARE(ready, notified);
    QVERIFY(std::filesystem::exists(folders->path("a/Vessik Notes/catalog.jsonl")));
  }

  void renameAskAndTheNudgeAnswered() {
    writeReplay();
    // The verdict stands at 5.1 s.
    const Output out =
        replay({"--at", "0:stop-nudge", "--at", "6:rename:Pip's / cam", "--at",
                "6:ask:What did you copy?", "--watch", "cameraName", "--watch", "answer"});
    QCOMPARE(out.code, 0);
    std::vector<json::Value> names, answers;
    for (const json::Value& line : out.all("watch"))
      (line["name"] == "cameraName" ? names : answers).push_back(line["value"]);
    QCOMPARE(names.back().get<std::string>(), std::string("Pip's / cam"));
    QCOMPARE(answers.back()["source"].get<std::string>(), std::string("rules"));
    QVERIFY(!answers.back()["text"].get<std::string>().empty());
    const auto toasts = out.all("toast");
    QVERIFY(std::find(toasts.begin(), toasts.end(),
                      json::Value("I'll call it Pip's / cam from now on.")) != toasts.end());
    // The nudge is off for good: the history says so.
    const json::Value history = json::parse(fileText(folders->path("store/runs.json")));
    QCOMPARE(history["secondCopyNudgeOff"].get<bool>(), true);
  }

  void badArgumentsAreRefused() {
    for (const QStringList& args :
         {QStringList{"--until", "plan"}, QStringList{"--review-flags", "{}"},
          QStringList{"--review-flags", R"([{"path":"x"}])"},
          QStringList{"--describe-seconds", "-1"}}) {
      const Output out = carry(args);
      QVERIFY2(out.code == 2, qPrintable(args.join(' ')));
    }
    const Output out = carry({"--at", "0:rename:"});
    QCOMPARE(out.code, 1);
    QVERIFY(out.lines.back()["error"].get<std::string>().find("rename") != std::string::npos);
  }

  void leavingWhileAWorkerHashesStopsAndWaitsForIt() {
    // The plan's worker is held inside its first hash until the tool has begun to leave on the
    // refused action; a worker left running past main would abort the tool.
    const Output out = carry({"--hold-hash", "--at", "0:rename:"});
    QVERIFY(!out.crashed);
    QCOMPARE(out.code, 1);
    QVERIFY(out.lines.back()["error"].get<std::string>().find("rename") != std::string::npos);
  }

  void quittingInTheMiddleOfACarryLosesNothing() {
    std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"};
    for (int i = 1000; i < 1200; ++i) {
      names.push_back("IMG_" + std::to_string(i) + ".JPG");
      std::ofstream(folders->path("card/DCIM/100CANON") / names.back())
          << std::string(3000, 'x') << i;
    }
    std::sort(names.begin(), names.end());

    // Quit comes while IMG_1100 is half carried: the run stops as Stop does and the tool ends
    // normally.
    const Output quit = carry({"--quit-in", "DCIM/100CANON/IMG_1100.JPG"});
    QVERIFY(!quit.crashed);
    QCOMPARE(quit.code, 0);
    QCOMPARE(quit.all("end").back()["stage"].get<std::string>(), std::string("carry"));

    // The next run of the card finishes the job: clear, every file once, no second name, no
    // partial file left.
    const Output again = carry({});
    QCOMPARE(again.code, 0);
    const json::Value end = again.all("end").back();
    QCOMPARE(end["stage"].get<std::string>(), std::string("done"));
    QVERIFY2(end["summary"]["verdict"].contains("clearCard"), end.dump().c_str());
    std::vector<std::string> onDrive;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders->path("a"))) {
      // The photos, wherever they went and whatever the camera's prefix (the manifest and the
      // library notes are beside them).
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.find("IMG_") != std::string::npos)
        onDrive.push_back(name.substr(name.find("IMG_")));
    }
    std::sort(onDrive.begin(), onDrive.end());
    QCOMPARE(onDrive, names);
    const json::Value manifest = json::parse(fileText(folders->path("a/vessik-manifest.json")));
    std::vector<std::string> listed;
    for (const json::Value& entry : manifest["entries"]) {
      const std::string name = std::filesystem::path(entry["path"].get<std::string>()).filename();
      listed.push_back(name.substr(name.find("IMG_")));
    }
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, names);
  }
};

VESSIK_APP_TEST_MAIN(AfterRunToolTest)
#include "after_run_tool_test.moc"
