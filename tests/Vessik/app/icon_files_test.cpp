// The icon files the build installs, as the build's program writes them: each PNG of the size its
// folder names, with the disc's corners clear and its middle drawn, and the SVG drawing what the
// PNG of the same size shows.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "Vessik/foundation/app_id.hpp"
#include "support/program_path.hpp"

namespace {

// The mean difference of two images of one size, over every channel of every pixel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * x.width() * x.height());
}

}  // namespace

class IconFilesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theSvgDrawsWhatEachPngShows() {
    QTemporaryDir out, runtime;
    QProcess tool;
    // A runtime folder of its own, so that Qt's note on a missing one is not taken for the tool's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    tool.setProcessEnvironment(env);
    tool.start(vessik::build_tree::besideProgram(VESSIK_ICON_FILES_TOOL),
               {out.path(), "16", "64", "256"});
    QVERIFY(tool.waitForFinished(60'000));
    // Read once: a second read finds nothing, whatever the tool wrote.
    const QByteArray errors = tool.readAllStandardError();
    QVERIFY2(tool.exitCode() == 0, errors.constData());
    const QString theme = out.path() + "/hicolor/";
    const QString name = QString(vessik::app::appId);
    QSvgRenderer svg(theme + "scalable/apps/" + name + ".svg");
    QVERIFY(svg.isValid());
    for (int side : {16, 64, 256}) {
      const QString size = QString::number(side);
      const QImage png(theme + size + "x" + size + "/apps/" + name + ".png");
      QCOMPARE(png.size(), QSize(side, side));
      QCOMPARE(qAlpha(png.pixel(0, 0)), 0);
      QCOMPARE(qAlpha(png.pixel(side / 2, side / 2)), 255);
      QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
      drawn.fill(Qt::transparent);
      QPainter painter(&drawn);
      svg.render(&painter);
      painter.end();
      // Edges antialias a little differently; a lost or misplaced shape differs by far more.
      const double difference = meanDifference(png, drawn);
      QVERIFY2(difference < 4, qPrintable(size + ": " + QString::number(difference)));
    }
    QVERIFY2(errors.isEmpty(), errors.constData());
  }

  // A side that is no number writes nothing more and fails.
  void aBadSideFails() {
    QTemporaryDir out;
    QProcess tool;
    tool.start(vessik::build_tree::besideProgram(VESSIK_ICON_FILES_TOOL), {out.path(), "big"});
    QVERIFY(tool.waitForFinished(60'000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().contains("not a side: big"));
  }
};

QTEST_MAIN(IconFilesTest)
#include "icon_files_test.moc"
