// This computer's desktop against fakes on a private bus that stands in for both the session and
// the system bus: the file manager's ShowItems and ShowFolders, xdg-open when no file manager
// answers, and the eject through UDisks2 (unmount, power off, else eject), also from the model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_services.hpp"
#include "app_test.hpp"
#include "engine/core/mount_roots.hpp"
#include "fake_services.hpp"
#include "private_bus.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

const QString blockDevices = "/org/freedesktop/UDisks2/block_devices/";
const QString readerDrive = "/org/freedesktop/UDisks2/drives/Card_Reader_0815";

/// org.freedesktop.FileManager1 that records each call.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  struct Call {
    QString method;
    QStringList uris;
    QString startupId;
  };
  std::vector<Call> calls;

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    calls.push_back({"ShowItems", uris, startupId});
  }
  void ShowFolders(const QStringList& uris, const QString& startupId) {
    calls.push_back({"ShowFolders", uris, startupId});
  }
};

/// UDisks2 under /org/freedesktop/UDisks2: every call is recorded as "Interface.Member SIGNATURE
/// PATH"; a call named in `refused` answers that error; a block device's Drive is `drive`.
class FakeUDisks : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QString name = message.interface() + "." + message.member();
    name.remove("org.freedesktop.UDisks2.").remove("org.freedesktop.DBus.");
    std::lock_guard lock(mutex);
    calls.push_back(name + " " + message.signature() + " " + message.path());
    if (auto it = refused.find(name); it != refused.end()) {
      connection.send(message.createErrorReply(it->second.first, it->second.second));
    } else if (name == "Properties.Get") {
      const QVariantList args = message.arguments();
      if (args.value(0).toString() != "org.freedesktop.UDisks2.Block" ||
          args.value(1).toString() != "Drive")
        connection.send(message.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs", ""));
      else
        connection.send(message.createReply(
            QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(drive))))));
    } else {
      connection.send(message.createReply());
    }
    return true;
  }

  std::vector<QString> takeCalls() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }

  std::mutex mutex;
  std::vector<QString> calls;
  std::map<QString, std::pair<QString, QString>> refused;  // by call: error name and text
  QString drive = readerDrive;
};

/// A mount point of this machine whose source is a block device in /dev, with that device's
/// name; none when the machine has no such mount.
std::optional<std::pair<fs::path, std::string>> blockDeviceMount() {
  std::ifstream file("/proc/self/mountinfo");
  std::stringstream text;
  text << file.rdbuf();
  std::map<fs::path, std::string> sources;  // the last mount at a point is the one in force
  for (const MountInfoEntry& entry : MountRoots::parseMountInfoEntries(text.str()))
    sources[entry.mountPoint] = entry.source;
  for (const auto& [point, source] : sources) {
    std::error_code error;
    const fs::path device = fs::canonical(source, error);
    if (!error && device.parent_path() == "/dev")
      return std::pair{point, device.filename().string()};
  }
  return std::nullopt;
}

/// UDisks2's object name for a device name: letters, digits and "_" stay, other bytes are _xx.
QString udisksName(const std::string& device) {
  QString out;
  for (unsigned char c : device)
    out += std::isalnum(c) || c == '_' ? QString(QChar(c)) : QString::asprintf("_%02x", c);
  return out;
}

}  // namespace

class DesktopBusTest : public QObject {
  Q_OBJECT

  test::PrivateBus daemon;
  QString address;
  QTemporaryDir dir;
  FakeFileManager files;
  FakeUDisks udisks;
  int openedRead = -1, openedKeep = -1;
  QSocketNotifier* openedNotifier = nullptr;
  QByteArray openedBytes;

  QDBusConnection server() { return QDBusConnection::connectToBus(address, "server"); }

  /// The arguments of the next xdg-open, in order.
  QStringList nextOpen() {
    QStringList args;
    if (!test::waitUntil([&] { return openedBytes.contains("end\n"); })) return {"<none>"};
    const qsizetype end = openedBytes.indexOf("end\n");
    for (const QByteArray& line : openedBytes.left(end).split('\n'))
      if (!line.isEmpty()) args << QString::fromUtf8(line);
    openedBytes.remove(0, end + 4);
    return args;
  }

