#include "engine/backup/store/card_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/backup/store/card_walk_detail.hpp"
#include "engine/core/joined_threads.hpp"
#include "engine/core/log.hpp"
#include "engine/core/resolved_path.hpp"
#include "engine/core/text.hpp"
#include "engine/core/unique_fd.hpp"

namespace fs = std::filesystem;

namespace vessik {

namespace {

// Looking at a file is one system call, most of its cost the call itself: a few threads cut a
// large card's wait, more add little.
constexpr std::size_t maxLookThreads = 4;

struct WalkedFolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const WalkedFolderId&) const = default;
};

// The size a file the listing called a plain file holds until it is looked at, telling whether
// the total counts it (a size is never negative).
constexpr std::int64_t toLookCounted = -1;
constexpr std::int64_t toLook = -2;

class CardWalker {
 public:
  CardWalker(const fs::path& root, bool countAll, const detail::CardWalkTuning& tuning)
      : root_(root), countAll_(countAll), tuning_(tuning) {}

  CardWalk walk() {
    const UniqueFd top(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0) return {};
    struct stat st {};
    if (::fstat(top.get(), &st) != 0) return {};
    ancestors_.push_back(WalkedFolderId{st.st_dev, st.st_ino});
    top_ = resolvedPathOf(top.get());
    folder(::openat(top.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "", true, countAll_);
    sortFiles();
    lookAtPlainFiles(top.get());
    return std::move(walk_);
  }

 private:
  // Lists the open folder fd (taken over): its visible files when lists, the count of every
  // non-folder entry when counts, as countRegularFiles counts them (links not descended).
  void folder(int fd, const std::string& prefix, bool lists, bool counts) {
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    struct CloseDir {
      DIR* dir;
      ~CloseDir() { ::closedir(dir); }
    } closing{dir};
    while (const dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      const bool listed = lists && name[0] != '.';
      if (!listed && !counts) continue;
      const unsigned char type = tuning_.listedTypes ? entry->d_type : std::uint8_t{DT_UNKNOWN};
      // A plain file, as the listing itself says: looked at later, all at once.
      if (type == DT_REG) {
        if (counts) ++walk_.total;
        if (listed) {
          walk_.files.push_back(WalkedFile{relative(prefix, name), {}, {}});
          walk_.files.back().own.size = counts ? toLookCounted : toLook;
        }
        continue;
      }
      if (type == DT_DIR) {
        enter(dirfd(dir), name, prefix, listed, counts);
        continue;
      }
      struct stat own {};
      if (::fstatat(dirfd(dir), name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(own.st_mode)) {
        enter(dirfd(dir), name, prefix, listed, counts);
        continue;
      }
      struct stat target = own;
      if (S_ISLNK(own.st_mode)) {
        if (::fstatat(dirfd(dir), name, &target, 0) != 0) continue;  // a dangling link
        if (listed && !leadsInside(dirfd(dir), name)) {
          if (counts && !S_ISDIR(target.st_mode)) ++walk_.total;
          walk_.files.push_back(
              WalkedFile{relative(prefix, name), FileLook::of(own), FileLook::of(target), true});
          continue;
        }
        if (S_ISDIR(target.st_mode)) {
          // A link to a folder is listed through, never counted through.
          if (listed) enter(dirfd(dir), name, prefix, true, false);
          continue;
        }
      }
      if (counts) ++walk_.total;
      if (listed) {
        walk_.files.push_back(
            WalkedFile{relative(prefix, name), FileLook::of(own), FileLook::of(target)});
      }
    }
  }

  void enter(int parent, const char* name, const std::string& prefix, bool lists, bool counts) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::string rel = relative(prefix, name);
    if (!lists) {
      folder(fd, rel, false, counts);
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return;
    }
    const WalkedFolderId id{st.st_dev, st.st_ino};
    if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
      ::close(fd);
      logf("not listing {} again: a link leads back to a folder above it", (root_ / rel).string());
      return;
    }
    ancestors_.push_back(id);
    folder(fd, rel, true, counts);
    ancestors_.pop_back();
  }

  // Whether what name in folder leads to (links followed) lies within the walked folder. A link
  // that leads elsewhere would have the card's copy hold any file of this computer.
  bool leadsInside(int folder, const char* name) const {
    const UniqueFd fd(::openat(folder, name, O_PATH | O_CLOEXEC));
    return fd.get() >= 0 && liesWithin(resolvedPathOf(fd.get()), top_);
  }

