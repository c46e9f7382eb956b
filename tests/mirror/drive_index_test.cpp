/*
 * Exercises the index kept in one JSON file at a drive's top, in its plain map form and in the
 * packed form, mostly by writing to a temporary folder and loading it back. The streamed encoder
 * and decoder are held against the general JSON writer and tree decoder, and the packed form
 * against the plain one, so each pair has to agree on good and bad input alike. Loading turns a
 * missing or undecodable file into an empty index, and the next write moves the undecodable one
 * aside before replacing it. Tests share only the two hash strings below; each disk test has a
 * drive of its own.
 */
#include "engine/mirror/drive_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/json.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using vessik::test::readFile;
using vessik::test::TempDir;
using vessik::test::writeFile;

namespace {

// Has the length of a SHA-256 in hex, 64 characters. The sample text below is seven characters of
// prefix plus 64 more, which a later test cuts apart with substr(7).
const std::string hash(64, 'a');
const std::string sample = "sample:" + std::string(64, 'b');

// Finds the copies a write moved out of the way, by name prefix: rfind with position 0 matches
// only at the start. The names come in directory order, which is unspecified, so callers check the
// count before they use one.
std::vector<std::string> setAside(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root)) {
    std::string name = e.path().filename().string();
    if (name.rfind(".vessik-index.json.unreadable-", 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace

// Doubles near 1.7e9 lie about 2.4e-7 apart, so the ninth decimal given here cannot be held and
// the text is checked only up to 1714730100.1234567. The final comparison is exact, so the digits
// written must be enough to give back the same double.
TEST(DriveIndex, WritesCompactlyAndReadsBackExactly) {
  TempDir drive;
  DriveIndex index;
  index.entries["DCIM/a.jpg"] = {512, 1714730100.123456789, hash, sample};
  index.entries["b.mov"] = {7, 1714730100.0, std::nullopt, std::nullopt};
  DriveIndex::write(drive.path(), index);

  std::string text = readFile(drive / ".vessik-index.json");
  // Works as a test of compactness because no path or hash used here contains a space.
  EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
  EXPECT_NE(text.find(R"("DCIM\/a.jpg":{"size":512,"modified":1714730100.1234567)"),
            std::string::npos)
      << text;
  // An absent hash or sample is left out of the entry rather than written as null; b.mov lacks
  // both.
  EXPECT_EQ(text.find("null"), std::string::npos);
  EXPECT_EQ(DriveIndex::load(drive.path()), index);
}

// Decoding is all or nothing. In the fifth case a.jpg is complete and only b.jpg lacks its
// modified time, yet a.jpg is not kept either. A wrong type counts the same, even in an optional
// field such as sample.
TEST(DriveIndex, AFileThatDoesNotDecodeInFullIsAnEmptyIndex) {
  const char* cases[] = {
      "",
      "not json",
      R"({"entries":[]})",
      R"({"other":{}})",
      R"({"entries":{"a.jpg":{"size":1,"modified":2},"b.jpg":{"size":1}}})",
      R"({"entries":{"a.jpg":{"size":"1","modified":2}}})",
      R"({"entries":{"a.jpg":{"size":1,"modified":2,"sample":3}}})",
  };
  for (const char* text : cases) {
    TempDir drive;
    writeFile(drive / ".vessik-index.json", text);
    EXPECT_TRUE(DriveIndex::load(drive.path()).entries.empty()) << text;
  }
  // A drive with no index file at all gives the same empty result, without an exception.
  TempDir none;
  EXPECT_TRUE(DriveIndex::load(none.path()).entries.empty());
}

// The streamed decoder must agree with decoding the whole parsed tree, for good and bad files.
TEST(DriveIndex, TheStreamedDecoderAgreesWithTheTreeDecoder) {
  // Inputs where a decoder that works as it reads could part from one that sees the whole tree: a
  // key given twice, entry-like objects outside entries or nested in an entry, a second entries of
  // another type after a good one, and text that ends one brace short after a complete entry.
  const char* cases[] = {
      R"({"entries":{"a.jpg":{"size":1,"modified":2.5,"sha256":null},"b":{"size":2,"modified":3}}})",
      R"({"other":{"x":{"size":"no"}},"entries":{"a.jpg":{"size":1,"modified":2}},"v":[{"a":1}]})",
      R"({"entries":{"a.jpg":{"size":1,"modified":2},"a.jpg":{"size":9,"modified":9}}})",
      R"({"entries":{"a.jpg":{"size":1,"modified":2,"nested":{"size":"x"}}}})",
      R"({"entries":{}})",
      R"({"entries":{"a.jpg":[1,2]}})",
      R"({"entries":{"a.jpg":7}})",
      R"({"entries":{"a.jpg":{"size":1,"modified":2}}, "entries":[]})",
      R"({"entries":[{"size":1,"modified":2}]})",
      R"([{"entries":{}}])",
      R"({"entries":{"a.jpg":{"size":1,"modified":2}})",
      R"({"entries":{"..\/x":{"size":1,"modified":2}}})",
  };
  for (const char* text : cases) {
    // An optional stays empty when its decoder throws DecodeError, so equality means that both
    // refused the text or both read the same index. An exception of another type is not caught and
    // fails the test.
    std::optional<DriveIndex> tree, streamed;
    try {
      tree = driveIndexFromJson(json::parse(text));
    } catch (const json::DecodeError&) {
    }
    try {
      streamed = decodeDriveIndex(text);
    } catch (const json::DecodeError&) {
    }
    EXPECT_EQ(streamed, tree) << text;
  }
}

// The index is written straight from its entries; its bytes must stay those of the general
// compact writer, which earlier versions wrote and every reader reads.
TEST(DriveIndex, TheStreamedEncoderWritesTheGeneralWritersBytes) {
  DriveIndex index;
  // Values that are easy to format differently: a size beyond 32 bits, a negative size, times that
  // need an exponent, and a hash text with a quote, a backslash, a slash and a control character,
  // which need escaping.
  const DriveIndex::Entry entries[] = {
      {512, 1714730100.123456789, hash, sample},
      {0, 0, std::nullopt, std::nullopt},
      {7, 1714730100.0, std::nullopt, sample},
      {9'000'000'000'000, -1.5e-7, hash, std::nullopt},
      {1, 1e300, std::nullopt, std::nullopt},
      {-3, 978307200.000001, "quote\"back\\slash/\x01", std::nullopt},
  };
  const char* paths[] = {"DCIM/100CANON/IMG_0001.JPG",
                         "b.mov",
                         "caf\xc3\xa9/\xf0\x9f\x93\xb7.heic",
                         "tab\there",
                         "a\"b\\c",
                         "z/z/z.jpg"};
  // The empty index is compared first, then the index after each addition, so a failure names the
  // path that brought it on.
  EXPECT_EQ(encodeDriveIndex(index), json::writeCompact(toJson(index)));
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    index.entries[paths[i]] = entries[i];
    EXPECT_EQ(encodeDriveIndex(index), json::writeCompact(toJson(index))) << paths[i];
  }
  EXPECT_EQ(decodeDriveIndex(encodeDriveIndex(index)), index);

  // JSON has no way to write NaN, so the encoder has to refuse the index instead of writing text
  // no reader accepts.
  index.entries["bad.jpg"] = {1, std::nan(""), std::nullopt, std::nullopt};
  EXPECT_THROW(encodeDriveIndex(index), json::JsonError);
  // The NaN entry must go first, or the next throw would prove nothing about the path. The byte
  // 0xFF cannot occur in UTF-8, so that key cannot be written as JSON text.
  index.entries.erase("bad.jpg");
  index.entries["\xff.jpg"] = {1, 2, std::nullopt, std::nullopt};
  EXPECT_THROW(encodeDriveIndex(index), json::JsonError);
}

// Decoding that recursed once per bracket without a limit would run out of stack on 200,000 levels
// and end the process. The depth has to be refused as an ordinary decode failure, after which the
// file is treated like other unreadable ones: empty on load, set aside on write.
TEST(DriveIndex, AnIndexNestedTooDeepIsSetAsideAndRebuiltNotACrash) {
  TempDir drive;
  writeFile(drive / ".vessik-index.json",
            "{\"entries\":" + std::string(200'000, '[') + std::string(200'000, ']') + "}");
  EXPECT_TRUE(DriveIndex::load(drive.path()).entries.empty());
  DriveIndex index;
  index.entries["a.jpg"] = {1, 2.0, std::nullopt, std::nullopt};
  DriveIndex::write(drive.path(), index);
  EXPECT_EQ(DriveIndex::load(drive.path()), index);
  EXPECT_EQ(setAside(drive.path()).size(), 1u);
}

// A bad key costs only its own entry, unlike a bad value, which voids the whole index. Besides the
// parent and absolute paths, a/./b is dropped although it stays on the drive, so a path that is
// not in plain form is refused too. The unknown extra and version do no harm to ok/a.jpg.
TEST(DriveIndex, KeysThatWouldLeaveTheDriveAreDroppedAndUnknownKeysIgnored) {
  TempDir drive;
  writeFile(drive / ".vessik-index.json",
            R"({"entries":{"..\/..\/etc\/passwd":{"size":1,"modified":2},)"
            R"("\/abs":{"size":1,"modified":2},"a\/.\/b":{"size":1,"modified":2},)"
            R"("ok/a.jpg":{"size":3,"modified":4.5,"extra":true}},"version":9})");
  DriveIndex index = DriveIndex::load(drive.path());
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.entries.at("ok/a.jpg"), (DriveIndex::Entry{3, 4.5, {}, {}}));
}

// The old file is valid JSON but its entry has no modified time, so it counts as unreadable and
// its exact bytes must survive under the other name.
TEST(DriveIndex, AnUnreadableIndexIsMovedAsideBeforeItIsReplaced) {
  TempDir drive;
  writeFile(drive / ".vessik-index.json", R"({"entries":{"a.jpg":{"size":1}}})");
  DriveIndex index;
  index.entries["new.jpg"] = {1, 2, {}, sample};
  DriveIndex::write(drive.path(), index);
  EXPECT_EQ(DriveIndex::load(drive.path()), index);
  auto aside = setAside(drive.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(drive / aside[0]), R"({"entries":{"a.jpg":{"size":1}}})");

  // A readable index written by someone else is simply replaced.
  writeFile(drive / ".vessik-index.json", R"({"entries":{}})");
  // The count stays at the one file from the first write: an index that decodes, even an empty
  // one, is not kept.
  DriveIndex::write(drive.path(), index);
  EXPECT_EQ(setAside(drive.path()).size(), 1u);
  EXPECT_EQ(DriveIndex::load(drive.path()), index);
}

// A write must not create the root, or an unplugged drive would leave a folder at its mount point.
// It also returns without an exception, both there and where the root is a plain file.
TEST(DriveIndex, WritingWhereNoDriveIsLeavesNothingAndDoesNotFail) {
  TempDir base;
  DriveIndex index;
  index.entries["a.jpg"] = {1, 2, {}, {}};
  DriveIndex::write(base / "gone", index);  // a drive that went away
  EXPECT_FALSE(fs::exists(base / "gone"));
  writeFile(base / "file", "x");  // a root that is not a folder
  DriveIndex::write(base / "file", index);
  EXPECT_EQ(readFile(base / "file"), "x");
}

// The packed form must hold every entry exactly, whatever its hashes look like, and write the
// bytes the general writer writes for the same entries, in order however they were added.
TEST(DriveIndex, ThePackedIndexHoldsAndWritesWhatTheIndexDoes) {
  const std::string upper(64, 'A');
  // Hashes that a store built for 64 lowercase hex digits could alter: upper case, 63 and 65
  // digits, an empty text as opposed to none, a bare prefix, and prefixed and plain forms each in
  // the other's field.
  const DriveIndex::Entry entries[] = {
      {512, 1714730100.123456789, hash, sample},
      {7, 1714730100.0, std::nullopt, std::nullopt},
      {9, -1.5e-7, upper, "sample:" + upper},
      {3, 2, std::string(63, 'a'), "sample:" + std::string(65, 'b')},
      {4, 3, "", "sample:"},
      {5, 4, "quote\"back\\slash/\x01", hash},
      {6, 5, std::nullopt, sample.substr(7)},
      {8, 6, "sample:" + hash, std::nullopt},
  };
  // Deliberately not in sorted order: A.jpg comes after z/z/z.jpg, and DCIM/0.jpg comes last
  // though it sorts before DCIM/100CANON. Later additions therefore have to be merged between
  // entries already written.
  const char* paths[] = {"DCIM/100CANON/IMG_0001.JPG",
                         "b.mov",
                         "caf\xc3\xa9/\xf0\x9f\x93\xb7.heic",
                         "tab\there",
                         "a\"b\\c",
                         "z/z/z.jpg",
                         "A.jpg",
                         "DCIM/0.jpg"};
  TempDir drive;
  DriveIndex expected;
  PackedDriveIndex packed;
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    expected.entries[paths[i]] = entries[i];
    packed.put(paths[i], entries[i]);
    EXPECT_EQ(packed.find(paths[i]), entries[i]) << paths[i];
    // Written after each addition: the entries added since the last write join those before it
    // in the general writer's order.
    PackedDriveIndex::write(drive.path(), packed);
    EXPECT_EQ(readFile(drive / DriveIndex::fileName), encodeDriveIndex(expected)) << paths[i];
  }
  // A replaced entry takes the place of the old one.
  expected.entries["b.mov"] = entries[0];
  packed.put("b.mov", entries[0]);
  // Putting b.mov again must not add a ninth entry; the size stays at the eight distinct paths.
  EXPECT_EQ(packed.size(), std::size(entries));
  EXPECT_EQ(packed.unpacked(), expected);
  EXPECT_EQ(packed.find("c.mov"), std::nullopt);
  PackedDriveIndex::write(drive.path(), packed);
  EXPECT_EQ(readFile(drive / DriveIndex::fileName), encodeDriveIndex(expected));
  EXPECT_EQ(PackedDriveIndex::load(drive.path()).unpacked(), expected);
  EXPECT_EQ(DriveIndex::load(drive.path()), expected);

  // A text that cannot be stored leaves the file as it was.
  packed.put("\xff.jpg", entries[1]);
  // The put takes the bad path without complaint, and the write does not throw as encodeDriveIndex
  // does; it gives up and the previous index stays readable.
  PackedDriveIndex::write(drive.path(), packed);
  EXPECT_EQ(readFile(drive / DriveIndex::fileName), encodeDriveIndex(expected));
}

// Many entries: the table that finds them grows, and every one is still found.
TEST(DriveIndex, ThePackedIndexFindsEveryOneOfManyEntries) {
  PackedDriveIndex packed;
  DriveIndex expected;
  for (int i = 0; i < 5000; ++i) {
    // The 3000 asked for is less than the 4000 entries still to come, so additions also have to go
    // on past the reserved room.
    if (i == 1000) packed.reserveMore(3000, 60000);  // room made part way keeps what is there
    // The folder number cycles through 0 to 6, so consecutive additions land far apart in path
    // order: entry 8 is DCIM/1/IMG_8.JPG and entry 9 is DCIM/2/IMG_9.JPG.
    const std::string path = "DCIM/" + std::to_string(i % 7) + "/IMG_" + std::to_string(i) + ".JPG";
    // Half a second is exact in binary, so the times compare equal without rounding. Only odd
    // entries carry a hash, which mixes both kinds in one index.
    const DriveIndex::Entry entry{i, i + 0.5, i % 2 ? std::optional(hash) : std::nullopt, sample};
    packed.put(path, entry);
    expected.entries[path] = entry;
  }
  EXPECT_EQ(packed.size(), expected.entries.size());
  for (const auto& [path, entry] : expected.entries) EXPECT_EQ(packed.find(path), entry) << path;
  EXPECT_EQ(packed.unpacked(), expected);
  std::string bytes;
  // The text arrives in pieces and each is appended at once, so nothing here relies on a view
  // after its call returns.
  packed.encode([&](std::string_view piece) { bytes += piece; });
  EXPECT_EQ(bytes, encodeDriveIndex(expected));
  EXPECT_EQ(PackedDriveIndex::decode(bytes).unpacked(), expected);
}

// The packed reader reads what the general reader reads, good files and bad.
TEST(DriveIndex, ThePackedReaderAgreesWithTheReader) {
  // The first case lists b before a.jpg, so the packed reader cannot count on sorted input. For
  // the undecodable cases the plain load is empty, and the packed one must be as well.
  const char* cases[] = {
      R"({"entries":{"b":{"size":2,"modified":3},"a.jpg":{"size":1,"modified":2.5,"sha256":null}}})",
      R"({"entries":{"a.jpg":{"size":1,"modified":2},"a.jpg":{"size":9,"modified":9}}})",
      R"({"entries":{"..\/x":{"size":1,"modified":2},"y":{"size":1,"modified":2}}})",
      R"({"entries":{"a.jpg":{"size":1}}})",
      R"({"entries":[]})",
      "not json",
  };
  for (const char* text : cases) {
    TempDir drive;
    writeFile(drive / DriveIndex::fileName, text);
    EXPECT_EQ(PackedDriveIndex::load(drive.path()).unpacked(), DriveIndex::load(drive.path()))
        << text;
  }
}

// The temporary's name is a dot, the index's own file name, which itself begins with a dot, and
// then a .tmp- suffix; hence the two leading dots. The other file has the same suffix but belongs
// to another name, so it must stay: the clean-up goes by the index's name, not by the suffix
// alone.
TEST(DriveIndex, ASaveTakesTheTemporaryOfASaveThatNeverFinished) {
  TempDir drive;
  // What a mirror killed while saving the index leaves at the drive's top.
  const fs::path dead = drive / "..vessik-index.json.tmp-Ab12Cd";
  writeFile(dead, R"({"entries":{"half)");
  writeFile(drive / ".other.json.tmp-Ab12Cd", "not the index's");
  DriveIndex index;
  index.entries["a.jpg"] = {1, 1714730100.0, hash, std::nullopt};
  DriveIndex::write(drive.path(), index);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(drive / ".other.json.tmp-Ab12Cd"));
  EXPECT_EQ(DriveIndex::load(drive.path()), index);
}
