// A file drag's payload: the URLs alone, in order and percent-encoded; the picture of up to four
// files stacked 4 points apart with the press at the first's centre; an icon where a file has no
// picture.

#include "Vessik/library/drag_payload.hpp"

#include <gtest/gtest.h>

#include "Vessik/library/drag_layout.hpp"

namespace vessik::app {
namespace {

namespace fs = std::filesystem;

QImage filled(QColor color, QSize size = {160, 100}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

TEST(DragPayload, TenFilesInOrderWithFourPictures) {
  std::vector<fs::path> files;
  for (int i = 0; i < 10; ++i) files.push_back("/media/card/DCIM/" + std::to_string(i) + ".jpg");
  std::vector<fs::path> pictured;
  const DragPayload payload = dragPayload(files,
                                          [&](const fs::path& file) {
                                            pictured.push_back(file);
                                            return filled(Qt::red);
                                          },
                                          {});
  ASSERT_EQ(payload.urls.size(), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(payload.urls[i].toLocalFile().toStdString(), files[static_cast<std::size_t>(i)]);
  // Only the four that show are pictured; the later ones lie under the fourth.
  EXPECT_EQ(pictured.size(), 4u);
  EXPECT_EQ(payload.picture.size(), QSize(132, 87));
  EXPECT_EQ(payload.hotSpot, QPoint(60, 37));
  EXPECT_EQ(DragLayout::offset(3), 12);
  EXPECT_EQ(DragLayout::offset(9), 12);
  EXPECT_EQ(payload.actions, Qt::CopyAction | Qt::LinkAction);
  EXPECT_EQ(payload.defaultAction, Qt::CopyAction);
  // The fourth lies 12 points right and down; above its top right nothing is drawn.
  EXPECT_EQ(payload.picture.pixelColor(128, 80), QColor(Qt::red));
  EXPECT_EQ(payload.picture.pixelColor(125, 3).alpha(), 0);

  const auto data = payload.mimeData();
  EXPECT_EQ(data->formats(), QStringList{"text/uri-list"});
  EXPECT_EQ(data->urls(), payload.urls);
}

TEST(DragPayload, AFileWithoutAPictureGetsItsIconAndOddNamesAreEncoded) {
  const std::vector<fs::path> files = {"/media/card/a #1 100%.mov"};
  int icons = 0;
  const DragPayload payload = dragPayload(
      files, [](const fs::path&) { return QImage(); },
      [&](const fs::path&) {
        ++icons;
        return filled(Qt::blue, {64, 64});
      });
  EXPECT_EQ(icons, 1);
  EXPECT_EQ(payload.picture.size(), QSize(120, 75));
  EXPECT_EQ(payload.picture.pixelColor(60, 37), QColor(Qt::blue));  // fitted in the middle
  EXPECT_EQ(payload.picture.pixelColor(2, 37).alpha(), 0);
  const auto data = payload.mimeData();
  EXPECT_EQ(data->data("text/uri-list").trimmed(),
            QByteArray("file:///media/card/a%20%231%20100%25.mov"));
  EXPECT_EQ(data->urls().front().toLocalFile().toStdString(), files.front());
}

TEST(DragPayload, NoFilesNoPicture) {
  const DragPayload payload = dragPayload({}, {}, {});
  EXPECT_TRUE(payload.urls.isEmpty());
  EXPECT_TRUE(payload.picture.isNull());
}

}  // namespace
}  // namespace vessik::app
