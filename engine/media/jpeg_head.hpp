#pragma once
// The head of a JPEG: its bytes from the start through the first scan's marker. Every metadata
// segment (Exif, XMP, ICC, comments) comes before the scan, so a reader of metadata given the head
// answers as it would given the whole file, without reading the picture's bytes.

#include <cstddef>
#include <string>

namespace vessik::media {

enum class JpegHead {
  read,      // bytes hold the head (or the whole file, when it ends before a scan)
  notJpeg,   // the file does not start as a JPEG
  readFile,  // more than bound bytes before the scan, a segment too short or a failed read:
             // only the whole file answers as the file does
};

/// Reads the head of the JPEG open at fd (a regular file, read from offset 0 with pread) into
/// bytes, replacing what they held and keeping their room. The head ends two bytes past the
/// start-of-scan (or end-of-image) marker where the file has them. Never throws but for memory.
JpegHead readJpegHead(int fd, std::string& bytes, std::size_t bound = std::size_t{4} << 20);

}  // namespace vessik::media
