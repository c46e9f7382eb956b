/*
 * Plays scripted pointer input into a window and prints what comes of it. playMouse splits the
 * script at spaces and turns a step into a synthetic mouse event, a clock advance or an activation
 * change, then processes pending events so its effects land before the next step. A drag started
 * on the way goes to the DragStarter installed here, which writes the payload out as JSON. Time
 * stamps carry on from one call to the next.
 */
#include "clip_mouse_mode.hpp"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cstdio>

#include "Vessik/library/drag_starter.hpp"
#include "Vessik/library/qml/clip_mouse.hpp"
#include "Vessik/library/tray_fan.hpp"
#include "qml/clock.hpp"

namespace vessik::app::snapshot {

namespace {

void clipPrint(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

class PrintingStarter : public DragStarter {
 public:
  void start(QObject*, const DragPayload& payload) override {
    const auto data = payload.mimeData();
    QJsonArray formats, uris, actions;
    for (const QString& format : data->formats()) formats.append(format);
    // Lines of a URI list end in CR LF: splitting at the line feed leaves a carriage return for
    // trimmed() to drop, and the empty piece after the last line is skipped.
    for (const QByteArray& line : data->data("text/uri-list").split('\n'))
      if (!line.trimmed().isEmpty()) uris.append(QString::fromUtf8(line.trimmed()));
    if (payload.actions & Qt::CopyAction) actions.append("copy");
    if (payload.actions & Qt::LinkAction) actions.append("link");
    // Measured in points, not pixels: a 200 by 100 picture with a device pixel ratio of 2 prints
    // as [100,50].
    const QSize points = payload.picture.deviceIndependentSize().toSize();
    const QJsonObject out{{"formats", formats},
                          {"uris", uris},
                          {"actions", actions},
                          {"pixmap", QJsonArray{points.width(), points.height()}},
                          {"hotSpot", QJsonArray{payload.hotSpot.x(), payload.hotSpot.y()}}};
    clipPrint("drag: " + QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
  }
};

// Takes exactly two numbers: "12.5,40" gives (12.5, 40), while "12" leaves both flags false. On
// failure `at` may hold a half-read value.
bool point(const QString& text, QPointF& at) {
  const QStringList parts = text.split(',');
  bool okX = false, okY = false;
  if (parts.size() == 2) at = {parts[0].toDouble(&okX), parts[1].toDouble(&okY)};
  return okX && okY;
}

}  // namespace

bool playMouse(QQuickWindow& window, QQuickItem* scene, const QString& steps, QString& error) {
  static PrintingStarter printer;
  DragStarter::setCurrent(&printer);
  QQuickWindow elsewhere;  // takes the activation away for "deactivate"
  ClockSingleton* clock = ClockSingleton::instance();
  // Events carry virtual milliseconds, far apart from whatever came before; each step takes
  // one, and "wait" moves both them and the kit's clock on.
  static int stamp = 10'000'000;
  // In a first call, "down:5,5 wait:500 up:5,5" stamps the press 10,010,001 and the release
  // 10,010,502.
  stamp += 10'000;
  Qt::MouseButtons buttons;
  // Fractions stay: a 3.9-point move is not a 4-point one.
  auto send = [&](QPointF at, Qt::MouseButton button, QEvent::Type type,
                  Qt::KeyboardModifiers mods) {
    // The held buttons change before the event goes out, so a press includes its own button and a
    // release no longer does. A move in between still carries the left button, which makes it a
    // drag.
    if (type == QEvent::MouseButtonPress) buttons |= button;
    if (type == QEvent::MouseButtonRelease) buttons &= ~button;
    qt_handleMouseEvent(&window, at, window.mapToGlobal(at), buttons, button, type, mods, ++stamp);
  };
  for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
    const QStringList parts = step.split(':');
    const QString verb = parts[0];
    QPointF at;
    if (verb == "down" || verb == "move" || verb == "up") {
      if (parts.size() < 2 || !point(parts[1], at) ||
          (parts.size() == 3 && (verb != "down" || parts[2] != "shift")) || parts.size() > 3) {
        error = "bad mouse step " + step;
        return false;
      }
      const Qt::KeyboardModifiers mods = parts.size() == 3 ? Qt::ShiftModifier : Qt::NoModifier;
      if (verb == "down")
        send(at, Qt::LeftButton, QEvent::MouseButtonPress, mods);
      else if (verb == "up")
        send(at, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier);
      else
        send(at, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier);
    } else if (verb == "wait" && parts.size() == 2) {
      bool ok = false;
      const int ms = parts[1].toInt(&ok);
      if (!ok || ms < 0) {
        error = "bad mouse step " + step;
        return false;
      }
      stamp += ms;
      // Dividing by 1000.0 keeps parts of a second: 250 ms advances the clock by 0.25, where
      // integer division would give 0.
      clock->advance(ms / 1000.0);
    } else if (verb == "enter" || verb == "leave") {
      QQuickItem* layer = scene->findChild<ClipMouse*>();
      const QPointF inside =
          layer ? layer->mapToScene({layer->width() / 2, layer->height() / 2}) : QPointF(1, 1);
      send(verb == "enter" ? inside : QPointF(-50, -50), Qt::NoButton, QEvent::MouseMove,
           Qt::NoModifier);
    } else if (verb == "deactivate") {
      elsewhere.resize(10, 10);
      elsewhere.show();
      elsewhere.requestActivate();
    } else if (verb == "activate") {
      window.requestActivate();
    } else {
      error = "bad mouse step " + step;
      return false;
    }
    QCoreApplication::processEvents();
  }
  DragStarter::setCurrent(nullptr);
  return true;
}

int printTrayFan(int count) {
  // Negative counts become 0 before the cast, since -1 as a size_t would ask for an enormous fan.
  const TrayFan fan = trayFan(static_cast<std::size_t>(std::max(count, 0)));
  for (const TrayFan::Thumb& thumb : fan.thumbs)
    clipPrint(QString("%1 %2 %3").arg(thumb.angle).arg(thumb.dx).arg(thumb.dy));
  clipPrint(QString("badge %1").arg(fan.badge));
  return 0;
}

}  // namespace vessik::app::snapshot
