// Manifests read again only when their file changed: what a reader gets is always what the file
// holds now, unless path, inode, size and modification time are all as they were.

#include "engine/backup/store/manifest_cache.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/atomic_file.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

ManifestEntry entry(std::string path, std::int64_t size, std::optional<std::string> fingerprint) {
  ManifestEntry e;
  e.sha256 = std::string(64, 'a');
  e.path = std::move(path);
  e.size = size;
  e.captureDate = Date{1714731300};
  e.camera = "Cam";
  e.runId = "20240503-101500-abcdef12";
  e.originalName = "A001.JPG";
  e.fingerprint = std::move(fingerprint);
  return e;
}

std::vector<std::string> paths(const std::vector<ManifestEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.path);
  return out;
}

// Rewrites the file's bytes in place: same inode.
void rewriteInPlace(const fs::path& file, const std::string& bytes) {
  FILE* out = std::fopen(file.c_str(), "r+");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  if (bytes.size() < fs::file_size(file)) fs::resize_file(file, bytes.size());
}

}  // namespace

TEST(ManifestCache, AReaderGetsWhatTheFileHoldsOnceItChanged) {
  const Manifest first = Manifest::withEntries({entry("a/1.JPG", 10, std::nullopt)});
  const Manifest other = Manifest::withEntries({entry("b/2.JPG", 10, std::nullopt)});
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> change;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"replaced by another writer",
       [&](const fs::path& file) { writeFileAtomically(file, encodeManifest(other)); },
       {"b/2.JPG"}},
      {"rewritten in place, same size, later time",
       [&](const fs::path& file) {
         rewriteInPlace(file, encodeManifest(other));
         const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ::utimensat(AT_FDCWD, file.c_str(), later, 0);
       },
       {"b/2.JPG"}},
      {"rewritten in place, other size",
       [&](const fs::path& file) {
         Manifest longer = other;
         longer.entries[0].path = "b/longer-name.JPG";
         rewriteInPlace(file, encodeManifest(longer));
       },
       {"b/longer-name.JPG"}},
      {"removed", [](const fs::path& file) { fs::remove(file); }, {}},
      {"no longer a manifest",
       [](const fs::path& file) { writeFileAtomically(file, "{\"version\":1}"); },
       {}},
  };
  for (const Case& c : cases) {
    // Held whole (as written), or by keys (as a run reads it).
    for (const bool byKeys : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byKeys ? ", held by keys" : ""));
      test::TempDir dir;
      Manifest::appendEntries(first.entries, dir.path());
      if (byKeys) {
        manifest_cache::clear();
        manifest_cache::warm(dir.path());
        EXPECT_EQ(paths(manifest_cache::entriesOfSizes(dir.path(), {10})), paths(first.entries));
      }
      EXPECT_EQ(paths(Manifest::load(dir.path()).entries), paths(first.entries));
      if (byKeys) {
        manifest_cache::clear();
        manifest_cache::warm(dir.path());
      }
      c.change(Manifest::fileURL(dir.path()));
      EXPECT_EQ(paths(manifest_cache::entriesOfSizes(dir.path(), {10})), c.expected);
      EXPECT_EQ(paths(Manifest::load(dir.path()).entries), c.expected);
    }
  }
}

TEST(ManifestCache, AFileWhosePathInodeSizeAndTimeAreUnchangedIsNotReadAgain) {
  test::TempDir dir;
  Manifest::appendEntries({entry("a/1.JPG", 10, std::nullopt)}, dir.path());
  const fs::path file = Manifest::fileURL(dir.path());
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  // Bytes of the same length put back under the same time: only a reader of the file sees them.
  rewriteInPlace(file, encodeManifest(Manifest::withEntries({entry("b/2.JPG", 10, std::nullopt)})));
  const timespec same[2] = {{0, UTIME_OMIT}, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), same, 0), 0);
  EXPECT_EQ(paths(Manifest::load(dir.path()).entries), std::vector<std::string>{"a/1.JPG"});
  manifest_cache::clear();
  EXPECT_EQ(paths(Manifest::load(dir.path()).entries), std::vector<std::string>{"b/2.JPG"});
}

