#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <optional>

#include "look/palette.hpp"

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// Reads the desktop's settings portal (org.freedesktop.portal.Settings) without blocking:
// each read answers later through `value`, and SettingChanged signals arrive the same way.
// A missing portal or a failed read gives nothing.
class PortalSettings : public QObject {
  Q_OBJECT
 public:
  explicit PortalSettings(QDBusConnection bus, QObject* parent = nullptr);
  // Asks for one key; `value` (or `missing`) follows.
  void read(const QString& nameSpace, const QString& key);

 Q_SIGNALS:
  void value(const QString& nameSpace, const QString& key, const QVariant& value);
  void missing(const QString& nameSpace, const QString& key);

 private Q_SLOTS:
  void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  QDBusConnection bus_;
};

// The portal's reply with any variant layers unwrapped.
QVariant unwrapPortalValue(const QVariant& reply);

// The appearance views are drawn in. VESSIK_APPEARANCE=dark|light wins; else the portal's
// color-scheme (1 dark; anything else, a wrong type or no portal: light), followed live.
class AppearanceSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Appearance)
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
  Q_PROPERTY(QString name READ name NOTIFY darkChanged)
 public:
  // Tests make their own; QML and the app share instance().
  explicit AppearanceSingleton(QObject* parent) : QObject(parent) {}
  static AppearanceSingleton* instance();
  static AppearanceSingleton* create(QQmlEngine*, QJSEngine*);

  bool dark() const { return appearance_ == Appearance::dark; }
  Appearance appearance() const { return appearance_; }
  QString name() const { return dark() ? "dark" : "light"; }
  void setDark(bool dark);
  // Applies an appearance name: "dark" is dark, everything else light.
  Q_INVOKABLE void setName(const QString& name);

  // Environment override, then the portal on `bus` (asynchronous; nothing blocks).
  void follow(QDBusConnection bus, const QByteArray& environmentValue);

 Q_SIGNALS:
  void darkChanged();

 private:
  void fromPortal(const QString& nameSpace, const QString& key, const QVariant& value);

  Appearance appearance_ = Appearance::light;
  bool overridden_ = false;
  PortalSettings* portal_ = nullptr;
};

// Whether motion is reduced. VESSIK_REDUCE_MOTION=1|0 wins; else the portal's reduced-motion
// (1 on), else GNOME's enable-animations (false means on).
class ReduceMotionSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ReduceMotion)
  QML_SINGLETON
  Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)
 public:
  explicit ReduceMotionSingleton(QObject* parent) : QObject(parent) {}
  static ReduceMotionSingleton* instance();
  static ReduceMotionSingleton* create(QQmlEngine*, QJSEngine*);

  bool on() const { return on_; }
  void setOn(bool on);
  void follow(QDBusConnection bus, const QByteArray& environmentValue);

 Q_SIGNALS:
  void onChanged();

 private:
  void fromPortal(const QString& nameSpace, const QString& key, const QVariant& value);
  void settle();

  bool on_ = false;
  bool overridden_ = false;
  std::optional<bool> portalReduced_;
  std::optional<bool> animationsEnabled_;
  PortalSettings* portal_ = nullptr;
};

// Both settings from the session bus and the process environment, at start-up.
void followDesktopSettings();

}  // namespace vessik::app
