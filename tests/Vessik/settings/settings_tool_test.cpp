// The developer tool's settings command: real stores in a temporary folder, fixture drives, the
// login item in a temporary autostart folder, and the bad inputs a user can give the panes.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../tool_status.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "support/program_path.hpp"

namespace vessik::app::test {
namespace {

namespace fs = std::filesystem;

// Runs the tool as its own process and reads its output as one JSON object per line, in the order
// of the commands. Nothing carries over between calls except what the tool saved under --store or
// another path passed to it.
std::vector<QJsonObject> runTool(const QStringList& args, int* code = nullptr,
                                 QString* err = nullptr) {
  QProcess process;
  process.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL), QStringList{"settings"} + args);
  process.waitForFinished(120000);
  // A caller that does not ask for the status expects 0.
  const int status =
      vessik::app::test::statusOf(process, code ? std::nullopt : std::optional<int>(0));
  if (code) *code = status;
  if (err) *err = QString::fromUtf8(process.readAllStandardError());
  std::vector<QJsonObject> lines;
  // The newline at the end leaves an empty last piece, which is skipped. A line that isn't a JSON
  // object comes back as an empty object, so it still counts as a line and the checks on its keys
  // fail.
  for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
  return lines;
}

// Keys run from k0 upwards, and the tests address cameras by them. Each camera has one run, below
// the three clean runs that the autopilot tooltip asks for.
QString camerasJson(int count, const QString& name = "Hero", const QString& preset = "gopro") {
  QJsonArray cameras;
  for (int i = 0; i < count; ++i)
    cameras.append(QJsonObject{{"key", QString("k%1").arg(i)},
                               {"presetID", preset},
                               {"name", name},
                               {"prefix", ""},
                               {"folderPattern", "{yyyy}/{yyyy}-{mm}-{month}"},
                               {"mode", "askFirst"},
                               {"runs", 1}});
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson(QJsonDocument::Compact));
}

}  // namespace

// Each private slot is a test of its own with its own temporary folder, so the slots can run alone
// or in any order.
class SettingsToolTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void copiesOnDrivesAndFolders() {
    QTemporaryDir root;
    const QString store = root.filePath("store"), media = root.filePath("media");
    QVERIFY(QDir().mkpath(media + "/T7/Work") && QDir().mkpath(media + "/SSD"));
    QVERIFY(QDir().mkpath(root.filePath("home/A")));
    // T7 has a UUID after the "@" and SSD has none, so the test covers a drive with an identifier
    // and one without. The last option puts both on one disk, which is what brings up the warning
    // later.
    const QStringList volumes{"--drive",     "T7=" + media + "/T7@UUID-7",
                              "--drive",     "SSD=" + media + "/SSD",
                              "--free",      "T7=100000000000",
                              "--total",     "T7=1000000000000",
                              "--same-disk", "T7,SSD"};
    // With an empty store there is still one row, a placeholder whose fullness is null, not 0%.
    auto lines = runTool(QStringList{"--store", store} + volumes + QStringList{"copies"});
    QCOMPARE(lines.size(), 1u);
    QCOMPARE(lines[0]["count"].toInt(), 1);
    const QJsonObject empty = lines[0]["rows"].toArray()[0].toObject();
    QCOMPARE(empty["name"].toString(), QString("Pick a drive"));
    QCOMPARE(empty["detail"].toString(), QString("Not set yet"));
    QVERIFY(empty["fullness"].isNull());
    const QJsonArray menu = empty["menu"].toArray();
    QCOMPARE(menu[0].toString(), QString("T7 (100 GB free)"));
    QCOMPARE(menu.last().toString(), QString("Choose a folder…"));
    QVERIFY(menu[2].toString().startsWith("This computer › "));

