#include "folder_icon.hpp"

#include <sys/stat.h>

#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

namespace vessik::app {

FolderIcon::FolderIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {}

QIcon FolderIcon::iconFor(const QString& path) {
  if (path.isEmpty()) return {};
  const QFileInfo info(path);
  QIcon icon;
  // A volume's own folder shows as a drive, as the file manager shows it.
  struct stat self {
  }, above{};
  if (info.isDir() && ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &self) == 0 &&
      ::stat(QFile::encodeName(info.absoluteFilePath() + QStringLiteral("/..")).constData(),
             &above) == 0 &&
      self.st_dev != above.st_dev)
    icon = QIcon::fromTheme(QStringLiteral("drive-removable-media"),
                            QIcon::fromTheme(QStringLiteral("drive-harddisk")));
  if (icon.isNull()) icon = QAbstractFileIconProvider().icon(info);
  // An icon with no picture at our size is as good as none: the view draws its symbol instead.
  if (icon.isNull() || icon.pixmap(48).isNull()) return {};
  return icon;
}

void FolderIcon::setUrl(const QString& url) {
  if (url == url_) return;
  url_ = url;
  const bool wasFound = found();
  const QString path = url.startsWith(QStringLiteral("file:")) ? QUrl(url).toLocalFile() : url;
  icon_ = iconFor(path);
  Q_EMIT urlChanged();
  if (found() != wasFound) Q_EMIT foundChanged();
  update();
}

void FolderIcon::paint(QPainter* painter) {
  if (icon_.isNull()) return;
  const QRectF box = boundingRect();
  const double side = std::min(box.width(), box.height());
  const QRect square(int(box.x() + (box.width() - side) / 2),
                     int(box.y() + (box.height() - side) / 2), int(side), int(side));
  icon_.paint(painter, square, Qt::AlignCenter);
}

}  // namespace vessik::app
