/*
 * Covers the small core helpers: dates, text, SHA-256, atomic file writes and path joining. The
 * date, text and path tests compare plain results, mostly from tables of inputs. The atomic write
 * tests work in temporary folders and swap in their own FileOps to count syncs or make them fail;
 * the log test installs a sink and takes it out again before its lines go out of scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/atomic_file.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/file_ops.hpp"
#include "engine/core/log.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/core/sha256.hpp"
#include "engine/core/text.hpp"
#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

TEST(Dates, Iso8601TruncatesToWholeSecondsAndReadsOffsets) {
  EXPECT_EQ(iso8601(Date{0}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(iso8601(Date{99.9}), "1970-01-01T00:01:39Z");
  // Fractions round down, not towards zero: half a second before 1970 is 23:59:59 of the day
  // before.
  EXPECT_EQ(iso8601(Date{-0.5}), "1969-12-31T23:59:59Z");
  EXPECT_EQ(iso8601(Date::fromReference(0)), "2001-01-01T00:00:00Z");
  // Years of more than four digits, and before year 1, are written in full.
  EXPECT_EQ(iso8601(Date{253402300800}), "10000-01-01T00:00:00Z");
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so each field of the time gets a value of
  // its own.
  EXPECT_EQ(iso8601(Date{3833727840000 + 3723}), "123456-01-01T01:02:03Z");
  EXPECT_EQ(iso8601(Date{-62167219200}), "0000-01-01T00:00:00Z");
  // This is 365 days before year 0. The sign counts towards the four places, giving -001 and not
  // -0001.
  EXPECT_EQ(iso8601(Date{-62198755200}), "-001-01-01T00:00:00Z");
  // Rounding up here would carry into year 10000 and make the text one character longer.
  EXPECT_EQ(iso8601(Date{253402300799.9}), "9999-12-31T23:59:59Z");
  EXPECT_EQ(iso8601(Date{1797163932.999999}), "2026-12-13T12:12:12Z");
  // Appended after what the text holds, in either form.
  std::string text = "at ";
  appendIso8601(text, Date{1797163932});
  appendIso8601(text, Date{-62198755200});
  EXPECT_EQ(text, "at 2026-12-13T12:12:12Z-001-01-01T00:00:00Z");
  // The offset is subtracted to reach UTC: 12:15 at +02:00 is 10:15Z.
  EXPECT_EQ(parseIso8601("2024-05-03T12:15:00+02:00"), parseIso8601("2024-05-03T10:15:00Z"));
  // The parser wants the T, whole seconds and a zone, and a day the month has. 1900 is no leap
  // year although it divides by 4; 2000, in the good list below, is one.
  for (const char* bad : {"", "2024-05-03", "2024-05-03T10:15:00", "2024-02-30T00:00:00Z",
                          "2024-05-03T10:15:00.5Z", "2024-05-03 10:15:00Z", "2023-02-29T00:00:00Z",
                          "1900-02-29T00:00:00Z", "2024-04-31T00:00:00Z", "2024-06-31T00:00:00Z"}) {
    EXPECT_FALSE(parseIso8601(bad)) << bad;
  }
  // Every month's last days, leap years' among them, read as the days they name.
  for (const char* good : {"2024-02-29T00:00:00Z", "2000-02-29T00:00:00Z", "2023-02-28T00:00:00Z",
                           "2024-04-30T00:00:00Z", "2024-12-31T23:59:59Z", "0000-02-29T00:00:00Z",
                           "2024-01-28T00:00:00Z", "9999-12-31T23:59:59Z"}) {
    const std::optional<Date> read = parseIso8601(good);
    ASSERT_TRUE(read) << good;
    EXPECT_EQ(iso8601(*read), good);
  }
}

TEST(Dates, FormatUsesTheGivenZoneAndLocale) {
  Date d{1714731300.0};
  EXPECT_EQ(formatDate(d, "yyyyMMdd-HHmmss", "UTC"), "20240503-101500");
  // The same instant as above, 10:15 UTC, nine hours on in Tokyo.
  EXPECT_EQ(formatDate(d, "yyyy-MM-dd HH:mm", "Asia/Tokyo"), "2024-05-03 19:15");
  EXPECT_EQ(formatDate(d, "MMMM", "UTC", "de_DE"), "Mai");
}

TEST(Text, NormalisationCaseAndOrder) {
  std::string decomposed = "e\xcc\x81";  // e + combining acute
  EXPECT_EQ(nfc(decomposed), "\xc3\xa9");
  // The literal is split because a hex escape takes in all hex digits that follow, and the e would
  // become part of it. Upper-casing may lengthen a text: the one letter \xc3\x9f becomes SS.
  EXPECT_EQ(uppercased("stra\xc3\x9f"
                       "e"),
            "STRASSE");
  EXPECT_EQ(lowercased("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(graphemeCount("e\xcc\x81x"), 2u);
  // By byte value B (0x42) comes before a (0x61), where a dictionary order would put a first.
  EXPECT_TRUE(plainLess("B", "a"));
  // Compared as raw bytes the decomposed form would be less, 0x65 against 0xc3. It must not be, as
  // both spell the same character.
  EXPECT_FALSE(plainLess(decomposed, "\xc3\xa9"));
  EXPECT_FALSE(isValidUtf8("\xff"));
  EXPECT_FALSE(isValidUtf8("\xc3"));
  EXPECT_TRUE(isValidUtf8("ok \xc3\xa9"));
  // Around the plain runs read eight bytes at a time: a character that starts in one run and ends
  // in the next, a stray byte at either end, a text that ends short of eight.
  const std::string run = "DCIM/100CANON/IMG_0001";  // 22 bytes
  struct Case {
    std::string text;
    bool valid;
  };
  // Seven plain bytes put the two-byte character at positions 7 and 8, across the first boundary
  // of eight; eight plain bytes make the next character start right on it. The last row needs its
  // explicit length, as a zero byte is valid text and would otherwise end the literal.
  const Case cases[] = {{run, true},
                        {run.substr(0, 7) + "\xc3\xa9" + run, true},
                        {run.substr(0, 7) + "\xc3" + run, false},
                        {run.substr(0, 8) + "\xe2\x82\xac", true},
                        {run.substr(0, 8) + "\xe2\x82", false},
                        {run.substr(0, 16) + "\xff", false},
                        {"\x80" + run, false},
                        {run + "\xf0\x9f\x93\xb7", true},
                        {std::string("ab\0cd", 5), true}};
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST(Sha256, KnownDigestsInLowerCaseHex) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Splitting the input over several updates must not change the digest. finish returns the digest
  // itself, which hexString turns into text.
  Sha256 streamed;
  streamed.update("a");
  streamed.update("bc");
  EXPECT_EQ(hexString(streamed.finish()), sha256Hex("abc"));
}

TEST(AtomicWrite, CreatesFoldersReplacesWholeAndSyncsThroughTheSeam) {
  test::TempDir dir;
  CountingFileOps ops;
  ScopedFileOps scope(ops);
  fs::path target = dir / "a/b/file.json";
  // The folders a/b don't exist yet, so the first write has to make them; the second has to
  // replace a file already there.
  writeFileAtomically(target, "one");
  writeFileAtomically(target, "two");
  EXPECT_EQ(test::readFile(target), "two");
  EXPECT_GE(ops.syncs.load(), 2);
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir / "a/b")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "no temporary file may be left behind";
}

TEST(AtomicWrite, FailureLeavesTheOldFile) {
  test::TempDir dir;
  // A file where the folder must go makes the write fail.
  test::writeFile(dir / "blocker", "x");
  // The folder inner can't be made below blocker, which is a file, so the write fails before it
  // has a place for its data.
  EXPECT_THROW(writeFileAtomically(dir / "blocker/inner/file", "data"), std::exception);
  EXPECT_EQ(test::readFile(dir / "blocker"), "x");
}

TEST(AtomicWrite, ATemporaryFileIsSweptOnlyOnceItsWriterIsGone) {
  test::TempDir dir;
  TemporaryFile live = createTemporaryBeside(dir / "a.json");
  // Closing the data descriptor doesn't end the claim on the file: live.lock stays open, and that
  // is what the sweep goes by.
  ASSERT_EQ(::close(live.fd), 0);
  const fs::path dead = dir / ".a.json.tmp-dead01";
  test::writeFile(dead, "half");
  const auto sweep = [&] {
    // The name matched is that of the finished file, a.json, not the temporary's own
    // .a.json.tmp-dead01.
    removeStaleTemporaries(dir.path(), [](std::string_view name) { return name == "a.json"; });
  };
  sweep();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live.path)) << "its writer still holds it";
  ASSERT_EQ(::close(live.lock), 0);
  sweep();
  EXPECT_FALSE(fs::exists(live.path));
}

// Until the folder's sync after the rename succeeds the new name may not be on the disk: a caller
// that moves on once its file is safe must hear of it.
TEST(AtomicWrite, AFailedSyncOfTheFolderFailsTheWrite) {
  struct FailingFolderSyncs : FileOps {
    // Fails for folders only, so the data's own sync still succeeds and the write gets as far as
    // syncing the folder.
    int fullSync(int fd) override {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
      }
      return FileOps::fullSync(fd);
    }
  } failing;
  test::TempDir dir;
  ScopedFileOps scope(failing);
  try {
    writeFileAtomically(dir / "file.json", "data");
    ADD_FAILURE() << "the write must fail";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.code().value(), EIO);
  }
}

TEST(AtomicWrite, UnreadableFileIsMovedAsideWithALogLine) {
  test::TempDir dir;
  std::vector<std::string> lines;
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  test::writeFile(dir / "vessik-manifest.json", "garbage");
  auto aside = moveAsideUnreadable(dir / "vessik-manifest.json");
  // Taken out before the checks, because the sink holds a reference to lines, which ends with this
  // test.
  setLogSink({});
  ASSERT_TRUE(aside);
  EXPECT_TRUE(aside->filename().string().starts_with("vessik-manifest.json.unreadable-"));
  EXPECT_EQ(aside->filename().string().size(),
            std::string("vessik-manifest.json.unreadable-").size() + 15);
  EXPECT_EQ(test::readFile(*aside), "garbage");
  EXPECT_FALSE(fs::exists(dir / "vessik-manifest.json"));
  EXPECT_EQ(lines.size(), 1u);
}

// Two ways to treat a name from outside: safeComponent rewrites it into one usable part, while
// joinInside and joinInsideText refuse a bad path and return nothing.
TEST(SafePath, OutsideNamesStayInsideTheirFolder) {
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {{"IMG_0001.JPG", "IMG_0001.JPG"},
               {"a/b", "a-b"},
               {"", "_"},
               {".", "_"},
               {"..", "_"},
               {"../x", "..-x"}};
  for (const auto& c : cases) EXPECT_EQ(safeComponent(c.name), c.safe) << c.name;
  EXPECT_EQ(safeComponent(std::string("a\0b", 3)), "a-b");
  // Refused by spelling, not by where it leads: a/.. and a/./b would stay inside the root but are
  // turned down as well.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "a/./b", "a/", "..", ".",
                          "/", "a/..", "./a"}) {
    EXPECT_FALSE(joinInside("/root", bad)) << bad;
    EXPECT_FALSE(joinInsideText("/root", bad)) << bad;
  }
  EXPECT_FALSE(joinInsideText("/root", std::string("a\0b", 3)));
  EXPECT_EQ(*joinInside("/root", "DCIM/a.jpg"), fs::path("/root/DCIM/a.jpg"));
  // Dots are refused only as a whole part; within a longer name such as ..a they are ordinary
  // characters.
  EXPECT_EQ(*joinInside("/root", "..a/b.."), fs::path("/root/..a/b.."));
  // Spelled as root / rel spells it, whatever the root's own spelling, and the text a run keeps
  // of it is the same.
  for (const char* root :
       {"", "/", "/root", "/root/", "root", "root/.", "/root//", "//", "/media/mé/Card One"}) {
    for (const char* rel :
         {"DCIM/a.jpg", "DCIM/100 CAM/a b.JPG", "...", "..a/b..", "Été/写真.HEIC", " . /x"}) {
      // The standard library's own join is the measure. It adds no second slash after /root/ and
      // none at all after an empty root.
      const std::string general = (fs::path(root) / rel).native();
      EXPECT_EQ(joinInside(root, rel)->native(), general) << root << " " << rel;
      EXPECT_EQ(joinInsideText(root, rel), general) << root << " " << rel;
    }
  }
}
