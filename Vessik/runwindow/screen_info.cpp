/*
 * Answers questions about the screens and the application by asking Qt on each call, and folds the
 * Qt signals that can alter those answers into one changed(). Nothing is cached, so a listener has
 * to read the values again after the signal. Without a QGuiApplication nothing is connected, the
 * screen list is empty and the primary index is -1.
 */
#include "screen_info.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace vessik::app {

namespace {

ScreenRect rectOf(const QRect& rect) {
  return {static_cast<double>(rect.x()), static_cast<double>(rect.y()),
          static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

}  // namespace

SystemScreenInfo::SystemScreenInfo(QObject* parent) : ScreenInfo(parent) {
  auto* app = qGuiApp;
  if (!app) return;
  connect(app, &QGuiApplication::applicationStateChanged, this, &ScreenInfo::changed);
  // Screens added later need their own geometry connections; the loop below covers only those
  // present now.
  connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    followScreen(screen);
    Q_EMIT changed();
  });
  connect(app, &QGuiApplication::screenRemoved, this, &ScreenInfo::changed);
  connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenInfo::changed);
  for (QScreen* screen : QGuiApplication::screens()) followScreen(screen);
}

// Qt drops these connections when the screen is destroyed, so removal needs no disconnect.
void SystemScreenInfo::followScreen(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, &ScreenInfo::changed);
  connect(screen, &QScreen::availableGeometryChanged, this, &ScreenInfo::changed);
}

std::vector<NotchScreen> SystemScreenInfo::screens() const {
  std::vector<NotchScreen> out;
  if (!qGuiApp) return out;
  for (QScreen* screen : QGuiApplication::screens())
    out.push_back({rectOf(screen->geometry()), rectOf(screen->availableGeometry()), 0});
  return out;
}

int SystemScreenInfo::primary() const {
  if (!qGuiApp) return -1;
  QScreen* primary = QGuiApplication::primaryScreen();
  // The index refers to the same Qt list that screens() walks in order, so it fits that result.
  return primary ? static_cast<int>(QGuiApplication::screens().indexOf(primary)) : -1;
}

bool SystemScreenInfo::active() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QString SystemScreenInfo::platformName() const {
  return qGuiApp ? QGuiApplication::platformName() : QString();
}

}  // namespace vessik::app
