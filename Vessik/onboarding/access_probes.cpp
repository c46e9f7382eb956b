/*
 * Finds out what the session lets the app do and opens the matching settings page. Drive access is
 * tested by reading a mounted volume's root, picked by volumeToProbe and read by canList on the
 * calling thread. Notification state comes from the session bus, where a watcher hands the reply
 * to done later.
 */
#include "Vessik/onboarding/access_probes.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStandardPaths>
#include <system_error>

#include "Vessik/onboarding/brain_setup.hpp"

namespace vessik::app {
namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

std::string_view rawValue(AccessState state) {
  switch (state) {
    case AccessState::unknown:
      return "unknown";
    case AccessState::allowed:
      return "allowed";
    case AccessState::denied:
      return "denied";
    case AccessState::onFirstCard:
      return "onFirstCard";
  }
  return "unknown";
}

// Inverts rawValue by trying the listed states, so the names are spelled in one place. A state
// added to the enum must join this list to be found.
std::optional<AccessState> accessNamed(std::string_view name) {
  for (AccessState s :
       {AccessState::unknown, AccessState::allowed, AccessState::denied, AccessState::onFirstCard})
    if (rawValue(s) == name) return s;
  return std::nullopt;
}

std::optional<std::filesystem::path> volumeToProbe(const std::vector<MountedVolume>& volumes) {
  // Two passes, so an ejectable volume wins wherever it stands: listed after an external fixed
  // disk, it is still the one returned.
  for (const MountedVolume& v : volumes)
    if (v.isEjectable) return v.url;
  for (const MountedVolume& v : volumes)
    if (!v.isInternal && !v.isRoot) return v.url;
  return std::nullopt;
}

AccessState volumeAccessStatus(const std::vector<MountedVolume>& volumes) {
  const auto volume = volumeToProbe(volumes);
  return volume ? canList(*volume) : AccessState::onFirstCard;
}

AccessState canList(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return AccessState::denied;
  // The first entry is read too: some file systems refuse only once reading begins.
  const std::filesystem::directory_iterator end;
  // An empty folder starts at the end, and moving past the end is undefined, so it counts as
  // allowed without a further read.
  if (it != end) it.increment(error);
  return error ? AccessState::denied : AccessState::allowed;
}

void notificationStatus(std::function<void(AccessState)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) {
    // Without a bus, done runs before this function returns, so callers must not count on a later
    // call.
    done(AccessState::unknown);
    return;
  }
  // Asking the bus whether the name is owned leaves the server itself uncalled, so the probe does
  // not start one.
  QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
  ask << notificationsService;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask));
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done = std::move(done)] {
        QDBusPendingReply<bool> reply = *watcher;
        // The watcher has no parent, so it must delete itself; deleteLater waits for the event
        // loop, since this runs inside its own signal.
        watcher->deleteLater();
        done(!reply.isError() && reply.value() ? AccessState::allowed : AccessState::unknown);
      });
}

void requestNotifications(std::function<void(AccessState)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    done(AccessState::denied);
    return;
  }
  // Unlike the status probe this calls the server itself, which lets the bus start one that is
  // installed but not running.
  const QDBusMessage ask =
      QDBusMessage::createMethodCall(notificationsService, "/org/freedesktop/Notifications",
                                     notificationsService, "GetServerInformation");
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [watcher, done = std::move(done)] {
                     const bool answered = !watcher->isError();
                     watcher->deleteLater();
                     done(answered ? AccessState::allowed : AccessState::denied);
                   });
}

void openSettings(const QString& address) {
  // Each desktop's settings program with the page that comes closest, first one installed wins.
  struct Program {
    const char* name;
    const char* privacy;  // none: the program's first page
    const char* notifications;
  };
  static constexpr Program programs[] = {
      {"gnome-control-center", "privacy", "notifications"},
      {"systemsettings", nullptr, "kcm_notifications"},
  };
  const std::string text = address.toStdString();
  const bool privacy = text == filesAndFoldersPane;
  if (!privacy && text != notificationsPane) return;
  for (const Program& p : programs) {
    const QString path = QStandardPaths::findExecutable(p.name);
    if (path.isEmpty()) continue;
    std::vector<std::string> argv{path.toStdString()};
    // A null page adds no argument: the privacy page with systemsettings runs the program alone.
    if (const char* page = privacy ? p.privacy : p.notifications) argv.emplace_back(page);
    launchDetached(argv);
    return;
  }
}

}  // namespace vessik::app
