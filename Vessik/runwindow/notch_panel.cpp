/*
 * Turns the run's visible state and the screens into a window that is placed, shown or hidden.
 * Signals from either source lead to update(), which reads everything afresh, asks placeNotch for
 * a placement, then makes the window, hosts a pill, sets the geometry and shows it, in that order.
 * The inset last hosted and the rectangle last set are kept between updates, so a repeated signal
 * does not move the window again.
 */
#include "notch_panel.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

#include "Vessik/run/run_model.hpp"
#include "engine/core/log.hpp"
#include "qml/local_network.hpp"
#include "screen_info.hpp"
#include "x11_window_state.hpp"

namespace vessik::app {

NotchPanel::NotchPanel(RunModel& run, QObject* parent)
    : NotchPanel(run, std::make_unique<SystemScreenInfo>(), parent) {}

NotchPanel::NotchPanel(RunModel& run, std::unique_ptr<ScreenInfo> screens, QObject* parent)
    : QObject(parent), run_(run), screens_(std::move(screens)) {}

NotchPanel::~NotchPanel() {
  // The pill belongs to the window's scene; both go before the engine that made the pill.
  delete pill_.data();
  window_.reset();
}

void NotchPanel::start() {
  if (started_) return;
  started_ = true;
  // A prefix test, so a name such as "wayland-egl" matches too. Returning before the connections
  // leaves nothing here to drive update().
  if (screens_->platformName().startsWith("wayland")) {
    makesWindows_ = false;
    logLine(
        "the status pill needs X11 or XWayland and is left out on this Wayland platform; the "
        "tray shows the run's line");
    return;
  }
  connect(screens_.get(), &ScreenInfo::changed, this, &NotchPanel::update);
  connect(&run_, &RunModel::notchChanged, this, &NotchPanel::update);
  update();
}

void NotchPanel::update() {
  if (!makesWindows_) return;
  const std::optional<NotchState> visible = run_.visibleNotchState();
  const std::optional<NotchPlacement> placement =
      placeNotch(visible ? std::optional(visible->kind.which) : std::nullopt, screens_->screens(),
                 screens_->primary(), screens_->active(), hostedInset_);
  if (!placement) {
    if (window_ && window_->isVisible()) window_->hide();
    return;
  }
  if (!window_) makeWindow();
  // The pill is parented into the window's scene, so the window has to exist by now.
  if (placement->rebuild) hostPill(placement->inset);
  const QRect rect(static_cast<int>(std::lround(placement->rect.x)),
                   static_cast<int>(std::lround(placement->rect.y)),
                   static_cast<int>(std::lround(placement->rect.width)),
                   static_cast<int>(std::lround(placement->rect.height)));
  // Compares whole pixels after rounding: a shift from 100.2 to 100.4 gives 100 both times and
  // leaves the window alone.
  if (rect != placed_) {
    placed_ = rect;
    window_->setGeometry(rect);
    ++geometrySets_;
  }
  if (!window_->isVisible()) {
    window_->show();
    window_->raise();
  }
}

void NotchPanel::makeWindow() {
  window_ = std::make_unique<QQuickWindow>();
  window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                    Qt::WindowDoesNotAcceptFocus);
  window_->setColor(Qt::transparent);
  window_->setTitle("Vessik");
  connect(window_.get(), &QWindow::widthChanged, this, &NotchPanel::centrePill);
  // On X11: on every desktop, and out of the taskbar and the pager.
  if (screens_->platformName() == "xcb") markStatusWindow(*window_);
}

void NotchPanel::hostPill(double inset) {
  hostedInset_ = inset;
  // Deleting the old pill also nulls the QPointer, so centrePill() finds no dangling item if the
  // new one cannot be built.
  delete pill_.data();
  // The engine is made once and kept for later pills; its limit to local files is set before it
  // loads a component.
  if (!engine_) {
    engine_ = std::make_unique<QQmlEngine>();
    keepToLocalFiles(*engine_);
    engine_->addImportPath("qrc:/qt/qml");
  }
  QQmlComponent component(engine_.get(), QUrl("qrc:/qt/qml/Vessik/RunWindow/NotchPill.qml"));
  QObject* object = component.createWithInitialProperties(
      {{"run", QVariant::fromValue(static_cast<QObject*>(&run_))}, {"topInset", inset}});
  pill_ = qobject_cast<QQuickItem*>(object);
  // Null both when creation failed and when the root is not a QQuickItem; the delete below frees
  // the object in the second case and does nothing in the first.
  if (!pill_) {
    logLine("the status pill could not be made: " +
            component.errorString().trimmed().toStdString());
    delete object;
    return;
  }
  ++pillsMade_;
  // Sets only the visual parent, not QObject ownership, which is why the pill is deleted by hand.
  pill_->setParentItem(window_->contentItem());
  // open() is declared in QML and has no C++ member to point at, so the connection goes by name.
  connect(pill_, SIGNAL(open()), this, SLOT(openFromPill()));
  connect(pill_, &QQuickItem::widthChanged, this, &NotchPanel::centrePill);
  centrePill();
}

void NotchPanel::centrePill() {
  if (!pill_ || !window_) return;
  // Rounded to stay on whole pixels: a 200 wide pill in a 301 wide window gives 50.5 and sits at
  // 51.
  pill_->setPosition({std::round((window_->width() - pill_->width()) / 2), 0});
}

void NotchPanel::openFromPill() {
  ++opens_;
  openMainWindow();
}

void NotchPanel::openMainWindow() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    // Skips the pill's own window, whose type is Qt::Tool, as well as popups and dialogs.
    if (window->type() != Qt::Window) continue;
    if (window->windowState() & Qt::WindowMinimized) window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
    return;
  }
}

}  // namespace vessik::app
