#include "layout_check.hpp"

#include <QtQml/qqml.h>

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "qml/layout_check.hpp"

namespace vessik::app::snapshot {
namespace {

// Rounding and antialiasing: a point past an edge is not yet a fault.
constexpr double slack = 1.0;

bool marked(const QQuickItem* item) {
  const auto* attached =
      qobject_cast<LayoutCheckAttached*>(qmlAttachedPropertiesObject<LayoutCheck>(item, false));
  return attached && attached->mayOverflow();
}

bool isText(const QQuickItem* item) {
  return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
         item->inherits("QQuickTextEdit");
}

// The QML type's name: "StyledButton" for "StyledButton_QMLTYPE_12", "Text" for "QQuickText".
QString typeName(const QObject* object) {
  static const QRegularExpression suffix("_QML(TYPE)?_\\d+");
  QString name = QString::fromLatin1(object->metaObject()->className());
  name.remove(suffix);
  name = name.mid(name.lastIndexOf(':') + 1);
  if (name.startsWith("QQuick")) name = name.mid(6);
  return name;
}

QString shortText(QString text) {
  text = text.simplified();
  return text.size() > 40 ? text.left(39) + QChar(0x2026) : text;
}

QString firstText(const QQuickItem* item, int depth = 0) {
  if (isText(item)) {
    const QString text = item->property("text").toString();
    if (!text.trimmed().isEmpty()) return text;
  }
  if (depth > 6) return {};
  for (const QQuickItem* child : item->childItems()) {
    if (!child->isVisible()) continue;
    const QString text = firstText(child, depth + 1);
    if (!text.isEmpty()) return text;
  }
  return {};
}

// The type, its object name or text, and the nearest parent with an object name.
QString describe(const QQuickItem* item) {
  QString out = typeName(item);
  if (!item->objectName().isEmpty()) {
    out += " #" + item->objectName();
  } else {
    QString text = firstText(item);
    // A mouse area is named by what it covers.
    if (text.isEmpty() && item->inherits("QQuickMouseArea") && item->parentItem())
      text = firstText(item->parentItem());
    if (!text.isEmpty()) out += " \"" + shortText(text) + "\"";
  }
  for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
    if (up->objectName().isEmpty()) continue;
    out += " in #" + up->objectName();
    break;
  }
  return out;
}

// Whether the item paints anything: a transparent rectangle without a border does not.
bool draws(const QQuickItem* item) {
  if (!(item->flags() & QQuickItem::ItemHasContents)) return false;
  if (item->width() <= 0.5 || item->height() <= 0.5) return false;
  if (item->inherits("QQuickRectangle")) {
    const bool fill = item->property("color").value<QColor>().alpha() > 0 ||
                      item->property("gradient").value<QObject*>() != nullptr;
    // A border left alone reads as one black point, yet is not drawn.
    const QObject* border = item->property("border").value<QObject*>();
    const double edgeWidth = border ? border->property("width").toDouble() : 0;
    const QColor edgeColor = border ? border->property("color").value<QColor>() : QColor();
    const bool untouched = edgeWidth == 1 && edgeColor == QColor(Qt::black);
    const bool edge = !untouched && edgeWidth > 0 && edgeColor.alpha() > 0;
    if (!fill && !edge) return false;
  }
  if (isText(item) && item->property("text").toString().trimmed().isEmpty()) return false;
  return true;
}

bool editable(const QQuickItem* item) {
  return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
         !item->property("readOnly").toBool();
}

// Buttons, fields, menus, scroll bars, and mouse areas or tap handlers that take a button.
bool interactive(const QQuickItem* item) {
  if (!item->isEnabled()) return false;
  // A scroll bar with nothing to scroll takes no press.
  if (item->inherits("QQuickScrollBar")) return item->property("size").toDouble() < 1;
  if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") ||
      item->inherits("QQuickSlider") || editable(item))
    return true;
  if (item->inherits("QQuickMouseArea"))
    return item->property("acceptedButtons").toInt() != 0 && item->property("enabled").toBool();
  for (const QObject* child : item->children()) {
    if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool()) return true;
  }
  return false;
}

// A whole control counts once: its parts (a button's label, a scroll bar's handle) are not
// interactive items of their own.
bool insideControl(const QQuickItem* item) {
  for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
    if (up->inherits("QQuickAbstractButton") || up->inherits("QQuickComboBox") ||
        up->inherits("QQuickScrollBar") || up->inherits("QQuickSlider"))
      return true;
  return false;
}

