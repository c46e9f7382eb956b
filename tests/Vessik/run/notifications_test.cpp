// The end-of-run notification through the session's notification service, here a fake one on a
// private dbus-daemon: one server id per run, sound only when asked, a log line without a server.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>

#include "Vessik/run/run_services.hpp"
#include "app_test.hpp"
#include "private_bus.hpp"

using namespace vessik;
using namespace vessik::app;

/// org.freedesktop.Notifications that records each call and numbers notifications from 7.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Call {
    uint replaces = 0;
    QString summary;
    QString body;
    QVariantMap hints;
  };
  std::vector<Call> calls;

 public Q_SLOTS:
  uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
              const QString& body, const QStringList&, const QVariantMap& hints, int) {
    calls.push_back({replaces, summary, body, hints});
    return replaces != 0 ? replaces : next_++;
  }
  /// Answered in order after every earlier call: a round trip through it means their answers
  /// have come back too.
  void Sync() {}

 private:
  uint next_ = 7;
};

class NotificationsTest : public QObject {
  Q_OBJECT

  test::PrivateBus daemon;
  QString address;
  FakeNotifications server;

  /// Waits until every answer the server gave so far has reached the app.
  void roundTrip() {
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Sync"));
    QDBusPendingCallWatcher watcher(call);
    bool done = false;
    connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { done = true; });
    QVERIFY(test::waitUntil([&] { return done; }));
  }

 private Q_SLOTS:
  void initTestCase() {
    // No service folders: without our server no notification program of the machine is started.
    address = daemon.start();
    if (address.isEmpty()) QSKIP("no private dbus-daemon here");
    // The app's session bus is this one from its first use on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QDBusConnection bus = QDBusConnection::connectToBus(address, "server");
    QVERIFY(bus.registerService("org.freedesktop.Notifications"));
    QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &server,
                               QDBusConnection::ExportAllSlots));
  }

  void oneServerIdPerRunAndSoundOnlyWhenClear() {
    std::shared_ptr<Desktop> desktop = Desktop::ofThisComputer();
    desktop->post({"job-1", "Clear To Format", "All yours. Format it in your camera.", true});
    QVERIFY(test::waitUntil([&] { return server.calls.size() == 1; }));
    QCOMPARE(server.calls[0].replaces, 0u);
    QCOMPARE(server.calls[0].summary, QString("Clear To Format"));
    QCOMPARE(server.calls[0].hints.value("sound-name").toString(), QString("message-new-instant"));
    QVERIFY(!server.calls[0].hints.contains("suppress-sound"));
    roundTrip();
    desktop->post({"job-1", "Not Safe Yet", "The card changed while I worked.", false});
    QVERIFY(test::waitUntil([&] { return server.calls.size() == 2; }));
    QCOMPARE(server.calls.back().replaces, 7u);
    QVERIFY(server.calls.back().hints.value("suppress-sound").toBool());
    QVERIFY(!server.calls.back().hints.contains("sound-name"));
    desktop->post({"job-2", "1 Of 2 Copies", "Drive A is safe.", false});
    QVERIFY(test::waitUntil([&] { return server.calls.back().summary == "1 Of 2 Copies"; }));
    QCOMPARE(server.calls.back().replaces, 0u);
  }

  // The server may read a body as markup: a drive's or a file's name in it goes as typed.
  void namesInTheBodyReachTheServerEscaped() {
    const struct {
      std::string body, sent;
    } cases[] = {
        {"<img src=\"http://127.0.0.1:9/x.png\">Blue is safe.",
         "&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;Blue is safe."},
        {"<a href=\"http://x\">Red</a> & Blue",
         "&lt;a href=&quot;http://x&quot;&gt;Red&lt;/a&gt; &amp; Blue"},
        {"All 3 are on Drive A.", "All 3 are on Drive A."},
    };
    std::shared_ptr<Desktop> desktop = Desktop::ofThisComputer();
    for (const auto& c : cases) {
      server.calls.clear();
      desktop->post({"job-markup", "<b>Backed Up</b>", c.body, false});
      QVERIFY(test::waitUntil([&] { return server.calls.size() == 1; }));
      QCOMPARE(server.calls[0].body, QString::fromStdString(c.sent));
      // The summary is plain text to every server.
      QCOMPARE(server.calls[0].summary, QString("<b>Backed Up</b>"));
      roundTrip();
      desktop->notify("Backed Up", c.body);
      QVERIFY(test::waitUntil([&] { return server.calls.size() == 2; }));
      QCOMPARE(server.calls[1].body, QString::fromStdString(c.sent));
    }
  }

  void noServerIsOneLogLine() {
    QDBusConnection::connectToBus(address, "server")
        .unregisterService("org.freedesktop.Notifications");
    test::LogCatcher log;
    Desktop::ofThisComputer()->post({"job-3", "Backed Up", "All 3 are on Drive A.", true});
    QVERIFY(test::waitUntil([&] { return !log.lines.empty(); }));
    QCOMPARE(log.lines.size(), 1u);
    QCOMPARE(log.lines[0], std::string("could not post the notification \"Backed Up\""));
  }
};

VESSIK_APP_TEST_MAIN(NotificationsTest)
#include "notifications_test.moc"
