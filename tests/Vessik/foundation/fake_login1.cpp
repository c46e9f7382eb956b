// A stand-in for login1 on a private bus: Inhibit hands out one end of a pipe and reports on
// stdout when the caller's end is closed. Lines: "ready", "inhibit WHAT|WHO|WHY|MODE",
// "released WHY".
//   fake_login1 BUS_ADDRESS

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>
#include <cstdio>

class Manager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public Q_SLOTS:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                  const QString& mode) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    std::printf("inhibit %s|%s|%s|%s\n", qPrintable(what), qPrintable(who), qPrintable(why),
                qPrintable(mode));
    std::fflush(stdout);
    // Our read end sees end-of-file once every copy of the write end is closed.
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [notifier, fd = fds[0], why] {
      char byte;
      if (::read(fd, &byte, 1) > 0) return;
      std::printf("released %s\n", qPrintable(why));
      std::fflush(stdout);
      notifier->setEnabled(false);
      notifier->deleteLater();
      ::close(fd);
    });
    QDBusUnixFileDescriptor handed(fds[1]);  // dups
    ::close(fds[1]);
    return handed;
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  auto bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), "fake");
  Manager manager;
  if (!bus.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.login1"))
    return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "fake_login1.moc"
