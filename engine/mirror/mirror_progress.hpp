#pragma once
// One progress report of a drive comparison. Not stored.

#include <cstdint>
#include <string>

namespace vessik {

struct MirrorProgress {
  std::string label;             // the drive whose files are being read
  std::int64_t bytesRead = 0;    // both drives together
  std::int64_t bytesToRead = 0;  // all the comparison expects to count
  int filesRead = 0;             // files dealt with so far, both drives together
  int filesToRead = 0;

  bool operator==(const MirrorProgress&) const = default;
};

}  // namespace vessik
