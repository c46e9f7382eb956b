// The catch-up fill keeps the computer awake through login1 on the system bus, here a private bus
// with a fake login1 that reports each inhibitor and the moment its descriptor is closed.
#include "desk_fixture.hpp"
#include "fake_login1_bus.hpp"

using namespace vessik;
using namespace vessik::app;

class DeskKeepAwakeTest : public QObject {
  Q_OBJECT

  test::FakeLogin1Bus login1;

  QString nextLine() { return login1.nextLine(); }

 private Q_SLOTS:
  void initTestCase() {
    if (!login1.start()) QSKIP("no private dbus-daemon here");
    QCOMPARE(nextLine(), QString("ready"));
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
