#pragma once
// FolderIcon: the icon the desktop gives for a folder or volume (the platform theme first, then
// the icon theme's folder or drive icon), painted to fill the item keeping its aspect ratio.
// `found` is false when the desktop has no icon for the path, so the view can draw its own.

#include <QIcon>
#include <QQmlEngine>
#include <QQuickPaintedItem>

namespace vessik::app {

class FolderIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  /// A local path or a file URL; empty shows nothing.
  Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
  Q_PROPERTY(bool found READ found NOTIFY foundChanged)

 public:
  explicit FolderIcon(QQuickItem* parent = nullptr);
  QString url() const { return url_; }
  void setUrl(const QString& url);
  bool found() const { return !icon_.isNull(); }
  void paint(QPainter* painter) override;

  /// The desktop's icon for `path` (a folder, or a volume's mount point): null when it gives none.
  static QIcon iconFor(const QString& path);

 Q_SIGNALS:
  void urlChanged();
  void foundChanged();

 private:
  QString url_;
  QIcon icon_;
};

}  // namespace vessik::app