TEST(ManifestCache, HoldsEveryFieldAsTheFileReaderGivesIt) {
  test::TempDir dir;
  ManifestEntry fractional = entry("c/3.JPG", 30, std::string(16, 'f'));
  fractional.captureDate = Date{1714731300.75};  // the file holds whole seconds
  fractional.originalName = std::string("with\0nul", 8);
  const std::vector<ManifestEntry> entries = {entry("a/1.JPG", 10, std::nullopt),
                                              entry("b/2.JPG", 20, std::string("fp")), fractional};
  Manifest::appendEntries(entries, dir.path());
  const Manifest fromFile = decodeManifest(*readWholeFile(Manifest::fileURL(dir.path())));
  EXPECT_EQ(Manifest::load(dir.path()), fromFile);  // as written, from the cache
  manifest_cache::clear();
  EXPECT_EQ(Manifest::load(dir.path()), fromFile);  // read and parsed
  EXPECT_EQ(manifest_cache::entriesOfSizes(dir.path(), {20, 30}),
            (std::vector<ManifestEntry>{fromFile.entries[1], fromFile.entries[2]}));

  // "entries" given twice: its last value counts, as for the general reader.
  const std::string twice = R"({"version":2,"entries":[{"sha256":"aa","path":"x","size":1,)"
                            R"("captureDate":"2024-05-03T10:15:00Z","camera":"C","runId":"r",)"
                            R"("originalName":"x"}],"entries":[]})";
  writeFileAtomically(Manifest::fileURL(dir.path()), twice);
  EXPECT_EQ(Manifest::load(dir.path()), decodeManifest(twice));
  EXPECT_EQ(Manifest::load(dir.path()).version, 2);
}

