// Saving the meet card: the run model's ask and the dialog's answers, and the tool's save with
// the dialog's answer given, where the target cannot be written and where the drive is full.

#include "look/meet_card.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "../tool_status.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "app_test.hpp"
#include "look/fonts.hpp"
#include "run/fake_services.hpp"
#include "support/program_path.hpp"

namespace vessik::app::test {
namespace {

// Covers two routes to the same saved card. In the first test a RunModel with fake services runs
// in this process: saveMeetCard emits a suggested name and folder, and the test plays the dialog
// by calling saveMeetCardTo or cancelMeetCardSave. The other tests start the built tool as a child
// process and judge it by the JSON on its stdout, its log lines on stderr and what is left on
// disk. main sets the config and data folders and registers the fonts before any of them runs.
struct ToolRun {
  int status = -1;
  QJsonObject out;
  QString stdOut;
  QString stdErr;
};

// Keeps stdout twice, as text for failure messages and parsed into out. Text that is not a JSON
// object parses to an empty one, and a lookup in it then gives an undefined value, which is
// neither a string nor null.
ToolRun meetCard(const QStringList& args) {
  QProcess process;
  process.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL),
                QStringList{"meet-card"} + args);
  process.waitForFinished(60000);
  ToolRun run;
  run.status = vessik::app::test::statusOf(process);
  run.stdOut = QString::fromUtf8(process.readAllStandardOutput());
  run.stdErr = QString::fromUtf8(process.readAllStandardError());
  run.out = QJsonDocument::fromJson(run.stdOut.toUtf8()).object();
  return run;
}

// The app's own log lines among what the process wrote to stderr (Qt may add its own).
QStringList vessikLines(const QString& err) {
  // An empty stderr splits into one empty string, which the filter drops, so a quiet run counts 0
  // lines.
  return err.split('\n').filter(QRegularExpression("^Vessik: "));
}

