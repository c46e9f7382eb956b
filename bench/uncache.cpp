// vessik-bench-uncache PATH...: drops the page cache of every regular file under the given paths
// (folders recursively, symbolic links inside them not followed), so the read that follows comes
// from the drive. It does not sync: the caller syncs what it wrote first, as dirty pages stay.
// Exit status: 0 when every file was dropped, 1 when a path or file could not be opened or
// dropped (each one is reported), 2 on bad use.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void report(const fs::path& path, const std::error_code& error) {
  std::cerr << "vessik-bench-uncache: " << path.string() << ": " << error.message() << '\n';
}

bool uncacheFile(const fs::path& file) {
  // O_NONBLOCK: a file swapped for a FIFO after the type check must not hang the benchmark.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    report(file, std::error_code(errno, std::generic_category()));
    return false;
  }
  const int rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  if (rc != 0) {
    report(file, std::error_code(rc, std::generic_category()));
    return false;
  }
  return true;
}

// Returns false when anything under `path` could not be dropped; goes on with the rest.
bool uncache(const fs::path& path, const fs::file_status& status) {
  if (fs::is_regular_file(status)) return uncacheFile(path);
  // Links, devices, sockets and FIFOs hold no copied bytes.
  if (!fs::is_directory(status)) return true;
  std::error_code error;
  fs::directory_iterator it(path, error);
  bool ok = true;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    const fs::file_status entryStatus = it->symlink_status(statusError);
    if (statusError) {
      report(it->path(), statusError);
      ok = false;
      continue;
    }
    ok = uncache(it->path(), entryStatus) && ok;
  }
  if (error) {
    report(path, error);
    return false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: vessik-bench-uncache PATH...\n";
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with('-')) {
      std::cerr << "vessik-bench-uncache: unknown option " << argv[i]
                << " (a path that begins with - can be given as ./" << argv[i] << ")\n"
                << "usage: vessik-bench-uncache PATH...\n";
      return 2;
    }
  }
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const fs::path path(argv[i]);
    std::error_code error;
    // A path named on the command line is followed when it is a link, as find -H does.
    const fs::file_status status = fs::status(path, error);
    if (error) {
      report(path, error);
      ok = false;
      continue;
    }
    ok = uncache(path, status) && ok;
  }
  return ok ? 0 : 1;
}
