#include "engine/media/jpeg_head.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vessik::media {

namespace {

constexpr unsigned char startOfScan = 0xDA;
constexpr unsigned char endOfImage = 0xD9;

/// Bytes read from the file's start on demand, in blocks that double.
class Reader {
 public:
  Reader(int fd, std::string& bytes, std::size_t bound) : fd_(fd), bytes_(bytes), bound_(bound) {
    bytes_.clear();
  }

  /// Whether the byte at `at` is in; false at the end of the file, past the bound or on an error.
  bool has(std::size_t at) {
    while (bytes_.size() <= at) {
      if (ended_ || failed_) return false;
      if (bytes_.size() >= bound_) {
        failed_ = true;
        return false;
      }
      const std::size_t from = bytes_.size();
      const std::size_t want =
          std::min(std::max<std::size_t>(from, std::size_t{64} << 10), bound_ - from);
      bytes_.resize(from + want);
      ssize_t got;
      do {
        got = ::pread(fd_, bytes_.data() + from, want, static_cast<off_t>(from));
      } while (got < 0 && errno == EINTR);
      bytes_.resize(from + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
      if (got < 0) failed_ = true;
      if (got == 0) ended_ = true;
    }
    return true;
  }
  unsigned char at(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  bool failed() const { return failed_; }

 private:
  int fd_;
  std::string& bytes_;
  std::size_t bound_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace

JpegHead readJpegHead(int fd, std::string& bytes, std::size_t bound) {
  Reader file(fd, bytes, bound);
  if (!file.has(1) || file.at(0) != 0xFF || file.at(1) != 0xD8)
    return file.failed() ? JpegHead::readFile : JpegHead::notJpeg;
  // The file ends before its scan: what was read is the whole file.
  const auto wholeFile = [&] { return file.failed() ? JpegHead::readFile : JpegHead::read; };
  std::size_t at = 2;
  for (;;) {
    // Anything up to the next 0xFF, then any number of fill bytes, then the marker.
    while (file.has(at) && file.at(at) != 0xFF) ++at;
    while (file.has(at) && file.at(at) == 0xFF) ++at;
    if (!file.has(at)) return wholeFile();
    const unsigned char marker = file.at(at++);
    if (marker == startOfScan || marker == endOfImage) {
      file.has(at + 1);
      bytes.resize(std::min(bytes.size(), at + 2));
      return file.failed() ? JpegHead::readFile : JpegHead::read;
    }
    // Markers that stand alone: restarts, the start of an image, TEM.
    if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) continue;
    if (!file.has(at + 1)) return wholeFile();
    const std::size_t length = std::size_t{file.at(at)} << 8 | file.at(at + 1);
    if (length < 2) return JpegHead::readFile;
    at += length;
  }
}

}  // namespace vessik::media
