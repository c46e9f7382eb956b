#include "thumbnail_provider.hpp"

#include <QPointer>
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

}  // namespace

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
  const qsizetype slash = id.indexOf('/');
  const bool grey = id.left(slash) == QLatin1String("grey");
  const QByteArray path = QByteArray::fromBase64(
      id.mid(slash + 1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  QPointer<ThumbnailResponse> guard(response);
  Thumbnails* thumbnails = &thumbnails_;
  QMetaObject::invokeMethod(
      thumbnails,
      [thumbnails, guard, grey, file = std::filesystem::path(path.toStdString())] {
        if (!guard) return;
        if (file.empty()) {
          guard->finish({});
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