bool holds(const QQuickItem* up, const QQuickItem* item) {
  for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem())
    if (p == up) return true;
  return false;
}

struct Clip {
  QRectF rect;                     // what the clipping parents let show, in the scene
  const QQuickItem* by = nullptr;  // the innermost clipping parent; none: rect is the window
  // Per edge of `rect`: the clipping parent that sets it is a scroll area's viewport moving its
  // content across it. A clip inside a scroll area (a row's strip in a list) keeps the list's
  // edges where the list cuts closer.
  bool scrollsLeft = false, scrollsRight = false, scrollsTop = false, scrollsBottom = false;
};

struct Interactive {
  const QQuickItem* item;
  QRectF rect;  // what shows of it, in the scene
};

// A text or an interactive item, as far as it shows, in drawing order.
struct Shown {
  const QQuickItem* item;
  QRectF rect;
  int order;
};

struct Walk {
  QRectF window;
  std::vector<Shown> readable;  // texts and interactive items
  std::vector<Shown> opaque;    // solid boxes and drawings that hide what lies under them
  int order = 0;
  bool inPopup = false;
  QStringList faults;
  std::vector<Interactive> interactive;
  std::vector<const QQuickItem*> flickables;
  std::vector<const QQuickItem*> indicators;
};

double effectiveOpacity(const QQuickItem* item) {
  double opacity = 1;
  for (const QQuickItem* p = item; p; p = p->parentItem()) opacity *= p->opacity();
  return opacity;
}

// Whether the item hides what lies under it: a solid box, or a drawing of the kit's own (a
// bubble, a card); a shadow, a text or a see-through box does not.
bool hides(const QQuickItem* item) {
  if (!draws(item) || isText(item) || item->inherits("vessik::app::SoftShadow")) return false;
  if (effectiveOpacity(item) < 0.5) return false;
  if (item->inherits("QQuickRectangle"))
    return item->property("color").value<QColor>().alpha() == 255;
  return item->inherits("vessik::app::BubbleShape");
}

// What a text paints (within its box when it clips), else the item's box, in its own
// coordinates.
QRectF extentOf(const QQuickItem* item) {
  const QRectF box(0, 0, item->width(), item->height());
  if (!isText(item) || editable(item)) return box;
  return item->clip() ? item->boundingRect().intersected(box) : item->boundingRect();
}

bool within(const QRectF& inner, const QRectF& outer) {
  return inner.left() >= outer.left() - slack && inner.top() >= outer.top() - slack &&
         inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}