    // A drive, then a folder on a second drive of the same disk: saved by UUID, name and
    // relative path, and warned about.
    lines = runTool(QStringList{"--store", store} + volumes +
                    QStringList{"pick", "0", "drive:UUID-7", "copies-count", "2", "pick", "1",
                                "folder:" + media + "/SSD"});
    // Three commands give three lines, and the last shows the state after all of them: both picks
    // made and the count at 2.
    QCOMPARE(lines.size(), 3u);
    const QJsonObject first = lines[2]["rows"].toArray()[0].toObject();
    QCOMPARE(first["name"].toString(), QString("T7"));
    QCOMPARE(first["detail"].toString(), QString("Drive · 100 GB free"));
    // 100 GB free of 1000 GB leaves 900 GB used, hence 90%, which is already enough to set the
    // warning.
    QCOMPARE(first["fullness"].toObject()["text"].toString(), QString("90% full"));
    QVERIFY(first["fullness"].toObject()["warn"].toBool());
    QCOMPARE(lines[2]["warning"].toString(),
             QString("Both copies are on the same drive. One drive failure loses both."));
    // Reads the saved file itself, because the rows show what the user sees and not how a copy is
    // stored.
    const auto runs = QJsonDocument::fromJson(
        QByteArray::fromStdString(fileText(fs::path(store.toStdString()) / "runs.json")));
    const QJsonArray copies = runs["copies"].toArray();
    QCOMPARE(copies[0].toObject()["volumeUUID"].toString(), QString("UUID-7"));
    // The whole drive was picked, so the path relative to it is empty.
    QCOMPARE(copies[0].toObject()["path"].toString(), QString(""));
    QCOMPARE(copies[1].toObject()["volumeName"].toString(), QString("SSD"));

