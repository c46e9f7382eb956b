// Thumbnails: kept pictures answer at once, failures are asked again, the desktop's cache is
// used only while current, cancelled requests cost no decoding and reach nobody, and the media
// layer's pictures fit the tile's size; its own threads decode two at a time and are waited for
// when it goes. Resizing averages areas and keeps what fits untouched; a tile's shape fills,
// crops and rounds, and is kept apart from the plain picture.

#include "Vessik/library/thumbnails.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QPainter>
#include <QTest>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app_test.hpp"
#include "engine/core/file_url.hpp"
#include "engine/core/new_thread.hpp"

namespace vessik::app {

using namespace test;
namespace fs = std::filesystem;

class ThumbnailsTest : public QObject {
  Q_OBJECT

  std::deque<std::function<void()>> queue_;
  std::vector<fs::path> asked_;

  Thumbnails::Services services(const fs::path& cacheHome) {
    Thumbnails::Services s;
    s.background = [this](std::function<void()> work) { queue_.push_back(std::move(work)); };
    s.scale = [] { return 1.0; };
    s.generate = [this](const fs::path& file, QSize size) -> std::optional<QImage> {
      asked_.push_back(file);
      if (!fs::exists(file)) return std::nullopt;
      QImage image(size.width() * 2, size.height(), QImage::Format_RGB32);
      image.fill(Qt::red);
      return image;
    };
    s.cacheHome = cacheHome;
    return s;
  }

  /// Runs the queued work, then the calls it posted back.
  void settle() {
    while (!queue_.empty()) {
      auto work = std::move(queue_.front());
      queue_.pop_front();
      work();
    }
    QCoreApplication::processEvents();
  }

  std::optional<QImage> ask(Thumbnails& thumbnails, const fs::path& file,
                            const TileShape& shape = {}) {
    std::optional<QImage> answer;
    bool answered = false;
    thumbnails.image(file, shape, [&](std::optional<QImage> image) {
      answer = std::move(image);
      answered = true;
    });
    settle();
    [&] { QVERIFY(answered); }();
    return answer;
  }

 private Q_SLOTS:
  void init() {
    queue_.clear();
    asked_.clear();
  }

  void keptPicturesAnswerAtOnceAndFailuresAreAskedAgain() {
    TestFolders folders;
    const fs::path photo = folders.path("a.jpg"), missing = folders.path("gone.jpg");
    writeFileAtomically(photo, "x");
    Thumbnails thumbnails(services(folders.path("cache")));
    QVERIFY(thumbnails.cached(photo).isNull());
    const auto first = ask(thumbnails, photo);
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(168, 52));  // 336 x 105 fitted in 168 x 105
    QCOMPARE(thumbnails.cached(photo).size(), QSize(168, 52));
    bool atOnce = false;
    thumbnails.image(photo, [&](std::optional<QImage> image) { atOnce = image.has_value(); });
    QVERIFY(atOnce);
    QVERIFY(queue_.empty());

    QVERIFY(!ask(thumbnails, missing));
    QVERIFY(!ask(thumbnails, missing));
    QCOMPARE(asked_, (std::vector<fs::path>{photo, missing, missing}));
    QCOMPARE(thumbnails.generated(), 3);
  }

  void theDesktopsCacheIsUsedOnlyWhileCurrent() {
    TestFolders folders;
    const fs::path cache = folders.path("cache");
    const fs::path photo = folders.path("b.jpg");
    writeFileAtomically(photo, "x");
    const auto written = fs::last_write_time(photo);
    const long long mtime = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::file_clock::to_sys(written).time_since_epoch())
                                .count();
    const std::string uri = fileURLString(photo);
    auto store = [&](long long stamp, const std::string& forUri) {
      QImage png(256, 160, QImage::Format_RGB32);
      png.fill(Qt::blue);
      png.setText("Thumb::URI", QString::fromStdString(forUri));
      png.setText("Thumb::MTime", QString::number(stamp));
      const QByteArray md5 =
          QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
      fs::create_directories(cache / "thumbnails/large");
      QVERIFY(png.save(QString::fromStdString((cache / "thumbnails/large").string()) + "/" + md5 +
                       ".png"));
    };
    store(mtime, uri);
    QVERIFY(Thumbnails::fromDesktopCache(cache, photo));
    store(mtime - 10, uri);  // the file changed since
    QVERIFY(!Thumbnails::fromDesktopCache(cache, photo));
    store(mtime, uri + "x");  // another file's picture
    QVERIFY(!Thumbnails::fromDesktopCache(cache, photo));

    store(mtime, uri);
    Thumbnails thumbnails(services(cache));
    const auto picture = ask(thumbnails, photo);
    QVERIFY(picture);
    QCOMPARE(picture->pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(picture->size(), QSize(168, 105));
    QVERIFY(asked_.empty());
  }

