#pragma once
// A private dbus-daemon for the tool and the tests that stand fakes in for the desktop's bus
// services. Its configuration names no service folders, so a call to a name no fake holds fails
// at once and never starts a real program of the machine.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vessik::app::tool {

class PrivateBus {
 public:
  PrivateBus() = default;
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }

  /// Starts the daemon; its address, or empty when dbus-daemon is missing or will not start.
  QString start() {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() || !dir_.isValid()) return {};
    QFile config(dir_.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) return {};
    config.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" +
        dir_.path().toUtf8() +
        "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n");
    config.close();
    daemon_.start("dbus-daemon",
                  {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted()) return {};
    while (!daemon_.canReadLine())
      if (!daemon_.waitForReadyRead(10'000)) return {};
    return QString::fromUtf8(daemon_.readLine()).trimmed();
  }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
};

}  // namespace vessik::app::tool