    // "1 copy" deletes the second saved copy; the drive unplugged reads as such.
    lines = runTool({"--store", store, "copies-count", "1"});
    QCOMPARE(lines[0]["count"].toInt(), 1);
    QCOMPARE(lines[0]["rows"].toArray()[0].toObject()["detail"].toString(),
             QString("Drive · not plugged in"));
    QVERIFY(lines[0]["warning"].isNull());
  }

  // Both flips run in one process, and each line shows the state right after its own flip. Turning
  // it off must remove the desktop entry, not just report off.
  void loginFlipsAndAnAutostartFolderThatIsAFile() {
    QTemporaryDir root;
    const QString autostart = root.filePath("autostart");
    auto lines = runTool(
        {"--store", root.filePath("s"), "--autostart", autostart, "login", "on", "login", "off"});
    QCOMPARE(lines.size(), 2u);
    QVERIFY(lines[0]["on"].toBool());
    QVERIFY(!lines[1]["on"].toBool());
    QVERIFY(!QFile::exists(autostart + "/app.vessik.Vessik.desktop"));

    std::ofstream(autostart.toStdString() + "-file") << "x";
    QString err;
    // The null status pointer makes runTool expect exit status 0, so a refused change is reported
    // in the answer and does not fail the tool.
    lines = runTool({"--store", root.filePath("s"), "--autostart", autostart + "-file", "login",
                     "on", "login", "on"},
                    nullptr, &err);
    QCOMPARE(lines.size(), 2u);
    QVERIFY(!lines[0]["on"].toBool());
    QVERIFY(lines[0]["text"].toString().startsWith("The system didn't make the change."));
    QCOMPARE(err.count("Vessik: open at login: "), 2);  // one line per flip
  }

  // The bell rings on the switch to on and stays silent on the switch to off. Off comes first so
  // that the second command is a real change.
  void soundsStoreBellOffAndRingWhenTurnedOn() {
    QTemporaryDir root;
    const auto lines = runTool({"--store", root.filePath("s"), "sounds", "off", "sounds", "on"});
    QCOMPARE(lines.size(), 2u);
    QVERIFY(lines[0]["bellOff"].toBool());
    QVERIFY(!lines[0]["rang"].toBool());
    QVERIFY(!lines[1]["bellOff"].toBool());
    QVERIFY(lines[1]["rang"].toBool());
  }

  void cameraEditsAndOddNames() {
    QTemporaryDir root;
    const fs::path store = root.filePath("s").toStdString();
    const std::string emoji = "📷🎥";
    // The preset id is one the app does not know, so the row falls back to the plain word "Camera"
    // after the name.
    writeFileAtomically(store / "runs.json",
                        camerasJson(2, QString::fromStdString(emoji), "no-such").toStdString());
    auto lines = runTool({"--store", root.filePath("s"), "cameras"});
    const QJsonObject row = lines[0]["cameras"].toArray()[0].toObject();
    QCOMPARE(row["camera"].toString(), QString::fromStdString(emoji) + " · Camera");
    QCOMPARE(row["prefix"].toString(), QString("Original names"));
    QCOMPARE(row["tooltip"].toString(),
             QString("Autopilot is offered after 3 clean runs in a row."));

    struct Case {
      QString typed, shown, stored;
    };
    // Typed text is put in capitals, loses what isn't a letter or digit and is cut to six
    // characters, so "gopro7x" becomes GOPRO7. The stored form adds an underscore, but not when
    // nothing is left. An accented letter counts as a letter.
    const Case prefixes[] = {{"_", "", ""},
                             {"   ", "", ""},
                             {"é9", "É9", "É9_"},
                             {"📷", "", ""},
                             {"gopro7x", "GOPRO7", "GOPRO7_"}};
    // All the rows edit k0 in the same store, so the emoji row also shows that an empty result
    // clears the "É9_" saved by the row before it.
    for (const Case& c : prefixes) {
      lines = runTool({"--store", root.filePath("s"), "camera", "k0", "prefix", c.typed});
      QCOMPARE(lines[0]["shown"].toString(), c.shown);
      QCOMPARE(lines[0]["stored"].toString(), c.stored);
    }
    // Far longer than a usual name; it must be stored whole and not cut.
    const QString longName(500, 'x');
    // Three edits to one camera in a single run, each answered by its own line. The autopilot
    // request leaves the stored mode at askFirst, since k1 has one run and the offer needs three.
    lines = runTool({"--store", root.filePath("s"), "camera", "k1", "name", longName, "camera",
                     "k1", "layout", "By day", "camera", "k1", "mode", "autopilot"});
    QCOMPARE(lines[0]["stored"].toString(), longName);
    QCOMPARE(lines[1]["shown"].toString(), QString("By day"));
    QCOMPARE(lines[2]["stored"].toString(), QString("askFirst"));  // not offered yet

    int code = 0;
    // Passing a place for the status stops runTool from expecting 0, so this test can check for 1
    // itself. The error still arrives as a JSON line.
    lines = runTool({"--store", root.filePath("s"), "camera", "nobody", "name", "x"}, &code);
    QCOMPARE(code, 1);
    QVERIFY(lines[0].contains("error"));
  }

  void aThousandCamerasAndAnUnknownPattern() {
    QTemporaryDir root;
    const fs::path store = root.filePath("s").toStdString();
    QString text = camerasJson(1000);
    // The search text must match the pattern in camerasJson exactly. If that pattern changes,
    // nothing is replaced and the test no longer covers an unknown one.
    text.replace("{yyyy}/{yyyy}-{mm}-{month}", "{nonsense}");
    writeFileAtomically(store / "runs.json", text.toStdString());
    const auto lines = runTool({"--store", root.filePath("s"), "cameras", "sidebar"});
    const QJsonArray rows = lines[0]["cameras"].toArray();
    QCOMPARE(rows.size(), 1000);
    // Checks the last row, so the list is neither cut short nor stopped by a pattern it can't
    // name. Such a pattern reads as "By month".
    QCOMPARE(rows[999].toObject()["folders"].toString(), QString("By month"));
    // The cameras' own run counts don't feed the sidebar: a thousand cameras with one run each
    // still give "No runs yet", because the store holds no runs.
    QCOMPARE(lines[1]["runs"].toString(), QString("Calm · No runs yet"));
    QVERIFY(lines[1]["carried"].isNull());
  }
};

}  // namespace vessik::app::test

VESSIK_APP_TEST_MAIN(vessik::app::test::SettingsToolTest)

#include "settings_tool_test.moc"
