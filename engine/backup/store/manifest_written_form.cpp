// The writer's own manifest form scanned fast, for whole entries or only their keys.
// The bytes are matched against the form the writer makes, with no JSON parser, in one pass or in
// parts at once. Any other text reads as "not that form" and is left to the parser.

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup/store/manifest.hpp"
#include "engine/backup/store/manifest_reader.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/joined_threads.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace {

/// A string of the writer's form with its escapes (those the writer makes) undone.
void unescapeInto(std::string_view raw, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The bytes up to the next escape at once: every path holds a few ("\/"), seldom more.
    const std::size_t escape = std::min(raw.find('\\', i), raw.size());
    out.append(raw.substr(i, escape - i));
    if ((i = escape) == raw.size()) break;
    switch (raw[++i]) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        out += raw[i];
        break;  // '"', '\\' or '/'
    }
  }
}

/// Whether one of the eight bytes is '"', '\\', a control byte or beyond ASCII: where a run of a
/// string's plain bytes may stop.
bool mayStopIn(std::uint64_t eight) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  // Below 0x20 borrows into the byte's high bit; beyond ASCII has it already. No byte from 0x20
  // to 0x7f sets it, so a set bit means such a byte is there.
  const std::uint64_t controlOrWide = ((eight - ones * 0x20) | eight) & highs;
  const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  return (controlOrWide | hasZero(eight ^ (ones * '"')) | hasZero(eight ^ (ones * '\\'))) != 0;
}

/// The first byte from at on that ends a string's run of plain bytes ('"', '\\' or a control
/// byte), or end; wide is set when a byte beyond ASCII was passed. Names and paths are mostly
/// ASCII: eight such bytes are passed at a time.
const char* plainEnd(const char* at, const char* end, bool& wide) {
  for (; end - at >= 8; at += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, at, 8);
    if (mayStopIn(eight)) break;
  }
  for (; at < end && *at != '"' && *at != '\\' && static_cast<unsigned char>(*at) >= 0x20; ++at) {
    wide = wide || static_cast<unsigned char>(*at) >= 0x80;
  }
  return at;
}

// The writer's form, scanned a chunk at a time; false from any step means "not that form".
class WrittenForm {
 public:
  /// Reads the file from offset from on.
  explicit WrittenForm(int fd, off_t from = 0)
      : fd_(fd), dropped_(static_cast<std::size_t>(from)) {}

  bool failed() const { return failed_; }

  // Makes sure n bytes lie ahead, unless the file ends first. Asked before each piece of every
  // entry: only a piece that runs past the bytes read calls out.
  bool ahead(std::size_t n) { return text_.size() - at_ >= n || readAhead(n); }

  // Inlined where each literal is known, so that its bytes are compared in place.
  [[gnu::always_inline]] bool literal(std::string_view expected) {
    if (!peek(expected)) return false;
    at_ += expected.size();
    return true;
  }

  [[gnu::always_inline]] bool peek(std::string_view expected) {
    return ahead(expected.size()) &&
           std::memcmp(text_.data() + at_, expected.data(), expected.size()) == 0;
  }

