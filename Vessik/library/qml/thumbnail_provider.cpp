#include "thumbnail_provider.hpp"

#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <memory>
#include <mutex>

#include "Vessik/library/thumbnails.hpp"

namespace vessik::app {
namespace {

// The response lives on the engine's loader thread, which may delete it (a cancelled load) while
// the GUI thread answers it, so a QPointer can't guard it: the answer goes through this slot,
// which the response clears as it goes, both under the slot's lock.
class ThumbnailResponse;
struct ResponseSlot {
  std::mutex mutex;
  ThumbnailResponse* response = nullptr;
};

class ThumbnailResponse : public QQuickImageResponse {
 public:
  ThumbnailResponse() : slot_(std::make_shared<ResponseSlot>()) { slot_->response = this; }
  ~ThumbnailResponse() override {
    std::lock_guard lock(slot_->mutex);
    slot_->response = nullptr;
  }
  QQuickTextureFactory* textureFactory() const override {
    return QQuickTextureFactory::textureFactoryForImage(image_);
  }
  const std::shared_ptr<ResponseSlot>& slot() const { return slot_; }

  // Any thread; the loader hears of it by a queued signal, so the picture is written before.
  // A response already gone is left alone.
  static void finish(const std::shared_ptr<ResponseSlot>& slot, QImage image) {
    std::lock_guard lock(slot->mutex);
    if (!slot->response) return;
    slot->response->image_ = std::move(image);
    Q_EMIT slot->response->finished();
  }

 private:
  std::shared_ptr<ResponseSlot> slot_;
  QImage image_;
};

// The source's parts: grey or not, and the file.
std::pair<bool, std::filesystem::path> parsed(const QString& id) {
  const qsizetype slash = id.indexOf('/');
  const bool grey = id.left(slash) == QLatin1String("grey");
  const QByteArray path = QByteArray::fromBase64(
      id.mid(slash + 1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  return {grey, std::filesystem::path(path.toStdString())};
}

}  // namespace

void addThumbnailProviders(QQmlEngine& engine, Thumbnails& thumbnails) {
  engine.addImageProvider(ThumbnailProvider::name, new ThumbnailProvider(thumbnails));
  engine.addImageProvider(ThumbnailCacheProvider::name, new ThumbnailCacheProvider(thumbnails));
  engine.addImageProvider(PreviewPictureProvider::name, new PreviewPictureProvider);
}

QImage PreviewPictureProvider::requestImage(const QString& id, QSize* size,
                                            const QSize& requestedSize) {
  const QByteArray path = QByteArray::fromBase64(
      id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const QSize fit =
      requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(1600, 1000);
  QImage image;
  if (!path.isEmpty()) {
    if (auto picture = Thumbnails::fromMedia(path.toStdString(), fit)) image = std::move(*picture);
  }
  if (size) *size = image.size();
  return image;
}

QImage ThumbnailCacheProvider::requestImage(const QString& id, QSize* size, const QSize&) {
  const auto [grey, file] = parsed(id);
  QImage image = file.empty() ? QImage() : thumbnails_.cached(file);
  if (image.isNull()) {
    image = QImage(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
  } else if (grey) {
    image = ThumbnailProvider::greyed(image);
  }
  if (size) *size = image.size();
  return image;
}

QImage ThumbnailProvider::greyed(const QImage& image) {
  if (image.isNull()) return image;
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int grey = qGray(line[x]);
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return out;
}

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id, const QSize&) {
  // Called on the engine's loader thread; Thumbnails is asked on the GUI thread.
  auto* response = new ThumbnailResponse;
  auto [grey, file] = parsed(id);
  Thumbnails* thumbnails = &thumbnails_;
  QMetaObject::invokeMethod(
      thumbnails,
      [thumbnails, slot = response->slot(), grey = grey, file = std::move(file)] {
        if (file.empty()) {
          QImage none(1, 1, QImage::Format_ARGB32);
          none.fill(Qt::transparent);
          ThumbnailResponse::finish(slot, none);
          return;
        }
        thumbnails->image(file, [slot, grey](std::optional<QImage> image) {
          if (!image)
            ThumbnailResponse::finish(slot, {});
          else
            ThumbnailResponse::finish(slot, grey ? greyed(*image) : *image);
        });
      },
      Qt::QueuedConnection);
  return response;
}

}  // namespace vessik::app
