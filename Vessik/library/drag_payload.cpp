/*
 * Builds what a file drag carries in one pass: the URLs of all the files, then a single
 * transparent image into which up to four pictures are painted from the bottom of the pile to the
 * top. Placement comes from DragLayout in points, and the painter works in points too, because the
 * image's device pixel ratio is set before painting starts.
 */
#include "Vessik/library/drag_payload.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Vessik/library/drag_layout.hpp"

namespace vessik::app {

std::unique_ptr<QMimeData> DragPayload::mimeData() const {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

DragPayload dragPayload(const std::vector<std::filesystem::path>& files,
                        const FilePicture& pictureOf, const FilePicture& iconOf, double scale) {
  DragPayload payload;
  for (const auto& file : files)
    payload.urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
  if (files.empty()) return payload;

  const std::size_t count = files.size();
  const QSizeF size(DragLayout::width(count), DragLayout::height(count));
  // The image holds size times scale device pixels: two files at scale 2 make 124 x 79 points, so
  // 248 x 158 pixels.
  QImage picture((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(scale);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  // The first file lies on top, the later ones below it, further right and down.
  for (std::size_t i = DragLayout::pictures(count); i-- > 0;) {
    const double at = DragLayout::offset(i);
    const QRectF frame(at, at, DragLayout::pictureWidth, DragLayout::pictureHeight);
    if (QImage own = pictureOf ? pictureOf(files[i]) : QImage(); !own.isNull()) {
      const QSizeF filled = QSizeF(own.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
      // The centred part of the picture that fills the frame, mapped back to its own pixels: 1920
      // x 1080 fills as 133.3 x 75, so the source starts at x 96 and is 1728 wide.
      const QRectF source((filled.width() - frame.width()) / 2 * own.width() / filled.width(),
                          (filled.height() - frame.height()) / 2 * own.height() / filled.height(),
                          frame.width() * own.width() / filled.width(),
                          frame.height() * own.height() / filled.height());
      QPainterPath rounded;
      rounded.addRoundedRect(frame, 6, 6);
      // Saved and restored so that this frame's rounded clip does not cut the pictures painted
      // after it.
      painter.save();
      painter.setClipPath(rounded);
      painter.drawImage(frame, own, source);
      painter.restore();
    } else if (QImage icon = iconOf ? iconOf(files[i]) : QImage(); !icon.isNull()) {
      const QSizeF fitted =
          (QSizeF(icon.size()) / icon.devicePixelRatio()).scaled(frame.size(), Qt::KeepAspectRatio);
      painter.drawImage(
          QRectF(frame.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), icon);
    }
  }
  // The painter must let go of the image before it is moved into the payload.
  painter.end();
  payload.picture = std::move(picture);
  // QPoint holds whole numbers, so the centre (60, 37.5) becomes (60, 37).
  payload.hotSpot = QPoint(static_cast<int>(DragLayout::hotSpotX),
                           static_cast<int>(std::floor(DragLayout::hotSpotY)));
  return payload;
}

}  // namespace vessik::app