  // A string left as it stands in the text: raw views the bytes between the quotes (valid until
  // the next step), escaped says whether it holds an escape.
  bool rawString(std::string_view& raw, bool& escaped) {
    if (!literal("\"")) return false;
    escaped = false;
    bool wide = false;
    std::size_t n = 0;  // bytes of the string seen, from at_
    for (;;) {
      if (!ahead(n + 1)) return false;
      const char* from = text_.data() + at_;
      const char* end = text_.data() + text_.size();
      const char* to = plainEnd(from + n, end, wide);
      n = static_cast<std::size_t>(to - from);
      if (to == end) continue;
      if (*to == '"') break;
      if (*to != '\\' || !ahead(n + 2)) return false;
      switch (text_[at_ + n + 1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        default:
          return false;
      }
      escaped = true;
      n += 2;
    }
    raw = text_.substr(at_, n);
    at_ += n + 1;
    // The writer's escapes stand for ASCII bytes only: the text is UTF-8 when its raw form is,
    // as plain ASCII always is.
    return !wide || isValidUtf8(raw);
  }

  // A string with the escapes the writer makes; \u escapes are left to the parser.
  bool string(std::string& out) {
    std::string_view raw;
    bool escaped = false;
    if (!rawString(raw, escaped)) return false;
    if (escaped) {
      unescapeInto(raw, out);
    } else {
      out.assign(raw);
    }
    return true;
  }

  // Sets the scan at offset of the file (a place it has read or will read).
  void seek(off_t offset) {
    const auto to = static_cast<std::size_t>(offset);
    if (to >= dropped_ && to <= dropped_ + text_.size()) {
      at_ = to - dropped_;
      return;
    }
    text_ = {};
    at_ = 0;
    dropped_ = to;
    ended_ = false;
  }

  // A JSON integer of at most 18 digits.
  bool integer(std::int64_t& out) {
    bool negative = false;
    if (peek("-")) {
      negative = true;
      ++at_;
    }
    int digits = 0;
    std::int64_t value = 0;
    while (ahead(1) && text_[at_] >= '0' && text_[at_] <= '9') {
      if (digits > 0 && value == 0) return false;  // a leading zero
      if (++digits > 18) return false;
      value = value * 10 + (text_[at_] - '0');
      ++at_;
    }
    if (digits == 0) return false;
    out = negative ? -value : value;
    return true;
  }

  bool atEnd() { return !ahead(1); }

  /// Where the scan stands in the file.
  off_t offset() const { return static_cast<off_t>(dropped_ + at_); }

 private:
  void more() {
    // Small enough that its pages are made once and stay warm in the processor's cache: a large
    // manifest passes through it many times over, on several threads at once when in parts.
    constexpr std::size_t chunk = 1 << 16;
    // What lies ahead moves to the front; the buffer grows only for a text longer than a chunk.
    const std::size_t kept = text_.size() - at_;
    if (at_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + at_, kept);
      dropped_ += at_;
      at_ = 0;
    }
    if (buffer_.size() < kept + chunk) buffer_.resize(kept + chunk);
    // At the file's own offsets: parts of one file are scanned through one handle at once.
    ssize_t n;
    do
      n = ::pread(fd_, buffer_.data() + kept, buffer_.size() - kept,
                  static_cast<off_t>(dropped_ + kept));
    while (n < 0 && errno == EINTR);
    if (n < 0) failed_ = true;
    if (n <= 0) ended_ = true;
    text_ =
        std::string_view(buffer_.data(), kept + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  }

  [[gnu::noinline]] bool readAhead(std::size_t n) {
    while (text_.size() - at_ < n) {
      if (ended_) return false;
      more();
    }
    return true;
  }

  int fd_;
  std::vector<char> buffer_;
  std::string_view text_;  // the bytes read and not let go, in buffer_
  std::size_t at_ = 0;
  std::size_t dropped_ = 0;  // the file's offset of text_
  bool ended_ = false;
  bool failed_ = false;
};

bool writtenEntry(WrittenForm& form, ManifestEntry& entry, std::string& date) {
  if (!form.literal("\n      \"camera\" : ") || !form.string(entry.camera)) return false;
  if (!form.literal(",\n      \"captureDate\" : ") || !form.string(date)) return false;
  const auto captured = parseIso8601(date);
  if (!captured) return false;
  entry.captureDate = *captured;
  entry.fingerprint.reset();
  if (form.peek(",\n      \"f")) {
    std::string fingerprint;
    if (!form.literal(",\n      \"fingerprint\" : ") || !form.string(fingerprint)) return false;
    entry.fingerprint = std::move(fingerprint);
  }
  return form.literal(",\n      \"originalName\" : ") && form.string(entry.originalName) &&
         form.literal(",\n      \"path\" : ") && form.string(entry.path) &&
         form.literal(",\n      \"runId\" : ") && form.string(entry.runId) &&
         form.literal(",\n      \"sha256\" : ") && form.string(entry.sha256) &&
         form.literal(",\n      \"size\" : ") && form.integer(entry.size) &&
         form.literal("\n    }");
}

/// The text of a string read raw, its escapes undone in scratch when it has any.
std::string_view unescaped(std::string_view raw, bool escaped, std::string& scratch) {
  if (!escaped) return raw;
  unescapeInto(raw, scratch);
  return scratch;
}

/// keyHash's two halves joined.
std::uint64_t joinedKeyHash(std::size_t pathHash, std::size_t shaHash) {
  return pathHash ^ (shaHash * 0x9E3779B97F4A7C15ull);
}

/// An entry as writtenEntry reads it, keeping only its key's hash: the same bytes pass and fail.
class WrittenKeyReader {
 public:
  bool read(WrittenForm& form, WrittenKey& key) {
    const std::hash<std::string_view> hash;
    std::string_view raw;
    bool escaped = false;
    if (!form.literal("\n      \"camera\" : ") || !form.rawString(raw, escaped)) return false;
    if (!form.literal(",\n      \"captureDate\" : ") || !form.rawString(raw, escaped)) return false;
    if (!parseIso8601(unescaped(raw, escaped, scratch_))) return false;
    if (form.peek(",\n      \"f")) {
      if (!form.literal(",\n      \"fingerprint\" : ") || !form.rawString(raw, escaped))
        return false;
    }
    if (!form.literal(",\n      \"originalName\" : ") || !form.rawString(raw, escaped) ||
        !form.literal(",\n      \"path\" : ") || !form.rawString(raw, escaped)) {
      return false;
    }
    const std::size_t pathHash = hash(unescaped(raw, escaped, scratch_));
    if (!form.literal(",\n      \"runId\" : ") || !form.rawString(raw, escaped) ||
        !form.literal(",\n      \"sha256\" : ") || !form.rawString(raw, escaped)) {
      return false;
    }
    key.keyHash = joinedKeyHash(pathHash, hash(unescaped(raw, escaped, scratch_)));
    return form.literal(",\n      \"size\" : ") && form.integer(key.size) &&
           form.literal("\n    }");
  }

