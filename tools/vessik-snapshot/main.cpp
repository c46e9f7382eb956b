// vessik-snapshot: renders one scene of the design kit offscreen and prints what tests check.
#include <QtQml/qqmlextensionplugin.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_history.hpp"
#include "Vessik/onboarding/onboarding_fields.hpp"
#include "Vessik/onboarding/swipe_tracker.hpp"
#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/desk_stage.hpp"
#include "Vessik/runwords/plan_column.hpp"
#include "Vessik/tidy/tidy_frame.hpp"
#include "build_resources.hpp"
#include "clip_mouse_mode.hpp"
#include "engine/core/json.hpp"
#include "engine/core/open_files.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/user_locale.hpp"
#include "layout_check.hpp"
#include "library_fixture.hpp"
#include "library_screen.hpp"
#include "look/fonts.hpp"
#include "look/meet_card.hpp"
#include "look/palette.hpp"
#include "notch_modes.hpp"
#include "onboarding_fixture.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"
#include "qml/local_network.hpp"
#include "qml/script_errors.hpp"
#include "qml/trace_bridge.hpp"
#include "run_fixture.hpp"
#include "scene_table.hpp"
#include "settings_fixture.hpp"
#include "share_scenes.hpp"
#include "snapshot_modes.hpp"
#include "sound_mode.hpp"
#include "thumbnail_provider.hpp"
#include "tidy_scene.hpp"
#include "tile_picture.hpp"
#include "virtual_animations.hpp"

Q_IMPORT_QML_PLUGIN(Vessik_LookPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_MirrorPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SortingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunWindowPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_RunFakePlugin)
Q_IMPORT_QML_PLUGIN(Vessik_TidyPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_FrontDeskPlugin)
Q_IMPORT_QML_PLUGIN(Vessik_DeskFakePlugin)

