/*
 * Feeds the dark and reduced-motion settings from the desktop portal, or from environment values
 * that take precedence. Each singleton's follow either applies the override or creates a
 * PortalSettings, connects to its value signal and then asks for its keys. Answers and later
 * changes arrive through that same signal, with variant layers already removed, and fromPortal
 * filters them by namespace and key. The setters signal only real changes, so repeated answers
 * cause no redraw.
 */
#include "appearance.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QJSEngine>
#include <QQmlEngine>

namespace vessik::app {
namespace {

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.Settings";
const QString kAppearance = "org.freedesktop.appearance";
const QString kGnome = "org.gnome.desktop.interface";

// A portal integer of any width; nothing for other types.
std::optional<qlonglong> portalInteger(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
      return value.toLongLong();
    default:
      return std::nullopt;
  }
}

}  // namespace

PortalSettings::PortalSettings(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  if (bus_.isConnected()) {
    // The slot's argument type must be known before the connection can match it.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(kService, kPath, kInterface, "SettingChanged", this,
                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  }
}

// With no bus, missing is emitted before this call returns; otherwise the outcome comes later from
// the event loop, after at most about two seconds.
void PortalSettings::read(const QString& nameSpace, const QString& key) {
  if (!bus_.isConnected()) {
    Q_EMIT missing(nameSpace, key);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
  call << nameSpace << key;
  // The watcher is a child of this object, so deleting the PortalSettings also drops its
  // outstanding calls and no late answer reaches a deleted receiver.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      Q_EMIT missing(nameSpace, key);
      return;
    }
    Q_EMIT value(nameSpace, key, unwrapPortalValue(reply.arguments().first()));
  });
}

void PortalSettings::onSettingChanged(const QString& nameSpace, const QString& key,
                                      const QDBusVariant& value) {
  // The parameter hides the signal of the same name, hence this->value.
  Q_EMIT this->value(nameSpace, key, unwrapPortalValue(QVariant::fromValue(value)));
}

QVariant unwrapPortalValue(const QVariant& reply) {
  QVariant value = reply;
  // Read answers a variant holding a variant; SettingChanged one layer less. Unwrap them all.
  for (int depth = 0; depth < 8; ++depth) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
      const QDBusArgument argument = value.value<QDBusArgument>();
      if (argument.currentType() != QDBusArgument::VariantType) break;
      value = qdbus_cast<QDBusVariant>(argument).variant();
    } else {
      break;
    }
  }
  return value;
}

AppearanceSingleton* AppearanceSingleton::instance() {
  static AppearanceSingleton* shared = new AppearanceSingleton(nullptr);
  return shared;
}

AppearanceSingleton* AppearanceSingleton::create(QQmlEngine*, QJSEngine*) {
  // Without C++ ownership the QML engine could delete the object, which C++ code keeps using
  // through instance().
  QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
  return instance();
}

void AppearanceSingleton::setDark(bool dark) {
  const Appearance next = dark ? Appearance::dark : Appearance::light;
  if (next == appearance_) return;
  appearance_ = next;
  Q_EMIT darkChanged();
}

void AppearanceSingleton::setName(const QString& name) {
  setDark(appearanceFromName(name.toStdString()) == Appearance::dark);
}

void AppearanceSingleton::follow(QDBusConnection bus, const QByteArray& environmentValue) {
  // Any non-empty value overrides, even an unknown name. The flag makes fromPortal ignore a portal
  // that was followed earlier.
  if (!environmentValue.isEmpty()) {
    overridden_ = true;
    setName(QString::fromUtf8(environmentValue));
    return;
  }
  // A repeated call replaces the old portal, whose signals and pending reads go with it.
  delete portal_;
  portal_ = new PortalSettings(std::move(bus), this);
  // The missing signal is left unconnected, so a failed read keeps the current appearance, which
  // starts as light.
  connect(portal_, &PortalSettings::value, this, &AppearanceSingleton::fromPortal);
  portal_->read(kAppearance, "color-scheme");
}

void AppearanceSingleton::fromPortal(const QString& nameSpace, const QString& key,
                                     const QVariant& value) {
  if (overridden_ || nameSpace != kAppearance || key != "color-scheme") return;
  const auto scheme = portalInteger(value);
  // The optional is tested before it is read, so a value of another type gives light, as 0 and 2
  // do.
  setDark(scheme && *scheme == 1);
}

ReduceMotionSingleton* ReduceMotionSingleton::instance() {
  static ReduceMotionSingleton* shared = new ReduceMotionSingleton(nullptr);
  return shared;
}

ReduceMotionSingleton* ReduceMotionSingleton::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
  return instance();
}

void ReduceMotionSingleton::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  Q_EMIT onChanged();
}

void ReduceMotionSingleton::follow(QDBusConnection bus, const QByteArray& environmentValue) {
  // Only an exact "1" or "0" overrides. Anything else, such as "true" or an empty value, goes on
  // to the portal.
  if (environmentValue == "1" || environmentValue == "0") {
    overridden_ = true;
    setOn(environmentValue == "1");
    return;
  }
  delete portal_;
  portal_ = new PortalSettings(std::move(bus), this);
  connect(portal_, &PortalSettings::value, this, &ReduceMotionSingleton::fromPortal);
  // The two answers may arrive in either order. Each is kept in its own optional, and settle works
  // out the result again after each one.
  portal_->read(kAppearance, "reduced-motion");
  portal_->read(kGnome, "enable-animations");
}

void ReduceMotionSingleton::fromPortal(const QString& nameSpace, const QString& key,
                                       const QVariant& value) {
  if (overridden_) return;
  if (nameSpace == kAppearance && key == "reduced-motion") {
    const auto reduced = portalInteger(value);
    // A value of another type clears the stored answer, which hands the decision back to the
    // animation setting.
    portalReduced_ = reduced ? std::optional<bool>(*reduced == 1) : std::nullopt;
  } else if (nameSpace == kGnome && key == "enable-animations") {
    animationsEnabled_ = value.metaType().id() == QMetaType::Bool
                             ? std::optional<bool>(value.toBool())
                             : std::nullopt;
  } else {
    return;
  }
  settle();
}

// A portal answer wins even when it says no: reduced-motion 0 with animations disabled leaves
// motion on. Without it, a known false for animations turns reduction on, and with neither known
// it is off.
void ReduceMotionSingleton::settle() {
  if (portalReduced_) {
    setOn(*portalReduced_);
  } else {
    setOn(animationsEnabled_ && !*animationsEnabled_);
  }
}

// Creates both singletons if they do not exist yet. qgetenv gives an empty array for an unset
// variable, which both follow methods take as no override.
void followDesktopSettings() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  AppearanceSingleton::instance()->follow(bus, qgetenv("VESSIK_APPEARANCE"));
  ReduceMotionSingleton::instance()->follow(bus, qgetenv("VESSIK_REDUCE_MOTION"));
}

}  // namespace vessik::app
