#pragma once
// A volume inspector that answers chosen questions about chosen copies itself and passes every
// other question to the real one: lets tests and hand checks stage a full, internal, unplugged or
// shared drive without one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/backup/sources/volume_inspector.hpp"

namespace vessik::tool {

/// Answers by copy number.
struct InspectorOverrides {
  std::map<int, std::int64_t> freeBytes;
  std::map<int, std::int64_t> totalBytes;
  std::set<int> internal;
  std::map<int, std::string> disks;
  std::set<int> unmounted;

  bool empty() const {
    return freeBytes.empty() && totalBytes.empty() && internal.empty() && disks.empty() &&
           unmounted.empty();
  }
};

class OverridingInspector : public VolumeInspector {
 public:
  /// copies: each copy's folder by copy number. A path is that copy's when it names the same
  /// folder (compared in lexically normal form).
  OverridingInspector(std::shared_ptr<const VolumeInspector> real,
                      std::map<int, std::filesystem::path> copies, InspectorOverrides overrides);

  bool isMounted(const std::filesystem::path& folder) const override;
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override;
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override;
  bool isInternal(const std::filesystem::path& path) const override;
  std::optional<std::int64_t> totalBytes(const std::filesystem::path& path) const override;
  std::optional<std::string> volumeUUID(const std::filesystem::path& path) const override;

 private:
  std::optional<int> copyOf(const std::filesystem::path& path) const;

  std::shared_ptr<const VolumeInspector> real_;
  std::map<std::string, int> copyByPath_;
  InspectorOverrides overrides_;
};

}  // namespace vessik::tool
