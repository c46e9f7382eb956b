#pragma once
// The manifest's file form read entry by entry: by the parser, or scanned in the writer's form.
// Internal to the engine.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup/store/manifest.hpp"

namespace vessik {

/// The pieces of the file form (encodeManifest): head, then "[" and each entry
/// (appendEncodedEntry), then entriesEnd, or noEntries; then tail.
namespace manifestText {
inline constexpr std::string_view head = "{\n  \"entries\" : ";
inline constexpr std::string_view noEntries = "[]";
inline constexpr std::string_view entriesEnd = "\n  ]";
std::string tail(int version);
}  // namespace manifestText

/// Appends one entry of the file form: its separator ("\n    " first, else ",\n    ") and object.
/// Throws json::JsonError for text that is not valid UTF-8.
void appendEncodedEntry(std::string& out, const ManifestEntry& entry, bool first);

/// Where readManifestEntries hands what it reads: each entry in order, and restart when the
/// entries given so far no longer count (the file names "entries" again).
struct ManifestSink {
  std::function<void(ManifestEntry&&)> entry;
  std::function<void()> restart;
};

/// Reads the file form with the rules of decodeManifest, handing the entries to sink instead of
/// collecting them; returns the version. Throws json::DecodeError when the text is not a manifest
/// (sink may have been given entries before the fault).
int readManifestEntries(std::string_view text, const ManifestSink& sink);

/// A file's bytes one by one, read in chunks of 1 MiB, for the parser.
class FileChars {
 public:
  /// failed: the file could not even be set at its start (nothing is read then).
  explicit FileChars(int fd, bool failed = false) : fd_(fd), buffer_(1 << 20), failed_(failed) {
    if (!failed_) fill();
  }

  /// An input iterator over the chars; a default-made one is the end.
  struct Iterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    FileChars* chars = nullptr;

    const char& operator*() const { return chars->buffer_[chars->at_]; }
    Iterator& operator++() {
      if (++chars->at_ == chars->end_) chars->fill();
      return *this;
    }
    bool operator==(const Iterator& other) const { return atEnd() == other.atEnd(); }
    bool atEnd() const { return !chars || chars->at_ >= chars->end_; }
  };

  /// A read failed: the chars seen are not the whole file.
  bool failed() const { return failed_; }

 private:
  void fill();

  int fd_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
};

/// How far a file of the writer's form reads: its whole entries, and the offset just past the last
/// one's "}" (0 with none).
struct WrittenBreak {
  std::size_t entries = 0;
  off_t after = 0;
};

/// The file form exactly as encodeManifest writes it, read from fd (from its start) a chunk at a
/// time, without a general parser: every entry handed to sink, and the version. nullopt as
/// soon as the text departs from that form (another writer's layout, an escape other than the
/// writer's own, a string that is not UTF-8, a date that does not read, an end cut short),
/// possibly after some entries, which broke then counts: the caller reads the file again with
/// readManifestEntries, which judges it. readFailed: set when a read fails (the result is then
/// nullopt).
std::optional<int> readWrittenForm(int fd, const ManifestSink& sink, bool& readFailed,
                                   WrittenBreak* broke = nullptr);

/// The hash an entry's key (its path and hash) is known by where its texts are not held.
std::uint64_t keyHash(std::string_view path, std::string_view sha);

/// What readWrittenKeys gives of an entry: its size, its key's hash, and where it starts in the
/// file (just after its opening brace), to be read whole from there again.
struct WrittenKey {
  std::int64_t size = 0;
  std::uint64_t keyHash = 0;
  off_t at = 0;
};

/// readWrittenForm's scan, with its answers and failures, giving each entry's key instead of the
/// entry: its texts are checked, not copied.
std::optional<int> readWrittenKeys(int fd, const std::function<void(const WrittenKey&)>& each,
                                   bool& readFailed, WrittenBreak* broke = nullptr);

/// Entries' keys as readWrittenKeys gives them, held in arrays of their own.
struct WrittenKeys {
  std::vector<std::int64_t> sizes;
  std::vector<std::uint64_t> hashes;
  std::vector<off_t> offsets;

  std::size_t count() const { return sizes.size(); }
  /// Room for every entry that many bytes of the file can hold, made once: an array that grew
  /// would be copied into pages made anew, and each page made costs far more than the entries
  /// written into it. Room never written is address space only, no memory.
  void reserveFor(std::size_t fileBytes);
  void add(const WrittenKey& key) {
    sizes.push_back(key.size);
    hashes.push_back(key.keyHash);
    offsets.push_back(key.at);
  }
};

/// readWrittenKeys's answers, version, break and read failure for the file, its keys in parts:
/// the file cut at the first entry start found just after each of cuts (ascending offsets; a cut
/// with none near it is left out), each part scanned on a thread of its own (on the caller when a
/// thread is refused) and the parts joined in order, each going on only where the one before
/// stopped at its first entry. parts: the keys part by part, their entries in file order.
std::optional<int> readWrittenKeysInParts(int fd, std::span<const off_t> cuts,
                                          std::vector<WrittenKeys>& parts, bool& readFailed,
                                          WrittenBreak* broke = nullptr);

/// Reads the entries of the writer's form that start at offsets (ascending, as readWrittenKeys
/// gave them) and hands them to sink. false when one does not read there or a read fails.
bool readWrittenEntriesAt(int fd, std::span<const off_t> offsets, const ManifestSink& sink);

/// Whether the file's bytes from offset from on hold the end of an entry of the writer's form.
/// readFailed: set when a read fails (the answer is then false).
bool holdsEntryEnd(int fd, off_t from, bool& readFailed);

/// The same over a file's bytes, read as they are parsed.
int readManifestEntries(FileChars::Iterator first, FileChars::Iterator last,
                        const ManifestSink& sink);

}  // namespace vessik