  static std::string relative(const std::string& prefix, const char* name) {
    if (prefix.empty()) return name;
    std::string rel;
    const std::string_view tail(name);
    rel.reserve(prefix.size() + 1 + tail.size());
    rel.append(prefix).append(1, '/').append(tail);
    return rel;  // returned as made: append's reference would be copied
  }

  // Looks at the plain files among files [begin, end), each by its path from the top folder (the
  // folders on the way followed, as a full path would be); returns how many counted files could
  // not be read (a file that cannot be read is not counted).
  std::size_t look(int top, std::size_t begin, std::size_t end) {
    // A handle of the thread's own: looking up one open file from several threads at once makes
    // them take turns with its count of users.
    const UniqueFd own(::openat(top, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (own.get() >= 0) top = own.get();
    std::size_t unread = 0;
    for (std::size_t i = begin; i < end; ++i) {
      WalkedFile& file = walk_.files[i];
      if (file.own.size >= 0) continue;  // looked at already, when listed
      const bool counted = file.own.size == toLookCounted;
      file.own = {};
      struct stat st {};
      if (::fstatat(top, file.rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (counted) ++unread;
        continue;
      }
      file.own = file.target = FileLook::of(st);
      // Made a link since it was listed: the copy reads what it leads to, when on the card.
      if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        file.target =
            ::fstatat(top, file.rel.c_str(), &target, 0) == 0 ? FileLook::of(target) : FileLook{};
        file.outside = !leadsInside(top, file.rel.c_str());
      }
    }
    return unread;
  }

  void lookAtPlainFiles(int top) {
    const std::size_t count = walk_.files.size();
    const std::size_t perThread = std::max<std::size_t>(tuning_.filesPerThread, 1);
    const std::size_t parts = std::clamp<std::size_t>(count / perThread, 1, maxLookThreads);
    const std::size_t share = (count + parts - 1) / parts;
    std::vector<std::size_t> unread(parts, 0);
    partsAtOnce(parts, [&](std::size_t part) {
      const std::size_t begin = std::min(count, part * share);
      unread[part] = look(top, begin, std::min(count, begin + share));
    });
    for (std::size_t n : unread) walk_.total -= static_cast<int>(n);
  }

  // Plain string order: NFC first, then bytes; the raw bytes break ties between two spellings of
  // one name so the order never depends on the listing's. A card's names are mostly plain ASCII,
  // which NFC leaves as it is: while no name changes under NFC, the order is that of the bytes.
  void sortFiles() {
    std::deque<WalkedFile>& files = walk_.files;
    std::vector<std::string> keys;  // each file's NFC form where one differs, empty otherwise
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string& rel = files[i].rel;
      if (std::all_of(rel.begin(), rel.end(), [](char c) { return (c & 0x80) == 0; })) continue;
      std::string key = nfc(rel);
      if (key == rel) continue;
      keys.resize(files.size());
      keys[i] = std::move(key);
    }
    if (keys.empty()) {
      std::sort(files.begin(), files.end(),
                [](const WalkedFile& a, const WalkedFile& b) { return a.rel < b.rel; });
      return;
    }
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto keyOf = [&](std::size_t i) -> const std::string& {
      return keys[i].empty() ? files[i].rel : keys[i];
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int byKey = keyOf(a).compare(keyOf(b));
      return byKey != 0 ? byKey < 0 : files[a].rel < files[b].rel;
    });
    keys = {};
    // Each file moved once into its place, following the cycles of the order.
    for (std::size_t start = 0; start < order.size(); ++start) {
      if (order[start] == start) continue;
      WalkedFile held = std::move(files[start]);
      std::size_t at = start;
      while (order[at] != start) {
        const std::size_t from = order[at];
        files[at] = std::move(files[from]);
        order[at] = at;
        at = from;
      }
      files[at] = std::move(held);
      order[at] = at;
    }
  }

  const fs::path& root_;
  const bool countAll_;
  const detail::CardWalkTuning tuning_;
  CardWalk walk_;
  std::vector<WalkedFolderId> ancestors_;
  std::string top_;  // the walked folder as the system resolves it
};

}  // namespace

namespace detail {

CardWalk walkCard(const fs::path& folder, bool countAll, const CardWalkTuning& tuning) {
  return CardWalker(folder, countAll, tuning).walk();
}

}  // namespace detail

CardWalk walkCard(const fs::path& folder, bool countAll) {
  return detail::walkCard(folder, countAll, detail::CardWalkTuning{});
}

}  // namespace vessik
