#pragma once
// What the notes learn from looking at one picture: labels, lines of text, faces, and a feature
// print for telling near-identical shots apart. Real recognisers and test fakes both implement it.

#include <optional>
#include <string>
#include <vector>

#include "engine/media/image.hpp"

namespace vessik::media {

struct Recognition {
  struct Label {
    std::string identifier;  // "_" may stand for a space
    double confidence = 0;   // 0 to 1
  };
  struct Text {
    std::string text;
    float confidence = 0;  // 0 to 1
  };
  /// A face box normalised to the image: 0 to 1 on each side.
  struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
  };

  std::vector<Label> labels;
  std::vector<Text> texts;
  std::vector<Box> faces;
};

/// A measure of what a picture looks like; only prints of one recogniser compare.
struct FeaturePrint {
  std::vector<unsigned char> bytes;
};

class Recogniser {
 public:
  virtual ~Recogniser() = default;

  /// Labels, text lines and faces of one image. Never throws; what fails is left out. Called from
  /// several threads at once.
  virtual Recognition recognise(const Image& image) const = 0;
  /// nullopt when no print can be made.
  virtual std::optional<FeaturePrint> featurePrint(const Image& image) const = 0;
  /// The distance of two prints; nullopt when they do not compare.
  virtual std::optional<float> printDistance(const FeaturePrint& a,
                                             const FeaturePrint& b) const = 0;
  /// Prints closer than this are the same shot (on this recogniser's own scale).
  virtual float sameShotDistance() const = 0;
};

}  // namespace vessik::media