namespace vessik::app::snapshot {
namespace {

struct Options {
  QString scene;
  QString fixture;
  QString appearance = "light";
  std::optional<QSize> size;
  bool reduceMotion = false;
  double time = 0;
  QString resources = buildResources();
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
  std::optional<double> columnWidths;
  std::optional<QString> targetText;
  QString stage;
  std::optional<int> peek;
  bool peekFlag = false;  // --peek without a column: the tidy window's first column opened
  std::optional<double> tidyColumnWidths;
  // After the first frame, in order: "key", "type", "focus" or "press", with its text.
  std::vector<std::pair<QString, QString>> actions;
  bool calls = false;
  bool texts = false;
  bool state = false;
  bool hold = false;  // after the inputs, the kit's clock stays where it was
  bool accessibleValues = false;
  std::optional<QString> swipe;
  std::optional<QString> mouse;  // pointer steps after the first frame (and the inputs)
  std::optional<int> trayFan;
  std::optional<QString> notchState;
  std::optional<QString> notchPlace;
  std::optional<QString> menu;
  bool help = false;
  bool checkLayout = false;
  QString caseName;  // names the case in the known layout faults; the scene's name if empty
  QString qmlFile;   // a scene from a QML file instead of the table's
  // More renders of the same scene after the first: {appearance, size or the first's}.
  std::vector<std::pair<QString, std::optional<QSize>>> variants;
};

// Ends each run's output in --batch mode, followed by its exit status.
constexpr const char* batchEnd = "vessik-snapshot: batch run ended with status";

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

// Moves the kit's clock on until what a change set easing has come to rest: the longest of the
// kit's motions is well under two seconds.
void settle(ClockSingleton& clock) {
  for (int step = 0; step < 3; ++step) {
    clock.advance(2);
    QCoreApplication::processEvents();
  }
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
    if (a == "--help") {
      o.help = true;
    } else if (a == "--list") {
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
    } else if (a == "--calls") {
      o.calls = true;
    } else if (a == "--texts") {
      o.texts = true;
    } else if (a == "--check-layout") {
      o.checkLayout = true;
    } else if (a == "--case") {
      if (!value(o.caseName)) return false;
    } else if (a == "--qml") {
      if (!value(o.qmlFile)) return false;
    } else if (a == "--variants") {
      if (!value(v)) return false;
      for (const QString& one : v.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = one.split('@');
        const QString look = parts[0];
        std::optional<QSize> size;
        if (parts.size() == 2) {
          const QStringList sides = parts[1].split('x');
          bool okW = false, okH = false;
          const int w = sides.size() == 2 ? sides[0].toInt(&okW) : 0;
          const int h = sides.size() == 2 ? sides[1].toInt(&okH) : 0;
          if (okW && okH && w > 0 && h > 0 && w <= 8192 && h <= 8192) size = QSize(w, h);
        }
        if ((look != "dark" && look != "light") || parts.size() > 2 ||
            (parts.size() == 2 && !size)) {
          error = "--variants takes APPEARANCE[@WxH],...";
          return false;
        }
        o.variants.emplace_back(look, size);
      }
    } else if (a == "--hold") {
      o.hold = true;
    } else if (a == "--state") {
      o.state = true;
    } else if (a == "--accessible-values") {
      o.accessibleValues = true;
    } else if (a == "--mouse") {
      if (!value(v)) return false;
      o.mouse = v;
    } else if (a == "--tray-fan") {
      if (!value(v)) return false;
      bool ok = false;
      o.trayFan = v.toInt(&ok);
      if (!ok || *o.trayFan < 0) {
        error = "--tray-fan takes a count";
        return false;
      }
    } else if (a == "--swipe") {
      if (!value(v)) return false;
      o.swipe = v;
    } else if (a == "--app-active") {
      o.actions.emplace_back("app-active", QString());
    } else if (a == "--key" || a == "--type" || a == "--focus" || a == "--press") {
      if (!value(v)) return false;
      if (a == "--key" && QKeySequence(v).isEmpty()) {
        error = "--key takes a key sequence";
        return false;
      }
      o.actions.emplace_back(a.mid(2), v);
    } else if (a == "--target-text") {
      if (!value(v)) return false;
      o.targetText = v;
    } else if (a == "--column-widths") {
      if (!value(v)) return false;
      double width = 0;
      if (!parseNumber(v, width)) {
        error = "--column-widths takes a width";
        return false;
      }
      o.columnWidths = width;
    } else if (a == "--tidy-column-widths") {
      if (!value(v)) return false;
      double width = 0;
      if (!parseNumber(v, width)) {
        error = "--tidy-column-widths takes a width";
        return false;
      }
      o.tidyColumnWidths = width;
    } else if (a == "--stage") {
      if (!value(o.stage)) return false;
    } else if (a == "--peek") {
      // The run window's takes a column index; the tidy window's stands alone.
      bool ok = false;
      const int peek = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
      if (ok) {
        o.peek = peek;
        ++i;
      } else {
        o.peekFlag = true;
      }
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
    } else if (a == "--notch-state" || a == "--notch-place" || a == "--menu") {
      if (!value(v)) return false;
      (a == "--notch-state" ? o.notchState : a == "--notch-place" ? o.notchPlace : o.menu) = v;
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
  // The stage names the tidy window's stages for its widths, else the run window's.
  if (!o.stage.isEmpty()) {
    const bool known = o.tidyColumnWidths ? tidyStageFromString(o.stage.toStdString()).has_value()
                                          : stageIndex(o.stage) >= 0;
    if (!known) {
      error = "--stage takes a stage's name";
      return false;
    }
  }
  if (o.peekFlag && !o.tidyColumnWidths) {
    error = "--peek takes a column index";
    return false;
  }
  return true;
}

// Accessibility elements in drawing order: an item that names itself is one element (its
// children are not read) unless it is a group, whose children stay elements of their own; a
// visible text that belongs to no element reads as itself.
void collectAccessible(QQuickItem* item, QStringList& lines) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  for (QObject* child : item->children()) {
    if (QByteArray(child->metaObject()->className()) != "QQuickAccessibleAttached") continue;
    if (child->property("ignored").toBool()) return;
    const QString name = child->property("name").toString();
    if (!name.isEmpty()) {
      lines.append(name);
      if (child->property("role").toInt() != QAccessible::Grouping) return;
      for (QQuickItem* inner : item->childItems()) collectAccessible(inner, lines);
      return;
    }
  }
  if (QByteArray(item->metaObject()->className()).startsWith("QQuickText")) {
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) lines.append(text);
  }
  for (QQuickItem* child : item->childItems()) collectAccessible(child, lines);
}

// The accessible name an item gives itself, else a plain text's own text (a menu item's label is
// a kind of text too, so a press finds the entries of an open menu by their words).
QString accessibleName(QQuickItem* item) {
  for (QObject* child : item->children()) {
    if (QByteArray(child->metaObject()->className()) == "QQuickAccessibleAttached") {
      const QString name = child->property("name").toString();
      if (!name.isEmpty()) return name;
    }
  }
  if (item->inherits("QQuickText")) return item->property("text").toString();
  return {};
}

bool shownOnScreen(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0) return false;
  return true;
}

bool accessibleIgnored(QQuickItem* item) {
  for (QObject* child : item->children())
    if (QByteArray(child->metaObject()->className()) == "QQuickAccessibleAttached")
      return child->property("ignored").toBool();
  return false;
}

// skipIgnored: only an accessibility element will do (a field's caption text is not the field).
QQuickItem* findNamed(QQuickItem* item, const QString& name, bool skipIgnored = false) {
  if (!item->isVisible() || item->opacity() <= 0) return nullptr;
  if (accessibleName(item) == name && !(skipIgnored && accessibleIgnored(item))) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findNamed(child, name, skipIgnored)) return found;
  return nullptr;
}

