#pragma once
// The iPhone watcher as start-up drives it: made once, then started with the process's launch
// arguments. Until the watcher itself is built, start-up makes the stand-in below, which only
// decides whether the device browser would run.

#include <QObject>
#include <QStringList>
#include <memory>

namespace vessik::app {

/// False when any argument, the program path included, begins with "--": such a process never
/// browses for iPhones.
bool phoneBrowserAllowed(const QStringList& arguments);

class PhoneWatching : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  /// Starts the device browser unless phoneBrowserAllowed says no.
  virtual void start(const QStringList& arguments) = 0;
  /// Whether the device browser runs.
  virtual bool browsing() const = 0;
};

/// The stand-in: browses nothing, only remembers whether it was allowed to.
class PhoneWatcherStandIn : public PhoneWatching {
  Q_OBJECT

 public:
  using PhoneWatching::PhoneWatching;
  void start(const QStringList& arguments) override { browsing_ = phoneBrowserAllowed(arguments); }
  bool browsing() const override { return browsing_; }

 private:
  bool browsing_ = false;
};

}  // namespace vessik::app