  void aCancelledRequestIsNotDecodedAndALateAnswerReachesNobody() {
    TestFolders folders;
    const fs::path a = folders.path("a.jpg"), b = folders.path("b.jpg");
    writeFileAtomically(a, "x");
    writeFileAtomically(b, "x");
    Thumbnails thumbnails(services(folders.path("cache")));
    int answers = 0;
    // Gone before its decoding began: never decoded, never answered.
    thumbnails.cancel(thumbnails.image(a, [&](std::optional<QImage>) { ++answers; }));
    settle();
    QVERIFY(asked_.empty());
    QCOMPARE(thumbnails.dropped(), 1);
    QVERIFY(thumbnails.cached(a).isNull());

    // Gone while decoding: the picture is kept for the next tile, the gone one hears nothing.
    const int late = thumbnails.image(b, [&](std::optional<QImage>) { ++answers; });
    QVERIFY(late > 0);
    queue_.front()();
    queue_.pop_front();
    thumbnails.cancel(late);
    settle();
    QCOMPARE(answers, 0);
    QCOMPARE(asked_, (std::vector<fs::path>{b}));
    QVERIFY(!thumbnails.cached(b).isNull());
    thumbnails.cancel(late);  // answered: ignored
    QCOMPARE(thumbnails.requested(), 2);
  }