// The items of the open popups and dialogs, topmost last.
std::vector<QQuickItem*> openPopups(QQuickWindow& window) {
  std::vector<QQuickItem*> popups;
  for (QQuickItem* child : window.contentItem()->childItems()) {
    if (!QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay")) continue;
    for (QQuickItem* popup : child->childItems())
      if (popup->isVisible() && popup->opacity() > 0) popups.push_back(popup);
  }
  return popups;
}

// The first visible element of this name: in the popups, topmost first, then in the scene.
QQuickItem* elementNamed(QQuickWindow& window, QQuickItem* scene, const QString& name,
                         bool skipIgnored = false) {
  std::vector<QQuickItem*> popups = openPopups(window);
  for (auto it = popups.rbegin(); it != popups.rend(); ++it)
    if (QQuickItem* found = findNamed(*it, name, skipIgnored)) return found;
  return findNamed(scene, name, skipIgnored);
}

bool act(QQuickWindow& window, QQuickItem* scene, const std::pair<QString, QString>& action,
         QString& error) {
  const auto& [kind, text] = action;
  if (kind == "key") {
    QTest::keySequence(&window, QKeySequence(text));
  } else if (kind == "app-active") {
    // What the desktop says when the app comes back to the front; the window stays active.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  } else if (kind == "type") {
    // Letters, digits and the space have key codes equal to their upper-case characters.
    for (const QChar c : text) {
      const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
      QTest::sendKeyEvent(QTest::Press, &window, key, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, &window, key, QString(c), Qt::NoModifier);
    }
  } else {
    QQuickItem* item = elementNamed(window, scene, text, kind == "focus");
    if (!item || !shownOnScreen(item)) {
      error = "no element named " + text;
      return false;
    }
    if (kind == "focus") {
      item->forceActiveFocus(Qt::TabFocusReason);
    } else if (item->isEnabled()) {
      const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
      QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
  }
  QCoreApplication::processEvents();
  return true;
}

// What a reader sees of a text item: its text as typed, or, where the item reads the text as
// markup, the words the markup leaves (an image is one U+FFFC).
QString shownText(const QQuickItem* item) {
  const QString text = item->property("text").toString();
  const QVariant format = item->property("textFormat");  // none: an input, always plain
  enum { plain = 0, autoText = 2, markdown = 3 };
  if (!format.isValid() || format.toInt() == plain ||
      (format.toInt() == autoText && !Qt::mightBeRichText(text)))
    return text;
  QTextDocument document;
  if (format.toInt() == markdown)
    document.setMarkdown(text);
  else
    document.setHtml(text);
  return document.toPlainText();
}

// Every text shown, in drawing order, and what each field holds.
void collectTexts(QQuickItem* item, QStringList& lines) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  // QML types built on a text item (a label, a field) are texts too.
  if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
      item->inherits("QQuickTextEdit")) {
    const QString text = shownText(item);
    if (!text.isEmpty()) lines.append(text);
  }
  for (QQuickItem* child : item->childItems()) collectTexts(child, lines);
}

int printTidyColumnWidths(const Options& o) {
  if (o.stage.isEmpty()) return fail("--tidy-column-widths needs --stage");
  const auto widths =
      columnWidths(*o.tidyColumnWidths, *tidyStageFromString(o.stage.toStdString()), o.peekFlag);
  QStringList parts;
  for (double w : widths) parts.append(QString::number(w, 'f', 1));
  print(parts.join(' '));
  return 0;
}

// Items that carry an accessible description, as "name = description", in drawing order.
void collectAccessibleValues(QQuickItem* item, QStringList& lines) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  for (QObject* child : item->children()) {
    if (QByteArray(child->metaObject()->className()) != "QQuickAccessibleAttached") continue;
    const QString description = child->property("description").toString();
    if (!description.isEmpty())
      lines.append(child->property("name").toString() + " = " + description);
  }
  for (QQuickItem* child : item->childItems()) collectAccessibleValues(child, lines);
}

// Feeds [{dx, dy, phase, momentum, precise, inverted}] to a swipe tracker, one step per line.
int printSwipes(const QString& text) {
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  if (!document.isArray()) return fail("--swipe takes a JSON list of events");
  SwipeTracker tracker;
  for (const QJsonValue& value : document.array()) {
    const QJsonObject e = value.toObject();
    ScrollSample sample;
    sample.dx = e.value("dx").toDouble();
    sample.dy = e.value("dy").toDouble();
    const QString phase = e.value("phase").toString("none");
    const QStringList phases{"none", "began", "changed", "ended", "cancelled"};
    if (!phases.contains(phase)) return fail("no swipe phase " + phase);
    sample.phase = static_cast<ScrollPhase>(phases.indexOf(phase));
    sample.momentum = e.value("momentum").toBool();
    sample.precise = e.value("precise").toBool(true);
    sample.inverted = e.value("inverted").toBool();
    const int step = tracker.feed(sample);
    print(step > 0 ? "+1" : step < 0 ? "-1" : "0");
  }
  return 0;
}

