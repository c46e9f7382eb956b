#pragma once
// What a file drag out of the app carries: the files' URLs in order (text/uri-list only, nothing
// else) and one picture of up to four of them stacked as DragLayout places them. Plain code: the
// item hands it to a DragStarter.

#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace vessik::app {

struct DragPayload {
  QList<QUrl> urls;  // file URLs, in the given order
  QImage picture;    // device pixel ratio set; its size in points is DragLayout's
  QPoint hotSpot;    // the press, in points of picture: the first picture's centre
  Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
  Qt::DropAction defaultAction = Qt::CopyAction;

  /// The data handed to the drag: the URLs alone.
  std::unique_ptr<QMimeData> mimeData() const;
};

/// A file's own picture (a null image when there is none) or its stand-in icon.
using FilePicture = std::function<QImage(const std::filesystem::path& file)>;

/// The payload of files: each picture is the file's picture filling 120 x 75 points, or when it
/// has none its icon fitted inside; scale is the screen's device pixel ratio. No files: no URLs
/// and a null picture.
DragPayload dragPayload(const std::vector<std::filesystem::path>& files,
                        const FilePicture& pictureOf, const FilePicture& iconOf, double scale = 1);

}  // namespace vessik::app
