#pragma once
// Positioned reads from a file or from bytes in memory: the camera readers take their bytes
// through this so that the same code serves files, tests and fuzzing, and so that a test can count
// every byte a reader asked for.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vessik {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// The number of bytes in the source, or nothing when it cannot be found out.
  virtual std::optional<std::uint64_t> length() = 0;
  /// Reads up to into.size() bytes starting at offset: the number read (fewer at the end, 0 past
  /// it), or nothing when the read fails.
  virtual std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

/// A regular file opened for reading only; closed when the object goes.
class FileByteSource final : public ByteSource {
 public:
  /// Nothing when the file cannot be opened or is not a regular file (a pipe or a device could
  /// block a reader or never end).
  static std::unique_ptr<FileByteSource> open(const std::filesystem::path& path);
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  std::optional<std::uint64_t> length() override;
  std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  explicit FileByteSource(int fd) : fd_(fd) {}
  int fd_;
};

/// Bytes in memory, not owned: they must outlive the source.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> length() override { return bytes_.size(); }
  std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

/// Passes every call on to another source and counts the reads and the bytes they returned.
class CountingByteSource final : public ByteSource {
 public:
  explicit CountingByteSource(ByteSource& inner) : inner_(inner) {}
  std::optional<std::uint64_t> length() override { return inner_.length(); }
  std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  std::uint64_t reads = 0;
  std::uint64_t bytesRead = 0;

 private:
  ByteSource& inner_;
};

/// The first bytes of a source, at most limit of them; nothing when a read fails.
std::optional<std::vector<std::uint8_t>> readHead(ByteSource& source, std::size_t limit);
/// The first bytes of a file, at most limit of them; nothing when the file cannot be opened or
/// read.
std::optional<std::vector<std::uint8_t>> readHead(const std::filesystem::path& path,
                                                  std::size_t limit);

}  // namespace vessik