 private:
  std::string scratch_;
};

/// How a scan of the writer's form from one place ended.
struct WrittenScanEnd {
  bool stopped = false;  // an entry ended at the place asked: the scan goes on in the next part
  std::optional<int> version;
  WrittenBreak whole;
  bool readFailed = false;
};

/// The writer's form scanned from offset from, readEntry(form, at) reading each entry from just
/// after its opening brace, at being the entry's offset in the file. From the file's start
/// (atStart) or else from an entry's separator, read as the whole file's scan reads it after the
/// entry that ends there. Stops once an entry ends at until.
template <typename ReadEntry>
WrittenScanEnd scanWrittenForm(int fd, off_t from, bool atStart, std::optional<off_t> until,
                               const ReadEntry& readEntry) {
  WrittenForm form(fd, from);
  WrittenScanEnd end;
  end.whole.after = atStart ? 0 : from;  // else the end of the entry before
  const auto result = [&](std::optional<int> version) {
    end.readFailed = form.failed();
    end.version = form.failed() ? std::nullopt : version;
    return end;
  };
  if (atStart && !form.literal(manifestText::head)) return result(std::nullopt);
  if (!atStart || !form.literal(manifestText::noEntries)) {
    if (atStart && !form.literal("[")) return result(std::nullopt);
    for (bool first = atStart;; first = false) {
      if (!form.literal(first ? "\n    {" : ",\n    {")) return result(std::nullopt);
      if (!readEntry(form, form.offset())) return result(std::nullopt);
      ++end.whole.entries;
      end.whole.after = form.offset();
      if (end.whole.after == until) {
        end.stopped = true;
        return result(std::nullopt);
      }
      if (form.peek(manifestText::entriesEnd)) break;
    }
    if (!form.literal(manifestText::entriesEnd)) return result(std::nullopt);
  }
  std::int64_t version = 0;
  if (!form.literal(",\n  \"version\" : ") || !form.integer(version) || !form.literal("\n}") ||
      !form.atEnd() || version < std::numeric_limits<int>::min() ||
      version > std::numeric_limits<int>::max()) {
    return result(std::nullopt);
  }
  return result(static_cast<int>(version));
}

/// The whole file's scan, its answers set as readWrittenForm's.
template <typename ReadEntry>
std::optional<int> scanWrittenFile(int fd, const ReadEntry& readEntry, bool& readFailed,
                                   WrittenBreak* broke) {
  const WrittenScanEnd end = scanWrittenForm(fd, 0, true, std::nullopt, readEntry);
  readFailed = end.readFailed;
  if (broke) *broke = end.whole;
  return end.version;
}

/// Where the parts of a scan in parts start: for each cut, the first entry separator (",\n    {",
/// which the writer's form holds nowhere else: its strings hold no line break) within a read
/// after it, ascending; a cut with none there is left out. None when the file's bytes there are
/// not in memory: a file read from its drive is read through once, the drive's own pace, and not
/// at several places at once.
std::vector<off_t> partStarts(int fd, std::span<const off_t> cuts) {
  constexpr std::string_view separator = ",\n    {";
  std::vector<off_t> starts;
  std::string window(1 << 16, '\0');
  for (const off_t cut : cuts) {
    const off_t from = std::max(cut, starts.empty() ? off_t{1} : starts.back() + 1);
    iovec into{window.data(), window.size()};
    ssize_t n;
    do n = ::preadv2(fd, &into, 1, from, RWF_NOWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) return {};
    // A file system that cannot tell (a memory one among them) is read as it comes.
    if (n < 0 && errno == EOPNOTSUPP) {
      do n = ::pread(fd, window.data(), window.size(), from);
      while (n < 0 && errno == EINTR);
    }
    if (n <= 0) continue;  // the one scan meets a failed read itself, if it reads there
    const std::size_t at =
        std::string_view(window.data(), static_cast<std::size_t>(n)).find(separator);
    if (at != std::string_view::npos) starts.push_back(from + static_cast<off_t>(at));
  }
  return starts;
}

}  // namespace

