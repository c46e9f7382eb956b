// The catch-up fill keeps the computer awake through login1 on the system bus, here a private bus
// with a fake login1 that reports each inhibitor and the moment its descriptor is closed.
#include <QProcess>

#include "desk_fixture.hpp"
#include "private_bus.hpp"

using namespace vessik;
using namespace vessik::app;

class DeskKeepAwakeTest : public QObject {
  Q_OBJECT

  test::PrivateBus daemon;
  QProcess login1;

  QString nextLine() {
    while (!login1.canReadLine())
      if (!login1.waitForReadyRead(10'000)) return "<nothing>";
    return QString::fromUtf8(login1.readLine()).trimmed();
  }

 private slots:
  void initTestCase() {
    const QString address = daemon.start();
    if (address.isEmpty()) QSKIP("no private dbus-daemon here");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    login1.start(VESSIK_FAKE_LOGIN1, {address});
    QVERIFY(login1.waitForStarted());
    QCOMPARE(nextLine(), QString("ready"));
  }

  void cleanupTestCase() {
    if (login1.state() == QProcess::NotRunning) return;
    login1.terminate();
    login1.waitForFinished(5000);
  }

  void theFillHoldsTheComputerAwakeUntilItEnds() {
    test::DeskFixture f(nullptr, true);  // the desk's own keep-awake, on the system bus
    f.mounts.mount("A", false);
    f.mounts.mount("B", false);
    RunHistory history;
    history.copies = {{"A", "U-A", "A", ""}, {"B", "U-B", "B", ""}};
    f.store->setHistory(history);
    f.jobs->parityReport = ParityReport{1, 10, 0, 0};
    f.open();
    f.desk->fillMissing();
    QCOMPARE(nextLine(), QString("inhibit idle|Vessik|Vessik is copying missing files|block"));
    f.jobs->fills.at(0).finish();
    f.settle();
    QCOMPARE(nextLine(), QString("released Vessik is copying missing files"));
  }
};

VESSIK_APP_TEST_MAIN(DeskKeepAwakeTest)
#include "desk_keep_awake_test.moc"