// The writer's own layout is scanned without the general parser; every other text, and every
// departure from that layout, must still read exactly as the general reader reads it, but for a
// text of that layout through whole entries that then breaks off so that the general reader
// rejects it: that reads as the entries before the break (what an append cut short leaves).
TEST(ManifestCache, ReadsTheWritersOwnLayoutAndEveryOtherTextAsTheGeneralReaderDoes) {
  test::TempDir dir;
  ManifestEntry odd = entry("a \"quoted\" \\ back/slash\tand\nlines", -1, std::string("fp"));
  odd.originalName = "caf\xc3\xa9 \xf0\x9f\x93\xb7.JPG";
  odd.camera = std::string(
      "ctrl\x01"
      "char");  // the writer escapes it as \u0001
  ManifestEntry plain = entry("2024/2024-05/A001.JPG", 999'999'999'999'999, std::nullopt);
  Manifest several;
  several.version = 7;
  several.entries = {plain, entry("b/2.JPG", 0, std::string(16, 'e'))};
  Manifest large;  // larger than a read, so entries straddle the reads
  for (int i = 0; i < 6000; ++i) {
    large.entries.push_back(entry(std::string(200, 'p') + std::to_string(i), i, std::nullopt));
  }
  const std::string written = encodeManifest(several);
  const auto withBadByte = [&] {
    std::string text = written;
    text[text.find("A001")] = '\xff';
    return text;
  };
  // Each byte a string's scan stops at or passes, at every place in and around an eight-byte run.
  Manifest odd8;
  for (std::size_t at = 0; at < 18; ++at) {
    for (const char* byte :
         {"\"", "\\", "/", "\x7f", " ", "\xc3\xa9", "\xf0\x9f\x93\xb7", "\x1f"}) {
      odd8.entries.push_back(entry(std::string(at, 'p') + byte + std::string(9, 'q'),
                                   static_cast<std::int64_t>(odd8.entries.size()), std::nullopt));
    }
  }
  Manifest empties;  // the least bytes an entry of the writer's form takes, many of them
  for (int i = 0; i < 5000; ++i) {
    ManifestEntry e;
    e.size = i;
    empties.entries.push_back(e);
  }
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::size_t> wholeBefore = {};  // the entries of several before a break
  };
  const std::string cut = written.substr(0, written.size() / 2);
  const auto wholeIn = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("\n    }"); at != std::string::npos;
         at = text.find("\n    }", at + 1)) {
      ++n;
    }
    return n;
  };
  std::vector<Case> cases = {
      {"no entries", encodeManifest(Manifest{})},
      {"entries, a version of its own", written},
      {"escapes of every kind", encodeManifest(Manifest::withEntries({plain, odd}))},
      {"entries straddling reads", encodeManifest(large)},
      {"another layout", toJson(several).dump()},
      {"a line after the end", written + "\n"},
      {"cut short", cut, wholeIn(cut)},
      {"cut short before any whole entry", written.substr(0, written.find("\n    }"))},
      {"a byte that is not UTF-8", withBadByte()},
      {"a size with a leading zero",
       std::string(written).replace(written.find("\"size\" : 0"), 10, "\"size\" : 00"), 1},
      {"odd bytes at every place of a run", encodeManifest(odd8)},
      {"entries of empty texts", encodeManifest(empties)},
  };
  // A damaged byte at every place of the first entry's path: only those still UTF-8 and no
  // control byte read.
  const std::size_t path = written.find("\"path\" : \"") + 10;
  for (std::size_t at = 0; path + at < written.find('"', path); ++at) {
    for (const char byte : {'\x01', '\x1f', '\x7f', '\x80', '\xc3', '\xff', '"'}) {
      std::string text = written;
      text[path + at] = byte;
      cases.push_back({fmt::format("byte {:#04x} at {} of a path", byte & 0xff, at), text});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFileAtomically(Manifest::fileURL(dir.path()), c.text);
    manifest_cache::clear();
    Manifest expected;
    try {
      expected = decodeManifest(c.text);
    } catch (const json::DecodeError&) {
      // unreadable: no entries, version 1
    } catch (const nlohmann::json::exception&) {
    }
    if (c.wholeBefore) {
      ASSERT_GT(*c.wholeBefore, 0u);
      expected = Manifest::withEntries(std::vector<ManifestEntry>(
          several.entries.begin(),
          several.entries.begin() + static_cast<std::ptrdiff_t>(*c.wholeBefore)));
    }
    EXPECT_EQ(Manifest::load(dir.path()), expected);

    // Read as a run reads it, by its entries' sizes and keys, the entries of the sizes asked for
    // then read from the file where they start: the same entries and the same judgement.
    manifest_cache::clear();
    manifest_cache::warm(dir.path());
    const std::optional<manifest_cache::Held> byKeys =
        manifest_cache::held(dir.path(), dir.path(), nullptr, true);
    ASSERT_TRUE(byKeys);
    std::vector<std::uint64_t> hashes, expectedHashes;
    byKeys->forEachKeyHash([&](std::uint64_t hash) { hashes.push_back(hash); });
    std::unordered_set<std::int64_t> sizes;
    for (const ManifestEntry& e : expected.entries) {
      expectedHashes.push_back(manifest_cache::keyHash(e.path, e.sha256));
      sizes.insert(e.size);
    }
    EXPECT_EQ(hashes, expectedHashes);
    EXPECT_EQ(manifest_cache::entriesOfSizes(dir.path(), sizes), expected.entries);
    const std::optional<manifest_cache::Held> whole = manifest_cache::held(dir.path(), dir.path());
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->whole);
    EXPECT_EQ(byKeys->stamp, whole->stamp);
    EXPECT_EQ(byKeys->readable, whole->readable);
    EXPECT_EQ(byKeys->ownLayout, whole->ownLayout);
    EXPECT_EQ(byKeys->tornAt, whole->tornAt);
    EXPECT_EQ(byKeys->tornClean, whole->tornClean);
    EXPECT_EQ(byKeys->version, whole->version);
    EXPECT_EQ(byKeys->count, whole->count);
  }
}