void walk(QQuickItem* item, Walk& w, const Clip& clip, bool excused) {
  if (!item->isVisible() || item->opacity() <= 0.01) return;
  excused = excused || marked(item);
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));

  // A layout that squeezes an eliding text to no width at all shows none of it (its implicit
  // width reads 0 too).
  if (!excused && item->inherits("QQuickText") && item->width() < 1 &&
      item->property("elide").toInt() != 0 &&
      !item->property("text").toString().trimmed().isEmpty())
    w.faults << "elided: " + describe(item) + ": squeezed to nothing";
  // A shadow spreads past its card by design.
  if (draws(item) && !item->inherits("vessik::app::SoftShadow")) {
    const QRectF extent = item->mapRectToScene(extentOf(item));
    if (!excused && clip.by && !within(extent, clip.rect)) {
      // Cut by a clipping parent; scroll content out of sight along the way it scrolls is the
      // scroll check's.
      const bool cut = (extent.left() < clip.rect.left() - slack && !clip.scrollsLeft) ||
                       (extent.right() > clip.rect.right() + slack && !clip.scrollsRight) ||
                       (extent.top() < clip.rect.top() - slack && !clip.scrollsTop) ||
                       (extent.bottom() > clip.rect.bottom() + slack && !clip.scrollsBottom);
      if (cut) w.faults << "clipped: " + describe(item) + ": by " + describe(clip.by);
    } else if (!excused && !within(extent, w.window)) {
      w.faults << "outside: " + describe(item);
    }
    if (!excused && item->inherits("QQuickText") && item->property("truncated").toBool())
      w.faults << "elided: " + describe(item);
    else if (!excused && isText(item) && !editable(item) && item->clip() &&
             !within(item->boundingRect(), QRectF(0, 0, item->width(), item->height())))
      w.faults << "clipped: " + describe(item) + ": by its own box";
  }
  // What hides what: a solid box or a drawing drawn after a text or a control, over it.
  if (!excused && box.width() > 0.5 && box.height() > 0.5) {
    const QRectF shown = item->mapRectToScene(extentOf(item))
                             .intersected(clip.by ? clip.rect : w.window)
                             .intersected(w.window);
    // A mouse area shows nothing to hide; a control's own parts (a scroll bar's handle) are
    // the control's, which the overlap check reads.
    const bool readable =
        (isText(item) && draws(item)) || (interactive(item) && !item->inherits("QQuickMouseArea"));
    if (!shown.isEmpty() && readable) w.readable.push_back({item, shown, ++w.order});
    if (!shown.isEmpty() && !readable && hides(item) && !w.inPopup && !insideControl(item))
      w.opaque.push_back({item, shown, ++w.order});
  }
  if (interactive(item) && !insideControl(item) && box.width() > 0.5 && box.height() > 0.5) {
    const QRectF shown = box.intersected(clip.rect).intersected(w.window);
    if (!shown.isEmpty()) w.interactive.push_back({item, shown});
  }
  if (item->inherits("QQuickFlickable") && !excused) w.flickables.push_back(item);
  if (item->inherits("QQuickScrollBar") || item->inherits("QQuickScrollIndicator"))
    w.indicators.push_back(item);

  Clip inner = clip;
  if (item->clip()) {
    const bool flicks = item->inherits("QQuickFlickable");
    const bool scrollsX =
        flicks && item->property("contentWidth").toDouble() > item->width() + slack;
    const bool scrollsY =
        flicks && item->property("contentHeight").toDouble() > item->height() + slack;
    // Each edge is this item's unless an outer clip cuts closer there.
    const auto own = [&](double mine, double outer, bool closer, bool outerScrolls, bool scrolls) {
      return !clip.by || (closer ? mine >= outer - slack : mine <= outer + slack) ? scrolls
                                                                                  : outerScrolls;
    };
    inner.scrollsLeft = own(box.left(), clip.rect.left(), true, clip.scrollsLeft, scrollsX);
    inner.scrollsRight = own(box.right(), clip.rect.right(), false, clip.scrollsRight, scrollsX);
    inner.scrollsTop = own(box.top(), clip.rect.top(), true, clip.scrollsTop, scrollsY);
    inner.scrollsBottom =
        own(box.bottom(), clip.rect.bottom(), false, clip.scrollsBottom, scrollsY);
    inner.rect = box;
    if (clip.by) {
      // Wholly past an outer clip along an axis (a row scrolled out of its list): the outer
      // clip hides everything inside along it.
      if (box.right() <= clip.rect.left() || box.left() >= clip.rect.right()) {
        inner.rect.setLeft(clip.rect.left());
        inner.rect.setRight(clip.rect.right());
        inner.scrollsLeft = clip.scrollsLeft;
        inner.scrollsRight = clip.scrollsRight;
      }
      if (box.bottom() <= clip.rect.top() || box.top() >= clip.rect.bottom()) {
        inner.rect.setTop(clip.rect.top());
        inner.rect.setBottom(clip.rect.bottom());
        inner.scrollsTop = clip.scrollsTop;
        inner.scrollsBottom = clip.scrollsBottom;
      }
      inner.rect = inner.rect.intersected(clip.rect);
    }
    inner.by = item;
  }
  // A flickable's content lies in its content item; the flickable clips it when it clips.
  QList<QQuickItem*> children = item->childItems();
  std::stable_sort(children.begin(), children.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
  // A popup's menu lies over the screen by design.
  const bool wasInPopup = w.inPopup;
  w.inPopup = w.inPopup || QByteArray(item->metaObject()->className()).startsWith("QQuickOverlay");
  for (QQuickItem* child : children) walk(child, w, inner, excused);
  w.inPopup = wasInPopup;
}

// Whether a scroll bar or indicator of this orientation shows beside the scroll area.
bool indicated(const Walk& w, const QQuickItem* flickable, Qt::Orientation orientation) {
  const QRectF area =
      flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
  for (const QQuickItem* bar : w.indicators) {
    if (bar->property("orientation").toInt() != orientation) continue;
    if (bar->property("size").toDouble() >= 1) continue;
    const QRectF rect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    if (!rect.adjusted(-slack, -slack, slack, slack).intersects(area)) continue;
    // Qt's bars hide their handle while at rest: the handle is what shows.
    const QQuickItem* handle = bar->property("contentItem").value<QQuickItem*>();
    const QQuickItem* shown = handle ? handle : bar;
    if (shown->isVisible() && effectiveOpacity(shown) > 0.05) return true;
  }
  return false;
}