int printColumnWidths(const Options& o) {
  if (o.stage.isEmpty()) return fail("--column-widths needs --stage");
  const auto widths =
      columnWidths(*o.columnWidths, static_cast<Stage>(stageIndex(o.stage)), o.peek);
  QStringList parts;
  for (double w : widths) parts.append(QString::number(w, 'f', 1));
  print(parts.join(' '));
  return 0;
}

// {"target": {label, url, volumeUUID, volumeName, relative}, "volumes": [{url, name, uuid,
// freeBytes}]}: the target's words, with home from HOME.
int printTargetText(const QString& text) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
  const QJsonObject object = document.object();
  if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
      !object.value("target").isObject() ||
      !(object.value("volumes").isArray() || object.value("volumes").isUndefined()))
    return fail("--target-text takes {\"target\": {...}, \"volumes\": [...]}");
  const std::optional<CopyTarget> target = variantTarget(object.value("target").toVariant());
  if (!target) return fail("--target-text: the target has no url");
  std::vector<MountedVolume> volumes;
  for (const QJsonValue& item : object.value("volumes").toArray())
    if (const std::optional<MountedVolume> volume = variantMountedVolume(item.toVariant()))
      volumes.push_back(*volume);
  print(QString::fromStdString(
      targetText(*target, volumes, CopyTarget::thisComputer(), QDir::homePath().toStdString())));
  return 0;
}

// The run records a desk scene shows go through the app's own decoder first: a record it
// refuses would draw as nothing, and the scene would pass with an empty strip.
bool checkRunRecords(const Scene& scene, const QVariantMap& fixture, QString& error) {
  static const QStringList deskScenes = {"front-desk", "guest-panel", "folder-panel"};
  QVariantList records;
  QString key;
  if (deskScenes.contains(scene.name)) {
    records = fixture.value("desk").toMap().value("runs").toList();
    key = "desk.runs";
  } else if (scene.name == "history") {
    records = fixture.value("runs").toList();
    key = "runs";
  } else if (scene.name == "last-run-strip" && fixture.contains("record") &&
             !fixture.value("record").isNull()) {
    records = {fixture.value("record")};
    key = "record";
  }
  for (qsizetype i = 0; i < records.size(); ++i) {
    try {
      const QByteArray text =
          QJsonDocument::fromVariant(QVariant(records[i].toMap())).toJson(QJsonDocument::Compact);
      (void)runRecordFromJson(json::parse(text.toStdString()));
    } catch (const std::exception& failure) {
      error = QString("%1[%2]: %3").arg(key).arg(i).arg(failure.what());
      return false;
    }
  }
  return true;
}

// The usage of the scene modes most tests reach for; docs/tools.md lists the rest.
const char* const usage = R"(vessik-snapshot --scene NAME [--fixture JSON|FILE] --out FILE.png
  [--appearance light|dark] [--size WxH] [--time S] [--texts] [--accessible] [--calls]
  [--key K] [--type T] [--press NAME] [--mouse STEPS] [--probe X,Y]
  [--check-layout [--case NAME]] [--variants APPEARANCE[@WxH],...]
vessik-snapshot --qml FILE.qml --out FILE.png [...]      a scene from a file, no fixture
vessik-snapshot --list                                   the scenes and their fixture keys

--check-layout fails (status 3) on a text elided, squeezed or clipped, an item cut by its
clipping parent or past the window, two interactive items over each other, a solid box or
bubble over a text or control, or a scroll area holding more than it shows with no visible
bar; one "layout: kind: item" line each. An item meant to overflow says
so in QML with `LayoutCheck.mayOverflow: true` (import Vessik.Look), for itself and all inside
it. Faults still to mend are excused by lines of known-layout-faults.txt (built in).
--variants draws the scene again per APPEARANCE[@WxH], settled and checked, into
OUT-APPEARANCE-WxH.png.
)";

