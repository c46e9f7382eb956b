#pragma once
// Small pictures of photos and clips for the sorted library's tiles, kept in memory by file so
// scrolling back draws at once. A picture comes from the desktop's thumbnail cache when it holds
// a current one (read only), else it is made off the GUI thread through the media layer: a
// reduced-size upright decode for a photo, one frame for a clip, fitted in 168 x 105 times the
// screen's scale, and for a tile in the tile's shape, made there too, so the GUI thread only
// draws it. Failures are not kept, so a later request tries again. GUI thread only; the object
// owns its work and waits for it when it goes.

#include <QImage>
#include <QObject>
#include <atomic>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "Vessik/library/picture_shape.hpp"
#include "Vessik/run/background.hpp"

namespace vessik::app {

class Thumbnails : public QObject {
  Q_OBJECT

 public:
  /// What it works with; tests give fakes.
  struct Services {
    /// Where decoding runs; when empty, a queue drained first in, first out by at most
    /// `threads` owned threads of lower priority than the GUI's, so a fast scroll neither
    /// decodes dozens of frames at once nor takes the GUI thread's time.
    Background background;
    int threads = 2;
    /// The screen's device pixel ratio; 2 when there is no screen. The app's when null.
    std::function<double()> scale;
    /// Makes a picture of file fitted in size pixels, off the GUI thread; none when it cannot.
    /// The media layer when null.
    std::function<std::optional<QImage>(const std::filesystem::path& file, QSize size)> generate;
    /// The desktop's cache folder ($XDG_CACHE_HOME, else ~/.cache) when empty.
    std::filesystem::path cacheHome;
    /// The most bytes of pictures kept (as held: see heldBytes); the least recently used go
    /// first.
    std::int64_t maxBytes = 256ll * 1024 * 1024;
  };

  static constexpr int pointWidth = 168;
  static constexpr int pointHeight = 105;

  /// The app's one instance, made on first use and owned by the application, which ends it when
  /// it goes; made anew when asked for again after that.
  static Thumbnails& shared();

  Thumbnails();
  explicit Thumbnails(Services services, QObject* parent = nullptr);
  ~Thumbnails() override;

  /// The picture kept for file in shape, or a null image: for a view's first draw.
  QImage cached(const std::filesystem::path& file, const TileShape& shape = {});
  /// Calls done on the GUI thread with the picture of file, or none: fitted in pixelSize(), and
  /// then in shape unless it is null (see shapedForTile). Each shape of a file is kept on its
  /// own. A kept picture answers at once, before this returns (and 0 comes back); otherwise the
  /// request's number, for cancel.
  int image(const std::filesystem::path& file, std::function<void(std::optional<QImage>)> done);
  int image(const std::filesystem::path& file, const TileShape& shape,
            std::function<void(std::optional<QImage>)> done);
  /// Drops a pending request: it is not decoded unless its decoding has begun, and done is never
  /// called. An answered or unknown number is ignored.
  void cancel(int request);

  /// The picture the desktop's thumbnail cache holds for file, when it is current (its URI and
  /// modification time match); none otherwise. Any thread.
  static std::optional<QImage> fromDesktopCache(const std::filesystem::path& cacheHome,
                                                const std::filesystem::path& file);
  /// The media layer's picture of file fitted in size; none when it cannot be made. Any thread.
  static std::optional<QImage> fromMedia(const std::filesystem::path& file, QSize size);

  /// Pictures made by the generator so far (the desktop cache's do not count).
  int generated() const { return generated_; }
  /// Requests made so far, and those cancelled before their decoding began.
  int requested() const { return requested_; }
  int dropped() const { return *dropped_; }
  /// The bytes the pictures kept now hold (see heldBytes).
  std::int64_t keptBytes() const { return bytes_; }
  /// The pixel size pictures are fitted in now.
  QSize pixelSize() const;

 private:
  class DecodeQueue;
  using Key = std::pair<std::filesystem::path, TileShape>;
  void keep(const Key& key, const QImage& image);

  Services services_;
  std::shared_ptr<DecodeQueue> queue_;  // its own threads, unless the services give others
  std::shared_ptr<GuiRelay> relay_;
  std::list<Key> order_;  // most recently used first
  struct Entry {
    QImage image;
    std::list<Key>::iterator at;
  };
  std::map<Key, Entry> cache_;
  std::int64_t bytes_ = 0;
  int generated_ = 0;
  int requested_ = 0;
  std::shared_ptr<std::atomic<int>> dropped_ = std::make_shared<std::atomic<int>>(0);
  int nextRequest_ = 1;
  std::map<int, std::shared_ptr<std::atomic<bool>>> pending_;  // by number: cancelled
};

}  // namespace vessik::app
