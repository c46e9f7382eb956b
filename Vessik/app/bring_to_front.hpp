#pragma once
// BringToFront: an invisible item placed behind a window's content. Each time its window is
// shown it moves the window onto the screen of the app's main window (centred on that screen's
// available area) unless it is already there, raises it and asks for the focus. A Wayland
// compositor may refuse the position or the focus: that is as far as a client can go.

#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

class QWindow;

namespace vessik::app {

class BringToFront : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit BringToFront(QQuickItem* parent = nullptr);

  /// Places, raises and activates window now.
  static void bring(QWindow* window);

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  QMetaObject::Connection shown_;
};

}  // namespace vessik::app
