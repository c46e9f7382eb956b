/*
 * Turns a board's loosely typed properties into a HubScene and paints it. A change signal from the
 * board runs readBoard, which rebuilds the scene and starts or drops the clock connection
 * depending on whether flights are listed. A clock tick changes nothing in the scene: it asks for
 * a repaint, and paint places the planes by reading the clock itself. The motion setting goes two
 * ways, to the board through tellReduceMotion and straight into the drawing.
 */
#include "hub_canvas.hpp"

#include <QMetaMethod>
#include <QPainter>
#include <cmath>

#include "qml/appearance.hpp"
#include "qml/clock.hpp"

namespace vessik::app {

namespace {

// Seconds from 1970 to 2001, where the kit's clock counts from.
constexpr double kCanvasReferenceOffset = 978307200;

}  // namespace

// The result has one entry per input item, even for an item that is not a map, which gives empty
// texts, count 0 and slot 0. Numbers are pulled into range, so a count of -3 becomes 0 and a slot
// past the ring becomes the last one.
std::vector<HubDestination> hubDestinationsFrom(const QVariantList& list) {
  std::vector<HubDestination> out;
  for (const QVariant& item : list) {
    const QVariantMap d = item.toMap();
    HubDestination destination;
    destination.id = d.value("id").toString().toStdString();
    destination.code = d.value("code").toString().toStdString();
    destination.name = d.value("name").toString().toStdString();
    destination.count = std::max(0, d.value("count").toInt());
    destination.slot = std::clamp(d.value("slot").toInt(), 0, hub::slotCount - 1);
    out.push_back(std::move(destination));
  }
  return out;
}

// Moves each start to the kit's base, so 978307260 comes out as 60. A start that is missing or not
// a number becomes NaN, but the flight stays in the list and still counts as one for readBoard's
// animation test.
std::vector<std::pair<std::string, double>> hubFlightsFrom(const QVariantList& list) {
  std::vector<std::pair<std::string, double>> out;
  for (const QVariant& item : list) {
    const QVariantMap f = item.toMap();
    bool ok = false;
    const double start = f.value("start").toDouble(&ok);
    out.emplace_back(f.value("destination").toString().toStdString(),
                     ok ? start - kCanvasReferenceOffset : std::nan(""));
  }
  return out;
}

HubCanvas::HubCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitHeight(340);
  connect(AppearanceSingleton::instance(), &AppearanceSingleton::darkChanged, this,
          [this] { update(); });
  connect(ReduceMotionSingleton::instance(), &ReduceMotionSingleton::onChanged, this, [this] {
    tellReduceMotion();
    update();
  });
}

void HubCanvas::setBoard(QObject* board) {
  if (board == board_) return;
  // Without this the old board would go on triggering rereads of the new one.
  if (board_) disconnect(board_, nullptr, this, nullptr);
  board_ = board;
  if (board_) {
    // By name: the real board and its stand-in share the properties, not a class.
    const QMetaMethod reread = metaObject()->method(metaObject()->indexOfSlot("readBoard()"));
    // Properties may share one notify signal, as FakeHubBoard's do; the unique connection then
    // keeps a single link, so one change rereads once instead of four times. A property the board
    // lacks is skipped. The slot is looked up by its text, so renaming readBoard has to change
    // that string too.
    for (const char* name : {"destinations", "flights", "seen", "landed"}) {
      const QMetaObject* meta = board_->metaObject();
      const QMetaProperty property = meta->property(meta->indexOfProperty(name));
      if (property.hasNotifySignal())
        connect(board_, property.notifySignal(), this, reread, Qt::UniqueConnection);
    }
  }
  tellReduceMotion();
  readBoard();
  Q_EMIT boardChanged();
}

void HubCanvas::setTotal(int total) {
  if (total == scene_.total) return;
  scene_.total = total;
  update();
  Q_EMIT sceneChanged();
}

// No repaint here: the caption is not part of the scene and feeds the accessible label.
void HubCanvas::setCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Q_EMIT sceneChanged();
}

void HubCanvas::setFolder(const QString& folder) {
  const std::string text = folder.toStdString();
  if (text == scene_.folder) return;
  scene_.folder = text;
  update();
  Q_EMIT sceneChanged();
}

QString HubCanvas::accessibleLabel() const {
  QStringList parts;
  for (const HubDestination& d : scene_.destinations)
    parts << QString::fromStdString(d.name) + ", " + QString::number(d.count);
  return caption_ + ". " + parts.join("; ");
}

void HubCanvas::readBoard() {
  if (board_) {
    scene_.destinations = hubDestinationsFrom(board_->property("destinations").toList());
    scene_.flights = hubFlightsFrom(board_->property("flights").toList());
    scene_.seen = board_->property("seen").toInt();
    scene_.landed = board_->property("landed").toBool();
  } else {
    scene_.destinations.clear();
    scene_.flights.clear();
    scene_.seen = 0;
    scene_.landed = false;
  }
  // Frames only while planes are listed: an idle board costs nothing.
  const bool flying = !scene_.flights.empty();
  // animating() reports whether tick_ is connected, so this acts on a change between idle and
  // flying and not on each reread. Connecting again while flying would overwrite tick_, leaving
  // the earlier link running and counting frames twice.
  if (flying != animating()) {
    if (flying)
      tick_ = connect(ClockSingleton::instance(), &ClockSingleton::nowChanged, this, [this] {
        ++frames_;
        update();
        Q_EMIT framesChanged();
      });
    else
      disconnect(tick_), tick_ = {};
    Q_EMIT animatingChanged();
  }
  update();
  Q_EMIT sceneChanged();
}

void HubCanvas::tellReduceMotion() {
  if (board_ && isVisible())
    board_->setProperty("reduceMotion", ReduceMotionSingleton::instance()->on());
}

// The canvas may have been hidden when the setting last changed, and tellReduceMotion skips hidden
// canvases, so it is repeated here. The base call has to stay, as QQuickItem emits windowChanged
// from it.
void HubCanvas::itemChange(ItemChange change, const ItemChangeData& value) {
  if (change == ItemVisibleHasChanged || change == ItemSceneChange) tellReduceMotion();
  QQuickPaintedItem::itemChange(change, value);
}

// Qt may call this on the render thread while it holds the GUI thread, which is what lets it read
// scene_ without a lock.
void HubCanvas::paint(QPainter* painter) {
  scene_.draw(*painter, size(), ClockSingleton::instance()->now(),
              !ReduceMotionSingleton::instance()->on(),
              AppearanceSingleton::instance()->appearance());
}

}  // namespace vessik::app
