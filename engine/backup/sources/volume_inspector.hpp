#pragma once
// What the engine asks about the drive holding a folder. No answer throws: what cannot be found
// out is nullopt (false for isMounted). Called from run threads, so implementations must be safe
// to call from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vessik {

class VolumeInspector {
 public:
  virtual ~VolumeInspector() = default;

  /// Whether the drive holding this folder is present now.
  virtual bool isMounted(const std::filesystem::path& folder) const = 0;
  /// Equal for two paths on one physical disk, different for different disks.
  virtual std::optional<std::string> deviceID(const std::filesystem::path& path) const = 0;
  /// Bytes available to the user on that volume.
  virtual std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const = 0;
  /// Whether the path lies on the computer's own disk (such a copy keeps a reserve free).
  virtual bool isInternal(const std::filesystem::path& path) const = 0;
  /// Capacity of that volume.
  virtual std::optional<std::int64_t> totalBytes(const std::filesystem::path& path) const = 0;
  /// The UUID of the file system the path (links followed, so a held folder's handle path too)
  /// lies on; nullopt when it cannot be told, which this default always answers.
  virtual std::optional<std::string> volumeUUID(const std::filesystem::path& /*path*/) const {
    return std::nullopt;
  }
};

/// An inspector that can tell no drive's facts: no identity, no room, nothing internal, and no
/// folder mounted unless a subclass says otherwise.
class VolumesWithoutFacts : public VolumeInspector {
 public:
  bool isMounted(const std::filesystem::path&) const override { return false; }
  std::optional<std::string> deviceID(const std::filesystem::path&) const override {
    return std::nullopt;
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path&) const override {
    return std::nullopt;
  }
  bool isInternal(const std::filesystem::path&) const override { return false; }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path&) const override {
    return std::nullopt;
  }
};

}  // namespace vessik
