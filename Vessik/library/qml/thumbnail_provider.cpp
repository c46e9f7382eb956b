#include "thumbnail_provider.hpp"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextureFactory>

#include "Vessik/library/thumbnails.hpp"

namespace vessik::app {
namespace {

class ThumbnailResponse : public QQuickImageResponse {
 public:
  QQuickTextureFactory* textureFactory() const override {
    return QQuickTextureFactory::textureFactoryForImage(image_);
  }
  // The engine keeps the response until finished: called once, on the GUI thread.
  void finish(QImage image) {
    image_ = std::move(image);
    emit finished();
  }

 private:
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
  auto* response = new ThumbnailResponse;
  auto [grey, file] = parsed(id);
  QPointer<ThumbnailResponse> guard(response);
  Thumbnails* thumbnails = &thumbnails_;
  QMetaObject::invokeMethod(
      thumbnails,
      [thumbnails, guard, grey = grey, file = std::move(file)] {
        if (!guard) return;
        if (file.empty()) {
          QImage none(1, 1, QImage::Format_ARGB32);
          none.fill(Qt::transparent);
          guard->finish(none);
          return;
        }
        thumbnails->image(file, [guard, grey](std::optional<QImage> image) {
          if (!guard) return;
          if (!image)
            guard->finish({});
          else
            guard->finish(grey ? greyed(*image) : *image);
        });
      },
      Qt::QueuedConnection);
  return response;
}

}  // namespace vessik::app
