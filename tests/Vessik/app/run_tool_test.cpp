// vessik-app-tool run: the run model over fixture volumes, with the real engine for short real
// runs and replayed plans on virtual time for everything timed.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Vessik/run/run_model.hpp"
#include "run_tool_fixture.hpp"

// Each test lays out its files, runs the tool and checks the printed lines. Tests that pass
// --replay-plan can compare exact times, because the clock is virtual; the others only look at
// results. QObject stands first among the bases, as moc requires.
class RunToolTest : public QObject, RunToolFixture {
  Q_OBJECT

  /// A card of three photos and an empty drive under media/.
  void makeVolumes() {
    // The sizes match planReplay: three files of 1000 bytes are its 3 media and 3000 bytes. The
    // contents are identical, and the real engine is still expected to copy all three.
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"})
      write(QString("media/CARD/DCIM/100CANON/") + name, QByteArray(1000, 'x'));
    QDir().mkpath(path("media/Drive1"));
  }

  /// A replayed plan: the events a real plan of a three-photo card prints, the report at `at`.
  QByteArray planReplay(double at) const {
    // The first three events have fixed times of 0, 1 and 2, and only the report's time varies.
    // Its numbers agree with each other: 3 media are 2 to copy and 1 already safe, and 2 files of
    // 1000 bytes give the 2000 needed on copy 1. With `at` 1 the report still comes last in the
    // file, though its time is below the inventory's 2.
    return QByteArray(
               R"({"t":0,"copies":[{"copy":1,"label":"Drive1","state":"mounted","physicalDisk":"d1"}],"sameDiskGroups":[],"version":1,"event":"preflight"}
{"t":1,"count":3,"listingHash":"ab","version":1,"event":"cardSnapshot"}
{"t":2,"files":3,"media":3,"helpers":0,"junk":0,"ignored":0,"version":1,"event":"inventory"}
{"t":)") + QByteArray::number(at) +
           R"(,"media":3,"bytes":3000,"wouldCopy":2,"alreadySafe":1,"helpersSkipped":0,"junkSkipped":[],"examples":[],"folders":{"2024/2024-06-June":2},"dateFallbacks":[],"neededBytes":{"1":2000},"waitingCopies":[],"sameDiskGroups":[],"clipGaps":[],"landing":[],"firstDate":738000000,"lastDate":738000000,"places":{},"version":1,"event":"plan"}
)";
  }

