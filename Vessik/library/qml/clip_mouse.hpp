#pragma once
// The mouse layer over a tile's picture and over the tray's stack: clicks with the modifiers of
// their press, double-clicks, hover while the window is active, and a drag of files out of the
// app once a press has moved 4 points. The owner answers which files a drag carries (urls, a JS
// function giving file paths or URLs); their pictures come from the thumbnails' cache, never a
// request. Drags go through DragStarter; no drop area of this app takes them.

#include <QtQml/qqmlregistration.h>

#include <QJSValue>
#include <QQuickItem>
#include <filesystem>
#include <vector>

#include "Vessik/library/clip_mouse_machine.hpp"

namespace vessik::app {

class ClipMouse : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QJSValue urls READ urls WRITE setUrls NOTIFY urlsChanged)
  Q_PROPERTY(bool hovering READ hovering NOTIFY hoveringChanged)
  // What assistive technology reads: the layer is a button named accessibleName, selected while
  // its file is checked, with press and "Quick Look" actions (see clip_mouse_accessible.hpp).
  Q_PROPERTY(QString accessibleName MEMBER accessibleName_ NOTIFY accessibleChanged)
  Q_PROPERTY(bool selected MEMBER selected_ NOTIFY accessibleChanged)

 public:
  QString accessibleName() const { return accessibleName_; }
  bool selected() const { return selected_; }

  explicit ClipMouse(QQuickItem* parent = nullptr);
  ~ClipMouse() override;

  QJSValue urls() const { return urls_; }
  void setUrls(const QJSValue& urls);
  bool hovering() const { return machine_.hovering(); }

  /// The files urls answers now, as paths; empty when it is no function or answers nothing.
  std::vector<std::filesystem::path> files() const;
  /// The stand-in picture of a file without one: its type's theme icon, else a document symbol.
  static QImage iconFor(const std::filesystem::path& file);

  /// Installs, once, an OwnDropFilter on the application.
  static void refuseOwnDrops();

 Q_SIGNALS:
  void urlsChanged();
  void hoveringChanged();
  /// A single click; shift and the other modifiers as held at its press.
  void clicked(bool shift, int modifiers);
  void doubleClicked();
  void hovered(bool inside);
  void accessibleChanged();
  /// The accessibility actions: press (a plain click) and "Quick Look".
  void pressAction();
  void quickLookAction();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void act(const std::optional<ClipMouseMachine::Output>& output);
  void watchWindow(QQuickWindow* window);

  ClipMouseMachine machine_;
  QJSValue urls_;
  QMetaObject::Connection windowActive_;
  QString accessibleName_;
  bool selected_ = false;
};

}  // namespace vessik::app
