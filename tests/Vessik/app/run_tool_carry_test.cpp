// vessik-app-tool run past the plan: replayed runs and fills on virtual time with the user's
// actions, the run's notification and bell, and the real engine's fault hooks.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "run_tool_fixture.hpp"
#include "support/program_path.hpp"

// Runs the tool as a process against JSON-lines scripts and checks the stages, jobs, toasts, bell
// and notification it reports. A test first writes its plan, run or fill script into the folder
// that init made, then calls run() with options naming those files, and reads the Result by key
// and by virtual time. Times inside a script count from the start of its job, while expected times
// count from the start of the tool, so a run photo at 1 s shows at 2 s when the run starts at 1 s.
// Two tests use the real engine instead: one records its output as the run script, the other has
// the tool carry with it under injected faults.
class RunToolCarryTest : public QObject, RunToolFixture {
  Q_OBJECT

  /// A card of three photos and two empty drives under media/.
  void makeVolumes() {
    // The fill byte is the digit that tells the names apart, '1', '2' or '3', so the photos are
    // equal in size but differ in content. Their 1000 bytes each make the 3000 that the plan and
    // summary lines state.
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"})
      write(QString("media/CARD/DCIM/100CANON/") + name, QByteArray(1000, name[7]));
    QDir().mkpath(path("media/Drive1"));
    QDir().mkpath(path("media/Drive2"));
  }

  // The object comes by value, so the stamp goes on a copy. Compact output keeps it on one
  // physical line and the newline ends it, so results can be joined with + into a script of one
  // event per line.
  static QByteArray line(QJsonObject object, double t) {
    object["t"] = t;
    object["version"] = 1;
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n";
  }

  /// A photo checked on copy; read from copy 1 in a fill.
  static QByteArray fileLine(double t, int photo, int copy, const QString& check = "ok",
                             bool fromCopy1 = false) {
    // The three zeros are fixed, so only a photo number of one digit gives a name in the card's
    // four-digit pattern.
    const QString name = QString("IMG_000%1.JPG").arg(photo);
    // A file from the card has its DCIM path as source. One read from copy 1 has the dated path it
    // was given there, so its source and destination are the same relative path.
    QJsonObject file{{"event", "file"},
                     {"copy", copy},
                     {"sourcePath", (fromCopy1 ? "2024/2024-06-June/" : "DCIM/100CANON/") + name},
                     {"sha256", "00"},
                     {"check", check},
                     {"destPath", "2024/2024-06-June/" + name}};
    // The key is left out altogether for a file read from the card, rather than written as 0.
    if (fromCopy1) file["readFromCopy"] = 1;
    return line(file, t);
  }

  // Photo 3 on copy 2, in the shape both the verdict and the summary's failed list use. Sharing it
  // keeps the two in agreement.
  static QJsonArray failedOnCopy2() {
    return {QJsonObject{{"sourcePath", "DCIM/100CANON/IMG_0003.JPG"}, {"copy", 2}}};
  }

  // The counts are fixed to the card of three photos, 3000 bytes in all. What varies is the
  // verdict, the copies that verified, the failures and the number of copies required; a test that
  // changes the photos on the card must change these counts too.
  static QByteArray summaryLine(double t, const QString& jobId, const QJsonObject& verdict,
                                const QJsonArray& verified, const QJsonArray& failed = {},
                                int required = 1) {
    // A named empty array is written as []. A bare {} in its place would make a null value.
    const QJsonArray none;
    return line({{"event", "summary"},
                 {"jobId", jobId},
                 {"verdict", verdict},
                 {"requiredCopies", required},
                 {"media", 3},
                 {"bytes", 3000},
                 {"copied", 3},
                 {"alreadyPresent", 0},
                 {"helpersSkipped", 0},
                 {"junkSkipped", none},
                 {"verifiedCopies", verified},
                 {"waitingCopies", none},
                 {"lostCopies", none},
                 {"sameDiskGroups", none},
                 {"failed", failed},
                 {"cardCountBefore", 3},
                 {"cardCountAfter", 3},
                 {"cardUntouched", true},
                 {"dateFallbacks", none},
                 {"clipGaps", none},
                 {"bytesCopied", 3000}},
                t);
  }

