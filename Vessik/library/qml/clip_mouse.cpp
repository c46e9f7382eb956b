/*
 * Feeds Qt's mouse, hover and window events to machine_ and hands whatever it answers to act,
 * which turns it into signals or a drag. The handlers decide nothing about clicks or distances
 * themselves. A drag asks urls for its files only at the moment it starts, so the owner's answer
 * is current. The first item made also installs the drop filter and the accessibility factory for
 * the whole application.
 */
#include "clip_mouse.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QQuickWindow>
#include <QStyleHints>
#include <QUrl>

#include "Vessik/library/drag_starter.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/look/symbols.hpp"
#include "clip_mouse_accessible.hpp"
#include "own_drop_filter.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

ClipMouseMachine::Limits platformLimits() {
  ClipMouseMachine::Limits limits;
  // Style hints belong to a GUI application; under a plain core application the machine's own
  // default limits stay.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    limits.doubleClickMs = hints->mouseDoubleClickInterval();
    limits.doubleClickDistance = hints->mouseDoubleClickDistance();
  }
  return limits;
}

}  // namespace

ClipMouse::ClipMouse(QQuickItem* parent) : QQuickItem(parent), machine_(platformLimits()) {
  // Presses of other buttons are not taken and go on to the items beneath.
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  refuseOwnDrops();
  installClipMouseAccessible();
}

// Cut before the members go: the lambda uses machine_, and QObject's own disconnecting would come
// only after machine_ is destroyed.
ClipMouse::~ClipMouse() { disconnect(windowActive_); }

void ClipMouse::refuseOwnDrops() {
  static bool installed = false;
  // With no application yet, installed stays false, so a later call can still install the filter.
  if (installed || !QCoreApplication::instance()) return;
  installed = true;
  QCoreApplication::instance()->installEventFilter(new OwnDropFilter);
}

void ClipMouse::setUrls(const QJSValue& urls) {
  // Setting the same function object again signals nothing.
  if (urls.strictlyEquals(urls_)) return;
  urls_ = urls;
  Q_EMIT urlsChanged();
}

std::vector<fs::path> ClipMouse::files() const {
  std::vector<fs::path> out;
  if (!urls_.isCallable()) return out;
  const QJSValue answer = QJSValue(urls_).call();
  const QVariant list = answer.toVariant();
  for (const QVariant& item : list.toList()) {
    // A plain string can convert to QUrl too, so the stored type is checked as well; otherwise a
    // path would be parsed as a URL.
    QString text = item.canConvert<QUrl>() && item.typeId() == QMetaType::QUrl
                       ? item.toUrl().toLocalFile()
                       : item.toString();
    if (text.startsWith("file:")) text = QUrl(text).toLocalFile();
    // A URL that names no local file has become empty text by now and is left out.
    if (!text.isEmpty()) out.emplace_back(text.toStdString());
  }
  return out;
}

QImage ClipMouse::iconFor(const fs::path& file) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string()));
  const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (!icon.isNull()) {
    const QImage image = icon.pixmap(64, 64).toImage();
    // A theme icon that is not null can still give an empty pixmap, so the picture is checked too
    // before the drawn symbol is passed over.
    if (!image.isNull()) return image;
  }
  QImage symbol(64, 64, QImage::Format_ARGB32_Premultiplied);
  symbol.fill(Qt::transparent);
  QPainter painter(&symbol);
  drawSymbol(painter, "doc", QRectF(0, 0, 64, 64), 44, QFont::Normal, QColor("#A3A09A"));
  return symbol;
}

void ClipMouse::act(const std::optional<ClipMouseMachine::Output>& output) {
  if (!output) return;
  using Kind = ClipMouseMachine::Output::Kind;
  switch (output->kind) {
    case Kind::click:
      Q_EMIT clicked((output->modifiers & Qt::ShiftModifier) != 0,
                     static_cast<int>(output->modifiers));
      break;
    case Kind::doubleClick:
      Q_EMIT doubleClicked();
      break;
    case Kind::hover:
      // The machine has already changed state here, so a handler of either signal reads the new
      // hovering value.
      Q_EMIT hoveringChanged();
      Q_EMIT hovered(output->inside);
      break;
    case Kind::drag: {
      const std::vector<fs::path> carried = files();
      // An owner that answers no files gets no drag, though the press has already been given up.
      if (carried.empty()) break;
      const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
      const DragPayload payload = dragPayload(
          carried, [](const fs::path& file) { return Thumbnails::shared().cached(file); },
          &ClipMouse::iconFor, scale);
      DragStarter::current().start(this, payload);
      break;
    }
  }
}

void ClipMouse::mousePressEvent(QMouseEvent* event) {
  // Scene coordinates, here and in the move, keep the drag distance the same on a scaled or turned
  // tile.
  const QPointF at = event->scenePosition();
  act(machine_.press({at.x(), at.y()}, static_cast<std::uint32_t>(event->modifiers()),
                     static_cast<double>(event->timestamp())));
  event->accept();
}

void ClipMouse::mouseReleaseEvent(QMouseEvent* event) {
  act(machine_.release());
  event->accept();
}

void ClipMouse::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->scenePosition();
  const auto output = machine_.move({at.x(), at.y()});
  event->accept();
  // Ungrabbing calls mouseUngrabEvent, which cancels the machine; the output was taken before
  // that, so act still starts the drag.
  if (output) ungrabMouse();  // the drag takes the pointer from here
  act(output);
}

// Presses are counted by the machine itself; Qt's own double-click event adds nothing.
void ClipMouse::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// A grab taken away, for instance by a flickable, ends the press without a click.
void ClipMouse::mouseUngrabEvent() { machine_.cancel(); }

void ClipMouse::hoverEnterEvent(QHoverEvent* event) {
  act(machine_.enter());
  event->accept();
}

void ClipMouse::hoverLeaveEvent(QHoverEvent* event) {
  act(machine_.leave());
  event->accept();
}

void ClipMouse::itemChange(ItemChange change, const ItemChangeData& value) {
  // The window is null when the item leaves its scene.
  if (change == ItemSceneChange) watchWindow(value.window);
  QQuickItem::itemChange(change, value);
}

void ClipMouse::watchWindow(QQuickWindow* window) {
  // The old window is let go first, so one window at most drives the machine.
  disconnect(windowActive_);
  if (!window) return;
  // activeChanged reports later changes only, so the present state is read at once.
  act(machine_.setActive(window->isActive()));
  windowActive_ = connect(window, &QWindow::activeChanged, this,
                          [this, window] { act(machine_.setActive(window->isActive())); });
}

}  // namespace vessik::app
