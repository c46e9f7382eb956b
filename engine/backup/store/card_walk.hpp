#pragma once
// One walk over a card's visible files, one look at each.
// The card's snapshot and its listing are both made from it.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace vessik {

/// What one look at an item gives: its size and modification time.
struct FileLook {
  std::int64_t size = 0;
  struct timespec modified {};

  static FileLook of(const struct stat& st) {
    return FileLook{static_cast<std::int64_t>(st.st_size), st.st_mtim};
  }
};

/// One visible file of a walk.
struct WalkedFile {
  /// "folder/name" below the walked folder, the names as the bytes the system gives.
  std::string rel;
  /// The item's own size and time (a link's own); both zero when it cannot be read.
  FileLook own;
  /// Through links: what the copy reads. The same as own for anything but a link.
  FileLook target;
  /// A link that leads outside the walked folder (to a file or a folder): listed by its own name,
  /// never entered nor read.
  bool outside = false;
};

struct CardWalk {
  /// In plain string order: NFC forms first, the raw bytes breaking ties. Held in blocks: a card's
  /// listing grows without being copied to a larger place, nor holding two places while it does.
  std::deque<WalkedFile> files;
  /// countRegularFiles of the folder, when asked for; 0 otherwise.
  int total = 0;
};

/// The files collectRelativePaths lists under folder (names beginning with "." left out with
/// everything in them, links followed, dangling links left out, a link back to a folder on the
/// current path not entered again), each looked at once, sorted. A link whose target lies outside
/// folder is not followed: it is listed once, marked outside (a link to a folder too). With
/// countAll, total is also counted in the same walk. Never fails: a folder that cannot be listed
/// adds nothing. A large card's files are looked at by a few threads at once, all joined before
/// this returns.
CardWalk walkCard(const std::filesystem::path& folder, bool countAll);

}  // namespace vessik