  QStringList volumes() const {
    return {"--card", path("media/CARD"), "--drive", "Drive1=" + path("media/Drive1")};
  }

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row, so no run sees the store or
  // files of an earlier one. If the check fails, that test is not run.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
  }

  void replayReachesThePlanOnVirtualTime() {
    makeVolumes();
    write("plan.jsonl", planReplay(30));
    const Result r = run(volumes() + QStringList{"--replay-plan", path("plan.jsonl")});
    QCOMPARE(r.code, 0);
    const auto stages = r.with("stage");
    QVERIFY(stages.size() >= 2);
    QCOMPARE(stages[0]["stage"].toString(), QString("checkIn"));
    QCOMPARE(stages[1]["stage"].toString(), QString("plan"));
    const auto jobs = r.with("job");
    QCOMPARE(jobs.size(), 1);
    // Compares the whole object, so an extra field in the printed job fails too. The parentheses
    // around the braces keep their commas from splitting the macro's arguments.
    QCOMPARE(jobs[0]["job"].toObject(), (QJsonObject{{"kind", "plan"}, {"generation", 1}}));
    QVERIFY(!r.with("progress").isEmpty());
    // The report comes 30 virtual seconds in; the run ends half a second after it.
    const QJsonObject end = r.lastLine()["end"].toObject();
    QCOMPARE(r.lastLine()["t"].toDouble(), 30.5);
    QCOMPARE(end["stage"].toString(), QString("plan"));
    QCOMPARE(end["report"].toObject(),
             (QJsonObject{{"media", 3}, {"wouldCopy", 2}, {"alreadySafe", 1}}));
    QVERIFY(end["blockedError"].isNull());
  }

  void streamErrorsEndThePlan_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // This row has a code and numbers but no message, so the expected sentence has to be built
    // from copy 1, needed 5000 and free 10.
    QTest::newRow("engine error")
        << QByteArray(
               R"({"t":2,"streamError":{"code":"notEnoughSpace","copy":1,"needed":5000,"free":10}})")
        << "notEnoughSpace"
        << "Copy 1 needs 5000 bytes and has 10 free.";
    // With no code in the event, the error is expected under the general code runFailed, its
    // message unchanged.
    QTest::newRow("plain error") << QByteArray(R"({"t":2,"streamError":{"message":"Gone."}})")
                                 << "runFailed"
                                 << "Gone.";
    // As the engine prints them: the code and its own sentence, payloads never printed.
    QTest::newRow("printed source missing")
        << QByteArray(
               R"({"t":2,"streamError":{"code":"sourceMissing","message":"The card or phone is not readable at CARD."}})")
        << "sourceMissing"
        << "The card or phone is not readable at CARD.";
    QTest::newRow("printed copy 2")
        << QByteArray(
               R"({"t":2,"streamError":{"code":"notWritable","message":"Copy 2 is not writable."}})")
        << "notWritable"
        << "Copy 2 is not writable.";
  }
  void streamErrorsEndThePlan() {
    QFETCH(QByteArray, line);
    QFETCH(QString, code);
    QFETCH(QString, message);
    makeVolumes();
    // The error is the only event in the replay, so no report can come before it.
    write("plan.jsonl", line + "\n");
    const Result r = run(volumes() + QStringList{"--replay-plan", path("plan.jsonl")});
    // A plan that ends in an error is still a completed run of the tool: the status stays 0 and
    // the error is found in the end object.
    QCOMPARE(r.code, 0);
    const QJsonObject end = r.lastLine()["end"].toObject();
    QCOMPARE(end["blockedError"].toObject()["code"].toString(), code);
    QCOMPARE(end["blockedError"].toObject()["message"].toString(), message);
    QVERIFY(end["report"].isNull());
  }

  void actionsAtTheirTimesAndWatchedMembers() {
    makeVolumes();
    write("media/CARD2/DCIM/100GOPRO/GOPR0001.MP4", QByteArray(10, 'y'));
    write("plan.jsonl", planReplay(1));
    // An --at value reads time, action, argument: the copy count becomes 2 at second 5, CARD2 is
    // plugged at 7 and checked in at 9. The --for value sets the end, so the last line stands at
    // 12 and not half a second after a report.
    const Result r =
        run(volumes() +
            QStringList{"--replay-plan", path("plan.jsonl"), "--at", "5:set:copyCount=2", "--at",
                        "7:plug:CARD2=" + path("media/CARD2"), "--at", "9:checkin:CARD2", "--watch",
                        "copyCount", "--watch", "card", "--watch", "copyTile:1", "--for", "12"});
    QCOMPARE(r.code, 0);
    QList<QPair<double, QJsonValue>> copyCounts, cards;
    for (const QJsonObject& line : r.with("watch")) {
      const QJsonObject watch = line["watch"].toObject();
      if (watch["name"] == "copyCount") copyCounts.append({line["t"].toDouble(), watch["value"]});
      if (watch["name"] == "card") cards.append({line["t"].toDouble(), watch["value"]});
      // The tile may be printed as an empty object, so the label is checked only when there is
      // something in it.
      if (watch["name"] == "copyTile:1" && !watch["value"].toObject().isEmpty())
        QCOMPARE(watch["value"].toObject()["label"].toString(), QString("Drive1"));
    }
    // A watched member is printed at time 0 with its starting value, before any action has changed
    // it.
    QCOMPARE(copyCounts.first(), (QPair<double, QJsonValue>{0.0, 1}));
    QVERIFY(copyCounts.contains(QPair<double, QJsonValue>{5.0, 2}));
    // The card changes at 9 and not at 7: plugging a card in does not select it, checking it in
    // does.
    QCOMPARE(cards.last(), (QPair<double, QJsonValue>{9.0, path("media/CARD2")}));
    // One plan at check-in, one after the new copy count, one for the second card.
    QList<int> generations;
    for (const QJsonObject& line : r.with("job"))
      generations.append(line["job"].toObject()["generation"].toInt());
    QCOMPARE(generations.first(), 1);
    // A lower bound only, so further plans do not fail the test.
    QVERIFY(generations.size() >= 3);
    QCOMPARE(r.lastLine()["t"].toDouble(), 12.0);
  }

  void questionCardsTakeChoicesAndReplies() {
    makeVolumes();
    write("plan.jsonl", planReplay(1));
    // The --reading value supplies the answer to a reply, which is why its text comes back as the
    // second chat line at the same virtual second as "hello". The actions at 2.5 and 2.6 are the
    // two that must leave no trace.
    const Result r = run(
        volumes() + QStringList{"--replay-plan", path("plan.jsonl"), "--reading",
                                R"({"unclear":"Say it again?"})", "--at", "2:reply:hello", "--at",
                                "2.5:reply:   ", "--at", "2.6:choose:7", "--at",
                                "3:rename-place:Braga=Home", "--at", "4:choose:0", "--for", "5"});
    QCOMPARE(r.code, 0);
    // The go card once the report stands, then the stopped card of the failed carry.
    QList<QJsonObject> cards;
    for (const QJsonObject& line : r.with("question"))
      if (!line["question"].isNull()) cards.append(line);
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards[0]["t"].toDouble(), 1.0);
    const QJsonObject go = cards[0]["question"].toObject();
    QCOMPARE(go["kind"].toString(), QString("go"));
    QVERIFY(go["options"].toArray().size() >= 1);
    QVERIFY(go.contains("why") && go.contains("items"));
    QCOMPARE(cards[1]["t"].toDouble(), 4.0);
    QCOMPARE(cards[1]["question"].toObject()["kind"].toString(), QString("stopped"));
    // A reply and its reading; the blank reply and the pick outside the options add nothing.
    const auto chat = r.with("chat");
    QCOMPARE(chat.size(), 2);
    QCOMPARE(chat[0]["chat"].toObject(),
             (QJsonObject{{"role", "user"}, {"text", "hello"}, {"viaModel", false}}));
    QCOMPARE(chat[1]["chat"].toObject()["text"].toString(), QString("Say it again?"));
    QCOMPARE(chat[1]["t"].toDouble(), 2.0);
    // The rename plans again after the pause; option 0 carries.
    QList<QPair<double, QString>> jobs;
    for (const QJsonObject& line : r.with("job"))
      jobs.append({line["t"].toDouble(), line["job"].toObject()["kind"].toString()});
    // The rename at 3 leads to a new plan at 3.3, a pause of 0.3 seconds, while the choice at 4
    // starts its run at once.
    QCOMPARE(jobs, (QList<QPair<double, QString>>{{0.0, "plan"}, {3.3, "plan"}, {4.0, "run"}}));
    QCOMPARE(r.lastLine()["end"].toObject()["stage"].toString(), QString("blocked"));
  }

  void phoneFixtureIsCheckedInAndPlanned() {
    makeVolumes();
    // The space and the apostrophe need no quoting, because QProcess hands over each argument
    // whole, without a shell. The folder's name is what phoneName is expected to show.
    write("Pip's iPhone/DCIM/100APPLE/IMG_0001.JPG", QByteArray(1000, 'p'));
    write("plan.jsonl", planReplay(1));
    const Result r =
        run({"--phone-fixture", path("Pip's iPhone"), "--drive", "Drive1=" + path("media/Drive1"),
             "--replay-plan", path("plan.jsonl"), "--watch", "phoneName"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.with("watch").last()["watch"].toObject()["value"].toString(),
             QString("Pip's iPhone"));
    QCOMPARE(r.with("stage").first()["stage"].toString(), QString("checkIn"));
    QVERIFY(!r.with("job").isEmpty());
    const QJsonObject end = r.lastLine()["end"].toObject();
    QCOMPARE(end["stage"].toString(), QString("plan"));
    // The 3 comes from the replayed report; the phone folder itself holds a single photo.
    QCOMPARE(end["report"].toObject()["media"].toInt(), 3);
  }

  void replayedArchiveAndTraceLines() {
    makeVolumes();
    write("plan.jsonl", planReplay(1));
    // The archive says "byDay" while the layout member says "day", so the checks below expect the
    // model's own word. The member starts as "month" and must have changed by its last watch line.
    const Result r = run(
        volumes() + QStringList{"--replay-plan", path("plan.jsonl"), "--replay-archive",
                                R"({"files":5,"layout":"byDay"})", "--trace", "--watch", "layout"});
    QCOMPARE(r.code, 0);
    // A first copy already sorted by day: a new camera takes that layout.
    QCOMPARE(r.with("watch").first()["watch"].toObject()["value"].toString(), QString("month"));
    QCOMPARE(r.with("watch").last()["watch"].toObject()["value"].toString(), QString("day"));
    // The plan's trace moment goes live, then settles under the same key.
    QList<bool> planLive;
    for (const QJsonObject& line : r.with("trace")) {
      const QJsonObject moment = line["trace"].toObject();
      QVERIFY(moment.contains("worker") && moment.contains("text"));
      if (moment["key"].toString() == "plan") planLive.append(moment["live"].toBool());
    }
    // At least two moments are needed, or the first and the last would be the same one and the two
    // checks below could not both hold.
    QVERIFY(planLive.size() >= 2);
    QVERIFY(planLive.first());
    QVERIFY(!planLive.last());
  }

  void realEngineSeesTheFixtureOverrides_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("check");
    QTest::newRow("room") << QStringList{} << QString() << "Room on Drive1";
    // Three photos of 1000 bytes do not fit in 100 bytes, yet the blocked column is empty: the
    // shortage is expected as the text of a plan check, with the report still delivered.
    QTest::newRow("free bytes") << QStringList{"--free", "Drive1=100"} << QString()
                                << "has 100 bytes";
    // Putting both names on one disk blocks the plan, so there is no report and no check text to
    // look for.
    QTest::newRow("drive on the card's disk")
        << QStringList{"--same-disk", "CARD,Drive1"} << "destinationOnCard" << QString();
  }
  void realEngineSeesTheFixtureOverrides() {
    QFETCH(QStringList, extra);
    QFETCH(QString, blocked);
    QFETCH(QString, check);
    makeVolumes();
    // Without --replay-plan the real engine reads the fixture volumes, so no times are compared
    // here.
    const Result r = run(volumes() + extra + QStringList{"--watch", "planChecks"});
    QCOMPARE(r.code, 0);
    const QJsonObject end = r.lastLine()["end"].toObject();
    if (blocked.isEmpty()) {
      QCOMPARE(end["report"].toObject()["media"].toInt(), 3);
      // The drive is empty, so all 3 photos are to be copied, unlike the replayed report with its
      // 2.
      QCOMPARE(end["report"].toObject()["wouldCopy"].toInt(), 3);
      QVERIFY(end["blockedError"].isNull());
      const QJsonArray checks = r.with("watch").last()["watch"].toObject()["value"].toArray();
      QVERIFY(!checks.isEmpty());
      // Only the first check is examined, so the one about room has to lead the list. A failure
      // prints the text that was found.
      QVERIFY2(checks[0].toObject()["text"].toString().contains(check),
               qPrintable(checks[0].toObject()["text"].toString()));
    } else {
      QCOMPARE(end["blockedError"].toObject()["code"].toString(), blocked);
      QVERIFY(end["report"].isNull());
    }
  }

  // Every state field and every property of the run model can be watched: a field added to the
  // model without a watch form fails here.
  void everyFieldAndPropertyCanBeWatched() {
    makeVolumes();
    write("plan.jsonl", planReplay(1));
    QStringList names;
    const QMetaObject& meta = vessik::app::RunModel::staticMetaObject;
    const QMetaEnum fields = QMetaEnum::fromType<vessik::app::RunModel::Field>();
    for (int i = 0; i < fields.keyCount(); ++i) names << fields.key(i);
    // Starting at propertyOffset leaves out what the model inherits, such as QObject's objectName.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
      names << meta.property(i).name();
    // These names are added by hand to those read from the model. A name found in more than one
    // source is then reduced to one, so it is passed to --watch once.
    names << "driveQuestion"
          << "filedFolders"
          << "notch";
    names.removeDuplicates();
    QStringList args = volumes() + QStringList{"--replay-plan", path("plan.jsonl"), "--for", "2"};
    for (const QString& name : names) args << "--watch" << name;
    const Result r = run(args);
    // An unknown name makes the tool stop with an error line, so a failure here shows that line's
    // text.
    QVERIFY2(r.code == 0, qPrintable(r.lastLine()["error"].toString()));
    QSet<QString> watched;
    for (const QJsonObject& line : r.with("watch"))
      watched << line["watch"].toObject()["name"].toString();
    // Accepting a name is not enough: each one must also have printed at least one watch line
    // during the run.
    for (const QString& name : names) QVERIFY2(watched.contains(name), qPrintable(name));
  }

  // An unplugged saved copy's target lies under the first given root, whatever this machine's
  // own removable roots are.
  void unpluggedSavedCopyLiesUnderTheGivenRoot() {
    makeVolumes();
    write("plan.jsonl", planReplay(1));
    // Written into the store folder before the run, so the tool starts with one saved copy. No
    // --drive is given and roots/one stays empty, so the volume BDRIVE is not to be found there.
    write("store/runs.json",
          R"({"copies": [{"label": "Backup B", "volumeUUID": "U-B", "volumeName": "BDRIVE",
                          "path": "Photos"}]})");
    QDir().mkpath(path("roots/one"));
    // The order of --roots matters. The expected target is the first root, then the volume name,
    // then the saved path: roots/one, BDRIVE, Photos. The second root, media, must not be chosen.
    const Result r = run(QStringList{"--card", path("media/CARD"), "--store", path("store"),
                                     "--roots", path("roots/one") + "," + path("media"),
                                     "--replay-plan", path("plan.jsonl"), "--watch", "targets"});
    QCOMPARE(r.code, 0);
    const QJsonArray targets = r.with("watch").last()["watch"].toObject()["value"].toArray();
    QCOMPARE(targets.size(), 1);
    QCOMPARE(targets[0].toObject()["label"].toString(), QString("Backup B"));
    QCOMPARE(targets[0].toObject()["url"].toString(), path("roots/one") + "/BDRIVE/Photos");
  }

  void badInput() {
    // Status 2 means the arguments were refused. These three cases need no volumes: no card at
    // all, a card together with a phone, and an --at value without its colon.
    QCOMPARE(run({}).code, 2);
    QCOMPARE(run({"--card", "x", "--phone-fixture", "y"}).code, 2);
    QCOMPARE(run({"--card", "x", "--at", "nocolon"}).code, 2);
    makeVolumes();
    write("plan.jsonl", planReplay(1));
    const Result unknown =
        run(volumes() + QStringList{"--replay-plan", path("plan.jsonl"), "--watch", "nothing"});
    // A wrong --watch name also counts as a refused argument, and the error line must name it.
    QCOMPARE(unknown.code, 2);
    QVERIFY(unknown.lastLine()["error"].toString().contains("nothing"));
    const Result badAction = run(
        volumes() + QStringList{"--replay-plan", path("plan.jsonl"), "--at", "1:checkin:Nowhere"});
    // Status 1 is for an action that is well formed but fails when its time comes, here a check-in
    // of a volume that was never given.
    QCOMPARE(badAction.code, 1);
    QVERIFY(badAction.lastLine()["error"].toString().contains("Nowhere"));
    // The volumes arguments already plug in Drive1, so plugging the same name again at second 1
    // must fail, even with the same path.
    const Result twice = run(volumes() + QStringList{"--replay-plan", path("plan.jsonl"), "--at",
                                                     "1:plug:Drive1=" + path("media/Drive1")});
    QCOMPARE(twice.code, 1);
    QVERIFY(twice.lastLine()["error"].toString().contains("already plugged"));
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(RunToolTest)
#include "run_tool_test.moc"
