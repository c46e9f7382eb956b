#include "share_save.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/core/log.hpp"

namespace fs = std::filesystem;

namespace vessik::app {
namespace {

// Closes its descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string reason(int error) { return std::generic_category().message(error); }

bool writeAll(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The copy itself; 0, or the errno that stopped it (the temporary is then gone).
int copyThroughTemporary(const fs::path& source, const fs::path& target) {
  Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return errno;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern =
      (folder / fmt::format(".{}.tmp-XXXXXX", target.filename().string())).string();
  Fd out{::mkostemp(pattern.data(), O_CLOEXEC)};
  if (out.fd < 0) return errno;
  const fs::path temporary = pattern;
  auto failed = [&] {
    const int error = errno;
    ::unlink(temporary.c_str());
    return error;
  };
  ::fchmod(out.fd, 0644);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed();
    if (n == 0) break;
    if (!writeAll(out.fd, buffer, static_cast<std::size_t>(n))) return failed();
  }
  // Synced before the rename: the name never holds half a file, and the old file stays until
  // the whole copy is on the disk.
  if (::fsync(out.fd) != 0) return failed();
  const int closing = out.fd;
  out.fd = -1;
  if (::close(closing) != 0) return failed();
  if (::rename(temporary.c_str(), target.c_str()) != 0) return failed();
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return 0;
}

}  // namespace

QString sharedFolderPath(SharedFolder folder) {
  return QStandardPaths::standardLocations(folder == SharedFolder::movies
                                               ? QStandardPaths::MoviesLocation
                                               : QStandardPaths::PicturesLocation)
      .value(0);
}

QString saveFilterFor(const QString& fileName) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return {};
  return type.filterString();
}

std::optional<fs::path> saveShareFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  if (fs::equivalent(source, target, error)) return target;
  if (const int failure = copyThroughTemporary(source, target); failure != 0) {
    logLine("could not save " + source.filename().string() + ": " + reason(failure));
    return std::nullopt;
  }
  return target;
}

}  // namespace vessik::app
