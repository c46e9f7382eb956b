#pragma once
// Keeps the computer from idle sleep while long work runs: a login1 "idle" inhibitor lock named
// with the work's reason, held while the descriptor login1 hands back stays open. A failed call
// (no system bus, no login1, refused) leaves it not held, silently; the work goes on. One object
// per holder, GUI thread only.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

namespace vessik::app {

class SleepAssertion {
 public:
  /// Asks login1 on bus (the system bus for the app; tests pass a private bus).
  explicit SleepAssertion(QDBusConnection bus = QDBusConnection::systemBus());
  ~SleepAssertion();
  SleepAssertion(const SleepAssertion&) = delete;
  SleepAssertion& operator=(const SleepAssertion&) = delete;

  /// Takes the inhibitor lock unless one is held already (the first reason stays in force).
  void hold(const QString& reason);
  /// Closes the lock's descriptor when one is held; otherwise does nothing.
  void release();

  bool held() const { return held_; }
  /// The descriptor of the lock taken last; meaningful only while held.
  int id() const { return lock_.fileDescriptor(); }

 private:
  QDBusConnection bus_;
  QDBusUnixFileDescriptor lock_;
  bool held_ = false;
};

/// There is no update framework on this system: nothing can check for updates, so "Check for
/// Updates…" stays disabled.
class Updater {
 public:
  static Updater& shared();
  bool canCheckForUpdates() const { return false; }
  void checkForUpdates() {}
};

}  // namespace vessik::app
