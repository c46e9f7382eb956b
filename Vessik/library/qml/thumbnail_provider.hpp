#pragma once
// Serves Thumbnails to QML images: "image://vessik-thumbnails/colour/<id>" or ".../grey/<id>",
// the id being the file's path in base64url (LibraryScreen::thumbnailSource makes them). The
// picture is asked for on the GUI thread, where Thumbnails lives; a grey one is the picture in
// greys, as an away folder's tile draws it. A file without a picture answers an empty image.

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>
#include <QString>
#include <filesystem>

class QQmlEngine;

namespace vessik::app {

class Thumbnails;

class ThumbnailProvider : public QQuickAsyncImageProvider {
 public:
  static constexpr const char* name = "vessik-thumbnails";

  /// thumbnails must outlive the engine the provider is added to.
  explicit ThumbnailProvider(Thumbnails& thumbnails) : thumbnails_(thumbnails) {}
  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

  /// The picture in greys, keeping its alpha.
  static QImage greyed(const QImage& image);

 private:
  Thumbnails& thumbnails_;
};

/// The same sources under "image://vessik-thumbnail-cache/": the picture Thumbnails keeps now,
/// answered at once on the GUI thread for a view's first draw (images loaded synchronously); a
/// 1 x 1 clear image when none is kept, so the view asks the asynchronous provider.
class ThumbnailCacheProvider : public QQuickImageProvider {
 public:
  static constexpr const char* name = "vessik-thumbnail-cache";

  explicit ThumbnailCacheProvider(Thumbnails& thumbnails)
      : QQuickImageProvider(QQuickImageProvider::Image), thumbnails_(thumbnails) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

 private:
  Thumbnails& thumbnails_;
};

/// The preview's picture under "image://vessik-preview/<id>" (the file's path in base64url): a
/// photo, or a clip's first frame, decoded as the thumbnails are and fitted in the size asked
/// (1600 x 1000 when none); an empty image when it cannot be decoded. Images that use it load
/// asynchronously, on the engine's own loader thread.
class PreviewPictureProvider : public QQuickImageProvider {
 public:
  static constexpr const char* name = "vessik-preview";

  PreviewPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

/// Adds the three providers to engine; thumbnails must outlive it.
void addThumbnailProviders(QQmlEngine& engine, Thumbnails& thumbnails);

}  // namespace vessik::app
