/*
 * Gives Qt's accessibility layer a childless button for each ClipMouse it asks about. Name, state
 * and place are read from the item at each query, so nothing here has to be kept up to date.
 * Actions do no work themselves: they emit the item's signals and leave the response to whoever is
 * connected.
 */
#include "clip_mouse_accessible.hpp"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

#include "clip_mouse.hpp"

namespace vessik::app {

namespace {

const QString quickLook = QStringLiteral("Quick Look");

class ClipMouseAccessible : public QAccessibleObject, public QAccessibleActionInterface {
 public:
  explicit ClipMouseAccessible(ClipMouse* mouse) : QAccessibleObject(mouse) {}

  // The cast holds because the factory makes this interface for a ClipMouse alone.
  ClipMouse* mouse() const { return static_cast<ClipMouse*>(object()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: the action interface is the second base, at another address than this, and
    // the caller gets a bare void pointer.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  QAccessibleInterface* parent() const override {
    // Invisible ancestors are passed over; with none left, the window is the parent.
    QQuickItem* up = mouse()->parentItem();
    while (up && !up->isVisible()) up = up->parentItem();
    if (up) return QAccessible::queryAccessibleInterface(up);
    return mouse()->window() ? QAccessible::queryAccessibleInterface(mouse()->window()) : nullptr;
  }
  // childCount, child and indexOfChild must agree that there are no children, or a client walking
  // the tree would be misled.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? mouse()->accessibleName() : QString();
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    state.selected = mouse()->selected();
    state.invisible = !mouse()->isVisible();
    return state;
  }
  QRect rect() const override {
    const QQuickItem* item = mouse();
    if (!item->window()) return {};
    const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
    // Rounds outwards to whole pixels: an extent from 10.4 to 20.2 becomes 10 to 21.
    return QRectF(topLeft, QSizeF(item->width(), item->height())).toAlignedRect();
  }
  QWindow* window() const override { return mouse()->window(); }

  // pressAction() is Qt's standard action name from the action interface, not the signal of that
  // name on ClipMouse.
  QStringList actionNames() const override { return {pressAction(), quickLook}; }
  QString localizedActionDescription(const QString& name) const override {
    return name == quickLook ? quickLook
                             : QAccessibleActionInterface::localizedActionDescription(name);
  }
  void doAction(const QString& name) override {
    if (name == pressAction())
      Q_EMIT mouse()->pressAction();
    else if (name == quickLook)
      Q_EMIT mouse()->quickLookAction();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  // Qt asks with the name of each class up an object's inheritance chain; null leaves the object
  // to other factories.
  if (className == QLatin1String(ClipMouse::staticMetaObject.className()))
    if (auto* mouse = qobject_cast<ClipMouse*>(object)) return new ClipMouseAccessible(mouse);
  return nullptr;
}

}  // namespace

void installClipMouseAccessible() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&factory);
}

}  // namespace vessik::app
