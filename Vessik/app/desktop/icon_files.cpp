// vessik-icon-files OUT SIDE...: writes the app's icon into OUT/hicolor as the icon theme lays it
// out: the scalable SVG, and a PNG of each side given. Run by the build; exits 1 with a line on
// failure.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "Vessik/foundation/app_id.hpp"
#include "look/app_icon.hpp"

namespace {

// Returns false so that a caller can report and fail in one expression.
bool fail(const QString& what) {
  std::fprintf(stderr, "vessik-icon-files: %s\n", qPrintable(what));
  return false;
}

// The view box equals the size, so one unit of the 256-unit drawing is one unit of the SVG. The
// result of end() counts too, since beginning to paint does not prove that the picture was
// finished.
bool writeSvg(const QString& folder, const QString& name) {
  if (!QDir().mkpath(folder)) return fail("cannot make " + folder);
  QSvgGenerator svg;
  svg.setFileName(folder + "/" + name);
  svg.setSize({256, 256});
  svg.setViewBox(QRectF(0, 0, 256, 256));
  svg.setTitle("Vessik");
  svg.setDescription("The Vessik app icon");
  QPainter painter;
  if (!painter.begin(&svg)) return fail("cannot write " + folder + "/" + name);
  vessik::app::paintAppIcon(painter, 256);
  return painter.end() || fail("cannot write " + folder + "/" + name);
}

bool writePng(const QString& folder, const QString& name, int side) {
  if (!QDir().mkpath(folder)) return fail("cannot make " + folder);
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before the icon is painted over it.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  vessik::app::paintAppIcon(painter, side);
  // Painting has to be finished before the image is saved.
  painter.end();
  return image.save(folder + "/" + name, "PNG") || fail("cannot write " + folder + "/" + name);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vessik-icon-files OUT SIDE...\n");
    return 1;
  }
  const QString theme = QString::fromLocal8Bit(argv[1]) + "/hicolor";
  const QString id = vessik::app::appId;
  // A failed write is remembered while the remaining files are still tried; a bad side stops the
  // run at once.
  bool written = writeSvg(theme + "/scalable/apps", id + ".svg");
  for (int i = 2; i < argc; ++i) {
    const QString size = QString::fromLocal8Bit(argv[i]);
    bool number = false;
    const int side = size.toInt(&number);
    // "48" passes; "48px", "0" and "5000" are refused.
    if (!number || side < 1 || side > 4096) {
      fail("not a side: " + size);
      return 1;
    }
    // writePng() stands first, so an earlier failure does not skip it. Side 48 goes into
    // "48x48/apps".
    written = writePng(theme + "/" + size + "x" + size + "/apps", id + ".png", side) && written;
  }
  return written ? 0 : 1;
}