int run(const Options& o) {
  if (o.help) {
    std::printf("%s", usage);
    return 0;
  }
  if (o.tidyColumnWidths) return printTidyColumnWidths(o);
  if (o.columnWidths) return printColumnWidths(o);
  if (o.swipe) return printSwipes(*o.swipe);
  if (o.trayFan) return printTrayFan(*o.trayFan);
  if (o.notchState) return printNotchState(*o.notchState);
  if (o.notchPlace) return printNotchPlace(*o.notchPlace);
  if (o.menu) return printMenu(*o.menu);
  if (o.targetText) return printTargetText(*o.targetText);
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
  // A scene from a file takes no fixture keys: the checks' own small scenes.
  const Scene fileScene{"qml", o.qmlFile, {}};
  const Scene* scene = o.qmlFile.isEmpty() ? sceneNamed(o.scene) : &fileScene;
  if (!scene) return fail(o.scene.isEmpty() ? "no --scene given" : "unknown scene " + o.scene);
  if (!o.qmlFile.isEmpty() && !o.fixture.isEmpty()) return fail("--qml takes no --fixture");
  if (o.out.isEmpty()) return fail("no --out given");
  QVariantMap fixture;
  QString error;
  if (!o.fixture.isEmpty() && !readFixture(*scene, o.fixture, fixture, error)) {
    return fail(error);
  }
  if (!checkRunRecords(*scene, fixture, error)) return fail(error);

  // Once a process for a folder: the scenes of a batch share the font database.
  static std::optional<QString> fontsFrom;
  if (fontsFrom != o.resources) {
    registerFonts(o.resources, [](const QString& line) {
      std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    });
    fontsFrom = o.resources;
  }
  if (auto share = renderShareScene(scene->name, fixture, o.out, o.texts)) {
    if (!share->ok) return fail(share->error);
    for (const QString& line : share->lines) print(line);
    return 0;
  }
  if (scene->name == "meet-card") {
    // The saved picture itself: painted, not a view; the appearance plays no part.
    VessikSetup setup;
    if (fixture.contains("setup")) {
      try {
        const QByteArray text =
            QJsonDocument(QJsonObject::fromVariantMap(fixture.value("setup").toMap())).toJson();
        setup = vessikSetupFromJson(json::parse(text.toStdString()));
      } catch (const std::exception& failure) {
        return fail(QString("key setup: ") + failure.what());
      }
    }
    // The very bytes a save writes.
    const QByteArray png = meetCardPng(setup);
    const QImage card = QImage::fromData(png, "PNG");
    QFile file(o.out);
    if (card.isNull() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
      return fail("cannot write " + o.out);
    print(QString("size %1x%2").arg(card.width()).arg(card.height()));
    print("file " + meetCardFileName(setup));
    return 0;
  }
  AppearanceSingleton::instance()->setName(o.appearance);
  ReduceMotionSingleton::instance()->setOn(o.reduceMotion);
  ClockSingleton* clock = ClockSingleton::instance();
  runQtAnimationsOnTheClock();
  // A run is set after the scene is made: what its values set moving has settled by --time.
  bool hasRun = false;
  for (const SceneKey& key : scene->keys) hasRun = hasRun || key.type == KeyType::run;
  clock->setNow(hasRun ? o.time - 10 : 0);
  // Scenes fill a trace of their own, which writes nothing to the user's defaults.
  // The bridge leaves the last scene's trace before that trace goes (a batch's next scene).
  static std::unique_ptr<DemoTrace> trace;
  auto sceneTrace = std::make_unique<DemoTrace>(false);
  TraceBridge::instance()->follow(*sceneTrace);
  trace = std::move(sceneTrace);

  QQmlEngine engine;
  keepToLocalFiles(engine);
  engine.addImportPath("qrc:/qt/qml");
  // The tidy scene shows a Tidier loaded from its fixture.
  std::unique_ptr<Tidier> tidier;
  if (scene->name == "tidy" || scene->name == "tidy-column" || scene->name == "refine-sheet") {
    tidier = tidierFromFixture(fixture.value("tidier"), error);
    if (!tidier) return fail(error);
  }
  engine.rootContext()->setContextProperty("sceneTidier", tidier.get());
  // The library scenes show the real library over the fixture's seams.
  static const QStringList libraryScenes = {
      "sorted-window", "sidebar",        "overview",      "away-page", "cover", "kind-tile",
      "hit-row",       "collection-row", "sorted-folder", "clip-tile", "tray"};
  static const QStringList folderScenes = {"collection-row", "sorted-folder", "clip-tile", "tray"};
  // Tiles read the fixture's pictures only while the fixture lasts.
  struct LeaveThumbnails {
    ~LeaveThumbnails() { TilePicture::setThumbnails(nullptr); }
  } leaveThumbnails;
  std::unique_ptr<LibraryFixture> library;
  if (libraryScenes.contains(scene->name)) {
    QVariant given = fixture.value("library");
    if (scene->name == "cover") {
      const QVariant thumb = fixture.value("thumb");
      given =
          QVariantMap{{"thumbs", thumb.isNull() ? QVariantMap() : QVariantMap{{"/cover", thumb}}}};
    }
    library = libraryFromFixture(given, error);
    if (!library) return fail(error);
    warmThumbnails(*library, given);
    addThumbnailProviders(engine, *library->thumbnails);
    // Tiles draw the fixture's pictures too.
    TilePicture::setThumbnails(library->thumbnails.get());
    engine.rootContext()->setContextProperty(
        "sceneThumb", scene->name == "cover" && !fixture.value("thumb").isNull()
                          ? LibraryScreen::thumbnailSource(std::filesystem::path("/cover"),
                                                           fixture.value("away").toBool())
                          : QString());
  }
  engine.rootContext()->setContextProperty("sceneLibrary",
                                           library ? library->library.get() : nullptr);
  // The folder scenes show one sort's model, its state from the fixture; its calls go to the
  // scene once it is made.
  SortedShootModel* folder = nullptr;
  QStringList folderCalls;
  if (folderScenes.contains(scene->name)) {
    if (!fixture.value("editor").isNull())
      library->editor = fixture.value("editor").toString().toStdString();
    folder = folderFromFixture(
        *library, fixture.value("open").toString(), fixture.value("model"),
        [&folderCalls](const QString& line) { folderCalls << line; }, error);
    if (!folder) return fail(error);
    folderCalls.clear();
  }
  engine.rootContext()->setContextProperty("sceneFolder", folder);
  QQmlComponent component(&engine, o.qmlFile.isEmpty()
                                       ? QUrl("qrc:/vessik-snapshot/scenes/" + scene->qmlFile)
                                       : QUrl::fromLocalFile(o.qmlFile));
  if (component.isError()) return fail(component.errorString().trimmed());
  std::unique_ptr<OnboardingFixture> onboarding;
  QVariantMap initial{{"fixture", fixture}};
  if (scene->name == "onboarding") {
    onboarding = makeOnboardingFixture(fixture, error);
    if (!onboarding) return fail(error);
    initial.insert("model", QVariant::fromValue<QObject*>(onboarding->model.get()));
  }
  std::unique_ptr<SettingsFixture> settingsWorld;
  if (scene->name == "settings") {
    settingsWorld = makeSettingsFixture(fixture, error);
    if (!settingsWorld) return fail(error);
    initial.insert("model", QVariant::fromValue<QObject*>(settingsWorld->model.get()));
  }
  QObject* object = component.createWithInitialProperties(initial);
  // A scene that fails after this point goes too: a batch's next scene must not meet it.
  std::unique_ptr<QObject> ownedScene(object);
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) return fail("scene " + scene->name + " did not load: " + component.errorString());

  if (folder) {
    folder->setTrace([object](const QString& line) {
      object->setProperty("calls", object->property("calls").toList() << line);
    });
  }
  if (library) {
    for (LibraryScreen* screen : object->findChildren<LibraryScreen*>()) {
      screen->recorder = [object](const QString& line) {
        object->setProperty("calls", object->property("calls").toList() << line);
      };
    }
  }
  // A scene that reads a fixture object itself reports what it could not take.
  if (const QString problem = object->property("fixtureError").toString(); !problem.isEmpty())
    return fail(problem);
  QObject* fake = object->property("run").value<QObject*>();
  if (scene->name == "pill") {
    // The pill reads the state the run model computes: from the run's keys, or given whole.
    QVariant notch, closed;
    const QJsonObject given = QJsonObject::fromVariantMap(
        fixture.value(fixture.contains("state") ? "state" : "run").toMap());
    const bool ok = fixture.contains("state") ? notchOfState(given, notch, error)
                                              : notchOfRun(given, notch, closed, error);
    if (!ok) return fail(error);
    fake->setProperty("quiet", true);
    fake->setProperty("notchState", notch);
    fake->setProperty("notchClosedStep", closed);
    fake->setProperty("quiet", false);
    fake->setProperty("calls", QVariantList());
  } else if (fixture.contains("run")) {
    if (!fake) return fail("scene " + scene->name + " has no run");
    if (!applyRunFixture(fake, QJsonObject::fromVariantMap(fixture.value("run").toMap()), error))
      return fail(error);
  }
  if (object->metaObject()->indexOfMethod("runReady()") >= 0)
    QMetaObject::invokeMethod(object, "runReady");

  QQuickWindow window;
  window.setColor(
      resolve(*dynamicColorNamed("canvas"), AppearanceSingleton::instance()->appearance())
          .toQColor());
  item->setParentItem(window.contentItem());
  item->setPosition({0, 0});
  auto side = [](double v) {
    return std::isfinite(v) ? static_cast<int>(std::ceil(std::clamp(v, 0.0, 1.0e9))) : 0;
  };
  // Lay out once to learn the scene's own size, then render at the image's size.
  window.resize(o.size.value_or(QSize(640, 480)));
  // In a fresh process the application turns active as this window is; a batch's later scenes
  // find it active already, and their views hear the change all the same.
  const bool wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
  window.show();
  QCoreApplication::processEvents();
  if (wasActive && QGuiApplication::focusWindow() == &window)
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  // What needs a window to happen (a popup opening) happens now.
  if (object->metaObject()->indexOfMethod("windowShown()") >= 0)
    QMetaObject::invokeMethod(object, "windowShown");
  if (item->property("fillsWidth").toBool() && o.size) item->setWidth(o.size->width());
  if (item->property("fillsSize").toBool())
    item->setSize(
        o.size.value_or(QSize(side(item->implicitWidth()), side(item->implicitHeight()))));
  clock->setNow(o.time);
  QCoreApplication::processEvents();
  // A positioner places what that moved when the window is next polished, on the platform's
  // update timer, which a quick process can outrun: a grab polishes now, so the size read here
  // is the laid-out one.
  (void)window.grabWindow();
  const int ownWidth = side(item->width() > 0 ? item->width() : item->implicitWidth());
  const int ownHeight = side(item->implicitHeight());
  // Images stay within 4096 a side however large a scene claims to be.
  const QSize imageSize =
      o.size.value_or(QSize(std::clamp(ownWidth, 1, 4096), std::clamp(ownHeight, 1, 4096)));
  window.resize(imageSize);
  QCoreApplication::processEvents();
  // What the scene logs starts after the first frame.
  if (object->metaObject()->indexOfMethod("startRecording()") >= 0)
    QMetaObject::invokeMethod(object, "startRecording");
  // A scene with "active": false draws its window while another one has the focus.
  QQuickWindow elsewhere;
  const bool inactive = fixture.contains("active") && !fixture.value("active").toBool();
  if (inactive) {
    elsewhere.resize(10, 10);
    elsewhere.show();
    elsewhere.requestActivate();
    QCoreApplication::processEvents();
  }
  if (!o.actions.empty() || o.mouse) {
    if (!inactive) window.requestActivate();
    (void)window.grabWindow();  // the first frame
    for (const auto& action : o.actions)
      if (!act(window, item, action, error)) return fail(error);
    if (o.mouse && !playMouse(window, item, *o.mouse, error)) return fail(error);
    // What the actions set moving has settled.
    if (!o.hold) clock->setNow(o.time + 2);
    QCoreApplication::processEvents();
  }
  settleQtAnimations();
  const QImage image = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return fail("the scene could not be rendered");
  if (!image.save(o.out, "PNG")) return fail("cannot write " + o.out);
  // The layout as the first render left it; the variants' are read after the outputs below.
  std::vector<KnownFault> known;
  if (o.checkLayout) {
    QString tableError;
    known = knownLayoutFaults(tableError);
    if (!tableError.isEmpty()) return fail(tableError);
  }
  QStringList layoutLines;
  int newFaults = 0;
  const QString caseName = o.caseName.isEmpty() ? scene->name : o.caseName;
  auto checkLayoutNow = [&](const QString& variant) {
    const QString size = QString("%1x%2").arg(window.width()).arg(window.height());
    for (const QString& fault : layoutFaults(window)) {
      const auto excuse = std::find_if(known.begin(), known.end(), [&](const KnownFault& k) {
        return (k.scene == caseName || k.scene == scene->name) &&
               (k.size == "*" || k.size == size) && fault.contains(k.text);
      });
      if (excuse == known.end()) ++newFaults;
      layoutLines << (excuse == known.end() ? QString("layout")
                                            : QString("layout-known %1").arg(excuse->line)) +
                         variant + ": " + fault;
    }
  };
  if (o.checkLayout) checkLayoutNow(QString());

  print(QString("size %1x%2").arg(ownWidth).arg(ownHeight));
  for (const QPoint& p : o.probes) {
    const QColor c = image.rect().contains(p) ? QColor(image.pixel(p)) : QColor(0, 0, 0);
    print(QString("%1,%2 %3").arg(p.x()).arg(p.y()).arg(c.name(QColor::HexRgb).toUpper()));
  }
  // What a bare layer reported.
  if (object->metaObject()->indexOfProperty("events") >= 0)
    for (const QVariant& line : object->property("events").toList()) print(line.toString());
  if (o.accessible) {
    QStringList lines;
    collectAccessible(item, lines);
    for (const QString& line : lines) print("a11y: " + line);
    for (QQuickItem* popup : openPopups(window)) {
      QStringList popupLines;
      collectAccessible(popup, popupLines);
      for (const QString& line : popupLines) print("popup: " + line);
    }
  }
  if (o.texts) {
    QStringList lines;
    collectTexts(item, lines);
    for (QQuickItem* popup : openPopups(window)) collectTexts(popup, lines);
    for (const QString& line : lines) print("text: " + line);
  }
  if (o.accessibleValues) {
    QStringList lines;
    collectAccessibleValues(item, lines);
    for (const QString& line : lines) print("a11y-value: " + line);
  }
  if (o.state && onboarding) {
    print("state: " +
          QString::fromStdString(json::writeLine(onboardingFields(*onboarding->model))));
  }
  if (o.calls && onboarding) {
    for (const std::string& call : onboarding->brain->heldCalls())
      print("call: brain." + QString::fromStdString(call));
  }
  if (o.calls) {
    // The run's fake, else the scene itself or its first stand-in that records calls.
    QObject* recorder = fake;
    if (!recorder && object->metaObject()->indexOfProperty("calls") >= 0) recorder = object;
    if (!recorder) {
      for (QObject* child : object->findChildren<QObject*>()) {
        if (child->metaObject()->indexOfProperty("calls") < 0) continue;
        recorder = child;
        break;
      }
    }
    if (recorder)
      for (const QVariant& line : recorder->property("calls").toList()) print(line.toString());
  }
  // The same scene again in other appearances and sizes, each settled before it is drawn.
  for (const auto& [look, size] : o.variants) {
    AppearanceSingleton::instance()->setName(look);
    window.setColor(
        resolve(*dynamicColorNamed("canvas"), AppearanceSingleton::instance()->appearance())
            .toQColor());
    const QSize to = size.value_or(imageSize);
    window.resize(to);
    if (item->property("fillsWidth").toBool()) item->setWidth(to.width());
    if (item->property("fillsSize").toBool()) item->setSize(to);
    QCoreApplication::processEvents();
    settle(*clock);
    settleQtAnimations();
    const QString variant = QString("%1-%2x%3").arg(look).arg(to.width()).arg(to.height());
    QString path = o.out;
    path.insert(path.endsWith(".png", Qt::CaseInsensitive) ? path.size() - 4 : path.size(),
                "-" + variant);
    const QImage shot = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
    if (shot.isNull() || !shot.save(path, "PNG")) return fail("cannot write " + path);
    print("variant " + variant + " " + path);
    if (o.checkLayout) checkLayoutNow("[" + variant + "]");
  }
  // A new fault prints on both (a test that sees the exit status shows why); an excused one
  // only on stderr, so that what a scene prints stays the same while the table holds it.
  for (const QString& line : layoutLines) {
    if (!line.startsWith("layout-known")) print(line);
    std::fprintf(stderr, "vessik-snapshot: %s\n", line.toUtf8().constData());
  }
  ownedScene.reset();
  return newFaults > 0 ? 3 : 0;
}

