#include "Vessik/library/thumbnails.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "engine/core/file_url.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/media/clip_reader.hpp"
#include "engine/media/image_decode.hpp"
#include "engine/media/media_library.hpp"

namespace vessik::app {

namespace fs = std::filesystem;

namespace {

fs::path defaultCacheHome() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache";
  return {};
}

}  // namespace

// Work run first in, first out on at most a given number of owned threads; a thread ends when
// nothing waits, so none idles. Threads keep the queue alive; leaving the program stops them
// between pieces of work.
class Thumbnails::DecodeQueue {
 public:
  DecodeQueue(std::string name, int threads, bool loadsMedia)
      : name_(std::move(name)), threads_(std::max(1, threads)), loadsMedia_(loadsMedia) {}

  static void add(const std::shared_ptr<DecodeQueue>& queue, std::function<void()> work) {
    {
      std::lock_guard lock(queue->mutex_);
      queue->waiting_.push_back(std::move(work));
      if (queue->running_ >= queue->threads_) return;
      ++queue->running_;
    }
    OwnedThreads::startOrRunHere(queue->name_, [queue] { queue->drain(); });
  }

  /// Drops the work still waiting and waits for the work running to end.
  void close() {
    std::deque<std::function<void()>> dropped;
    std::unique_lock lock(mutex_);
    dropped.swap(waiting_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  void drain() {
    // Behind the GUI thread: a scroll's frames come before pictures of tiles. The media library
    // loads first, at the GUI's priority (see mediaLibrary()).
    if (loadsMedia_) media::mediaLibrary();
    // A refused thread runs this on the caller's (the GUI's): it gets its priority back after.
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int before = getpriority(PRIO_PROCESS, self);
    const bool known = errno == 0;
    setpriority(PRIO_PROCESS, self, 10);
    const auto restore = qScopeGuard([&] {
      if (known) setpriority(PRIO_PROCESS, self, before);
    });
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (waiting_.empty() || OwnedThreads::stopAsked()) {
          --running_;
          idle_.notify_all();
          return;
        }
        work = std::move(waiting_.front());
        waiting_.pop_front();
      }
      work();
    }
  }

  const std::string name_;
  const int threads_;
  const bool loadsMedia_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> waiting_;
  int running_ = 0;
};

