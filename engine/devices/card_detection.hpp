#pragma once
// Which camera filled a card: from its folder layout, its file names and a small sample of its
// files' metadata. Detection never fails (at worst the generic preset, looksLikeCamera false);
// identify() remembers each answer per card state.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/devices/card_camera.hpp"
#include "engine/devices/folder_reader.hpp"

namespace vessik {

class CardIdentifier {
 public:
  explicit CardIdentifier(const FolderReader& reader = FolderReader::system());

  /// The one the app shares for the process.
  static CardIdentifier& shared();

  /// The cached answer for the card's current key, detecting on a miss. volumeUUID: the card
  /// volume's UUID when known.
  CardCamera identify(const std::filesystem::path& card,
                      const std::optional<std::string>& volumeUUID = std::nullopt);
  /// The full detection, always recomputed.
  CardCamera detect(const std::filesystem::path& card) const;
  /// path | UUID or "" | modification time of "DCIM" (else of the root) in seconds, written with
  /// a fraction ("0.0" when it cannot be read).
  std::string cacheKey(const std::filesystem::path& card,
                       const std::optional<std::string>& volumeUUID) const;
  /// Other cameras that filled some of the card's folders (folders sorted, without hidden ones).
  std::vector<FolderCamera> otherCameras(const std::filesystem::path& dcim,
                                         const std::vector<std::string>& folders,
                                         const CameraPreset& preset,
                                         const std::optional<std::string>& model,
                                         const std::optional<std::string>& serial) const;

 private:
  const FolderReader& reader_;
  std::mutex mutex_;
  std::map<std::string, CardCamera> cache_;
};

/// A double in its shortest text that reads back, always with a fraction or exponent
/// ("1700000000.0", "1.5").
std::string shortestDoubleText(double value);

}  // namespace vessik