  void itsOwnThreadsDecodeTwoAtOnceAndAreWaitedForWhenItGoes() {
    TestFolders folders;
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0, most = 0, done = 0;
    bool open = false;
    Thumbnails::Services s;
    s.scale = [] { return 1.0; };
    s.cacheHome = folders.path("cache");
    s.generate = [&](const fs::path&, QSize size) -> std::optional<QImage> {
      std::unique_lock lock(mutex);
      most = std::max(most, ++inside);
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
      --inside;
      ++done;
      QImage image(size, QImage::Format_RGB32);
      image.fill(Qt::red);
      return image;
    };
    auto thumbnails = std::make_unique<Thumbnails>(std::move(s));
    int answers = 0;
    for (int i = 0; i < 6; ++i)
      thumbnails->image(folders.path("f" + std::to_string(i) + ".jpg"),
                        [&](std::optional<QImage>) { ++answers; });
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return inside == 2; });
    }
    // Two decode while four wait; going, it lets what runs finish and drops what still waits.
    std::thread opener([&] {
      std::lock_guard lock(mutex);
      open = true;
      changed.notify_all();
    });
    thumbnails.reset();
    opener.join();
    std::lock_guard lock(mutex);
    QCOMPARE(most, 2);
    QCOMPARE(inside, 0);
    QVERIFY(done >= 2);
    QCOMPARE(answers, 0);
  }

  void aRefusedThreadDecodesOnTheCallerAndLeavesItsPriority() {
    TestFolders folders;
    Thumbnails::Services s;
    s.scale = [] { return 1.0; };
    s.cacheHome = folders.path("cache");
    s.generate = [](const fs::path&, QSize size) -> std::optional<QImage> {
      QImage image(size, QImage::Format_RGB32);
      image.fill(Qt::red);
      return image;
    };
    Thumbnails thumbnails(std::move(s));
    const auto self = static_cast<id_t>(gettid());
    const int before = getpriority(PRIO_PROCESS, self);
    refuseThreadStarts(1, INT_MAX);
    bool answered = false;
    thumbnails.image(folders.path("a.jpg"),
                     [&](std::optional<QImage> image) { answered = image.has_value(); });
    refuseThreadStarts(0, 0);
    QCOMPARE(getpriority(PRIO_PROCESS, self), before);
    QTRY_VERIFY_WITH_TIMEOUT(answered, eventWaitMs);
  }

  void resizingAveragesAreasAndKeepsWhatFits() {
    // One-pixel stripes: an average of areas gives the one grey, where sampling gives stripes.
    QImage stripes(400, 100, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
      for (int y = 0; y < stripes.height(); ++y)
        stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(200, 100, 50));
    struct Case {
      const char* name;
      QSize box;
      QSize size;
    };
    for (const Case& c :
         {Case{"halved", {200, 200}, {200, 50}}, Case{"by four", {100, 300}, {100, 25}},
          Case{"to a few pixels", {8, 8}, {8, 2}}}) {
      const QImage small = shrunkToFit(stripes, c.box);
      QVERIFY2(small.size() == c.size, c.name);
      QVERIFY2(!small.hasAlphaChannel(), c.name);
      for (const QPoint at : {QPoint(0, 0), QPoint(c.size.width() / 2, 1),
                              QPoint(c.size.width() - 1, c.size.height() - 1)}) {
        const QColor colour = small.pixelColor(at);
        QVERIFY2(
            std::abs(colour.red() - 100) <= 1 && std::abs(colour.green() - 50) <= 1 &&
                std::abs(colour.blue() - 25) <= 1,
            qPrintable(
                QString("%1 at %2,%3: %4").arg(c.name).arg(at.x()).arg(at.y()).arg(colour.name())));
      }
    }
    // By a fraction, each pixel takes its share of the pixels it partly covers: a row's mean stays.
    const QImage fraction = shrunkToFit(stripes, {300, 300});
    QCOMPARE(fraction.size(), QSize(300, 75));
    const QColor first = fraction.pixelColor(0, 0);  // a colour pixel and a third of a black one
    QVERIFY(std::abs(first.red() - 150) <= 1 && std::abs(first.blue() - 38) <= 1);
    double red = 0;
    for (int x = 0; x < fraction.width(); ++x) red += fraction.pixelColor(x, 5).red();
    QVERIFY(std::abs(red / fraction.width() - 100) < 0.5);
    const QImage fits = shrunkToFit(stripes, {400, 400});
    QCOMPARE(fits.cacheKey(), stripes.cacheKey());  // shared, not copied
  }

  void aTilesShapeFillsCropsAndRoundsAndIsKeptApart() {
    TestFolders folders;
    const fs::path photo = folders.path("wide.jpg");
    writeFileAtomically(photo, "made up");
    Thumbnails::Services s = services(folders.path("cache"));
    // Thirds across: red, green, blue; the tile's aspect shows only the green.
    s.generate = [this](const fs::path& file, QSize size) -> std::optional<QImage> {
      asked_.push_back(file);
      QImage image(size.width() * 3, size.height(), QImage::Format_RGB32);
      QPainter painter(&image);
      const int third = size.width();
      painter.fillRect(0, 0, third, size.height(), Qt::red);
      painter.fillRect(third, 0, third, size.height(), Qt::green);
      painter.fillRect(third * 2, 0, third, size.height(), Qt::blue);
      return image;
    };
    Thumbnails thumbnails(std::move(s));
    const TileShape tile{{40, 25}, 6};
    const auto shaped = ask(thumbnails, photo, tile);
    QVERIFY(shaped);
    QCOMPARE(shaped->size(), QSize(42, 27));  // a transparent pixel all round
    QCOMPARE(shaped->format(), QImage::Format_ARGB32_Premultiplied);
    for (const QPoint at : {QPoint(1, 1), QPoint(40, 25), QPoint(0, 13), QPoint(21, 26)})
      QCOMPARE(shaped->pixelColor(at).alpha(), 0);  // rounded corners and the margin
    for (const QPoint at : {QPoint(21, 13), QPoint(2, 13), QPoint(39, 13), QPoint(21, 1)}) {
      const QColor colour = shaped->pixelColor(at);
      QVERIFY2(
          colour.green() > 240 && colour.red() < 10 && colour.blue() < 10 && colour.alpha() == 255,
          qPrintable(QString("%1,%2: %3").arg(at.x()).arg(at.y()).arg(colour.name())));
    }
    // Kept by shape: the same shape answers at once; the plain picture and another shape are
    // made on their own.
    QVERIFY(thumbnails.cached(photo).isNull());
    QCOMPARE(thumbnails.cached(photo, tile).cacheKey(), shaped->cacheKey());
    const auto plain = ask(thumbnails, photo);
    QVERIFY(plain);
    QCOMPARE(plain->size(), QSize(168, 35));  // 504 x 105 fitted in 168 x 105
    const auto other = ask(thumbnails, photo, TileShape{{80, 50}, 12});
    QVERIFY(other);
    QCOMPARE(other->size(), QSize(82, 52));
    QCOMPARE(thumbnails.generated(), 3);
    // Counted as held: pixels and header in whole pages.
    const std::int64_t page = sysconf(_SC_PAGESIZE);
    const auto held = [page](std::int64_t pixels) {
      return (pixels * 4 + 64 + page - 1) / page * page;
    };
    QCOMPARE(thumbnails.keptBytes(), held(42 * 27) + held(168 * 35) + held(82 * 52));
  }

  void theMediaLayersPicturesAtTheScreensScale() {
    TestFolders folders;
    Thumbnails::Services s;
    s.cacheHome = folders.path("cache");
    Thumbnails thumbnails(std::move(s));
    QCOMPARE(thumbnails.pixelSize(), QSize(336, 210));  // no screen: scale 2

    const fs::path photo = folders.path("wide.png");
    QImage wide(1200, 400, QImage::Format_RGB32);
    wide.fill(Qt::green);
    QVERIFY(wide.save(QString::fromStdString(photo.string())));
    const auto picture = Thumbnails::fromMedia(photo, thumbnails.pixelSize());
    QVERIFY(picture);
    QCOMPARE(picture->size(), QSize(336, 112));
    writeFileAtomically(folders.path("junk.jpg"), std::string(100, '\xff'));
    QVERIFY(!Thumbnails::fromMedia(folders.path("junk.jpg"), thumbnails.pixelSize()));
    QVERIFY(!Thumbnails::fromMedia(folders.path("zero.mp4"), thumbnails.pixelSize()));
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN(vessik::app::ThumbnailsTest)
#include "thumbnails_test.moc"
