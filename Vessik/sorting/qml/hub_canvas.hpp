#pragma once
// The board's drawing in a view: one hub scene built from a board (the real HubBoard or a
// stand-in with the same properties) and drawn with the kit's appearance. It follows the kit's
// Clock, and so asks for frames, only while the board has flights; otherwise it redraws only
// when the board changes. When shown it tells the board whether motion is reduced.

#include <QtQml/qqmlregistration.h>

#include <QPointer>
#include <QQuickPaintedItem>

#include "look/hub_scene.hpp"

namespace vessik::app {

class HubCanvas : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  /// Any object with destinations, flights (start in seconds since 1970), seen, landed and a
  /// writable reduceMotion.
  Q_PROPERTY(QObject* board READ board WRITE setBoard NOTIFY boardChanged)
  Q_PROPERTY(int total READ total WRITE setTotal NOTIFY sceneChanged)
  Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY sceneChanged)
  Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY sceneChanged)
  /// The one sentence screen readers hear for the whole board.
  Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY sceneChanged)
  /// Whether the view follows the clock (flights in the list).
  Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
  /// Frames asked for on the clock since the view was made (tests count them).
  Q_PROPERTY(int frames READ frames NOTIFY framesChanged)

 public:
  explicit HubCanvas(QQuickItem* parent = nullptr);

  QObject* board() const { return board_; }
  void setBoard(QObject* board);
  int total() const { return scene_.total; }
  void setTotal(int total);
  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  QString folder() const { return QString::fromStdString(scene_.folder); }
  void setFolder(const QString& folder);
  QString accessibleLabel() const;
  bool animating() const { return static_cast<bool>(tick_); }
  int frames() const { return frames_; }

  const HubScene& scene() const { return scene_; }
  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void boardChanged();
  void sceneChanged();
  void animatingChanged();
  void framesChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private Q_SLOTS:
  void readBoard();

 private:
  void tellReduceMotion();

  QPointer<QObject> board_;
  QString caption_;
  HubScene scene_;
  QMetaObject::Connection tick_;
  int frames_ = 0;
};

/// A board's destinations and flights as its QML properties hold them. Flights come back in
/// seconds since 2001, the kit clock's base.
std::vector<HubDestination> hubDestinationsFrom(const QVariantList& list);
std::vector<std::pair<std::string, double>> hubFlightsFrom(const QVariantList& list);

}  // namespace vessik::app
