/*
 * Tests how the appearance and reduced-motion settings follow the desktop's portal, without
 * touching the real desktop. Each bus test starts its own dbus-daemon and opens two connections to
 * it, one serving FakePortal and one given to the object under test. Both ends live in this
 * process, so the waits on signal spies also run the event loop that lets the portal answer. The
 * last test uses no bus and checks the environment's override and the fallback.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "look_tests.hpp"
#include "qml/appearance.hpp"
#include "tests/Vessik/event_wait.hpp"

namespace vessik::app::test {
namespace {

// A stand-in for the desktop's settings portal: answers Read from a table, wrapped in a
// variant as the real one does, and announces changes.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  // Keyed by namespace and key joined with a slash, as in
  // "org.gnome.desktop.interface/enable-animations".
  QMap<QString, QVariant> values;

 public Q_SLOTS:
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    const QVariant value = values.value(nameSpace + "/" + key);
    if (!value.isValid()) {
      // Once the error reply is sent, Qt sends no normal reply, so the empty value returned next
      // never reaches the caller.
      sendErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting");
      return {};
    }
    // The value is wrapped twice: uint 1 travels as a variant holding a variant holding 1.
    // SettingChanged wraps it only once, so a reader has to cope with both depths.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
  }

 Q_SIGNALS:
  void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

// A private session bus for one test, ended with it.
class PrivateBus {
 public:
  // Returns false when the daemon is missing or stays silent for five seconds. Without forking,
  // the daemon remains this process's child and can be killed later. The loop waits for a whole
  // line, since a partial read could cut the address short.
  bool start() {
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address"});
    if (!daemon_.waitForStarted(5000)) return false;
    while (!daemon_.canReadLine()) {
      if (!daemon_.waitForReadyRead(5000)) return false;
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }
  // Qt keeps connections by name for the whole process, so each one needs its own name and is
  // closed by that name at the end of its test.
  QDBusConnection connect(const QString& name) {
    return QDBusConnection::connectToBus(address_, name);
  }
  // Waiting after the kill lets the process end before its QProcess is destroyed.
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }

 private:
  QProcess daemon_;
  QString address_;
};

}  // namespace

class PortalTests : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void appearanceFollowsThePortal() {
    PrivateBus bus;
    if (!bus.start()) QSKIP("dbus-daemon is not available");
    QDBusConnection server = bus.connect("portal-server");
    FakePortal portal;
    // The D-Bus type counts as well as the number: 1 must be sent as an unsigned integer to mean
    // dark.
    portal.values["org.freedesktop.appearance/color-scheme"] = QVariant::fromValue(uint(1));
    QVERIFY(
        server.registerObject("/org/freedesktop/portal/desktop", &portal,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(server.registerService("org.freedesktop.portal.Desktop"));

    AppearanceSingleton appearance(nullptr);
    // The spy is set up before follow, so the change caused by the first answer cannot be missed.
    QSignalSpy changed(&appearance, &AppearanceSingleton::darkChanged);
    appearance.follow(bus.connect("portal-client"), QByteArray());
    QVERIFY(changed.wait(test::eventWaitMs));
    QVERIFY(appearance.dark());

    // A change announced on the bus is followed; 2 (prefer light) gives light.
    Q_EMIT portal.SettingChanged("org.freedesktop.appearance", "color-scheme",
                                 QDBusVariant(QVariant::fromValue(uint(2))));
    QVERIFY(changed.wait(test::eventWaitMs));
    QVERIFY(!appearance.dark());

    // A wrong type is no preference: light.
    Q_EMIT portal.SettingChanged("org.freedesktop.appearance", "color-scheme",
                                 QDBusVariant(QVariant::fromValue(uint(1))));
    // Dark has to be restored first. From light, a wrong type would change nothing and there would
    // be no signal to wait for.
    QVERIFY(changed.wait(test::eventWaitMs));
    QVERIFY(appearance.dark());
    Q_EMIT portal.SettingChanged("org.freedesktop.appearance", "color-scheme",
                                 QDBusVariant(QVariant::fromValue(QString("dark"))));
    QVERIFY(changed.wait(test::eventWaitMs));
    QVERIFY(!appearance.dark());
    QDBusConnection::disconnectFromBus("portal-server");
    QDBusConnection::disconnectFromBus("portal-client");
  }

  void reduceMotionFromPortalOrGnome() {
    PrivateBus bus;
    if (!bus.start()) QSKIP("dbus-daemon is not available");
    QDBusConnection server = bus.connect("motion-server");
    FakePortal portal;
    // Animations are on, which alone would mean no reduced motion, so the first result can only
    // come from the portal's own key.
    portal.values["org.gnome.desktop.interface/enable-animations"] = true;
    portal.values["org.freedesktop.appearance/reduced-motion"] = QVariant::fromValue(uint(1));
    QVERIFY(
        server.registerObject("/org/freedesktop/portal/desktop", &portal,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(server.registerService("org.freedesktop.portal.Desktop"));

    ReduceMotionSingleton reduce(nullptr);
    QSignalSpy changed(&reduce, &ReduceMotionSingleton::onChanged);
    reduce.follow(bus.connect("motion-client"), QByteArray());
    // The portal's own key wins over GNOME's animations being on.
    QVERIFY(changed.wait(test::eventWaitMs));
    QVERIFY(reduce.on());
    Q_EMIT portal.SettingChanged("org.freedesktop.appearance", "reduced-motion",
                                 QDBusVariant(QVariant::fromValue(uint(0))));
    QVERIFY(changed.wait(test::eventWaitMs));
    QVERIFY(!reduce.on());
    // Without the portal's key, GNOME's animations switched off mean reduced motion.
    Q_EMIT portal.SettingChanged("org.freedesktop.appearance", "reduced-motion",
                                 QDBusVariant(QVariant::fromValue(QString("no"))));
    // Two announcements share one wait: dropping the portal's key while animations are still on
    // leaves the result off, and only this one turns it on.
    Q_EMIT portal.SettingChanged("org.gnome.desktop.interface", "enable-animations",
                                 QDBusVariant(QVariant(false)));
    QVERIFY(changed.wait(test::eventWaitMs));
    QVERIFY(reduce.on());
    QDBusConnection::disconnectFromBus("motion-server");
    QDBusConnection::disconnectFromBus("motion-client");
  }

  void environmentOverridesAndNoPortal() {
    AppearanceSingleton dark(nullptr);
    // The name belongs to no open connection, so the value has to come from the second argument.
    // It is read straight after follow, without running the event loop.
    dark.follow(QDBusConnection("not-connected"), "dark");
    QVERIFY(dark.dark());
    AppearanceSingleton other(nullptr);
    // The override is matched with exact case, so "Dark" does not turn dark mode on.
    other.follow(QDBusConnection("not-connected"), "Dark");
    QVERIFY(!other.dark());
    ReduceMotionSingleton reduce(nullptr);
    reduce.follow(QDBusConnection("not-connected"), "1");
    QVERIFY(reduce.on());
    // No bus at all: no preference, nothing blocks.
    AppearanceSingleton none(nullptr);
    none.follow(QDBusConnection("not-connected"), QByteArray());
    QVERIFY(!none.dark());
  }
};

namespace {
const RegisterTests<PortalTests> registered;
}

}  // namespace vessik::app::test

#include "portal_tests.moc"
