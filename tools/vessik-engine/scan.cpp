// scan DIR: the engine's archive scan of a folder, {"files":N,"layout":"..."}, or "none" when its
// drive is not mounted or it holds no media file.

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/backup/camera/archive_scan.hpp"
#include "engine/backup/records/destination.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/core/json.hpp"
#include "engine/devices/disk_inspector.hpp"
#include "engine/vessik_engine.hpp"
#include "tools/vessik-engine/command.hpp"
#include "tools/vessik-engine/options.hpp"

namespace vessik::tool {
namespace {

int runScan(const Args& args) {
  auto options = Options::parse(args, {});
  if (!options || options->positional().size() != 1) return usageError("scan");
  std::filesystem::path folder = std::filesystem::absolute(options->positional()[0]);
  // The scan touches no journal; the engine only needs a folder name for one.
  VessikEngine engine(std::make_shared<DiskInspector>(), std::make_shared<NoEmbeddedDates>(),
                      std::filesystem::temp_directory_path());
  auto scan = engine.scanArchive(Destination{1, "scan", folder});
  std::puts(scan ? json::writeCompact(toJson(*scan)).c_str() : "none");
  return 0;
}

const bool registeredScan = registerCommand("scan", "DIR", runScan);

}  // namespace
}  // namespace vessik::tool
