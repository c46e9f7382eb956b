#pragma once
// A private bus made this process's system bus, with the fake login1 (tests/Vessik/foundation)
// on it: it prints "ready", then "inhibit WHAT|WHO|WHY|MODE" for each inhibitor it hands out and
// "released WHY" when its descriptor is closed. Programs using it define VESSIK_FAKE_LOGIN1.

#include <QProcess>
#include <QString>

#include "private_bus.hpp"
#include "support/program_path.hpp"

namespace vessik::app::test {

class FakeLogin1Bus {
 public:
  FakeLogin1Bus() = default;
  FakeLogin1Bus(const FakeLogin1Bus&) = delete;
  FakeLogin1Bus& operator=(const FakeLogin1Bus&) = delete;
  ~FakeLogin1Bus() {
    if (login1_.state() == QProcess::NotRunning) return;
    login1_.terminate();
    login1_.waitForFinished(5000);
  }

  /// Starts the bus and the fake; false when this machine has no dbus-daemon (the test skips).
  /// The fake's first line is "ready" once it answers.
  bool start() {
    const QString address = bus_.start();
    if (address.isEmpty()) return false;
    // The app's own keep-awake asks the system bus, which is this one from its first use on.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    login1_.start(vessik::build_tree::besideProgram(VESSIK_FAKE_LOGIN1), {address});
    return true;
  }

  /// The fake's next line, waiting on its output; "<nothing>" when none comes.
  QString nextLine() {
    while (!login1_.canReadLine())
      if (!login1_.waitForReadyRead(10'000)) return "<nothing>";
    return QString::fromUtf8(login1_.readLine()).trimmed();
  }

  /// Drops the lines printed so far.
  void drain() {
    while (login1_.canReadLine() || login1_.waitForReadyRead(0)) login1_.readAll();
  }

 private:
  PrivateBus bus_;
  QProcess login1_;
};

}  // namespace vessik::app::test
