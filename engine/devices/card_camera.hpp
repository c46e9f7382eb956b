#pragma once
// Which camera filled a card, and which other cameras filled some of its folders.
//
// Identity texts:
//   body key   = preset id + ":" + serial, only for a non-empty serial
//   camera key = preset id + ":" + the serial when there is one (even empty), else the model,
//                else nothing
// A serial's source shows in its form: plain text, "came:<hex>" from a clip's camera identifier,
// "xml:<text>" from a clip's XML sidecar.

#include <optional>
#include <string>
#include <vector>

#include "engine/backup/camera/camera_preset.hpp"

namespace vessik {

/// Another camera found in some of a card's folders.
struct FolderCamera {
  CameraPreset preset;               // the card's preset
  std::vector<std::string> folders;  // "DCIM/<name>", in card order
  std::optional<std::string> model;  // "Fusion" for the dual-lens group
  std::optional<std::string> serial;

  /// preset id + ":" + serial, else model, else the folders joined with ",".
  std::string id() const;

  bool operator==(const FolderCamera&) const = default;
};

struct CardCamera {
  CameraPreset preset = CameraPreset::other();
  std::optional<std::string> model;
  std::optional<std::string> serial;
  bool looksLikeCamera = false;
  bool keepsNames = false;
  std::vector<FolderCamera> others;
  bool isFusion = false;
  std::optional<std::string> fusionOnly;  // "front" or "back"
  std::optional<std::string> make;

  /// preset id + ":" + serial when the serial is present and not empty; nullopt otherwise.
  std::optional<std::string> bodyKey() const;
  /// The camera key (see above); never fails.
  std::string cameraKey() const;
  /// The engine's display name when the model is present and not empty; else "Camera" for the
  /// generic preset; else the preset's make.
  std::string displayName() const;

  bool operator==(const CardCamera&) const = default;
};

}  // namespace vessik
