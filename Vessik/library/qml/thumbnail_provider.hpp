#pragma once
// Serves Thumbnails to QML images: "image://vessik-thumbnails/colour/<id>" or ".../grey/<id>",
// the id being the file's path in base64url (LibraryScreen::thumbnailSource makes them). The
// picture is asked for on the GUI thread, where Thumbnails lives; a grey one is the picture in
// greys, as an away folder's tile draws it. A file without a picture answers an empty image.

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>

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

}  // namespace vessik::app
