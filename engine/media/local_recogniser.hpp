#pragma once
// The recogniser built from what ships with the system: Tesseract for text (one engine for the
// process, reading one picture at a time), OpenCV's cascade detector for faces (one per thread),
// its QR and barcode detectors, and a perceptual hash (img_hash PHash) as the feature print.
// Labels come from these detectors alone:
//   "people"        a face was found: 0.5 + 0.1 per face, at most 0.9
//   "document"      at least 8 words read covering at least 4 % of the frame:
//                   0.25 + 2.5 x the covered share, at most 0.95
//   "printed page"  at least 40 words covering at least 15 %: 0.2 + 2 x the share, at most 0.95
//   "qr code"       a QR code was found: 0.9
//   "barcode"       a barcode was found: 0.8
// No scene or object labels (beach, dog, food): no image classifier ships with the system.

#include <filesystem>
#include <memory>

#include "engine/media/recogniser.hpp"

namespace vessik::media {

class LocalRecogniser : public Recogniser {
 public:
  /// Face cascades are read from cascadeFolder (Debian's opencv-data folder by default); text
  /// models from Tesseract's own data folder.
  explicit LocalRecogniser(std::filesystem::path cascadeFolder = "/usr/share/opencv4/haarcascades");

  Recognition recognise(const Image& image) const override;
  std::optional<FeaturePrint> featurePrint(const Image& image) const override;
  std::optional<float> printDistance(const FeaturePrint& a, const FeaturePrint& b) const override;
  float sameShotDistance() const override;

  /// Whether the face cascade (on this thread) and the text engine could be loaded.
  bool facesAvailable() const;
  bool textAvailable() const;

 private:
  std::filesystem::path cascadeFolder_;
};

}  // namespace vessik::media