QString str(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

class MeetCardTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theRunModelAsksThenSavesWhereTheDialogSays() {
    TestFolders folders;
    LogCatcher log;
    const auto setupStore = SetupStore::load(folders.path("setup.json"));
    VessikSetup setup = setupStore->setup();
    // A slash cannot stand in a file name, so the suggestion below has to turn it into a hyphen.
    setup.name = "Jo/Ann";
    setupStore->setSetup(setup);
    FakeServices fakes;
    RunModel::Services services = fakes.services(nullptr, setupStore.get());
    services.meetCard = meetCardPng;
    services.picturesFolder = str(folders.path("Pictures"));
    RunModel model(services);
    // Switched on first, so that the check after saveMeetCard can see it being cleared.
    model.set(RunModel::Field::shareVessikOffered, &RunState::shareVessikOffered, true);

    QSignalSpy asked(&model, &RunModel::meetCardSaveAsked);
    model.saveMeetCard();
    QVERIFY(!model.state().shareVessikOffered);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), QString("Meet-Jo-Ann.png"));
    QCOMPARE(asked.at(0).at(1).toString(), str(folders.path("Pictures")));

    // Cancel: nothing written, nothing logged, no toast; a late answer finds nothing asked.
    const QString target = str(folders.path("card.png"));
    model.cancelMeetCardSave();
    QVERIFY(!model.saveMeetCardTo(target));
    QVERIFY(!QFile::exists(target));
    QVERIFY(log.lines.empty());
    QVERIFY(!model.state().toast);

    // The cancel used up the first ask, so saving needs a new one.
    model.saveMeetCard();
    QVERIFY(model.saveMeetCardTo(target));
    QCOMPARE(model.state().toast, std::optional<std::string>("Saved card.png."));
    const QImage card(target, "PNG");
    QCOMPARE(card.size(), QSize(1080, 1920));
    QCOMPARE(card.pixelColor(4, 4), QColor("#0B0B0C"));
    QVERIFY(log.lines.empty());

    // A target that cannot be written: one log line, and no toast.
    model.showToast("before");
    // The toast "before" is already up, so finding it unchanged afterwards shows that the failure
    // neither raised a toast nor cleared one.
    model.saveMeetCard();
    QVERIFY(!model.saveMeetCardTo(target + "/x.png"));  // its folder is a file
    QCOMPARE(log.lines.size(), 1u);
    QVERIFY(log.lines[0].starts_with("could not save Meet card: "));
    QCOMPARE(model.state().toast, std::optional<std::string>("before"));
  }

  // saved and logged are separate columns because a cancel is neither: no file, but no complaint
  // either.
  void theToolSavesOrSaysWhyNot_data() {
    QTest::addColumn<QString>("target");  // under the folder; "" cancels
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("logged");
    QTest::newRow("saved") << "Meet-Jo.png" << true << false;
    QTest::newRow("cancel") << "" << false << false;
    QTest::newRow("its folder is a file") << "file/Meet-Jo.png" << false << true;
    QTest::newRow("a folder stands there") << "folder" << false << true;
  }
  void theToolSavesOrSaysWhyNot() {
    QFETCH(QString, target);
    QFETCH(bool, saved);
    QFETCH(bool, logged);
    QTemporaryDir dir;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the tool starts.
    std::ofstream((dir.path() + "/file").toStdString()) << "a file, not a folder";
    QDir(dir.path()).mkdir("folder");
    // This folder is not created here, and the listing at the end shows that suggesting a path in
    // it does not create it either.
    const QString pictures = dir.path() + "/Pictures";
    const QString path = dir.path() + "/" + target;
    const ToolRun run =
        meetCard(QStringList{"--setup", R"({"name":"Jo"})", "--pictures", pictures} +
                 (target.isEmpty() ? QStringList{"--cancel"} : QStringList{"--save-to", path}));
    // Status 0 is expected in every row: a target that cannot be written is reported by the null
    // and the log line, not by the exit status.
    QVERIFY2(run.status == 0, qPrintable(run.stdOut + run.stdErr));
    QCOMPARE(run.out["suggested"].toString(), pictures + "/Meet-Jo.png");
    QCOMPARE(run.out["saved"].toString(), saved ? path : QString());
    // isNull is false for a missing key, so the tool has to print an explicit null when nothing
    // was saved.
    QCOMPARE(run.out["saved"].isNull(), !saved);
    if (saved) QCOMPARE(QImage(path, "PNG").size(), QSize(1080, 1920));
    QCOMPARE(vessikLines(run.stdErr).size(), logged ? 1 : 0);
    if (logged)
      QVERIFY(vessikLines(run.stdErr)[0].startsWith("Vessik: could not save Meet card: "));
    // Nothing else appeared next to the obstacles.
    QStringList names = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    names.sort();
    QCOMPARE(names, saved ? QStringList({"Meet-Jo.png", "file", "folder"})
                          : QStringList({"file", "folder"}));
  }

  // Needs the right to mount inside a new namespace, so it skips where that is refused. The tmpfs
  // goes away with the child, and the folder outside stays empty.
  void aFullDriveLeavesTheEarlierCardWhole() {
    // A small tmpfs in a mount namespace of the child's own, filled before the save.
    QTemporaryDir dir;
    const QString script = QString(R"sh(mount -t tmpfs -o size=512k tmpfs "$1" || exit 77
printf earlier > "$1/Meet-Jo.png"
dd if=/dev/zero of="$1/fill" bs=4k 2>/dev/null
"$2" meet-card --setup '{"name":"Jo"}' --pictures "$1" --save-to "$1/Meet-Jo.png"
echo "earlier: $(cat "$1/Meet-Jo.png")"
ls -A "$1")sh");
    QProcess process;
    // The "sh" after the script becomes $0, which makes the folder $1 and the tool $2.
    process.start("unshare", {"-m", "sh", "-c", script, "sh", dir.path(),
                              vessik::build_tree::besideProgram(VESSIK_APP_TOOL)});
    if (!process.waitForStarted()) QSKIP("no unshare here");
    process.waitForFinished(60000);
    // 77 is the script's own code for a failed mount, and unshare exits with 1 when it cannot make
    // the namespace. The tool's status does not show here, as the script ends with that of ls.
    if (process.exitCode() == 77 || process.exitCode() == 1) QSKIP("no private tmpfs here");
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // One line of JSON, one from the echo and two names from ls. ls -A lists hidden files too, so
    // a leftover partial file would make a fifth line.
    QVERIFY2(lines.size() == 4, qPrintable(out + err));
    QCOMPARE(QJsonDocument::fromJson(lines[0].toUtf8()).object()["saved"].isNull(), true);
    QCOMPARE(lines[1], QString("earlier: earlier"));
    QCOMPARE(lines.mid(2), QStringList({"Meet-Jo.png", "fill"}));
    QCOMPARE(vessikLines(err),
             QStringList{"Vessik: could not save Meet card: No space left on device"});
  }
};

}  // namespace vessik::app::test

int main(int argc, char** argv) {
  QTemporaryDir home;
  // Set before the application object exists and inherited by the child processes, so neither they
  // nor this program use the real user's folders.
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QGuiApplication app(argc, argv);
  // Fonts can only be registered once QGuiApplication exists. The callback drops the messages it
  // is given.
  vessik::app::registerFonts(vessik::build_tree::besideProgram(VESSIK_BUILD_RESOURCES),
                             [](const QString&) {});
  vessik::app::test::MeetCardTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "meet_card_test.moc"
