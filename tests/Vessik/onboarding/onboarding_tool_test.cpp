// The developer tool's onboarding command: one line per op with the observed fields, bell and
// opener lines, timer lines while waiting, real listings, and the notification probes against a
// fake server on a private bus.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "../tool_status.hpp"
#include "app_test.hpp"
#include "support/program_path.hpp"

namespace vessik::app::test {
namespace {

// Starts the tool, waits for it to end and parses its standard output, one JSON object per
// non-empty line. Without code the helper expects exit status 0; with code it expects nothing and
// hands the status back, so the caller must check it. Text that isn't a JSON object becomes an
// empty object and still counts in lines.size().
std::vector<QJsonObject> runOnboardingTool(const QStringList& args, int* code = nullptr) {
  QProcess process;
  process.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL),
                QStringList{"onboarding"} + args);
  process.waitForFinished(120000);
  // A caller that does not ask for the status expects 0.
  const int status =
      vessik::app::test::statusOf(process, code ? std::nullopt : std::optional<int>(0));
  if (code) *code = status;
  std::vector<QJsonObject> lines;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
  return lines;
}

}  // namespace

class OnboardingToolTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Two ops print five lines: the bell, the ring's own line, two timer lines and the wait's own
  // line.
  void ringAndWaitTellEveryTimer() {
    QTemporaryDir store;
    const auto lines = runOnboardingTool({"--store", store.path(), "ring", "wait", "3"});
    QCOMPARE(lines.size(), 5u);
    QCOMPARE(lines[0]["bell"].toObject()["strikes"].toInt(), 1);
    QCOMPARE(lines[1]["op"].toString(), QString("ring"));
    QVERIFY(lines[1]["dinging"].toBool() && !lines[1]["asleep"].toBool());
    // The field has to be present with a null value, since a missing key in a const object reads
    // as undefined and isNull() is then false.
    QVERIFY(lines[1]["toast"].isNull());
    // Timer lines carry the time since the start: 0.9 and 1.9 both fall inside the wait of 3,
    // whose own line comes last at 3.0.
    QCOMPARE(lines[2]["t"].toDouble(), 0.9);
    // Comparing the whole key list also fails if another field changes at the same moment.
    QCOMPARE(lines[2]["changed"].toObject().keys(), QStringList{"tipTrigger"});
    QCOMPARE(lines[3]["t"].toDouble(), 1.9);
    QCOMPARE(lines[3]["changed"].toObject()["dinging"].toBool(), false);
    QCOMPARE(lines[4]["op"].toString(), QString("wait"));
    QCOMPARE(lines[4]["t"].toDouble(), 3.0);
  }

  void choicesAreWrittenToTheStore() {
    QTemporaryDir store;
    // The eight words after the options make five ops (go brain, skip, name, camera, finish),
    // hence five lines. The brain's download stands at 5 of 10 when it is skipped.
    const auto lines = runOnboardingTool(
        {"--store", store.path(), "--brain", R"({"downloading":{"completed":5,"total":10}})", "go",
         "brain", "skip", "name", "Ada Lovelace-Byron!", "camera", "sony", "finish"});
    QCOMPARE(lines.size(), 5u);
    const QJsonObject setup = lines.back()["setup"].toObject();
    QCOMPARE(setup["brain"].toString(), QString("ollama"));
    // The 19 typed characters are cut to 16, which drops "on!".
    QCOMPARE(setup["name"].toString(), QString("Ada Lovelace-Byr"));
    QCOMPARE(setup["cameras"].toArray().size(), 2);
    QVERIFY(setup["onboarded"].toBool());
    QVERIFY(std::filesystem::exists(store.filePath("setup.json").toStdString()));
  }

  void volumesAreListedForReal() {
    QTemporaryDir dir;
    std::filesystem::create_directories(dir.filePath("drive").toStdString());
    // The path goes into the JSON text unescaped, so it must hold no quote or backslash.
    const QString drive =
        QString(R"([{"path":"/","internal":true},{"path":"%1"}])").arg(dir.filePath("drive"));
    auto lines = runOnboardingTool({"--store", dir.path(), "--volumes", drive, "allow-volumes"});
    QCOMPARE(lines.back()["volumeAccess"].toString(), QString("allowed"));
    // This folder is not created, so listing it fails: the first ask ends in denied and the second
    // opens the settings page instead.
    const QString gone = QString(R"([{"path":"%1","ejectable":true}])").arg(dir.filePath("gone"));
    lines = runOnboardingTool(
        {"--store", dir.path(), "--volumes", gone, "allow-volumes", "allow-volumes"});
    QCOMPARE(lines[0]["volumeAccess"].toString(), QString("denied"));
    QCOMPARE(lines[1]["opened"].toString().contains("Privacy_FilesAndFolders"), true);
    // With just an internal volume there is nothing to ask for yet, so the answer is put off to
    // the first card. The 2.4 wait is long enough for the toast's timer to clear it.
    lines = runOnboardingTool({"--store", dir.path(), "--volumes",
                               R"([{"path":"/home","internal":true}])", "allow-volumes", "wait",
                               "2.4"});
    QCOMPARE(lines[0]["volumeAccess"].toString(), QString("onFirstCard"));
    QVERIFY(lines[0]["toast"].toString().startsWith("Nothing's plugged in yet."));
    QVERIFY(lines[1]["changed"].toObject()["toast"].isNull());
  }

  void notificationsAskThePrivateBus() {
    QTemporaryDir store;
    int code = 0;
    // Three ops give four lines, because the second allow, coming after a denial, prints what it
    // opened as a line of its own.
    auto lines =
        runOnboardingTool({"--store", store.path(), "--notify", "absent", "look-notifications",
                           "allow-notifications", "allow-notifications"},
                          &code);
    // Status 1 is taken to mean that the private bus could not be started. The check comes before
    // any line is read, as there may be none.
    if (code == 1) QSKIP("no private dbus-daemon here");
    QCOMPARE(lines.size(), 4u);
    QCOMPARE(lines[0]["notifications"].toString(), QString("unknown"));
    QCOMPARE(lines[1]["notifications"].toString(), QString("denied"));
    QVERIFY(lines[2]["opened"].toString().contains("Notifications"));
    // With a server on the bus, looking is enough to report allowed; no ask has to come first.
    lines =
        runOnboardingTool({"--store", store.path(), "--notify", "present", "look-notifications"});
    QCOMPARE(lines.size(), 1u);
    QCOMPARE(lines[0]["notifications"].toString(), QString("allowed"));
    lines =
        runOnboardingTool({"--store", store.path(), "--notify", "present", "allow-notifications"});
    QCOMPARE(lines.size(), 1u);
    QCOMPARE(lines[0]["notifications"].toString(), QString("allowed"));
  }

  // Each row must end with status 2: no op, a step or cycle target that is refused, a brain value
  // that isn't JSON, and volumes given as an object rather than a list.
  void badArgumentsAreRefused() {
    for (const QStringList& args :
         {QStringList{}, QStringList{"go", "lobby"}, QStringList{"cycle", "shoes", "1"},
          QStringList{"--brain", "asleep", "ring"}, QStringList{"--volumes", "{}", "ring"}}) {
      int code = 0;
      runOnboardingTool(args, &code);
      QCOMPARE(code, 2);
    }
  }
};

}  // namespace vessik::app::test

VESSIK_APP_TEST_MAIN(vessik::app::test::OnboardingToolTest)
#include "onboarding_tool_test.moc"