// Runs one scene or mode per line of stdin, a JSON array of its arguments, one after another in
// this process: the tests that draw many scenes start the tool once. Each run's output ends with
// one batchEnd line and its status on stdout and on stderr.
int runBatch(const QString& program, const std::function<int(int)>& withScriptErrors) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (QByteArray::fromStdString(line).trimmed().isEmpty()) continue;
    const QJsonDocument given = QJsonDocument::fromJson(QByteArray::fromStdString(line));
    int status = 2;
    if (!given.isArray()) {
      status = fail("a batch line is a JSON array of arguments");
    } else {
      QStringList arguments{program};
      for (const QJsonValue& argument : given.array()) arguments << argument.toString();
      Options options;
      QString error;
      status = parseOptions(arguments, options, error) ? run(options) : fail(error);
      // What the scene's views left to delete goes now, its script errors counted with it.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
    status = withScriptErrors(status);
    std::printf("%s %d\n", batchEnd, status);
    std::fflush(stdout);
    std::fprintf(stderr, "%s %d\n", batchEnd, status);
    std::fflush(stderr);
  }
  return 0;
}

}  // namespace
}  // namespace vessik::app::snapshot

int main(int argc, char** argv) {
  vessik::raiseOpenFileLimit();
  vessik::followUserLocale();
  // Offscreen, software-rendered, one point per pixel, whatever the caller's environment says.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  qputenv("QT_SCALE_FACTOR", "1");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  QGuiApplication app(argc, argv);
  using namespace vessik::app::snapshot;
  // A script error logged by any view fails the scene, whatever it shows (status 4).
  std::mutex logged;
  QStringList scriptErrors;
  const vessik::app::ScriptErrorWatch watch([&](const QString& message) {
    const std::lock_guard lock(logged);
    scriptErrors << message;
  });
  // The script errors logged since the last call fail a scene that drew (status 4).
  auto withScriptErrors = [&](int status) {
    QStringList errors;
    {
      const std::lock_guard lock(logged);
      errors.swap(scriptErrors);
    }
    if (status != 2 && !errors.isEmpty()) {
      for (const QString& message : errors) print("script error: " + message);
      std::fprintf(stderr, "vessik-snapshot: a view logged %lld script error(s)\n",
                   static_cast<long long>(errors.size()));
      status = 4;
    }
    return status;
  };
  const QStringList arguments = app.arguments();
  if (arguments.size() == 2 && arguments[1] == "--batch")
    return vessik::leaveProcess(runBatch(arguments[0], withScriptErrors));
  Options options;
  QString error;
  const int status =
      withScriptErrors(parseOptions(arguments, options, error) ? run(options) : fail(error));
  return vessik::leaveProcess(status);
}
