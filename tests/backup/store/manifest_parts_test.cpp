// A manifest's keys scanned in parts at once: wherever the file is cut, the parts joined give what
// the one scan from the file's start gives, on good files and on every kind of damage.

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/backup/store/manifest_reader.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/new_thread.hpp"
#include "support/test_support.hpp"

using namespace vessik;

namespace {

ManifestEntry entry(std::string path, std::int64_t size) {
  ManifestEntry e;
  e.sha256 = std::string(64, 'a') + std::to_string(size);
  e.path = std::move(path);
  e.size = size;
  e.captureDate = Date{static_cast<double>(1714731300 + size)};
  e.camera = "Cam";
  e.runId = "20240503-101500-abcdef12";
  e.originalName = "A001.JPG";
  if (size % 3 == 0) e.fingerprint = "fp" + std::to_string(size);
  return e;
}

/// What a scan gives: each key as (size, hash, offset), the version, the break, a failed read.
struct Scan {
  std::vector<std::tuple<std::int64_t, std::uint64_t, off_t>> keys;
  std::optional<int> version;
  std::size_t entries = 0;
  off_t after = 0;
  bool readFailed = false;
  bool operator==(const Scan&) const = default;
};

Scan oneScan(int fd) {
  Scan scan;
  WrittenBreak broke;
  scan.version = readWrittenKeys(
      fd, [&](const WrittenKey& key) { scan.keys.emplace_back(key.size, key.keyHash, key.at); },
      scan.readFailed, &broke);
  scan.entries = broke.entries;
  scan.after = broke.after;
  return scan;
}

Scan inParts(int fd, const std::vector<off_t>& cuts) {
  Scan scan;
  WrittenBreak broke;
  std::vector<WrittenKeys> parts;
  scan.version = readWrittenKeysInParts(fd, cuts, parts, scan.readFailed, &broke);
  for (const WrittenKeys& part : parts) {
    for (std::size_t i = 0; i < part.count(); ++i) {
      scan.keys.emplace_back(part.sizes[i], part.hashes[i], part.offsets[i]);
    }
  }
  scan.entries = broke.entries;
  scan.after = broke.after;
  return scan;
}

std::string replaced(std::string text, std::string_view what, std::string_view with) {
  return text.replace(text.find(what), what.size(), with);
}

}  // namespace

TEST(ManifestScanInParts, GivesWhatTheOneScanGivesWhereverTheFileIsCut) {
  test::TempDir dir;
  Manifest several;
  for (int i = 0; i < 8; ++i)
    several.entries.push_back(entry(fmt::format("2024/A{:03}.JPG", i), i));
  several.version = 7;
  const std::string written = encodeManifest(several);
  Manifest odd = several;
  odd.entries[2].path = "a \"quoted\" \\ back/slash\tand\nlines";
  odd.entries[4].originalName = "caf\xc3\xa9 \xf0\x9f\x93\xb7.JPG";
  odd.entries[5].path = ",\n    {";  // the separator's own bytes, escaped in a path
  Manifest control = several;
  control.entries[5].camera = "ctrl\x01";  // written as \u0001, left to the general reader
  Manifest old = several;
  old.version = 0;
  Manifest one;
  one.entries.push_back(entry("only.JPG", 3));
  const std::string fifth = "\"A005.JPG\"";
  const std::string cases[][2] = {
      {"no entries", encodeManifest(Manifest{})},
      {"one entry", encodeManifest(one)},
      {"entries, a version of its own", written},
      {"an earlier version", encodeManifest(old)},
      {"odd and escaped names", encodeManifest(odd)},
      {"an escape the writer leaves to the general reader", encodeManifest(control)},
      {"another layout", toJson(several).dump()},
      {"torn after the fifth entry", written.substr(0, written.find(fifth) + 200)},
      {"torn inside the last entry", written.substr(0, written.size() - 40)},
      {"torn before the end's version", written.substr(0, written.rfind(",\n  \"version\""))},
      {"a byte that is not UTF-8 in the fifth entry", replaced(written, "A005",
                                                               "A\xff"
                                                               "05")},
      {"a size with a leading zero in the fifth entry",
       replaced(written, "\"size\" : 5", "\"size\" : 05")},
      {"a line unlike the writer's in the fifth entry",
       replaced(written,
                "\"runId\" : \"20240503-101500-abcdef12\",\n      \"sha256\" : \"" +
                    std::string(64, 'a') + "5\"",
                "\"runId\" : \"x\", \"sha256\" : \"y\"")},
      {"a line after the end", written + "\n"},
      {"empty", ""},
      {"the head only", written.substr(0, written.find('['))},
  };
  const auto check = [&](const std::string& name, const std::vector<std::vector<off_t>>& cutSets) {
    const int fd = ::open(Manifest::fileURL(dir.path()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Scan expected = oneScan(fd);
    for (const auto& cuts : cutSets) {
      SCOPED_TRACE(fmt::format("{}, cut at {}", name, fmt::join(cuts, ", ")));
      EXPECT_EQ(inParts(fd, cuts), expected);
    }
    ::close(fd);
  };
  int brokenInTheMiddle = 0;
  for (const auto& [name, text] : cases) {
    writeFileAtomically(Manifest::fileURL(dir.path()), text);
    // A single cut at, just before and just after each line's start (a part starts at the next
    // entry's separator, so each kind of line a part starts or stops in), then cuts that make as
    // many parts as the file has entries, or more, and cuts at and past its end.
    std::vector<std::vector<off_t>> cutSets;
    const auto size = static_cast<off_t>(text.size());
    for (off_t at = 0; at <= size; ++at) {
      if (at == size || text[static_cast<std::size_t>(at)] == '\n') {
        cutSets.push_back({std::max<off_t>(at - 1, 0)});
        cutSets.push_back({at});
        cutSets.push_back({at + 1});
      }
    }
    for (const off_t step : {off_t{7}, off_t{90}, off_t{250}}) {
      std::vector<off_t> cuts;
      for (off_t at = step; at < size; at += step) cuts.push_back(at);
      cutSets.push_back(cuts);
    }
    cutSets.push_back({size / 3, size / 3, size / 2, size});
    check(name, cutSets);
    const int fd = ::open(Manifest::fileURL(dir.path()).c_str(), O_RDONLY | O_CLOEXEC);
    const Scan one = oneScan(fd);
    ::close(fd);
    if (!one.version && one.entries > 2) ++brokenInTheMiddle;
  }
  EXPECT_GE(brokenInTheMiddle, 4) << "the table breaks off past a part's start";

  // A part whose thread is refused is scanned on the caller: the same keys.
  writeFileAtomically(Manifest::fileURL(dir.path()), encodeManifest(odd));
  refuseThreadStarts(1, 1000);
  check("every thread refused", {{100, 900, 1800, 2700}});
  EXPECT_GT(threadStartsAsked(), 0);
  refuseThreadStarts(0, 0);
}