  /// The plan of the three photos to `copies` drives, standing one second in.
  void writePlan(int copies) {
    // The drives are numbered from 1, and their labels Drive1 and Drive2 match the folders
    // makeVolumes creates and the names passed to --drive.
    QJsonArray drives;
    QJsonObject needed;
    for (int copy = 1; copy <= copies; ++copy) {
      // Each copy gets a physical disk of its own, d1 or d2, which agrees with the empty
      // sameDiskGroups in both lines below.
      drives.append(QJsonObject{{"copy", copy},
                                {"label", QString("Drive%1").arg(copy)},
                                {"state", "mounted"},
                                {"physicalDisk", QString("d%1").arg(copy)}});
      // JSON object keys are strings, so the copy number is turned into one. Every copy needs the
      // whole card, 3 photos of 1000 bytes.
      needed[QString::number(copy)] = 3000;
    }
    const QJsonArray none;
    // The preflight comes at 0 s and the plan at 1 s. That second is where the run@1 in the
    // expected jobs comes from, and the other expected times build on it.
    write("plan.jsonl",
          line({{"event", "preflight"}, {"copies", drives}, {"sameDiskGroups", none}}, 0) +
              line({{"event", "plan"},
                    {"media", 3},
                    {"bytes", 3000},
                    {"wouldCopy", 3},
                    {"alreadySafe", 0},
                    {"helpersSkipped", 0},
                    {"junkSkipped", none},
                    {"examples", none},
                    {"folders", QJsonObject{{"2024/2024-06-June", 3}}},
                    {"dateFallbacks", none},
                    {"neededBytes", needed},
                    {"waitingCopies", none},
                    {"sameDiskGroups", none},
                    {"clipGaps", none},
                    {"landing", none},
                    {"firstDate", 738000000},
                    {"lastDate", 738000000},
                    {"places", QJsonObject()}},
                   1));
  }

  /// One copy: a photo a second from the run's start, the verdict at 3 s.
  void writeRun() {
    // With the run started at 1 s, the photos land at 2, 3 and 4 s on the tool's clock. The action
    // times in the tests below are chosen to fall between these, so moving a photo here moves what
    // they hit.
    write("run.jsonl",
          fileLine(1, 1, 1) + fileLine(2, 2, 1) + fileLine(3, 3, 1) +
              line({{"event", "copyDone"}}, 3) +
              line({{"event", "cardCheck"}, {"countAfter", 3}, {"match", true}}, 3) +
              summaryLine(3, "job-1", {{"clearCard", QJsonObject{{"copies", 1}}}}, {1}));
  }

  // Only the paths are put together here: plan.jsonl and run.jsonl must be written before the tool
  // is run with them. Tests add their own options after this list.
  QStringList oneCopyReplay() const {
    return {"--card",        path("media/CARD"), "--drive",      "Drive1=" + path("media/Drive1"),
            "--replay-plan", path("plan.jsonl"), "--replay-run", path("run.jsonl"),
            "--go"};
  }

