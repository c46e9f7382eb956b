// scan DIR: the archive scan of a folder, {"files":N,"layout":"..."}, or "none" when the folder is
// not there or holds no media file.

#include <cstdio>
#include <filesystem>

#include "engine/backup/archive_scan.hpp"
#include "engine/core/json.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {
namespace {

int runScan(const Args& args) {
  if (args.size() != 1) return usageError("scan");
  std::error_code ec;
  int files = std::filesystem::is_directory(args[0], ec) ? ArchiveScan::countMedia(args[0]) : 0;
  if (files == 0) {
    std::puts("none");
    return 0;
  }
  ArchiveScan scan{files, ArchiveScan::detectLayout(args[0])};
  std::puts(json::writeCompact(toJson(scan)).c_str());
  return 0;
}

const bool registered = registerCommand("scan", "DIR", runScan);

}  // namespace
}  // namespace vessik::tool
