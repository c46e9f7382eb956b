/*
 * Decides from path text and the mount table whether a path lies on a drive mounted under one of a
 * set of root directories. isOnMountedDrive joins two lookups: rootHolding finds the deepest root
 * above the path, mountPointHolding the deepest mount point, and the second must be at or below
 * the first. Paths are compared as normalized text, so symbolic links are not followed. The roots
 * are fixed at construction, while the mount table is read again for each lookup that needs it.
 */
#include "engine/core/mount_roots.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/core/atomic_file.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// The lexically normal text of a path without a trailing "/" (except for "/" itself).
std::string normalText(const fs::path& path) {
  // Normalizing can leave a trailing slash: "/mnt/a/.." becomes "/mnt/", which must still compare
  // equal to "/mnt".
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string userName() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  // The account database is read once: our user does not change while we run.
  static const std::string account = [] {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? std::string(entry->pw_name) : std::string();
  }();
  return account;
}

// mountinfo writes space, tab, newline and backslash as a backslash and three octal digits.
std::string decodeOctalEscapes(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash without three octal digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      std::string_view digits = field.substr(i + 1, 3);
      bool octal = true;
      for (char c : digits) octal = octal && c >= '0' && c <= '7';
      if (octal) {
        // For "\040" this gives 0 * 64 + 4 * 8 + 0 = 32, a space.
        out.push_back(
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

}  // namespace

bool isSameOrBelow(const fs::path& path, const fs::path& parent) {
  std::string child = normalText(path);
  std::string above = normalText(parent);
  if (above.empty() || child.empty()) return false;
  if (child == above) return true;
  // "/" already ends in the separator, so the check below, which expects one right after the
  // parent's text, would reject "/mnt".
  if (above == "/") return child.front() == '/';
  // The separator check keeps "/mnt/ab" from counting as below "/mnt/a", whose text it starts
  // with.
  return child.size() > above.size() && child.compare(0, above.size(), above) == 0 &&
         child[above.size()] == '/';
}

MountRoots::MountRoots(std::vector<fs::path> roots, fs::path mountInfo)
    : mountInfo_(std::move(mountInfo)) {
  for (auto& root : roots) {
    if (!root.empty()) roots_.push_back(std::move(root));
  }
}

MountRoots MountRoots::system() {
  // Asked on every read of the run's words: made again only when the user's name changes.
  thread_local std::optional<std::pair<std::string, MountRoots>> cached;
  std::string user = userName();
  if (cached && cached->first == user) return cached->second;
  std::vector<fs::path> roots;
  // A name with a slash would add further path components, so it gets no roots of its own and only
  // the general ones remain.
  if (!user.empty() && user.find('/') == std::string::npos) {
    roots.push_back(fs::path("/media") / user);
    roots.push_back(fs::path("/run/media") / user);
  }
  roots.emplace_back("/media");
  roots.emplace_back("/mnt");
  cached.emplace(std::move(user), MountRoots(std::move(roots), "/proc/self/mountinfo"));
  return cached->second;
}

std::optional<fs::path> MountRoots::rootHolding(const fs::path& path) const {
  std::optional<fs::path> best;
  std::size_t bestLength = 0;
  for (const auto& root : roots_) {
    std::string text = normalText(root);
    // A root doesn't hold itself: "/media/ann" is held by "/media", but "/media/ann/disk" by the
    // longer "/media/ann" when both are roots.
    if (isSameOrBelow(path, root) && normalText(path) != text && text.size() >= bestLength) {
      best = fs::path(text);
      bestLength = text.size();
    }
  }
  return best;
}

std::vector<fs::path> MountRoots::parseMountInfo(std::string_view text) {
  std::vector<fs::path> points;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Fields are separated by single spaces: id, parent id, major:minor, root, mount point, ...
    std::size_t from = 0;
    // Skipping four separators leaves from at the fifth field: in "36 35 98:0 / /mnt/disk rw" that
    // is "/mnt/disk". A line with fewer fields ends with npos and is passed over.
    int field = 0;
    while (field < 4 && from != std::string_view::npos) {
      from = line.find(' ', from);
      if (from != std::string_view::npos) ++from;
      ++field;
    }
    if (from == std::string_view::npos || from >= line.size()) continue;
    std::size_t to = line.find(' ', from);
    std::string point = decodeOctalEscapes(
        line.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    if (!point.empty() && point.front() == '/') points.emplace_back(std::move(point));
  }
  return points;
}

std::vector<MountInfoEntry> MountRoots::parseMountInfoEntries(std::string_view text) {
  std::vector<MountInfoEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string_view> fields;
    // Running up to and including line.size() keeps an empty last field; the step past the end
    // then stops the loop.
    for (std::size_t from = 0; from <= line.size();) {
      std::size_t to = line.find(' ', from);
      if (to == std::string_view::npos) to = line.size();
      fields.push_back(line.substr(from, to - from));
      from = to + 1;
    }
    // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source,
    // super options.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // The number of optional fields varies, so type and source are found from the "-" and not by a
    // fixed index. Lines without the "-" or without both fields after it are dropped.
    if (fields.size() < 7 || dash + 2 >= fields.size()) continue;
    MountInfoEntry entry;
    entry.majorMinor = std::string(fields[2]);
    entry.root = decodeOctalEscapes(fields[3]);
    std::string point = decodeOctalEscapes(fields[4]);
    if (point.empty() || point.front() != '/') continue;
    entry.mountPoint = point;
    std::string_view options = fields[5];
    for (std::size_t from = 0; from <= options.size();) {
      std::size_t to = options.find(',', from);
      if (to == std::string_view::npos) to = options.size();
      if (to > from) entry.options.emplace_back(options.substr(from, to - from));
      from = to + 1;
    }
    entry.fsType = decodeOctalEscapes(fields[dash + 1]);
    entry.source = decodeOctalEscapes(fields[dash + 2]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<fs::path> MountRoots::mountPoints() const {
  auto text = readWholeFile(mountInfo_);
  // An unreadable table counts as no mounts, so isOnMountedDrive then answers false.
  if (!text) return {};
  return parseMountInfo(*text);
}

std::optional<fs::path> MountRoots::mountPointHolding(const fs::path& path) const {
  std::optional<fs::path> best;
  std::size_t bestLength = 0;
  for (const auto& point : mountPoints()) {
    std::string text = normalText(point);
    // The longest match wins because mounts nest: with "/" and "/mnt/disk" mounted, "/mnt/disk/a"
    // belongs to the latter.
    if (isSameOrBelow(path, point) && (!best || text.size() > bestLength)) {
      best = fs::path(text);
      bestLength = text.size();
    }
  }
  return best;
}

bool MountRoots::isOnMountedDrive(const fs::path& path) const {
  auto root = rootHolding(path);
  if (!root) return false;
  auto point = mountPointHolding(path);
  // With nothing mounted at "/mnt/disk", the mount point holding "/mnt/disk/a" may be "/", which
  // is not below "/mnt", so a leftover directory there doesn't pass for a drive.
  return point && isSameOrBelow(*point, *root);
}

}  // namespace vessik
