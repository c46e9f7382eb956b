// The app's one Thumbnails belongs to the application: it goes with it, before main returns, so a
// program that ends without stopping its work first (a test's main) has no decoding of its own
// running while the process's exit tears libraries down; asked for again, it is made anew.
// Its own main: each round makes and ends an application.

#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "Vessik/library/thumbnails.hpp"
#include "app_test.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

class SharedThumbnailsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theAppsOneGoesWithTheApplicationAndIsMadeAnewAfter() {
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", (dir.path() + "/cache").toUtf8());
    // Photos the media layer really decodes: work waits and runs as the application goes.
    std::vector<fs::path> photos;
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < 24; ++i) {
      photos.push_back(fs::path(dir.path().toStdString()) / ("p" + std::to_string(i) + ".jpg"));
      QVERIFY(picture.save(QString::fromStdString(photos.back().string()), "JPEG"));
    }
    int argc = 1;
    char name[] = "library_thumbnails_shared_test";
    char* argv[] = {name, nullptr};
    for (const bool answerFirst : {false, true}) {
      QPointer<Thumbnails> shared;
      {
        QGuiApplication application(argc, argv);
        shared = &Thumbnails::shared();
        QCOMPARE(shared->requested(), 0);  // a fresh one each time
        std::optional<QImage> answer;
        bool answered = false;
        shared->image(photos.front(), [&](std::optional<QImage> image) {
          answer = std::move(image);
          answered = true;
        });
        for (std::size_t i = 1; i < photos.size(); ++i)
          shared->image(photos[i], [](std::optional<QImage>) {});
        if (answerFirst) {
          QVERIFY(test::waitUntil([&] { return answered; }));
          QVERIFY(answer && !answer->isNull());
        }
      }
      // Its destructor dropped what waited and waited for what ran.
      QVERIFY(shared.isNull());
    }
  }
};

}  // namespace vessik::app

QTEST_APPLESS_MAIN(vessik::app::SharedThumbnailsTest)
#include "thumbnails_shared_test.moc"
