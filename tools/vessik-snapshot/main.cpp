// vessik-snapshot: renders one scene of the design kit offscreen and prints what tests check.
#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "Vessik/foundation/demo_trace.hpp"
#include "look/fonts.hpp"
#include "look/palette.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"
#include "qml/trace_bridge.hpp"
#include "scene_table.hpp"
#include "snapshot_modes.hpp"
#include "sound_mode.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)

namespace vessik::app::snapshot {
namespace {

struct Options {
  QString scene;
  QString fixture;
  QString appearance = "light";
  std::optional<QSize> size;
  bool reduceMotion = false;
  double time = 0;
  QString resources = VESSIK_RESOURCES_DIR;
  QString out;
  std::vector<QPoint> probes;
  bool accessible = false;
  bool list = false;
  std::optional<QString> parsePath;
  std::optional<std::pair<double, double>> frame;
  std::optional<QString> look;
  std::optional<QString> motion;
  double at = 0;
  bool sound = false;
  bool stampTrack = false;
  bool stamp = false;
  int strikes = 0;
  double start = 0;
  double length = 0;
  bool stats = false;
  std::optional<std::pair<long long, long long>> samples;
};

int fail(const QString& reason) {
  std::fprintf(stderr, "vessik-snapshot: %s\n", reason.toUtf8().constData());
  return 2;
}

void print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

bool parseNumber(const QString& text, double& value) {
  bool ok = false;
  value = text.toDouble(&ok);
  return ok && std::isfinite(value);
}

// Reads the options; an unknown option or a bad value sets `error`.
bool parseOptions(const QStringList& args, Options& o, QString& error) {
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&](QString& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    QString v;
    if (a == "--list") {
      o.list = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return false;
    } else if (a == "--fixture") {
      if (!value(o.fixture)) return false;
    } else if (a == "--appearance") {
      if (!value(o.appearance)) return false;
      if (o.appearance != "dark" && o.appearance != "light") {
        error = "--appearance takes dark or light";
        return false;
      }
    } else if (a == "--size") {
      if (!value(v)) return false;
      const QStringList parts = v.split('x');
      bool okW = false, okH = false;
      const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
      const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
      if (!okW || !okH || w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        error = "--size takes WxH";
        return false;
      }
      o.size = QSize(w, h);
    } else if (a == "--reduce-motion") {
      o.reduceMotion = true;
    } else if (a == "--time") {
      if (!value(v)) return false;
      if (!parseNumber(v, o.time)) {
        error = "--time takes a number of seconds";
        return false;
      }
    } else if (a == "--resources") {
      if (!value(o.resources)) return false;
    } else if (a == "--out") {
      if (!value(o.out)) return false;
    } else if (a == "--probe") {
      if (!value(v)) return false;
      const QStringList parts = v.split(',');
      bool okX = false, okY = false;
      const int x = parts.size() == 2 ? parts[0].toInt(&okX) : 0;
      const int y = parts.size() == 2 ? parts[1].toInt(&okY) : 0;
      if (!okX || !okY) {
        error = "--probe takes X,Y";
        return false;
      }
      o.probes.emplace_back(x, y);
    } else if (a == "--accessible") {
      o.accessible = true;
    } else if (a == "--sound") {
      o.sound = true;
    } else if (a == "--stamp-track") {
      o.stampTrack = true;
    } else if (a == "--stamp") {
      o.stamp = true;
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--strikes" || a == "--start" || a == "--length") {
      if (!value(v)) return false;
      double number = 0;
      if (!parseNumber(v, number) &&
          !(a == "--start" && (v == "nan" || v == "inf" || v == "-inf"))) {
        error = a + " takes a number";
        return false;
      }
      if (a == "--strikes") {
        o.strikes = static_cast<int>(std::clamp(number, -1e6, 1e6));
      } else if (a == "--start") {
        o.start = v.toDouble();
      } else {
        o.length = number;
      }
    } else if (a == "--samples") {
      if (!value(v)) return false;
      const QStringList parts = v.split(':');
      bool okA = false, okB = false;
      const long long from = parts.size() == 2 ? parts[0].toLongLong(&okA) : 0;
      const long long to = parts.size() == 2 ? parts[1].toLongLong(&okB) : 0;
      if (!okA || !okB) {
        error = "--samples takes A:B";
        return false;
      }
      o.samples = std::make_pair(from, to);
    } else if (a == "--parse-path") {
      if (!value(v)) return false;
      o.parsePath = v;
    } else if (a == "--frame") {
      if (!value(v)) return false;
      const QStringList parts = v.split('x');
      double w = 0, h = 0;
      if (parts.size() != 2 || !parseNumber(parts[0], w) || !parseNumber(parts[1], h)) {
        error = "--frame takes WxH";
        return false;
      }
      o.frame = std::make_pair(w, h);
    } else if (a == "--look") {
      if (!value(v)) return false;
      o.look = v;
    } else if (a == "--motion") {
      if (!value(v)) return false;
      o.motion = v;
    } else if (a == "--at") {
      if (!value(v)) return false;
      if (!parseNumber(v, o.at)) {
        error = "--at takes a number of seconds";
        return false;
      }
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

// Accessibility elements in drawing order: an item that names itself is one element (its
// children are not read); a visible text that belongs to no element reads as itself.
void collectAccessible(QQuickItem* item, QStringList& lines) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  for (QObject* child : item->children()) {
    if (QByteArray(child->metaObject()->className()) != "QQuickAccessibleAttached") continue;
    if (child->property("ignored").toBool()) return;
    const QString name = child->property("name").toString();
    if (!name.isEmpty()) {
      lines.append(name);
      return;
    }
  }
  if (QByteArray(item->metaObject()->className()).startsWith("QQuickText")) {
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) lines.append(text);
  }
  for (QQuickItem* child : item->childItems()) collectAccessible(child, lines);
}

int run(const Options& o) {
  if (o.parsePath) return printParsedPath(o.parsePath->toStdString(), o.frame);
  if (o.look) return printLook(o.look->toStdString());
  if (o.motion) {
    if (!printMotion(o.motion->toStdString(), o.at)) return fail("unknown motion " + *o.motion);
    return 0;
  }
  if (o.sound || o.stampTrack) {
    const std::optional<PcmBuffer> sound = o.stampTrack ? stampTrack(o.strikes, o.start, o.length)
                                                        : synthesizeDeskSound({o.stamp, o.strikes});
    if (!sound) return fail("no such sound (too long, or a length that is no length)");
    if (!o.out.isEmpty() && !writeWav(o.out.toStdString(), *sound)) {
      return fail("cannot write " + o.out);
    }
    if (o.stats) printSoundStats(*sound);
    if (o.samples) printSamples(*sound, o.samples->first, o.samples->second);
    return 0;
  }
  if (o.list) {
    for (const Scene& s : scenes()) {
      QStringList keys;
      for (const SceneKey& k : s.keys) keys.append(k.name + ":" + keyTypeName(k.type));
      print(s.name + (keys.isEmpty() ? QString() : " " + keys.join(' ')));
    }
    return 0;
  }
  const Scene* scene = sceneNamed(o.scene);
  if (!scene) return fail(o.scene.isEmpty() ? "no --scene given" : "unknown scene " + o.scene);
  if (o.out.isEmpty()) return fail("no --out given");
  QVariantMap fixture;
  QString error;
  if (!o.fixture.isEmpty() && !readFixture(*scene, o.fixture, fixture, error)) {
    return fail(error);
  }

  registerFonts(o.resources, [](const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  });
  AppearanceSingleton::instance()->setName(o.appearance);
  ReduceMotionSingleton::instance()->setOn(o.reduceMotion);
  ClockSingleton* clock = ClockSingleton::instance();
  clock->setNow(0);
  // Scenes fill a trace of their own, which writes nothing to the user's defaults.
  DemoTrace trace(false);
  TraceBridge::instance()->follow(trace);

  QQmlEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  QQmlComponent component(&engine, QUrl("qrc:/vessik-snapshot/scenes/" + scene->qmlFile));
  if (component.isError()) return fail(component.errorString().trimmed());
  QObject* object = component.createWithInitialProperties({{"fixture", fixture}});
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) return fail("scene " + scene->name + " did not load: " + component.errorString());

