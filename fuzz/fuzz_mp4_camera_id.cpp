// Camera id from moov/udta/CAME. The first byte picks how the source behaves at its end: exact,
// claiming far more bytes than it holds, or failing reads after a number of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/backup/camera/byte_source.hpp"
#include "engine/backup/camera/camera_serial.hpp"

namespace {

class FuzzedSource final : public vessik::ByteSource {
 public:
  FuzzedSource(std::span<const std::uint8_t> bytes, std::uint8_t mode)
      : bytes_(bytes), mode_(mode) {}
  std::optional<std::uint64_t> length() override {
    if (mode_ % 3 == 1) return bytes_.size() + (std::uint64_t{1} << 40);
    return bytes_.size();
  }
  std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (mode_ % 3 == 2 && ++reads_ > mode_ / 3) return std::nullopt;
    if (offset >= bytes_.size()) return 0;
    std::size_t count = std::min<std::uint64_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, count);
    return count;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint8_t mode_;
  int reads_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  FuzzedSource source({data + 1, size - 1}, data[0]);
  auto id = vessik::CameraSerial::cameraIDFromMP4(source);
  if (id && id->size() != 32) __builtin_trap();
  return 0;
}
