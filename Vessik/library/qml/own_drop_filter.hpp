#pragma once
// Keeps drags that start on a ClipMouse out of the windows of this app: dragged files are for
// other programs, never moved or copied inside this one. Installed on the application, it turns
// away such a drag's enter, move and drop before any drop area sees them.

#include <QObject>
#include <functional>

class QDropEvent;

namespace vessik::app {

class OwnDropFilter : public QObject {
 public:
  /// sourceOf gives the drag's source for an event; by default the running drag's (what
  /// QDropEvent::source() answers). Tests give their own, since no real drag runs offscreen.
  explicit OwnDropFilter(std::function<QObject*(const QDropEvent&)> sourceOf = {},
                         QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<QObject*(const QDropEvent&)> sourceOf_;
};

}  // namespace vessik::app
