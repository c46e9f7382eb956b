#pragma once
// The seam where a file drag leaves the app: the real one runs a modal QDrag; tests and the
// snapshot tool record what would have been dragged.

#include <QObject>
#include <functional>

#include "Vessik/library/drag_payload.hpp"

namespace vessik::app {

class DragStarter {
 public:
  virtual ~DragStarter() = default;
  /// Starts dragging payload with source as the drag's source; returns once the drag is over.
  virtual void start(QObject* source, const DragPayload& payload) = 0;

  /// The one the app's mouse layers use: a QDrag unless set. Not owned; null restores the QDrag.
  static DragStarter& current();
  static void setCurrent(DragStarter* starter);
};

/// A modal QDrag: copy or link, copy by default.
class QDragStarter : public DragStarter {
 public:
  void start(QObject* source, const DragPayload& payload) override;
};

}  // namespace vessik::app
