#include "Vessik/foundation/sleep_assertion.hpp"

#include <QDBusMessage>
#include <QDBusMetaType>

#include "Vessik/foundation/gui_thread.hpp"

namespace vessik::app {

namespace {
// login1 answers at once; a bus that does not answer must not stall the window for long.
constexpr int callTimeoutMs = 5000;
}  // namespace

SleepAssertion::SleepAssertion(QDBusConnection bus) : bus_(std::move(bus)) {}

SleepAssertion::~SleepAssertion() { release(); }

void SleepAssertion::hold(const QString& reason) {
  assertGuiThread();
  if (held_ || !bus_.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("idle") << QStringLiteral("Vessik") << reason << QStringLiteral("block");
  QDBusMessage reply = bus_.call(call, QDBus::Block, callTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return;
  auto fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().at(0));
  if (!fd.isValid()) return;
  lock_ = fd;
  held_ = true;
}

void SleepAssertion::release() {
  if (!held_) return;
  lock_ = QDBusUnixFileDescriptor();  // the last copy closes the descriptor: login1 drops the lock
  held_ = false;
}

Updater& Updater::shared() {
  static Updater updater;
  return updater;
}

}  // namespace vessik::app