std::optional<int> readWrittenForm(int fd, const ManifestSink& sink, bool& readFailed,
                                   WrittenBreak* broke) {
  ManifestEntry entry;
  std::string date;
  return scanWrittenFile(
      fd,
      [&](WrittenForm& form, off_t) {
        if (!writtenEntry(form, entry, date)) return false;
        sink.entry(std::move(entry));
        entry = ManifestEntry{};
        return true;
      },
      readFailed, broke);
}

std::optional<int> readWrittenKeys(int fd, const std::function<void(const WrittenKey&)>& each,
                                   bool& readFailed, WrittenBreak* broke) {
  WrittenKeyReader reader;
  WrittenKey key;
  return scanWrittenFile(
      fd,
      [&](WrittenForm& form, off_t at) {
        if (!reader.read(form, key)) return false;
        key.at = at;
        each(key);
        return true;
      },
      readFailed, broke);
}

void WrittenKeys::reserveFor(std::size_t fileBytes) {
  // An entry of the writer's form takes 183 bytes at least (every text empty); room is made for
  // entries a little smaller, so that no file's keys ever outgrow it.
  constexpr std::size_t leastEntryBytes = 160;
  const std::size_t most = fileBytes / leastEntryBytes + 1;
  sizes.reserve(most);
  hashes.reserve(most);
  offsets.reserve(most);
}

std::optional<int> readWrittenKeysInParts(int fd, std::span<const off_t> cuts,
                                          std::vector<WrittenKeys>& parts, bool& readFailed,
                                          WrittenBreak* broke) {
  const std::vector<off_t> starts = partStarts(fd, cuts);
  struct stat st {};
  const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
  parts.assign(starts.size() + 1, WrittenKeys{});
  std::vector<WrittenScanEnd> ends(parts.size());
  std::vector<std::exception_ptr> errors(parts.size());
  const auto scan = [&](std::size_t k) {
    try {
      const off_t from = k == 0 ? 0 : starts[k - 1];
      const std::optional<off_t> until =
          k < starts.size() ? std::optional<off_t>(starts[k]) : std::nullopt;
      parts[k].reserveFor(
          static_cast<std::size_t>(std::max<off_t>(until.value_or(size) - from, 0)));
      WrittenKeyReader reader;
      WrittenKey key;
      ends[k] = scanWrittenForm(fd, from, k == 0, until, [&](WrittenForm& form, off_t at) {
        if (!reader.read(form, key)) return false;
        key.at = at;
        parts[k].add(key);
        return true;
      });
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  partsAtOnce(parts.size(), scan);
  // The parts in order, as far as the one scan goes: it goes on into the next part only where
  // this one stopped at the next one's first entry.
  WrittenBreak whole;
  readFailed = false;
  std::size_t last = 0;
  for (;; ++last) {
    if (errors[last]) std::rethrow_exception(errors[last]);
    whole.entries += ends[last].whole.entries;
    whole.after = ends[last].whole.after;
    readFailed = readFailed || ends[last].readFailed;
    if (!ends[last].stopped) break;
  }
  parts.resize(last + 1);
  if (broke) *broke = whole;
  return readFailed ? std::nullopt : ends[last].version;
}

std::uint64_t keyHash(std::string_view path, std::string_view sha) {
  const std::hash<std::string_view> hash;
  return joinedKeyHash(hash(path), hash(sha));
}

bool readWrittenEntriesAt(int fd, std::span<const off_t> offsets, const ManifestSink& sink) {
  WrittenForm form(fd);
  ManifestEntry entry;
  std::string date;
  for (const off_t at : offsets) {
    form.seek(at);
    if (form.failed() || !writtenEntry(form, entry, date)) return false;
    sink.entry(std::move(entry));
    entry = ManifestEntry{};
  }
  return !form.failed();
}

bool holdsEntryEnd(int fd, off_t from, bool& readFailed) {
  // Each entry of the writer's form ends so, and nothing else in it does.
  constexpr std::string_view mark = "\n    }";
  std::string text(1 << 16, '\0');
  std::size_t kept = 0;  // the last bytes of the chunk before, which a mark may start in
  for (off_t at = from;;) {
    ssize_t n = ::pread(fd, text.data() + kept, text.size() - kept, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed = true;
    if (n <= 0) return false;
    at += n;
    const std::string_view seen(text.data(), kept + static_cast<std::size_t>(n));
    if (seen.find(mark) != std::string_view::npos) return true;
    kept = std::min(seen.size(), mark.size() - 1);
    std::memmove(text.data(), seen.data() + seen.size() - kept, kept);
  }
}

}  // namespace vessik