// Whether `row` reaches past both sides of the scroll bar `bar` across the bar's breadth.
bool runsUnder(const Interactive& row, const Interactive& bar) {
  if (!bar.item->inherits("QQuickScrollBar")) return false;
  if (bar.item->property("orientation").toInt() == Qt::Vertical)
    return row.rect.left() <= bar.rect.left() + slack &&
           row.rect.right() >= bar.rect.right() - slack;
  return row.rect.top() <= bar.rect.top() + slack && row.rect.bottom() >= bar.rect.bottom() - slack;
}

}  // namespace

QStringList layoutFaults(QQuickWindow& window) {
  Walk w;
  w.window = QRectF(0, 0, window.width(), window.height());
  walk(window.contentItem(), w, Clip{w.window}, false);

  for (std::size_t i = 0; i < w.interactive.size(); ++i) {
    for (std::size_t j = i + 1; j < w.interactive.size(); ++j) {
      const Interactive& a = w.interactive[i];
      const Interactive& b = w.interactive[j];
      const QRectF both = a.rect.intersected(b.rect);
      if (both.width() <= slack || both.height() <= slack) continue;
      if (holds(a.item, b.item) || holds(b.item, a.item)) continue;
      // A clickable area around a button (a row that opens, with its own button) holds it.
      const bool aArea = a.item->inherits("QQuickMouseArea");
      const bool bArea = b.item->inherits("QQuickMouseArea");
      if ((aArea && within(b.rect, a.rect)) || (bArea && within(a.rect, b.rect))) continue;
      // A row that runs on under a scroll bar across its whole breadth is the list's: what the
      // bar covers is a button's edge or a field's.
      if (runsUnder(a, b) || runsUnder(b, a)) continue;
      w.faults << "overlaps: " + describe(a.item) + ": with " + describe(b.item);
    }
  }
  for (const QQuickItem* flickable : w.flickables) {
    const double height = flickable->height(), width = flickable->width();
    if (height <= 0.5 || width <= 0.5) continue;
    const bool tall = flickable->property("contentHeight").toDouble() > height + slack;
    const bool wide = flickable->property("contentWidth").toDouble() > width + slack;
    if (tall && !indicated(w, flickable, Qt::Vertical))
      w.faults << "hidden-scroll: " + describe(flickable) + ": holds more than it shows, no bar";
    if (wide && !indicated(w, flickable, Qt::Horizontal))
      w.faults << "hidden-scroll: " + describe(flickable) + ": wider than it shows, no bar";
  }
  for (const Shown& cover : w.opaque) {
    for (const Shown& under : w.readable) {
      if (under.order > cover.order) continue;
      const QRectF both = cover.rect.intersected(under.rect);
      if (both.width() <= slack || both.height() <= slack) continue;
      if (holds(cover.item, under.item) || holds(under.item, cover.item)) continue;
      w.faults << "covers: " + describe(cover.item) + ": over " + describe(under.item);
    }
  }
  w.faults.removeDuplicates();
  return w.faults;
}

std::vector<KnownFault> parseKnownFaults(const QString& text, QString& error) {
  std::vector<KnownFault> out;
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    // A note follows two spaces and "#" (an object name's "#" follows one space).
    const qsizetype hash = line.indexOf("  #");
    if (line.trimmed().startsWith('#')) continue;
    if (hash >= 0) line = line.left(hash);
    line = line.trimmed();
    if (line.isEmpty()) continue;
    static const QRegularExpression form("^(\\S+)\\s+(\\*|\\d+x\\d+)\\s+(.+)$");
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch()) {
      error = QString("known-layout-faults.txt line %1: \"<scene> <WxH|*> <text>\"").arg(i + 1);
      return {};
    }
    out.push_back({i + 1, match.captured(1), match.captured(2), match.captured(3).trimmed()});
  }
  return out;
}

std::vector<KnownFault> knownLayoutFaults(QString& error) {
  QFile file(":/vessik-snapshot/known-layout-faults.txt");
  if (!file.open(QIODevice::ReadOnly)) {
    error = "the known layout faults are not built in";
    return {};
  }
  return parseKnownFaults(QString::fromUtf8(file.readAll()), error);
}

}  // namespace vessik::app::snapshot
