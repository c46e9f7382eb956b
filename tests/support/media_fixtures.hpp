#pragma once
// Photos drawn with OpenCV and tagged with exiv2, clips encoded by the ffmpeg command, and a
// recogniser whose answers a test sets per image.

#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>

#include "engine/media/recogniser.hpp"
#include "support/test_support.hpp"

namespace vessik::test {

/// A busy, sharp scene: shapes and fine stripes on a mid-grey ground, varied by seed.
inline cv::Mat scene(int width, int height, int seed = 1) {
  cv::Mat image(height, width, CV_8UC3, cv::Scalar(120, 130, 140));
  cv::RNG rng(static_cast<uint64_t>(seed));
  for (int i = 0; i < 40; ++i) {
    cv::Point a(rng.uniform(0, width), rng.uniform(0, height));
    cv::Point b(rng.uniform(0, width), rng.uniform(0, height));
    cv::Scalar colour(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
    if (i % 2) {
      cv::rectangle(image, a, b, colour, cv::FILLED);
    } else {
      cv::circle(image, a, rng.uniform(5, std::max(6, width / 6)), colour, cv::FILLED);
    }
  }
  for (int x = 0; x < width; x += 6) {
    cv::line(image, {x, 0}, {x, height / 8}, cv::Scalar(255, 255, 255), 1);
  }
  return image;
}

/// Exif tags to write into a photo.
struct Tags {
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> dateTimeOriginal;  // "yyyy:MM:dd HH:mm:ss"
  int orientation = 0;                          // 0: none
};

inline void tag(const std::filesystem::path& file, const Tags& tags) {
  auto image = Exiv2::ImageFactory::open(file.string());
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  if (tags.make) exif["Exif.Image.Make"] = *tags.make;
  if (tags.model) exif["Exif.Image.Model"] = *tags.model;
  if (tags.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *tags.dateTimeOriginal;
  if (tags.orientation) exif["Exif.Image.Orientation"] = static_cast<uint16_t>(tags.orientation);
  image->setExifData(exif);
  image->writeMetadata();
}

inline std::filesystem::path writePhoto(const std::filesystem::path& file, const cv::Mat& image,
                                        const Tags& tags = {}) {
  std::filesystem::create_directories(file.parent_path());
  cv::imwrite(file.string(), image);
  if (tags.make || tags.model || tags.dateTimeOriginal || tags.orientation) tag(file, tags);
  return file;
}

/// Encodes a clip with the ffmpeg command. video: a lavfi source such as
/// "testsrc=size=320x240:rate=10" or "color=black:size=320x240:rate=10"; audio adds a tone.
/// rotate: the display rotation written into the container.
inline bool writeClip(const std::filesystem::path& file, double seconds, const std::string& video,
                      bool audio = false, int rotate = 0) {
  std::filesystem::create_directories(file.parent_path());
  std::string command = "ffmpeg -nostdin -loglevel error -y";
  if (!video.empty()) command += " -f lavfi -i " + shellQuote(video);
  if (audio) command += " -f lavfi -i sine=frequency=440:sample_rate=8000";
  command += " -t " + std::to_string(seconds);
  if (!video.empty()) command += " -c:v mpeg4 -g 10 -pix_fmt yuv420p";
  if (audio) command += " -c:a aac";
  if (!rotate) {
    command += " " + shellQuote(file.string());
    return std::system(command.c_str()) == 0;
  }
  // The display matrix is written when the stream is copied, not when it is encoded.
  const std::filesystem::path plain = file.string() + ".plain.mov";
  command += " " + shellQuote(plain.string()) + " && ffmpeg -nostdin -loglevel error -y -i " +
             shellQuote(plain.string()) +
             " -c copy -metadata:s:v:0 rotate=" + std::to_string(rotate) + " " +
             shellQuote(file.string());
  const bool made = std::system(command.c_str()) == 0;
  std::filesystem::remove(plain);
  return made;
}

/// Answers set by the test; the print of an image is its mean colour, and two prints compare by
/// the largest difference of a channel, over 255.
class FakeRecogniser : public media::Recogniser {
 public:
  std::function<media::Recognition(const media::Image&)> answer;
  mutable int calls = 0;

  media::Recognition recognise(const media::Image& image) const override {
    ++calls;
    return answer ? answer(image) : media::Recognition{};
  }
  std::optional<media::FeaturePrint> featurePrint(const media::Image& image) const override {
    if (image.empty()) return std::nullopt;
    double sums[3] = {0, 0, 0};
    for (std::size_t i = 0; i < image.bgr.size(); ++i) sums[i % 3] += image.bgr[i];
    const double pixels = static_cast<double>(image.bgr.size() / 3);
    media::FeaturePrint print;
    for (double sum : sums) print.bytes.push_back(static_cast<unsigned char>(sum / pixels));
    return print;
  }
  std::optional<float> printDistance(const media::FeaturePrint& a,
                                     const media::FeaturePrint& b) const override {
    if (a.bytes.size() != 3 || b.bytes.size() != 3) return std::nullopt;
    int largest = 0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, std::abs(a.bytes[i] - b.bytes[i]));
    return static_cast<float>(largest) / 255.0f;
  }
  float sameShotDistance() const override { return 0.15f; }
};

}  // namespace vessik::test