  QQuickWindow window;
  window.setColor(
      resolve(*dynamicColorNamed("canvas"), AppearanceSingleton::instance()->appearance())
          .toQColor());
  item->setParentItem(window.contentItem());
  item->setPosition({0, 0});
  // Lay out once to learn the scene's own size, then render at the image's size.
  window.resize(o.size.value_or(QSize(640, 480)));
  window.show();
  QCoreApplication::processEvents();
  if (item->property("fillsWidth").toBool() && o.size) item->setWidth(o.size->width());
  clock->setNow(o.time);
  QCoreApplication::processEvents();
  auto side = [](double v) {
    return std::isfinite(v) ? static_cast<int>(std::ceil(std::clamp(v, 0.0, 1.0e9))) : 0;
  };
  const int ownWidth = side(item->width() > 0 ? item->width() : item->implicitWidth());
  const int ownHeight = side(item->implicitHeight());
  // Images stay within 4096 a side however large a scene claims to be.
  const QSize imageSize =
      o.size.value_or(QSize(std::clamp(ownWidth, 1, 4096), std::clamp(ownHeight, 1, 4096)));
  window.resize(imageSize);
  QCoreApplication::processEvents();
  const QImage image = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return fail("the scene could not be rendered");
  if (!image.save(o.out, "PNG")) return fail("cannot write " + o.out);

  print(QString("size %1x%2").arg(ownWidth).arg(ownHeight));
  for (const QPoint& p : o.probes) {
    const QColor c = image.rect().contains(p) ? QColor(image.pixel(p)) : QColor(0, 0, 0);
    print(QString("%1,%2 %3").arg(p.x()).arg(p.y()).arg(c.name(QColor::HexRgb).toUpper()));
  }
  if (o.accessible) {
    QStringList lines;
    collectAccessible(item, lines);
    for (const QString& line : lines) print("a11y: " + line);
  }
  delete object;
  return 0;
}

}  // namespace
}  // namespace vessik::app::snapshot

int main(int argc, char** argv) {
  // Offscreen, software-rendered, one point per pixel, whatever the caller's environment says.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  qputenv("QT_SCALE_FACTOR", "1");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  QGuiApplication app(argc, argv);
  using namespace vessik::app::snapshot;
  Options options;
  QString error;
  if (!parseOptions(app.arguments(), options, error)) return fail(error);
  return run(options);
}
