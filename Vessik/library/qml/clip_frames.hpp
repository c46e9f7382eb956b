#pragma once
// Clip playback's two needs beyond Qt Multimedia's QML types. ClipSupport says whether clips can
// be played here at all: with no decoder installed, making a player brings Qt's GStreamer backend
// down. ClipFrames draws a player's frames where Qt Quick draws in software, where VideoOutput
// draws nothing: each frame as an image, fitted in the item's bounds.

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QObject>
#include <QQuickItem>
#include <QVideoSink>

namespace vessik::app {

class ClipSupport : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool available READ available CONSTANT)

 public:
  using QObject::QObject;
  /// Some container format can be decoded.
  static bool available();
};

class ClipFrames : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVideoSink* videoSink READ videoSink CONSTANT)
  Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)

 public:
  explicit ClipFrames(QQuickItem* parent = nullptr);
  QVideoSink* videoSink() { return &sink_; }
  bool hasFrame() const { return !frame_.isNull(); }

 Q_SIGNALS:
  void hasFrameChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;

 private:
  void takeFrame(const QVideoFrame& frame);

  QVideoSink sink_;
  QImage frame_;
  bool frameChanged_ = false;
};

}  // namespace vessik::app