 private Q_SLOTS:
  // Qt Test calls this before each test function and again before each data row, so no row sees
  // another's scripts or drives. The folder has to exist before makeVolumes writes into it.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    makeVolumes();
  }

  void replayedRunReachesItsVerdict() {
    writePlan(1);
    writeRun();
    const Result r = run(oneCopyReplay());
    QCOMPARE(r.code, 0);
    QStringList stages;
    // Stage lines are gathered in the order printed, so the comparison fails on a skipped,
    // repeated or reordered stage as well as on a wrong name.
    for (const QJsonObject& line : r.with("stage")) stages.append(line["stage"].toString());
    QCOMPARE(stages, (QStringList{"checkIn", "plan", "carry", "recount", "done"}));
    QCOMPARE(r.jobs(), (QStringList{"plan@0", "run@1"}));
    // The last photo at 4 s, the verdict after the recount has shown for 1.1 s.
    QCOMPARE(r.stageAt("recount"), 4.0);
    QCOMPARE(r.stageAt("done"), 5.1);
    // A clear verdict strikes the bell twice; the tests that end not safe expect 0 strikes.
    QCOMPARE(r.with("bell").last()["bell"].toObject(),
             (QJsonObject{{"stamp", true}, {"strikes", 2}}));
    const QJsonObject note = r.with("notification").last()["notification"].toObject();
    // The notification takes the job ID of the run's summary line, the same one the final summary
    // shows below.
    QCOMPARE(note["id"].toString(), QString("job-1"));
    QCOMPARE(note["title"].toString(), QString("Clear To Format"));
    QVERIFY(note["sound"].toBool());
    QVERIFY(!note["body"].toString().isEmpty());
    const QJsonObject end = r.end();
    QCOMPARE(end["stage"].toString(), QString("done"));
    QCOMPARE(end["summary"].toObject()["copied"].toInt(), 3);
    QCOMPARE(end["summary"].toObject()["jobId"].toString(), QString("job-1"));
  }

  // Adds a watch on the notch to the plain replay and checks the order of the kinds it shows, then
  // the contents of the last one.
  void notchFollowsTheReplayedRun() {
    writePlan(1);
    writeRun();
    const Result r = run(oneCopyReplay() + QStringList{"--watch", "notch"});
    QCOMPARE(r.code, 0);
    QStringList kinds;
    QJsonObject last;
    for (const QJsonObject& line : r.with("watch")) {
      const QJsonValue value = line["watch"].toObject()["value"];
      // A value that is no object has no kind to record. Skipping it also leaves `last` on the
      // latest object seen.
      if (!value.isObject()) continue;
      last = value.toObject();
      // Repeats of one kind in a row count once, so hello, carrying, carrying, stamp is recorded
      // as hello, carrying, stamp. A return to an earlier kind would still be added and fail the
      // comparison.
      if (kinds.isEmpty() || kinds.last() != last["kind"].toString())
        kinds.append(last["kind"].toString());
    }
    QCOMPARE(kinds, (QStringList{"hello", "carrying", "stamp"}));
    QCOMPARE(last["stepKey"].toString(), QString("stamp-CLEAR TO FORMAT"));
    QCOMPARE(last["title"].toString(), QString("3 clips, 1 copy"));
    QCOMPARE(last["detail"].toString(), QString("Card untouched"));
    QVERIFY(last["visible"].toBool());
  }

  void replaysWhatTheEnginePrints() {
    // The engine's own lines, without times, replayed as the run: every event at its start.
    QDir().mkpath(path("engine"));
    QProcess engine;
    // The output file must be set before the process starts. The engine then writes straight into
    // the path that oneCopyReplay names as the run script.
    engine.setStandardOutputFile(path("run.jsonl"));
    // The engine copies into a folder of its own, leaving Drive1 empty for the replay that
    // follows.
    engine.start(vessik::build_tree::besideProgram(VESSIK_ENGINE_TOOL),
                 {"run", "--source", path("media/CARD"), "--copy", "Drive1=" + path("engine"),
                  "--journal", path("journal"), "--disk", "1:d1", "--free", "1:1000000000000"});
    QVERIFY(engine.waitForFinished(60000));
    QCOMPARE(engine.exitCode(), 0);
    // Only the plan is written by hand here. Calling writeRun as well would replace the engine's
    // lines.
    writePlan(1);
    const Result r = run(oneCopyReplay());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.jobs(), (QStringList{"plan@0", "run@1"}));
    // The run starts at 1 s, its events all come at once, and the recount shows for 1.1 s: 1 + 0 +
    // 1.1 = 2.1.
    QCOMPARE(r.stageAt("done"), 2.1);
    const QJsonObject summary = r.end()["summary"].toObject();
    QCOMPARE(summary["copied"].toInt(), 3);
    QVERIFY(summary["verdict"].toObject().contains("clearCard"));
    // The engine chose this job ID, so the test cannot name it and compares the notification with
    // the summary instead.
    QCOMPARE(r.with("notification").last()["notification"].toObject()["id"], summary["jobId"]);
  }

  // A doneAt of -1 stands for a run that never reaches done, which is what stageAt gives for a
  // stage that was not shown. An empty toast marks the rows that resume and finish.
  void pauseAndStopFollowTheReplayedRun_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<double>("doneAt");
    QTest::addColumn<QString>("toast");
    // Paused at 2.5 s, the run holds at its next photo (due at 3 s) until the resume at 10.5 s:
    // everything after comes 7.5 s later.
    QTest::newRow("pause, then resume")
        << QStringList{"2.5:pause", "10.5:resume"} << 12.6 << QString();
    // The repeats at 2.6 s and 10.6 s must change nothing: the run still ends at 5.1 + 7.5 = 12.6
    // s.
    QTest::newRow("pause twice, resume twice")
        << QStringList{"2.5:pause", "2.6:pause", "10.5:resume", "10.6:resume"} << 12.6 << QString();
    // Photo 1 was checked at 2 s and photo 2 is due at 3 s, so a stop at 2.5 s leaves one clip.
    QTest::newRow("stop mid-run") << QStringList{"2.5:stop"} << -1.0
                                  << "Stopped. The 1 clip checked so far are safe on Drive1.";
    // The run has started at 1 s but its first photo comes at 2 s, so the toast has no clip to
    // count.
    QTest::newRow("stop before any photo")
        << QStringList{"1.5:stop"} << -1.0 << "Stopped. Nothing was copied.";
    // Without the pause, photos 2 and 3 would have come at 3 s and 4 s. A count of one at 6 s
    // shows that the pause held them back.
    QTest::newRow("stop while paused") << QStringList{"2.5:pause", "6:stop"} << -1.0
                                       << "Stopped. The 1 clip checked so far are safe on Drive1.";
  }
  void pauseAndStopFollowTheReplayedRun() {
    QFETCH(QStringList, actions);
    QFETCH(double, doneAt);
    QFETCH(QString, toast);
    writePlan(1);
    writeRun();
    QStringList args = oneCopyReplay();
    // Every action needs an --at of its own, so the list grows by two arguments a turn.
    for (const QString& action : actions) args += {"--at", action};
    const Result r = run(args + QStringList{"--watch", "paused"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.stageAt("done"), doneAt);
    if (toast.isEmpty()) {
      QCOMPARE(r.end()["stage"].toString(), QString("done"));
      QList<bool> paused;
      for (const QJsonObject& line : r.with("watch"))
        paused.append(line["watch"].toObject()["value"].toBool());
      // The watch prints the starting value and then each change. The row that pauses twice must
      // give the same three values, so a repeated pause or resume prints no further line.
      QCOMPARE(paused, (QList<bool>{false, true, false}));
      // Each progress line comes with its own kind.
      QStringList pausedLines;
      for (const QJsonObject& line : r.with("progress")) {
        const QJsonObject progress = line["progress"].toObject();
        if (progress["kind"].toString() == "paused")
          pausedLines.append(progress["line"].toString());
      }
      // Exactly one paused line is allowed, in the row with repeated pauses too.
      QCOMPARE(pausedLines, QStringList{"Paused. The 1 clip checked so far are safe."});
    } else {
      // A stopped run goes back to its plan with the toast, and the tool ends there.
      QCOMPARE(r.toasts(), QStringList{toast});
      QCOMPARE(r.end()["stage"].toString(), QString("plan"));
      // No verdict was reached, so there is neither a summary nor a notification.
      QVERIFY(!r.end().contains("summary"));
      QVERIFY(r.with("notification").isEmpty());
    }
  }

  // Jobs are written as name@start. The rows differ in whether the run script fails, what is asked
  // afterwards, which jobs that starts and the stage the tool is in when it ends.
  void actionsAfterTheRunStartTheirJobs_data() {
    QTest::addColumn<bool>("runFails");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("jobs");
    QTest::addColumn<QString>("endStage");
    // Carrying again plans again and carries 0.4 s later.
    QTest::newRow("carry again after a stop")
        << false << QStringList{"2.5:stop", "4:carry-again"}
        << QStringList{"plan@0", "run@1", "plan@4", "run@4.4"} << "done";
    // The verdict stands from 5.1 s, so 8 s falls well after it. The new plan does not go on to a
    // run, although --go is among the options.
    QTest::newRow("plan again after the verdict")
        << false << QStringList{"8:plan-again"} << QStringList{"plan@0", "run@1", "plan@8"}
        << "plan";
    QTest::newRow("try again after a failed run")
        << true << QStringList{"5:try-again"} << QStringList{"plan@0", "run@1", "plan@5"} << "plan";
    // Leaving starts no job, so the list stays as the failed run left it.
    QTest::newRow("leave a failed run")
        << true << QStringList{"5:leave"} << QStringList{"plan@0", "run@1"} << "idle";
  }
  void actionsAfterTheRunStartTheirJobs() {
    QFETCH(bool, runFails);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, jobs);
    QFETCH(QString, endStage);
    writePlan(1);
    writeRun();
    // This replaces the script writeRun has just written, so it has to come after it. The new one
    // breaks off after one photo with an error and has no summary line.
    if (runFails)
      write("run.jsonl",
            fileLine(1, 1, 1) +
                line({{"streamError",
                       QJsonObject{{"code", "error"}, {"message", "The card reader went quiet."}}}},
                     1.5));
    QStringList args = oneCopyReplay();
    for (const QString& action : actions) args += {"--at", action};
    // 15 s leaves room for the longest row: the run started again at 4.4 s has its last photo at
    // 7.4 s and its verdict at 8.5 s.
    const Result r = run(args + QStringList{"--for", "15"});
    QCOMPARE(r.code, 0);
    // The error is 1.5 s into a run that started at 1 s.
    if (runFails) QCOMPARE(r.stageAt("blocked"), 2.5);
    QCOMPARE(r.jobs(), jobs);
    QCOMPARE(r.end()["stage"].toString(), endStage);
  }

  // A card plugged during the run arrives with its label and UUID: its saved gear is on
  // autopilot, so once the first card is ejected it is checked in 1.4 s later.
  void aPluggedAutopilotCardIsCheckedInAfterTheEject() {
    writePlan(1);
    writeRun();
    // The file has the same name as one on the first card but other bytes.
    write("media/CARD2/DCIM/100CANON/IMG_0001.JPG", QByteArray(1000, 'y'));
    // The volumeUUID here must equal the text after the @ in the plug action below, as that is
    // what ties the plugged card to its saved gear.
    write("store/runs.json",
          R"({"gear": [{"volumeUUID": "U-SECOND", "name": "Second", "prefix": "",
                        "folderPattern": "p", "mode": "autopilot", "presetID": "other"}]})");
    const Result r =
        run(oneCopyReplay() + QStringList{"--store", path("store"), "--at",
                                          "6:plug:CARD2=" + path("media/CARD2") + "@U-SECOND",
                                          "--at", "8:eject", "--for", "12", "--watch", "card"});
    QCOMPARE(r.code, 0);
    QList<double> checkIns;
    for (const QJsonObject& line : r.with("stage"))
      if (line["stage"].toString() == "checkIn") checkIns << line["t"].toDouble();
    // The first check-in is the card given at the start. The second is 8 + 1.4 = 9.4 s, so
    // plugging the card at 6 s did not check it in by itself.
    QCOMPARE(checkIns, (QList<double>{0, 9.4}));
    QCOMPARE(r.with("watch").last()["watch"].toObject()["value"].toString(), path("media/CARD2"));
  }

  // The rows vary whether the eject is refused and whether a second card is waiting. Only a
  // successful eject with no other card ends in idle.
  void ejectAfterTheVerdict_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("otherCard");
    QTest::addColumn<QString>("endStage");
    // No other card: the run closes 1.4 s after the eject.
    QTest::newRow("ejected") << false << false << "idle";
    // Another card waits, not on autopilot: the run stays on its verdict.
    QTest::newRow("ejected, another card waits") << false << true << "done";
    QTest::newRow("eject refused") << true << false << "done";
  }
  void ejectAfterTheVerdict() {
    QFETCH(bool, fails);
    QFETCH(bool, otherCard);
    QFETCH(QString, endStage);
    writePlan(1);
    writeRun();
    write("media/CARD2/DCIM/100CANON/IMG_0001.JPG", QByteArray(1000, 'y'));
    QStringList args =
        oneCopyReplay() + QStringList{"--at", "8:eject", "--for", "14", "--watch", "ejected"};
    if (fails) args.append("--eject-fails");
    // No @UUID is given and no gear is saved, unlike the autopilot test, so this card only waits.
    if (otherCard) args += {"--at", "6:plug:CARD2=" + path("media/CARD2")};
    const Result r = run(args);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.end()["stage"].toString(), endStage);
    QCOMPARE(r.stageAt("idle"), endStage == "idle" ? 9.4 : -1.0);
    // Neither the eject nor the waiting card may start a job.
    QCOMPARE(r.jobs(), (QStringList{"plan@0", "run@1"}));
    if (fails) {
      // The card stays in with the toast.
      QCOMPARE(r.toasts(),
               QStringList{"The system couldn't eject the card. Something may still be using it."});
      QCOMPARE(r.with("toast").first()["t"].toDouble(), 8.0);
      // The single line is the starting value: a refused eject never changes `ejected`.
      QCOMPARE(r.with("watch").size(), 1);
    } else {
      QVERIFY(r.toasts().isEmpty());
      // Index 0 is the value at the start, so index 1 is the first change, made at the moment of
      // the eject.
      QCOMPARE(r.with("watch")[1]["t"].toDouble(), 8.0);
      QVERIFY(r.with("watch")[1]["watch"].toObject()["value"].toBool());
    }
  }

  void fillCatchesUpTheLaggingCopy() {
    writePlan(2);
    // Copy 2's last photo fails its check; the copies' manifests then differ by that photo.
    const QJsonObject mismatch{
        {"notSafe",
         QJsonObject{{"_0", QJsonObject{{"mismatch", QJsonObject{{"_0", failedOnCopy2()}}}}}}}};
    // Both copies of a photo land at the same second. Only copy 1 is listed as verified while two
    // copies are required, which fits the not-safe verdict.
    write("run.jsonl", fileLine(1, 1, 1) + fileLine(1, 1, 2) + fileLine(2, 2, 1) +
                           fileLine(2, 2, 2) + fileLine(3, 3, 1) + fileLine(3, 3, 2, "mismatch") +
                           summaryLine(3, "job-1", mismatch, {1}, failedOnCopy2(), 2));
    // The fill brings only photo 3 to copy 2, the one missing in the --replay-parity counts below
    // (1 photo, 1000 bytes), and its summary then verifies both copies.
    write("fill.jsonl",
          fileLine(1, 3, 2, "ok", true) +
              summaryLine(1, "job-2", {{"clearCard", QJsonObject{{"copies", 2}}}}, {1, 2}, {}, 2));
    const Result r =
        run({"--card",
             path("media/CARD"),
             "--drive",
             "Drive1=" + path("media/Drive1"),
             "--drive",
             "Drive2=" + path("media/Drive2"),
             "--copies",
             "2",
             "--replay-plan",
             path("plan.jsonl"),
             "--replay-run",
             path("run.jsonl"),
             "--replay-fill",
             path("fill.jsonl"),
             "--replay-parity",
             "{\"missingOnB\":1,\"bytesMissingOnB\":1000,\"missingOnA\":0,\"bytesMissingOnA\":0}",
             "--go",
             "--at",
             "8:fill",
             "--for",
             "14"});
    QCOMPARE(r.code, 0);
    // This is read after the fill has ended clear, so it also shows that the fill sent no
    // notification with another title after the run's.
    QCOMPARE(r.with("notification").last()["notification"].toObject()["title"].toString(),
             QString("Not Safe Yet"));
    QCOMPARE(r.with("bell").last()["bell"].toObject()["strikes"].toInt(), 0);
    QCOMPARE(r.jobs(), (QStringList{"plan@0", "run@1", "fill@8"}));
    QList<QPair<double, QString>> stages;
    for (const QJsonObject& line : r.with("stage"))
      if (line["t"].toDouble() >= 8)
        stages.append({line["t"].toDouble(), line["stage"].toString()});
    // The fill starts at 8 s and its summary is 1 s in. It goes from carry straight to done, with
    // no recount stage and so without that stage's 1.1 s.
    QCOMPARE(stages, (QList<QPair<double, QString>>{{8.0, "carry"}, {9.0, "done"}}));
    QCOMPARE(r.toasts(), QStringList{"Drive2 is caught up."});
  }

  void offersOfLaterRunsTakeTheirAnswers() {
    writePlan(1);
    writeRun();
    // One store across the runs: the second clear run suggests a second copy, the third (a clean
    // streak of three) offers autopilot. Each answer is given at 8 s; an answer to an offer not
    // made does nothing.
    const QList<QStringList> toasts = {
        {}, {"Next check in, pick where the second copy goes."}, {"Autopilot is on for Canon."}};
    // The order of the list is the order of the runs, and each depends on the ones before it. They
    // share one test function because init would give separate functions or rows a fresh folder.
    for (const QStringList& expected : toasts) {
      const Result r = run(oneCopyReplay() + QStringList{"--at", "8:turn-on-autopilot", "--at",
                                                         "8.1:second-copy-later", "--for", "12"});
      QCOMPARE(r.code, 0);
      QCOMPARE(r.end()["stage"].toString(), QString("done"));
      QCOMPARE(r.toasts(), expected);
    }
  }

  // Each option is kept as one string, name=value, and split when used. Both faults hit the second
  // of three photos on copy 1: a damaged write costs that photo alone and leaves 2, while a pulled
  // drive also loses the third and leaves 1.
  void realEngineFaultsEndNotSafeYet_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("copied");
    QTest::addColumn<QString>("receipt");  // how the rules' receipt begins
    QTest::newRow("a damaged read-back")
        << "--corrupt-write=DCIM/100CANON/IMG_0002.JPG:1"
        << "One clip needs another go." << 2 << "Carried 2 of 3 clips, ";
    QTest::newRow("the drive pulled")
        << "--pull-drive=DCIM/100CANON/IMG_0002.JPG:1"
        << "Drive1 went missing mid-run." << 1 << "Carried 1 of 3 clips, ";
  }
  void realEngineFaultsEndNotSafeYet() {
    QFETCH(QString, option);
    QFETCH(QString, body);
    QFETCH(int, copied);
    QFETCH(QString, receipt);
    // No replay options are passed, so the tool carries with the real engine. The option is cut at
    // its first '=': "--pull-drive=DCIM/100CANON/IMG_0002.JPG:1" becomes "--pull-drive" and
    // "DCIM/100CANON/IMG_0002.JPG:1".
    const Result r = run({"--card", path("media/CARD"), "--drive", "Drive1=" + path("media/Drive1"),
                          "--free", "Drive1=1000000000000000", "--watch", "handBackAdvice", "--go",
                          option.section('=', 0, 0), option.section('=', 1)});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.end()["stage"].toString(), QString("done"));
    const QJsonObject summary = r.end()["summary"].toObject();
    QCOMPARE(summary["copied"].toInt(), copied);
    QVERIFY(summary["verdict"].toObject().contains("notSafe"));
    // One bad photo is enough to keep the copy off the verified list, even though others were
    // copied.
    QVERIFY(summary["verifiedCopies"].toArray().isEmpty());
    const QJsonObject note = r.with("notification").last()["notification"].toObject();
    QCOMPARE(note["title"].toString(), QString("Not Safe Yet"));
    QCOMPARE(note["body"].toString(), body);
    QVERIFY(!note["sound"].toBool());
    QCOMPARE(r.with("bell").last()["bell"].toObject(),
             (QJsonObject{{"stamp", true}, {"strikes", 0}}));
    // The receipt says how much of the plan's three new photos came.
    QString said;
    for (const QJsonObject& line : r.with("watch")) {
      const QJsonObject watch = line["watch"].toObject();
      // Each matching line overwrites `said`, so the last advice given is the one checked.
      if (watch["name"].toString() == "handBackAdvice")
        said = watch["value"].toObject()["output"].toObject()["receiptSummary"].toString();
    }
    // Only the beginning is compared, and a failure prints the whole receipt.
    QVERIFY2(said.startsWith(receipt), qPrintable(said));
  }

  // Exit code 2 is expected for options that are refused, and 1 for an action or a replay script
  // whose content is wrong. In the latter case the last line printed carries the error.
  void badInput() {
    writePlan(1);
    writeRun();
    const QStringList card = {"--card", path("media/CARD"), "--drive",
                              "Drive1=" + path("media/Drive1")};
    // Fault hooks need the real engine and a REL:COPY.
    QCOMPARE(run(oneCopyReplay() + QStringList{"--corrupt-write", "DCIM/a.jpg:1"}).code, 2);
    // The first of these lacks the copy number altogether, and the second has one that is not a
    // number.
    QCOMPARE(run(card + QStringList{"--pull-drive", "DCIM/a.jpg"}).code, 2);
    QCOMPARE(run(card + QStringList{"--corrupt-write", "DCIM/a.jpg:x"}).code, 2);
    // An action that takes no argument given one.
    Result r = run(oneCopyReplay() + QStringList{"--at", "2:pause:now"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.lines.last()["error"].toString().contains("pause"));
    // A run replay with a line that is not an event names the file and line.
    write("run.jsonl", fileLine(1, 1, 1) + line({{"event", "nonsense"}}, 2));
    // Lines are counted from 1. The first line is a valid photo and the second holds the unknown
    // event, hence run.jsonl:2.
    r = run(oneCopyReplay());
    QCOMPARE(r.code, 1);
    QVERIFY(r.lines.last()["error"].toString().contains("run.jsonl:2"));
  }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The .moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(RunToolCarryTest)
#include "run_tool_carry_test.moc"