namespace {

QImage toQImage(const media::Image& image) {
  const QImage bgr(image.bgr.data(), image.width, image.height, image.width * 3,
                   QImage::Format_BGR888);
  // A new image (the media image's bytes go with it), in the format the painter draws fastest.
  return bgr.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

Thumbnails& Thumbnails::shared() {
  // The application owns it, so it goes before main returns: what waits is dropped and what runs
  // is waited for, and no decoding of its own meets the libraries the process's exit tears down.
  static QPointer<Thumbnails> thumbnails;
  if (!thumbnails) thumbnails = new Thumbnails(Services(), QCoreApplication::instance());
  return *thumbnails;
}

Thumbnails::Thumbnails() : Thumbnails(Services()) {}

Thumbnails::Thumbnails(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), relay_(std::make_shared<GuiRelay>(this)) {
  if (!services_.background) {
    queue_ = std::make_shared<DecodeQueue>("thumbnails", services_.threads, !services_.generate);
    services_.background = [queue = queue_](std::function<void()> work) {
      DecodeQueue::add(queue, std::move(work));
    };
  }
  if (!services_.scale)
    services_.scale = [] {
      const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
      const QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
      return screen ? screen->devicePixelRatio() : 2.0;
    };
  if (!services_.generate) services_.generate = &Thumbnails::fromMedia;
  if (services_.cacheHome.empty()) services_.cacheHome = defaultCacheHome();
}

Thumbnails::~Thumbnails() {
  relay_->detach();
  // Nothing of its own decodes once it has gone: what waits is dropped, what runs is waited for.
  if (queue_) queue_->close();
}

QSize Thumbnails::pixelSize() const {
  const double scale = services_.scale();
  return {static_cast<int>(std::lround(pointWidth * scale)),
          static_cast<int>(std::lround(pointHeight * scale))};
}

QImage Thumbnails::cached(const fs::path& file, const TileShape& shape) {
  const auto it = cache_.find({file, shape});
  if (it == cache_.end()) return {};
  order_.splice(order_.begin(), order_, it->second.at);
  return it->second.image;
}

int Thumbnails::image(const fs::path& file, std::function<void(std::optional<QImage>)> done) {
  return image(file, TileShape(), std::move(done));
}

int Thumbnails::image(const fs::path& file, const TileShape& shape,
                      std::function<void(std::optional<QImage>)> done) {
  if (QImage kept = cached(file, shape); !kept.isNull()) {
    done(kept);
    return 0;
  }
  const QSize size = pixelSize();
  const int request = nextRequest_++;
  ++requested_;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  pending_[request] = cancelled;
  auto relay = relay_;
  runCounted(
      relay_, services_.background,
      [relay, this, request, cancelled, dropped = dropped_, file, size, shape,
       generate = services_.generate, cacheHome = services_.cacheHome,
       done = std::move(done)]() mutable {
        // A tile that went or moved to another file before this began costs no decoding.
        if (*cancelled) {
          ++*dropped;
          return;
        }
        std::optional<QImage> picture = fromDesktopCache(cacheHome, file);
        const bool made = !picture;
        if (!picture) picture = generate(file, size);
        // Resized here, once, so the GUI thread draws the answer as it is.
        if (picture) *picture = shrunkToFit(*picture, size);
        if (picture && !shape.isNull()) *picture = shapedForTile(*picture, shape);
        // The relay drops this once the object is gone, so `this` is alive when it runs.
        relay->post([this, request, cancelled, key = Key(file, shape), made,
                     picture = std::move(picture), done = std::move(done)] {
          pending_.erase(request);
          if (made) ++generated_;
          // A failure is not kept: the next request tries again.
          const bool good = picture && !picture->isNull();
          if (good) keep(key, *picture);
          // A late answer still fills the cache, but never reaches a tile that has gone.
          if (!*cancelled) done(good ? picture : std::nullopt);
        });
      },
      "thumbnails");
  return request;
}

void Thumbnails::cancel(int request) {
  const auto it = pending_.find(request);
  if (it == pending_.end()) return;
  *it->second = true;
  pending_.erase(it);
}

void Thumbnails::keep(const Key& key, const QImage& image) {
  if (const auto it = cache_.find(key); it != cache_.end()) {
    bytes_ -= heldBytes(it->second.image);
    order_.erase(it->second.at);
    cache_.erase(it);
  }
  order_.push_front(key);
  cache_[key] = {image, order_.begin()};
  bytes_ += heldBytes(image);
  while (bytes_ > services_.maxBytes && order_.size() > 1) {
    const auto oldest = cache_.find(order_.back());
    bytes_ -= heldBytes(oldest->second.image);
    cache_.erase(oldest);
    order_.pop_back();
  }
}

std::optional<QImage> Thumbnails::fromDesktopCache(const fs::path& cacheHome,
                                                   const fs::path& file) {
  if (cacheHome.empty()) return std::nullopt;
  std::error_code error;
  const auto written = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  const long long mtime = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::file_clock::to_sys(written).time_since_epoch())
                              .count();
  const std::string uri = fileURLString(file);
  const QByteArray name =
      QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex() +
      ".png";
  for (const char* size : {"x-large", "large"}) {
    const fs::path png = cacheHome / "thumbnails" / size / name.toStdString();
    if (!fs::is_regular_file(png, error)) continue;
    QImage image;
    if (!image.load(QString::fromStdString(png.string()), "PNG")) continue;
    // A thumbnail of an older version of the file, or of another file, is not used.
    if (image.text("Thumb::URI").toStdString() != uri) continue;
    if (image.text("Thumb::MTime").toLongLong() != mtime) continue;
    return image;
  }
  return std::nullopt;
}

std::optional<QImage> Thumbnails::fromMedia(const fs::path& file, QSize size) {
  const int maxSide = std::max(size.width(), size.height());
  std::optional<media::Image> picture;
  if (MediaCaptureDates::isClip(file)) {
    media::FrameGrabber grabber(file, maxSide);
    if (grabber.ready()) picture = grabber.grab(0);
  } else {
    picture = media::decodeThumbnail(file, maxSide);
  }
  if (!picture || picture->empty()) return std::nullopt;
  return shrunkToFit(toQImage(*picture), size);
}

}  // namespace vessik::app
