// Keep-awake against a fake login1 on a private dbus-daemon.

#include "Vessik/foundation/sleep_assertion.hpp"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

#include "app_test.hpp"
#include "support/program_path.hpp"

using namespace vessik::app;

// Checks the keep-awake lock by talking to a fake login service on a private bus, so the machine's
// own login service is not involved. initTestCase starts the daemon, hands its address to the fake
// and waits until that is ready; the tests then hold and release locks and compare the lines the
// fake prints. Those lines form one stream shared by the tests, so each test has to read every
// line it causes, or the next one would find it first.
class SleepAssertionTest : public QObject {
  Q_OBJECT

  QProcess daemon;
  // Prints a line for each lock taken or released, which is how the tests see what reached the
  // bus.
  QProcess fake;
  QString address;

  /// The fake's next stdout line, waiting on its output (never on a timer of our own).
  QString nextLine(QProcess& process) {
    // One read may bring only part of a line, so this waits until a whole one is buffered. After
    // ten seconds without output it returns an empty string, which fails the caller's comparison
    // instead of hanging the run.
    while (!process.canReadLine())
      if (!process.waitForReadyRead(10000)) return {};
    return QString::fromUtf8(process.readLine()).trimmed();
  }

 private Q_SLOTS:
  void initTestCase() {
    // A skip in initTestCase skips every test of the class, not just this step.
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) QSKIP("dbus-daemon is missing");
    // --nofork keeps the daemon as our direct child, so terminate() reaches it; the address goes
    // to descriptor 1, standard output, where nextLine reads it.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted()) QSKIP("dbus-daemon does not start here");
    address = nextLine(daemon);
    if (address.isEmpty()) QSKIP("dbus-daemon gave no address");
    fake.start(vessik::build_tree::besideProgram(VESSIK_FAKE_LOGIN1), {address});
    QVERIFY(fake.waitForStarted());
    // Without this wait a test could call the fake before it answers on the bus, and the unread
    // "ready" would be taken for the first test's line.
    QCOMPARE(nextLine(fake), QString("ready"));
  }

  void cleanupTestCase() {
    // The fake is a client of the daemon, so it is stopped first. Either process may not be
    // running, for instance after a skip.
    for (QProcess* p : {&fake, &daemon}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      p->waitForFinished(5000);
    }
  }

  void twoHoldsTakeOneLockWithTheFirstReason() {
    // Qt keeps bus connections by name, so each test uses a name of its own to get a fresh one.
    auto bus = QDBusConnection::connectToBus(address, "client1");
    SleepAssertion sleep(bus);
    QVERIFY(!sleep.held());
    sleep.release();  // nothing held: nothing happens
    sleep.hold("Vessik is copying a card");
    QVERIFY(sleep.held());
    sleep.hold("Vessik is writing library notes");
    QCOMPARE(nextLine(fake), QString("inhibit idle|Vessik|Vessik is copying a card|block"));
    sleep.release();
    QVERIFY(!sleep.held());
    // The next line proves the second hold asked nothing: the first lock was released.
    QCOMPARE(nextLine(fake), QString("released Vessik is copying a card"));
  }

  void twoHoldersHoldTwoLocks() {
    auto bus = QDBusConnection::connectToBus(address, "client2");
    SleepAssertion card(bus), notes(bus);
    card.hold("Vessik is copying a card");
    notes.hold("Vessik is writing library notes");
    QVERIFY(card.held() && notes.held());
    QCOMPARE(nextLine(fake), QString("inhibit idle|Vessik|Vessik is copying a card|block"));
    QCOMPARE(nextLine(fake), QString("inhibit idle|Vessik|Vessik is writing library notes|block"));
    // Released in the opposite order to the holds, so the printed reason shows that each holder
    // lets go of its own lock.
    notes.release();
    QCOMPARE(nextLine(fake), QString("released Vessik is writing library notes"));
    card.release();
    QCOMPARE(nextLine(fake), QString("released Vessik is copying a card"));
  }

  void aHolderDeletedWhileHoldingReleases() {
    auto bus = QDBusConnection::connectToBus(address, "client3");
    auto sleep = std::make_unique<SleepAssertion>(bus);
    sleep->hold("Vessik is mirroring two drives");
    QCOMPARE(nextLine(fake), QString("inhibit idle|Vessik|Vessik is mirroring two drives|block"));
    sleep.reset();
    QCOMPARE(nextLine(fake), QString("released Vessik is mirroring two drives"));
  }

  void noLogin1OrNoBusIsNotHeldAndSilent() {
    vessik::app::test::LogCatcher log;
    // A bus where nobody answers for login1.
    QProcess empty;
    empty.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(empty.waitForStarted());
    QString emptyAddress = nextLine(empty);
    {
      // The inner scope ends this holder before its bus is shut down.
      SleepAssertion sleep(QDBusConnection::connectToBus(emptyAddress, "empty"));
      sleep.hold("Vessik is sorting a folder");
      QVERIFY(!sleep.held());
    }
    empty.terminate();
    empty.waitForFinished(5000);
    // Here the connection itself fails, unlike the case above, where the bus works but has no
    // login service.
    SleepAssertion nowhere(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none"));
    nowhere.hold("Vessik is tidying a folder");
    QVERIFY(!nowhere.held());
    QVERIFY(log.lines.empty());
  }

  void updaterCannotCheck() { QVERIFY(!Updater::shared().canCheckForUpdates()); }
};

VESSIK_APP_TEST_MAIN(SleepAssertionTest)
#include "sleep_assertion_test.moc"
