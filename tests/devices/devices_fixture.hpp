#pragma once
// Fixtures of the devices tests: a small JPEG tagged with exiv2, and a made-up machine (mount
// table, sysfs tree, udev properties, removable roots) over real temporary folders.

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/devices/device_sources.hpp"
#include "support/test_support.hpp"

namespace vessik::test {

/// An 8 x 8 grey baseline JPEG.
inline std::string tinyJpeg() {
  static const char bytes[] =
      "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x02\x00\x00\x01\x00\x01\x00\x00\xff\xfe\x00"
      "\x10"
      "\x4c\x61\x76\x63\x35\x39\x2e\x33\x37\x2e\x31\x30\x30\x00\xff\xdb\x00\x43\x00\x08\x3e\x3e\x49"
      "\x3e"
      "\x49\x55\x55\x55\x55\x55\x55\x64\x5d\x64\x68\x68\x68\x64\x64\x64\x64\x68\x68\x68\x70\x70\x70"
      "\x83"
      "\x83\x83\x70\x70\x70\x68\x68\x70\x70\x7c\x7c\x83\x83\x8f\x93\x8f\x87\x87\x83\x87\x93\x93\x9b"
      "\x9b"
      "\x9b\xba\xba\xb2\xb2\xd9\xd9\xe0\xff\xff\xff\xff\xc4\x00\x4a\x00\x01\x00\x00\x00\x00\x00\x00"
      "\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00"
      "\x00\x00\x00\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x11\x01"
      "\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xc0\x00\x11\x08\x00\x08\x00"
      "\x08"
      "\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f"
      "\x00"
      "\x00\x0f\xff\xd9";
  return std::string(bytes, sizeof(bytes) - 1);
}

struct PhotoTags {
  PhotoTags(std::map<std::string, std::string> exif = {},
            std::map<std::string, std::string> xmp = {},
            std::map<std::string, std::uint16_t> numbers = {})
      : exif(std::move(exif)), xmp(std::move(xmp)), numbers(std::move(numbers)) {}
  std::map<std::string, std::string> exif;  // ASCII values by key
  std::map<std::string, std::string> xmp;
  std::map<std::string, std::uint16_t> numbers;  // written as unsigned shorts, not text
};

/// Writes a JPEG at path carrying the given tags.
inline void writeTaggedJpeg(const std::filesystem::path& path, const PhotoTags& tags) {
  writeFile(path, tinyJpeg());
  auto image = Exiv2::ImageFactory::open(path.string());
  image->readMetadata();
  Exiv2::ExifData exif;
  for (const auto& [key, value] : tags.exif) exif[key] = value;
  for (const auto& [key, value] : tags.numbers) exif[key] = value;
  Exiv2::XmpData xmp;
  for (const auto& [key, value] : tags.xmp) xmp[key] = value;
  image->setExifData(exif);
  image->setXmpData(xmp);
  image->writeMetadata();
}

/// A made-up machine: mount points are real folders under root()/"mnt".
class FakeMachine {
 public:
  explicit FakeMachine(const std::filesystem::path& root) : root_(root) {
    std::filesystem::create_directories(root_ / "sys" / "class" / "block");
    std::filesystem::create_directories(root_ / "media");
    sources.mountInfo = root_ / "mountinfo";
    sources.sysfs = root_ / "sys";
    sources.udevFixture.emplace();
    sources.roots = std::vector<std::filesystem::path>{root_ / "media"};
    writeFile(sources.mountInfo, "");
  }

  std::filesystem::path root() const { return root_; }
  /// A folder under the removable root.
  std::filesystem::path media(const std::string& name) const { return root_ / "media" / name; }

  /// Adds a mount line; makes the mount point folder.
  void mount(const std::filesystem::path& point, const std::string& source,
             const std::string& type = "vfat", const std::string& options = "rw",
             const std::string& fsRoot = "/") {
    std::filesystem::create_directories(point);
    lines_ += std::to_string(100 + count_) + " 1 8:" + std::to_string(count_) + " " + fsRoot + " " +
              escaped(point.string()) + " " + options + " shared:1 - " + type + " " + source +
              " rw\n";
    ++count_;
    writeFile(sources.mountInfo, lines_);
  }

  /// A disk in sysfs at devices/<bus path>/block/<disk> with partitions; removable as given.
  void disk(const std::string& busPath, const std::string& name,
            const std::vector<std::string>& partitions, bool removable) {
    auto folder = root_ / "sys" / "devices" / busPath / "block" / name;
    std::filesystem::create_directories(folder);
    writeFile(folder / "removable", removable ? "1\n" : "0\n");
    link(name, folder);
    for (const auto& p : partitions) {
      std::filesystem::create_directories(folder / p);
      writeFile(folder / p / "partition", "1\n");
      link(p, folder / p);
    }
  }

  /// A virtual block device (dm, md) whose slaves are the given devices.
  void virtualDevice(const std::string& name, const std::vector<std::string>& slaves) {
    auto folder = root_ / "sys" / "devices" / "virtual" / "block" / name;
    std::filesystem::create_directories(folder / "slaves");
    writeFile(folder / "removable", "0\n");
    for (const auto& s : slaves)
      std::filesystem::create_directory_symlink(
          std::filesystem::canonical(root_ / "sys" / "class" / "block" / s), folder / "slaves" / s);
    link(name, folder);
  }

  void udev(const std::string& device, DeviceProperties properties) {
    (*sources.udevFixture)[device] = std::move(properties);
  }

  DeviceSources sources;

 private:
  void link(const std::string& name, const std::filesystem::path& target) {
    std::filesystem::create_directory_symlink(target, root_ / "sys" / "class" / "block" / name);
  }
  static std::string escaped(const std::string& path) {
    std::string out;
    for (char c : path) out += c == ' ' ? std::string("\\040") : std::string(1, c);
    return out;
  }

  std::filesystem::path root_;
  std::string lines_;
  int count_ = 0;
};

}  // namespace vessik::test
