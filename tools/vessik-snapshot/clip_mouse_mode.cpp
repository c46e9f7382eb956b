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

namespace vessik::app::snapshot {

namespace {

void print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

class PrintingStarter : public DragStarter {
 public:
  void start(QObject*, const DragPayload& payload) override {
    const auto data = payload.mimeData();
    QJsonArray formats, uris, actions;
    for (const QString& format : data->formats()) formats.append(format);
    for (const QByteArray& line : data->data("text/uri-list").split('\n'))
      if (!line.trimmed().isEmpty()) uris.append(QString::fromUtf8(line.trimmed()));
    if (payload.actions & Qt::CopyAction) actions.append("copy");
    if (payload.actions & Qt::LinkAction) actions.append("link");
    const QSize points = payload.picture.deviceIndependentSize().toSize();
    const QJsonObject out{{"formats", formats},
                          {"uris", uris},
                          {"actions", actions},
                          {"pixmap", QJsonArray{points.width(), points.height()}},
                          {"hotSpot", QJsonArray{payload.hotSpot.x(), payload.hotSpot.y()}}};
    print("drag: " + QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
  }
};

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
  int wait = 0;            // virtual milliseconds before the next event
  // Far apart in virtual time from whatever came before.
  wait = 10'000;
  for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
    const QStringList parts = step.split(':');
    const QString verb = parts[0];
    QPointF at;
    const int delay = std::max(wait, 1);
    if (verb == "down" || verb == "move" || verb == "up") {
      if (parts.size() < 2 || !point(parts[1], at) ||
          (parts.size() == 3 && (verb != "down" || parts[2] != "shift")) || parts.size() > 3) {
        error = "bad mouse step " + step;
        return false;
      }
      const Qt::KeyboardModifiers mods = parts.size() == 3 ? Qt::ShiftModifier : Qt::NoModifier;
      if (verb == "down")
        QTest::mousePress(&window, Qt::LeftButton, mods, at.toPoint(), delay);
      else if (verb == "up")
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at.toPoint(), delay);
      else
        QTest::mouseMove(&window, at.toPoint(), delay);
      wait = 0;
    } else if (verb == "wait" && parts.size() == 2) {
      bool ok = false;
      wait += parts[1].toInt(&ok);
      if (!ok) {
        error = "bad mouse step " + step;
        return false;
      }
    } else if (verb == "enter" || verb == "leave") {
      QQuickItem* layer = scene->findChild<ClipMouse*>();
      const QPointF inside =
          layer ? layer->mapToScene({layer->width() / 2, layer->height() / 2}) : QPointF(1, 1);
      QTest::mouseMove(&window, verb == "enter" ? inside.toPoint() : QPoint(-50, -50), delay);
      wait = 0;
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
  const TrayFan fan = trayFan(static_cast<std::size_t>(std::max(count, 0)));
  for (const TrayFan::Thumb& thumb : fan.thumbs)
    print(QString("%1 %2 %3").arg(thumb.angle).arg(thumb.dx).arg(thumb.dy));
  print(QString("badge %1").arg(fan.badge));
  return 0;
}

}  // namespace vessik::app::snapshot