  /// Ejects on a worker thread, as the model does, while this thread serves the fakes.
  std::optional<std::string> ejectOffTheGuiThread(Desktop& desktop, const fs::path& root) {
    std::optional<std::string> failure;
    std::atomic<bool> done = false;
    std::thread worker([&] {
      failure = desktop.eject(root);
      done = true;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    test::waitUntil([&] { return done.load(); });
    worker.join();
    return failure;
  }

 private Q_SLOTS:
  void initTestCase() {
    address = daemon.start();
    if (address.isEmpty()) QSKIP("no private dbus-daemon here");
    // Both buses of the app are this one from their first use on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    QVERIFY(server().registerObject("/org/freedesktop/FileManager1", &files,
                                    QDBusConnection::ExportAllSlots));
    QVERIFY(server().registerVirtualObject("/org/freedesktop/UDisks2", &udisks,
                                           QDBusConnection::SubPath));
    QVERIFY(server().registerService("org.freedesktop.UDisks2"));

    // xdg-open is a script of ours that writes its arguments, one a line, into a pipe we read.
    const QByteArray fifo = dir.filePath("opened").toUtf8();
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    openedRead = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Our own writer end keeps the pipe from reading as closed between two runs of the script.
    openedKeep = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(openedRead >= 0 && openedKeep >= 0);
    openedNotifier = new QSocketNotifier(openedRead, QSocketNotifier::Read, this);
    connect(openedNotifier, &QSocketNotifier::activated, this, [this] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(openedRead, buffer, sizeof buffer)) > 0;)
        openedBytes.append(buffer, n);
    });
    QDir().mkpath(dir.filePath("bin"));
    QFile script(dir.filePath("bin/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo end; } > '" +
                 fifo + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir.filePath("bin").toUtf8() + ":" + qgetenv("PATH"));
  }

  void cleanupTestCase() {
    delete openedNotifier;
    for (int fd : {openedRead, openedKeep})
      if (fd >= 0) ::close(fd);
  }

  void init() {
    files.calls.clear();
    udisks.takeCalls();
    udisks.refused.clear();
    udisks.drive = readerDrive;
    server().unregisterService("org.freedesktop.FileManager1");
  }

  void revealAndOpenGoToTheFileManagerAsFileUris() {
    QVERIFY(server().registerService("org.freedesktop.FileManager1"));
    auto desktop = Desktop::ofThisComputer();
    // Blanks, "#", "%" and letters beyond ASCII are percent-encoded: the answer is a URI.
    const fs::path folder = "/media/card/DCIM/100 CANON";
    desktop->reveal({folder / "IMG#1 50%.JPG", folder / "\u00e9t\u00e9.MOV"});
    QVERIFY(test::waitUntil([&] { return files.calls.size() == 1; }));
    QCOMPARE(files.calls[0].method, QString("ShowItems"));
    QCOMPARE(files.calls[0].uris,
             (QStringList{"file:///media/card/DCIM/100%20CANON/IMG%231%2050%25.JPG",
                          "file:///media/card/DCIM/100%20CANON/%C3%A9t%C3%A9.MOV"}));
    QCOMPARE(files.calls[0].startupId, QString());
    const QString shown = dir.filePath("a folder");
    QVERIFY(QDir().mkpath(shown));
    desktop->open(shown.toStdString());
    QVERIFY(test::waitUntil([&] { return files.calls.size() == 2; }));
    QCOMPARE(files.calls[1].method, QString("ShowFolders"));
    QCOMPARE(files.calls[1].uris, QStringList{"file://" + dir.path() + "/a%20folder"});
  }

  void withoutAFileManagerXdgOpenGetsThePathAsOneArgument() {
    auto desktop = Desktop::ofThisComputer();
    desktop->reveal({});  // nothing to show: nothing opens
    desktop->reveal({"/media/card/DCIM/100 CANON/IMG_0001.JPG", "/media/card/MISC/x.THM"});
    QCOMPARE(nextOpen(), QStringList{"/media/card/DCIM/100 CANON"});
    // A file is handed over as it is; no shell reads its name.
    desktop->open("/media/card/a b; touch $(x) 'c'.MP4");
    QCOMPARE(nextOpen(), QStringList{"/media/card/a b; touch $(x) 'c'.MP4"});
    // A folder the file manager does not show goes the same way.
    desktop->open(dir.path().toStdString());
    QCOMPARE(nextOpen(), QStringList{dir.path()});
    QVERIFY(files.calls.empty());
  }

  void ejectUnmountsThenPowersOffElseEjects_data() {
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("after");  // the calls after the unmount, on the drive
    QTest::addColumn<bool>("ejected");
    QTest::newRow("powered off") << QStringList{} << readerDrive
                                 << QStringList{"Properties.Get", "Drive.PowerOff"} << true;
    QTest::newRow("power off refused: eject")
        << QStringList{"Drive.PowerOff"} << readerDrive
        << QStringList{"Properties.Get", "Drive.PowerOff", "Drive.Eject"} << true;
    // Once unmounted the card is safe to pull, whatever the reader says.
    QTest::newRow("both refused") << QStringList{"Drive.PowerOff", "Drive.Eject"} << readerDrive
                                  << QStringList{"Properties.Get", "Drive.PowerOff", "Drive.Eject"}
                                  << true;
    QTest::newRow("no drive") << QStringList{} << "/" << QStringList{"Properties.Get"} << true;
    QTest::newRow("busy") << QStringList{"Filesystem.Unmount"} << readerDrive << QStringList{}
                          << false;
  }
  void ejectUnmountsThenPowersOffElseEjects() {
    QFETCH(QStringList, refused);
    QFETCH(QString, drive);
    QFETCH(QStringList, after);
    QFETCH(bool, ejected);
    const auto mount = blockDeviceMount();
    if (!mount) QSKIP("no file system of a block device is mounted here");
    const auto& [root, device] = *mount;
    for (const QString& call : refused)
      udisks.refused[call] = {"org.freedesktop.UDisks2.Error.DeviceBusy",
                              "Error unmounting: target is busy"};
    udisks.drive = drive;
    auto desktop = Desktop::ofThisComputer();
    const std::optional<std::string> failure = ejectOffTheGuiThread(*desktop, root);
    QCOMPARE(!failure.has_value(), ejected);
    if (failure) QVERIFY(failure->find("target is busy") != std::string::npos);
    const QString block = blockDevices + udisksName(device);
    std::vector<QString> expected{"Filesystem.Unmount a{sv} " + block};
    for (const QString& call : after)
      expected.push_back(call == "Properties.Get" ? call + " ss " + block
                                                  : call + " a{sv} " + drive);
    QCOMPARE(udisks.takeCalls(), expected);
  }

  void ejectOfAFolderThatIsNoMountAsksNothing() {
    auto desktop = Desktop::ofThisComputer();
    const std::optional<std::string> failure =
        ejectOffTheGuiThread(*desktop, dir.filePath("bin").toStdString());
    QVERIFY(failure.has_value());
    QVERIFY(udisks.takeCalls().empty());
  }

  void modelEjectThroughTheBus() {
    const auto mount = blockDeviceMount();
    if (!mount) QSKIP("no file system of a block device is mounted here");
    test::TestFolders folders;
    test::FakeServices fakes;
    RunModel::Services services = fakes.services();
    services.desktop = Desktop::ofThisComputer();
    RunModel model(services);
    MountedVolume card;
    card.url = mount->first;
    card.name = "card";
    model.set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
    model.setStage(Stage::done);
    const std::size_t timers = fakes.clock.pending();

    // Something still uses the card: the toast and its own timer, nothing else.
    udisks.refused["Filesystem.Unmount"] = {"org.freedesktop.UDisks2.Error.DeviceBusy",
                                            "target is busy"};
    test::LogCatcher log;
    model.eject();
    QVERIFY(test::waitUntil([&] { return model.state().toast.has_value(); }));
    QCOMPARE(*model.state().toast,
             std::string("The system couldn't eject the card. Something may still be using it."));
    QVERIFY(!model.state().ejected);
    QCOMPARE(fakes.clock.pending(), timers + 1);
    QCOMPARE(log.lines.size(), 1u);
    QVERIFY(log.lines[0].find("target is busy") != std::string::npos);

    udisks.refused.clear();
    model.eject();
    QVERIFY(test::waitUntil([&] { return model.state().ejected; }));
    fakes.clock.advance(1.4);  // no other card waits: the run closes
    QCOMPARE(model.state().stage, Stage::idle);
    QVERIFY(!model.state().card);
  }
};

VESSIK_APP_TEST_MAIN(DesktopBusTest)
#include "desktop_bus_test.moc"
