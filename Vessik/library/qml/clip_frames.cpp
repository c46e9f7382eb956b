/*
 * Turns each frame the sink delivers into a QImage, then into a texture when the scene graph next
 * asks for the node. takeFrame stores the picture and marks it changed; updatePaintNode uploads it
 * once and after that only refits the rectangle, so a resize alone makes no new texture.
 */
#include "clip_frames.hpp"

#include <QMediaFormat>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QVideoFrame>
#include <memory>

namespace vessik::app {

bool ClipSupport::available() {
  // Asked once per process; later calls reuse the first answer.
  static const bool formats = !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty();
  return formats;
}

ClipFrames::ClipFrames(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  connect(&sink_, &QVideoSink::videoFrameChanged, this, &ClipFrames::takeFrame);
}

void ClipFrames::takeFrame(const QVideoFrame& frame) {
  const bool had = hasFrame();
  frame_ = frame.isValid() ? frame.toImage() : QImage();
  frameChanged_ = true;
  update();
  if (had != hasFrame()) Q_EMIT hasFrameChanged();
}

QSGNode* ClipFrames::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
  auto* image = static_cast<QSGImageNode*>(node);
  if (frame_.isNull() || width() <= 0 || height() <= 0) {
    delete image;
    return nullptr;
  }
  if (!image) {
    image = window()->createImageNode();
    image->setOwnsTexture(true);
    image->setFiltering(QSGTexture::Linear);
    // A fresh node has no texture, so the kept frame is uploaded again even if no new one came.
    frameChanged_ = true;
  }
  if (frameChanged_) {
    // The node owns its texture; the one it held goes here, whichever way Qt's node handles a
    // replaced texture.
    std::unique_ptr<QSGTexture> old(image->texture());
    // Ownership is off during the swap, or the node could delete the texture that old deletes too.
    image->setOwnsTexture(false);
    image->setTexture(window()->createTextureFromImage(frame_));
    image->setOwnsTexture(true);
    frameChanged_ = false;
  }
  // Fitted whole and centred, as VideoOutput's default fill.
  const QSizeF fitted = QSizeF(frame_.size()).scaled(size(), Qt::KeepAspectRatio);
  // A 1920x1080 frame in a 400x400 item is fitted to 400x225 and starts at y 87.5.
  image->setRect(
      QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
  return image;
}

}  // namespace vessik::app
