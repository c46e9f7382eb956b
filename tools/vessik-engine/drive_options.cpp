/*
 * Turns command-line text into what the two-drive commands run on: numbered destinations, a
 * journal path, a chunk size and an engine, plus the JSON line that reports a result. The journal
 * path has to be settled first, because the engine takes it when it is constructed. A bad chunk
 * size is reported by an exception, so commands call these functions inside their try block.
 */
#include "tools/vessik-engine/drive_options.hpp"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace fs = std::filesystem;

namespace vessik::tool {

namespace {

fs::path homeFolder() {
  // An empty HOME counts as unset. The account's entry in the user database comes next, and the
  // temporary folder is the last resort, so some path is found even for a user without an entry.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return fs::temp_directory_path();
}

}  // namespace

Destination driveArgument(int copy, const std::string& folder) {
  const fs::path url = absoluteArgument(folder);
  std::string label = url.filename().string();
  // The root folder has no last component, so its whole path becomes the label: "/media/A" is
  // labelled "A", and "/" is labelled "/".
  return Destination{copy, label.empty() ? url.string() : label, url};
}

fs::path journalFolder(const Options& options) {
  if (auto journal = options.value("journal")) return absoluteArgument(*journal);
  // The XDG rule: a relative XDG_STATE_HOME is invalid and ignored.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    return fs::path(state) / "vessik" / "Journal";
  }
  return homeFolder() / ".local" / "state" / "vessik" / "Journal";
}

std::int64_t chunkSize(const Options& options) {
  auto text = options.value("chunk");
  if (!text) return 8 * 1024 * 1024;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // All three tests are needed: the first catches text that is no number or overflows 64 bits, the
  // second catches leftovers such as the "k" in "64k", where parsing stops after 64, and the third
  // refuses zero and negative sizes.
  if (error != std::errc() || end != text->data() + text->size() || value < 1) {
    throw std::invalid_argument("--chunk needs a number of bytes, not \"" + *text + "\"");
  }
  return value;
}

std::shared_ptr<VessikEngine> driveEngine(const fs::path& journal) {
  return std::make_shared<VessikEngine>(std::make_shared<DiskInspector>(),
                                        std::make_shared<NoEmbeddedDates>(), journal);
}

void printResult(const json::Value& value) {
  std::string line = json::writeCompact(value);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Output to a pipe is normally held back in a buffer; flushing lets a reading program see the
  // line at once.
  std::fflush(stdout);
}

}  // namespace vessik::tool
