// Capture dates, places and camera makes of photos and clips, the cache, and place names.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "devices/devices_fixture.hpp"
#include "engine/core/local_date_time.hpp"
#include "engine/devices/media_capture_dates.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;

// Turns a missing date into the word "none", so that tables of cases can hold the expected result
// as plain text.
std::string isoOf(const std::optional<Date>& date) { return date ? iso8601(*date) : "none"; }

/// Sets TZ for the life of the value; CTest's UTC comes back after.
class Zone {
 public:
  // The variable belongs to the whole process, and tzset makes the C library take it up at once.
  explicit Zone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Runs even when a failed assertion leaves the test early. It sets UTC and not the former zone,
  // so a Zone is not meant to be placed inside another.
  ~Zone() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // The destructor of a copy would put UTC back while the first value is still in use.
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;
};

/// An AVI made by ffmpeg, with the "IDIT" chunk a camera writes (ffmpeg's muxer writes none),
/// which ffmpeg reads back as the creation time "2009-10-27 12:14:34".
bool writeDatedAvi(const fs::path& path) {
  // The name ends in .avi because ffmpeg picks the container from the extension.
  const fs::path plain = path.string() + ".plain.avi";
  // A non-zero status covers both a failed run and a machine without ffmpeg; callers then skip the
  // test.
  if (std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25 "
                   "-t 0.2 -c:v mpeg2video " +
                   test::shellQuote(plain.string()))
                      .c_str()) != 0)
    return false;
  std::string bytes = test::readFile(plain);
  fs::remove(plain);
  // RIFF numbers are stored lowest byte first, so the loop starts at the highest: 10 01 00 00 in
  // hex gives 0x110, or 272. The cast to unsigned char stops bytes above 0x7f from being
  // sign-extended into the upper bits.
  const auto le32 = [](const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  // The reverse of le32: 26 becomes the bytes 1a 00 00 00.
  const auto put32 = [](std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i) & 0xff);
    return out;
  };
  // Top-level chunks after "RIFF size AVI ": the date goes just before the "movi" list.
  std::size_t at = 12;
  // Twelve bytes must remain for the id, the size and the list type at offset 8, which is where a
  // LIST chunk says what it holds.
  while (at + 12 <= bytes.size() &&
         !(bytes.compare(at, 4, "LIST") == 0 && bytes.compare(at + 8, 4, "movi") == 0)) {
    const std::uint32_t size = le32(bytes, at + 4);
    // Steps over the 8-byte header and the data, plus the padding byte that follows a chunk of odd
    // size: a size of 5 moves on by 14.
    at += 8 + size + (size & 1);
  }
  if (at + 12 > bytes.size()) return false;
  // The explicit length keeps the closing zero byte: 24 characters of text, the newline and the
  // zero make 26. This is even, so no padding byte is needed.
  const std::string date("Tue Oct 27 12:14:34 2009\n\0", 26);
  bytes.insert(at, "IDIT" + put32(static_cast<std::uint32_t>(date.size())) + date);
  // The RIFF size at offset 4 covers everything after it, so it must grow by the 34 bytes
  // inserted: 8 of header and 26 of date. The insertion point is at 12 or later, so the size field
  // has not moved.
  bytes.replace(4, 4, put32(le32(bytes, 4) + 8 + static_cast<std::uint32_t>(date.size())));
  test::writeFile(path, bytes);
  return true;
}

/// A silent clip muxed by ffmpeg with the given container tags.
bool writeClip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& tags) {
  // Input comes from /dev/null so that ffmpeg cannot take the keys or the input of the test run.
  std::string command = "ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05";
  // Key and value are quoted together as one shell word, because values such as "iPhone 15"
  // contain blanks.
  for (const auto& [key, value] : tags)
    command += " -metadata " + test::shellQuote(key + "=" + value);
  // Without use_metadata_tags the muxer would drop keys it does not know, such as the
  // com.apple.quicktime ones.
  command += " -movflags use_metadata_tags " + test::shellQuote(path.string()) + " </dev/null";
  return std::system(command.c_str()) == 0;
}

class CaptureDates : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in order of
  // declaration.
  fs::path table = dir / "cities.tsv";
  std::unique_ptr<PlaceNames> places;
  void SetUp() override {
    // Tab-separated columns: name, country, latitude, longitude, population.
    test::writeFile(
        table, "Paris\tFR\t48.85341\t2.3488\t2138551\nSydney\tAU\t-33.86785\t151.20732\t4627345\n");
    // The tests hand out a bare pointer to this, which stays valid because the fixture lives until
    // the test ends.
    places = std::make_unique<PlaceNames>(table);
  }
  fs::path photo(const std::string& name, const test::PhotoTags& tags) {
    auto path = dir / name;
    test::writeTaggedJpeg(path, tags);
    return path;
  }
};

TEST_F(CaptureDates, PhotoDates) {
  MediaCaptureDates dates(places.get());
  struct Case {
    const char* name;
    test::PhotoTags tags;
    std::string expected;
  };
  // An offset is subtracted, so 10:00 at +02:00 is 08:00Z; without one the time is local. The
  // plain DateTime is used only when DateTimeOriginal is absent: in not-text.jpg that tag is
  // present as a number, and this ends the search with no date. An unreadable offset or trailing
  // text also rejects the date and is not skipped.
  std::vector<Case> cases{
      {"offset.jpg",
       {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
         {"Exif.Photo.OffsetTimeOriginal", "+02:00"}}},
       "2024-05-01T08:00:00Z"},
      {"local.jpg",
       {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"}}},
       "2024-05-01T10:00:00Z"},  // TZ=UTC under CTest
      {"word-offset.jpg",
       {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
         {"Exif.Photo.OffsetTimeOriginal", "noon"}}},
       "none"},
      {"tiff-only.jpg", {{{"Exif.Image.DateTime", "2023:12:31 23:59:59"}}}, "2023-12-31T23:59:59Z"},
      {"not-text.jpg",
       {{{"Exif.Image.DateTime", "2023:12:31 23:59:59"}}, {}, {{"Exif.Photo.DateTimeOriginal", 5}}},
       "none"},
      {"trailing.jpg", {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00 extra"}}}, "none"},
      {"no-date.jpg", {{{"Exif.Image.Make", "X"}}}, "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isoOf(dates.captureDate(photo(c.name, c.tags))), c.expected) << c.name;
}

TEST_F(CaptureDates, PhotoDateWithOffsetIsTheSameInAnyZone) {
  auto path = photo("zone.jpg", {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                  {"Exif.Photo.OffsetTimeOriginal", "+02:00"}}});
  // Los Angeles is 7 hours behind UTC in May, so a reader that ignored the offset would give
  // 17:00Z.
  setenv("TZ", "America/Los_Angeles", 1);
  tzset();
  auto date = MediaCaptureDates(places.get()).captureDate(path);
  // The zone goes back before the check, which is possible because the result is already a fixed
  // instant.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(isoOf(date), "2024-05-01T08:00:00Z");
}

TEST_F(CaptureDates, PhotoPlacesAndCameras) {
  MediaCaptureDates dates(places.get());
  // Degrees, minutes and seconds are fractions: 339/10 is 33.9, and the reference S makes it
  // negative. The table's Sydney is about 4 km away.
  auto sydney = photo("sydney.jpg", {{{"Exif.GPSInfo.GPSLatitude", "339/10 0/1 0/1"},
                                      {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                                      {"Exif.GPSInfo.GPSLongitude", "1512/10 0/1 0/1"},
                                      {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                      {"Exif.Image.Make", "  Maker\n"}}});
  auto position = MediaCaptureDates::coordinate(sydney);
  ASSERT_TRUE(position);
  EXPECT_NEAR(position->first, -33.9, 1e-9);
  EXPECT_NEAR(position->second, 151.2, 1e-9);
  EXPECT_EQ(dates.place(sydney), std::optional<std::string>("Sydney"));
  EXPECT_EQ(dates.cameraMake(sydney), (std::optional<CameraMake>(CameraMake{"Maker", {}})));

  // Only a capital S means south here, so the lower-case one leaves the latitude positive. The
  // longitude has no reference and stays positive too: 30 degrees and 30 minutes are 30.5.
  auto lower = photo("lower.jpg", {{{"Exif.GPSInfo.GPSLatitude", "339/10 0/1 0/1"},
                                    {"Exif.GPSInfo.GPSLatitudeRef", "s"},
                                    {"Exif.GPSInfo.GPSLongitude", "30/1 30/1 0/1"}}});
  EXPECT_NEAR(MediaCaptureDates::coordinate(lower)->first, 33.9, 1e-9);
  EXPECT_NEAR(MediaCaptureDates::coordinate(lower)->second, 30.5, 1e-9);
  auto bare = photo("bare.jpg", {});
  EXPECT_FALSE(dates.place(bare));
  EXPECT_FALSE(dates.cameraMake(bare));
}

TEST_F(CaptureDates, Clips) {
  auto clip = dir / "CLIP.MOV";
  // The date has an offset without a colon, and the location has a third number, the altitude,
  // which is not part of the position.
  if (!writeClip(clip, {{"com.apple.quicktime.creationdate", "2024-05-01T10:00:00+0200"},
                        {"com.apple.quicktime.location.ISO6709", "+48.8584+002.2945+035.000/"},
                        {"com.apple.quicktime.make", "Apple"},
                        {"com.apple.quicktime.model", "iPhone 15"}}))
    GTEST_SKIP() << "ffmpeg cannot make the fixture here";
  MediaCaptureDates dates(places.get());
  EXPECT_EQ(isoOf(dates.captureDate(clip)), "2024-05-01T08:00:00Z");
  auto position = MediaCaptureDates::coordinate(clip);
  ASSERT_TRUE(position);
  EXPECT_DOUBLE_EQ(position->first, 48.8584);
  EXPECT_DOUBLE_EQ(position->second, 2.2945);
  EXPECT_EQ(dates.place(clip), std::optional<std::string>("Paris"));
  EXPECT_EQ(dates.cameraMake(clip), (std::optional<CameraMake>(CameraMake{"Apple", "iPhone 15"})));

  auto plain = dir / "plain.mp4";
  // Asserts where the first clip may skip: ffmpeg has just made one here, so a failure now is a
  // real one.
  ASSERT_TRUE(writeClip(plain, {{"creation_time", "2023-01-02T03:04:05.000000Z"}}));
  EXPECT_EQ(isoOf(dates.captureDate(plain)), "2023-01-02T03:04:05Z");
  EXPECT_FALSE(dates.cameraMake(plain));
  EXPECT_FALSE(dates.place(plain));
}

TEST(CaptureDatesParts, ClipDateTexts) {
  struct Case {
    const char* zone;
    const char* text;
    const char* expected;
  };
  // A text with a zone gives the same instant wherever it is read: 10:00 at -04:00 is 14:00Z.
  // Without one, Berlin's summer time takes off two hours, and fractions of a second are dropped.
  // In the spring gap 02:30 does not exist; it is read with the winter offset, giving 01:30Z,
  // which clocks there show as 03:30. The 30th of February and hour 24 are refused and do not roll
  // over to the next day.
  const std::vector<Case> cases{
      {"UTC", "2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
      {"Europe/Berlin", "2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"},
      {"UTC", "2023-01-02T03:04:05.000000Z", "2023-01-02T03:04:05Z"},
      {"UTC", "2024-05-01T10:00:00+0200", "2024-05-01T08:00:00Z"},
      {"America/New_York", "2024-05-01T10:00:00-04:00", "2024-05-01T14:00:00Z"},
      // A blank for the "T" (an AVI's date), and no zone: the local wall clock.
      {"UTC", "2009-10-27 12:14:34", "2009-10-27T12:14:34Z"},
      {"Europe/Berlin", "2009-10-27 12:14:34", "2009-10-27T11:14:34Z"},
      {"Europe/Berlin", "2024-05-01T10:00:00", "2024-05-01T08:00:00Z"},
      {"Europe/Berlin", "2024-05-01 10:00:00.5", "2024-05-01T08:00:00Z"},
      {"Europe/Berlin", "2024-03-31 02:30:00", "2024-03-31T01:30:00Z"},  // the spring gap
      // Any other shape: no date.
      {"UTC", "", "none"},
      {"UTC", "2024-05-01", "none"},
      {"UTC", "2024/05/01 10:00:00", "none"},
      {"UTC", "2024-05-01x10:00:00", "none"},
      {"UTC", "2024-05-01  10:00:00", "none"},
      {"UTC", "2024-05-01T10:00:00 Z", "none"},
      {"UTC", "2024-05-01T10:00:00+2", "none"},
      {"UTC", "2024-05-01T10:00:00.Z", "none"},
      {"UTC", "2024-02-30 10:00:00", "none"},
      {"Europe/Berlin", "2024-02-30 10:00:00", "none"},
      {"UTC", "2024-05-01T24:00:00Z", "none"},
      {"UTC", "Tue Oct 27 12:14:34 2009", "none"},
  };
  for (const auto& c : cases) {
    // Lives for one row, so each text is parsed in its own zone and the next row starts from UTC.
    Zone zone(c.zone);
    EXPECT_EQ(isoOf(MediaCaptureDates::parseClipDate(c.text)), c.expected)
        << c.zone << " " << c.text;
  }
}

TEST_F(CaptureDates, AviClipsAndBlankDatedTexts) {
  auto avi = dir / "MOV00001.AVI";
  if (!writeDatedAvi(avi)) GTEST_SKIP() << "ffmpeg cannot make the fixture here";
  EXPECT_EQ(isoOf(MediaCaptureDates(places.get()).captureDate(avi)), "2009-10-27T12:14:34Z");
  // By 27 October 2009 Berlin is back on winter time, one hour ahead, so the same 12:14:34 now
  // means 11:14:34Z.
  Zone berlin("Europe/Berlin");
  test::setModificationTime(avi, 1'700'000'000);  // a new cache key: read again in this zone
  EXPECT_EQ(isoOf(MediaCaptureDates(places.get()).captureDate(avi)), "2009-10-27T11:14:34Z");
}

// A zone-less photo date in the hour the clocks skip is moved past the skip; the autumn hour
// shown twice keeps the reading it had.
TEST_F(CaptureDates, PhotoDatesAroundTheClockChanges) {
  struct Case {
    const char* zone;
    const char* text;
    const char* expected;
  };
  // New York's 02:30 in the gap is read at -5 hours, giving 07:30Z. Around Berlin's gap, 01:59:59
  // and 03:00:00 are one second apart in UTC. In autumn 02:30 in Berlin could be 00:30Z or 01:30Z,
  // and the later one, in winter time, is expected; New York's 01:30 likewise gives 06:30Z and not
  // 05:30Z. Minute 61 is refused, inside the gap as elsewhere.
  const std::vector<Case> cases{
      {"Europe/Berlin", "2024:03:31 02:30:00", "2024-03-31T01:30:00Z"},
      {"Europe/Berlin", "2024:03:31 01:59:59", "2024-03-31T00:59:59Z"},
      {"Europe/Berlin", "2024:03:31 03:00:00", "2024-03-31T01:00:00Z"},
      {"America/New_York", "2024:03:10 02:30:00", "2024-03-10T07:30:00Z"},
      {"America/New_York", "2024:03:10 02:00:00", "2024-03-10T07:00:00Z"},
      {"Europe/Berlin", "2024:10:27 02:30:00", "2024-10-27T01:30:00Z"},
      {"America/New_York", "2024:11:03 01:30:00", "2024-11-03T06:30:00Z"},
      {"Europe/Berlin", "2024:03:31 02:61:00", "none"},
      {"Europe/Berlin", "2024:02:30 02:30:00", "none"},
  };
  // Gives each row its own file name. With one name, the shared cache could return the date read
  // for an earlier row.
  int n = 0;
  for (const auto& c : cases) {
    Zone zone(c.zone);
    auto path =
        photo("gap" + std::to_string(n++) + ".jpg", {{{"Exif.Photo.DateTimeOriginal", c.text}}});
    EXPECT_EQ(isoOf(MediaCaptureDates(places.get()).captureDate(path)), c.expected)
        << c.zone << " " << c.text;
    // The general parser must agree with the photo reader on each row, refusals included.
    EXPECT_EQ(isoOf(parseLocalDateTime(c.text, "yyyy:MM:dd HH:mm:ss")), c.expected)
        << c.zone << " " << c.text;
  }
}

TEST(CaptureDatesParts, ClipKindsAndISO6709) {
  // The extension decides, in either case of letters. A name like ".mp4" is all stem and has no
  // extension, so it is no clip.
  for (const char* clip :
       {"CLIP.MP4", "a.MTS", "pano.360", "x.m2ts", "y.insv", "C0001.MXF", "MOV1.avi", "GL01.LRV"})
    EXPECT_TRUE(MediaCaptureDates::isClip(clip)) << clip;
  for (const char* photo : {"IMG_0001.HEIC", "DSC0001.ARW", "README", ".mp4"})
    EXPECT_FALSE(MediaCaptureDates::isClip(photo)) << photo;
  auto paris = MediaCaptureDates::parseISO6709("+48.8584+002.2945+035.000/");
  ASSERT_TRUE(paris);
  EXPECT_DOUBLE_EQ(paris->first, 48.8584);
  EXPECT_DOUBLE_EQ(paris->second, 2.2945);
  // Leading blanks are allowed and the altitude may be left out, but a latitude alone is not a
  // position.
  EXPECT_TRUE(MediaCaptureDates::parseISO6709("  -33.9+151.2/"));
  EXPECT_FALSE(MediaCaptureDates::parseISO6709("N48 E2"));
  EXPECT_FALSE(MediaCaptureDates::parseISO6709("+48.8584"));
  EXPECT_FALSE(MediaCaptureDates::parseISO6709(""));
}

TEST_F(CaptureDates, BadFilesAnswerNothingAndAreCached) {
  MediaCaptureDates dates(places.get());
  test::writeFile(dir / "cut.jpg", test::tinyJpeg().substr(0, 30));
  test::writeFile(dir / "random.mov", std::string(512, '\x5a'));
  // Noise from a fixed formula, so a failure can be repeated. With "RIFF" in front it starts like
  // an AVI and then makes no sense.
  std::string noise(4096, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>(i * 2654435761u >> 13);
  test::writeFile(dir / "random.avi", "RIFF" + noise);
  test::writeFile(dir / "empty.mp4", "");
  fs::create_directories(dir / "folder.jpg");
  for (const char* name :
       {"cut.jpg", "random.mov", "random.avi", "empty.mp4", "folder.jpg", "missing.jpg"}) {
    EXPECT_FALSE(dates.captureDate(dir / name)) << name;
    EXPECT_FALSE(dates.place(dir / name)) << name;
    EXPECT_FALSE(dates.cameraMake(dir / name)) << name;
  }
  // A file that cannot be examined gets size 0 and time 0.0. Once it appears, its key changes and
  // it is read afresh.
  EXPECT_EQ(MediaCaptureDates::cacheKey(dir / "missing.jpg"),
            (dir / "missing.jpg").string() + "|0|0.0");
  long before = MediaCaptureDates::fileReads();
  // The empty answer was stored as well, so asking again does not touch the file.
  EXPECT_FALSE(dates.captureDate(dir / "missing.jpg"));
  EXPECT_EQ(MediaCaptureDates::fileReads(), before);
}

// One read of a file answers its date, place and camera, for every value, until the file changes.
TEST_F(CaptureDates, CacheReadsOncePerState) {
  MediaCaptureDates dates(places.get());
  auto path = photo("cache.jpg", {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                   {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                                   {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 0/1"},
                                   {"Exif.Image.Make", "Maker"}}});
  // A fixed time makes the key below predictable.
  test::setModificationTime(path, 1'700'000'000);
  EXPECT_EQ(MediaCaptureDates::cacheKey(path),
            path.string() + "|" + std::to_string(fs::file_size(path)) + "|1700000000.0");
  // The counter belongs to the class and includes reads by earlier tests, so only differences from
  // a starting value mean anything.
  long start = MediaCaptureDates::fileReads();
  dates.captureDate(path);
  EXPECT_EQ(MediaCaptureDates::fileReads(), start + 1);
  MediaCaptureDates other(places.get());  // one cache for every value
  EXPECT_TRUE(other.captureDate(path));
  EXPECT_EQ(other.place(path), std::optional<std::string>("Paris"));
  EXPECT_EQ(dates.cameraMake(path).value_or(CameraMake{}).make,
            std::optional<std::string>("Maker"));
  EXPECT_EQ(MediaCaptureDates::fileReads(), start + 1);
  // The size stays the same, so the new time alone must change the key.
  test::setModificationTime(path, 1'700'000'001.25);
  dates.place(path);
  dates.captureDate(path);
  // One more read for two questions: the place brings the date with it.
  EXPECT_EQ(MediaCaptureDates::fileReads(), start + 2);
}

TEST_F(CaptureDates, EightThreadsAtOnce) {
  std::vector<fs::path> files;
  for (int i = 0; i < 8; ++i)
    files.push_back(
        photo("t" + std::to_string(i) + ".jpg",
              {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:0" + std::to_string(i)},
                {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 0/1"}}}));
  // Shared by the eight threads and not yet loaded, so their first lookups may arrive together.
  PlaceNames shared(table);
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own value, yet all of them use the same cache.
      MediaCaptureDates dates(&shared);
      for (int round = 0; round < 20; ++round) {
        // Thread t starts at file t and goes round, so neighbours want different files at first,
        // and in 20 rounds each thread meets each file at least twice.
        const auto& file = files[static_cast<std::size_t>((t + round) % 8)];
        if (dates.captureDate(file) && dates.place(file) == std::optional<std::string>("Paris"))
          ++found;
        dates.cameraMake(file);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads with 20 rounds each: one missing or wrong answer brings the count below 160.
  EXPECT_EQ(found.load(), 160);
}

// Read ahead on several threads, the answers are those asked one by one, each read once; a
// second read ahead reads nothing.
TEST_F(CaptureDates, ReadAheadFillsTheCacheOnce) {
  std::vector<fs::path> files;
  for (int i = 0; i < 12; ++i)
    files.push_back(
        photo("ahead" + std::to_string(i) + ".jpg",
              {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:" + std::to_string(10 + i)},
                {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 0/1"}}}));
  // Twelve photos and this absent file make the 13 reads expected below.
  files.push_back(dir / "missing.jpg");
  MediaCaptureDates dates(places.get());
  const long start = MediaCaptureDates::fileReads();
  dates.readAhead(files, {}, 4);
  const long read = MediaCaptureDates::fileReads() - start;
  EXPECT_EQ(read, 13);  // each file once for its date and place, the missing one's nothing too
  dates.readAhead(files, {}, 4);
  for (int i = 0; i < 12; ++i) {
    const auto& file = files[static_cast<std::size_t>(i)];
    EXPECT_EQ(isoOf(dates.captureDate(file)), "2024-05-01T10:00:" + std::to_string(10 + i) + "Z");
    EXPECT_EQ(dates.place(file), std::optional<std::string>("Paris"));
  }
  EXPECT_FALSE(dates.captureDate(files.back()));
  // Neither the second read ahead nor the questions after it added a read.
  EXPECT_EQ(MediaCaptureDates::fileReads() - start, read);
}

// A read ahead started while another runs waits for it, and reads none of the files it read.
TEST_F(CaptureDates, ReadAheadsAtOnceReadEachFileOnce) {
  std::vector<fs::path> files;
  for (int i = 0; i < 24; ++i)
    files.push_back(photo("once" + std::to_string(i) + ".jpg",
                          {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"}}}));
  MediaCaptureDates dates(places.get());
  const long start = MediaCaptureDates::fileReads();
  std::thread second;
  // A plain bool will do because the read ahead that runs the callback is given a single thread.
  bool started = false;
  dates.readAhead(
      files,
      [&] {
        // The second begins while the first has all its files still to read.
        if (!started) second = std::thread([&] { dates.readAhead(files, {}, 1); });
        // From now on the callback starts nothing more, and its false lets the first read ahead
        // carry on.
        started = true;
        return false;
      },
      1);
  // Needs the callback to have run at least once, since joining a thread that was never started
  // throws.
  second.join();
  // 24 and not 48: the second run finds its files already in the cache.
  EXPECT_EQ(MediaCaptureDates::fileReads() - start, 24);
}

// Stop is heard between files: on one thread, files after it are left unread.
TEST_F(CaptureDates, ReadAheadStopsBetweenFiles) {
  std::vector<fs::path> files;
  for (int i = 0; i < 5; ++i)
    files.push_back(photo("stop" + std::to_string(i) + ".jpg",
                          {{{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"}}}));
  MediaCaptureDates dates(places.get());
  int asked = 0;
  const long start = MediaCaptureDates::fileReads();
  // The question comes before each file: the first two answers are false and two files are read,
  // the third is true and ends the run without a further question.
  dates.readAhead(
      files, [&] { return ++asked > 2; }, 1);
  EXPECT_EQ(MediaCaptureDates::fileReads() - start, 2);  // two files
  EXPECT_EQ(asked, 3);
}

class Places : public ::testing::Test {
 protected:
  test::TempDir dir;
  // The table is read at the first valid lookup and not when it is made, so the file must stay in
  // place until then. Each call writes the same file, so a test makes one table.
  std::unique_ptr<PlaceNames> names(const std::string& rows) {
    test::writeFile(dir / "t.tsv", rows);
    return std::make_unique<PlaceNames>(dir / "t.tsv");
  }
};

TEST_F(Places, RejectedPositionsLoadNothing) {
  // A row lies exactly on (0, 0), so the refusal below comes from the position itself and not from
  // an empty neighbourhood. Only 0.0001 degrees away the position is valid and loads the table.
  auto table = names("Zero\tXX\t0\t0\t100\nNear zero\tXX\t0\t0.0002\t100\n");
  EXPECT_FALSE(table->nearest(91, 10));
  EXPECT_FALSE(table->nearest(10, 181));
  EXPECT_FALSE(table->nearest(std::nan(""), 10));
  EXPECT_FALSE(table->nearest(0, 0));
  EXPECT_FALSE(table->loaded());
  EXPECT_EQ(table->nearest(0, 0.0001), std::optional<std::string>("Zero"));
  EXPECT_TRUE(table->loaded());
}

TEST_F(Places, BigCityRuleAndDistances) {
  // One degree of latitude is about 111.2 km on this sphere.
  auto table = names(
      "Town\tXX\t10.027\t20\t20000\n"         // 3 km north of (10, 20)
      "City\tXX\t10.18\t20\t2000000\n"        // 20 km
      "Far city\tXX\t-9.766\t-20\t2000000\n"  // 26 km from (-10, -20)
      "Village\tXX\t-10.027\t-20\t20000\n"
      "Lone\tXX\t40.27\t0.5\t50000\n");
  // The city of two million wins at 20 km over the town at 3 km. In the next check a city of that
  // size is 26 km away and loses to the village, so its reach ends between the two.
  EXPECT_EQ(table->nearest(10, 20), std::optional<std::string>("City"));
  EXPECT_EQ(table->nearest(-10, -20), std::optional<std::string>("Village"));
  EXPECT_EQ(table->nearest(40, 0.5), std::optional<std::string>("Lone"));          // 30 km
  // 1.08 degrees of latitude are 120 km: close enough to name, too far to name without "Near".
  EXPECT_EQ(table->nearest(41.35, 0.5), std::optional<std::string>("Near Lone"));  // 120 km
  EXPECT_FALSE(table->nearest(42.52, 0.5));                                        // 250 km
  // The key is the floored latitude times 1000 plus the floored longitude: 48 and 2 give 48002.
  // Flooring matters below zero, where -33.87 becomes -34: -34000 + 151 = -33849.
  EXPECT_EQ(PlaceNames::cellKey(48.86, 2.29), 48002);
  EXPECT_EQ(PlaceNames::cellKey(-33.87, 151.21), -33849);
}

TEST_F(Places, TiesAndBadLines) {
  // The rows that should lose a tie, North and East, are listed first, so list order alone would
  // give the wrong answer. It decides only between First and Second, which share one position. The
  // header and the row with four fields are passed over, while an empty population keeps its row.
  auto table = names(
      "header\tcountry\tlatitude\tlongitude\tpopulation\n"
      "Four fields\tXX\t5.5\t5.5\n"
      "North\tXX\t6.1\t5.5\t10\n"  // 0.6 degrees north of (5.5, 5.5)
      "South\tXX\t4.9\t5.5\t10\n"  // 0.6 south: the southern row wins
      "Empty\tXX\t30.5\t30.5\t\n"
      "East\tXX\t20.5\t21.1\t10\n"
      "West\tXX\t20.5\t19.9\t10\n"
      "First\tXX\t-50.5\t-50.5\t10\n"
      "Second\tXX\t-50.5\t-50.5\t10\n"
      "\n");
  EXPECT_EQ(table->nearest(5.5, 5.5), std::optional<std::string>("Near South"));
  EXPECT_EQ(table->nearest(20.5, 20.5), std::optional<std::string>("Near West"));
  EXPECT_EQ(table->nearest(-50.4, -50.4), std::optional<std::string>("First"));
  EXPECT_EQ(table->nearest(30.5, 30.5), std::optional<std::string>("Empty"));  // population 0
  EXPECT_FALSE(table->nearest(89.5, 10));
}

// Far north a degree of longitude is short, so the search spans more columns; at the 180th
// meridian it wraps, and near a pole it takes every column.
TEST_F(Places, WidensFarNorthAndWrapsAtTheDateLine) {
  auto table = names(
      "Nearer\tXX\t69.0\t21.35\t20000\n"      // 97.6 km east of (69, 18.9), 3 columns away
      "Farther\tXX\t69.0\t16.2\t20000\n"      // 107.6 km west, 2 columns away
      "Across\tXX\t10.0\t-179.66\t20000\n"    // 81 km east of (10, 179.6), over the date line
      "Meridian\tXX\t20.0\t180.0\t20000\n"    // listed at +180
      "Polar\tXX\t89.0\t-170.0\t20000\n"      // 167 km from (89.5, 10), over the pole
      "Too far\tXX\t40.0\t-177.0\t20000\n");  // 256 km from (40, 180)
  struct Case {
    double latitude, longitude;
    std::optional<std::string> expected;
  };
  // A search of only two columns from 18.9 would stop at Farther and miss Nearer. Both signs of
  // 180 are the same meridian and must give the same answer. From (89.5, 10) the way to Polar
  // leads over the pole: half a degree up and one down, 1.5 degrees or 167 km.
  const std::vector<Case> cases{
      {69.0, 18.9, "Near Nearer"}, {69.0, 15.0, "Farther"},    {10.0, 179.6, "Near Across"},
      {10.0, 180.0, "Across"},     {10.0, -180.0, "Across"},   {20.0, -179.8, "Meridian"},
      {20.0, 179.8, "Meridian"},   {89.5, 10.0, "Near Polar"}, {90.0, 0.0, "Near Polar"},
      {40.0, 180.0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(table->nearest(c.latitude, c.longitude), c.expected)
        << c.latitude << ", " << c.longitude;
  // The number of columns searched to each side; the sign of the latitude does not matter. At 69
  // degrees a column is about 40 km wide, so six reach some 239 km, much like two columns of 111
  // km at the equator. A span of 180 covers the whole circle.
  EXPECT_EQ(PlaceNames::columnSpan(0), 2);
  EXPECT_EQ(PlaceNames::columnSpan(-45), 3);
  EXPECT_EQ(PlaceNames::columnSpan(69), 6);
  EXPECT_EQ(PlaceNames::columnSpan(88.5), 180);
}

TEST_F(Places, MissingTableIsEmptyForGood) {
  PlaceNames table(dir / "none.tsv");
  EXPECT_FALSE(table.nearest(48.85, 2.35));
  // The file appears only after the first lookup has found none. The table stays empty because
  // loading is tried once.
  test::writeFile(dir / "none.tsv", "Paris\tFR\t48.85\t2.35\t2000000\n");
  EXPECT_FALSE(table.nearest(48.85, 2.35));
}

TEST(PlacesTable, ShippedTableNamesParis) {
  PlaceNames table(PlaceNames::defaultTable());
  // Uses the real table, so it also fails when that file is missing or cannot be parsed.
  EXPECT_EQ(table.nearest(48.8584, 2.2945), std::optional<std::string>("Paris"));
}

// An installed program finds its table through the resources folder it is given.
TEST(PlacesTable, TheResourcesFolderGivenComesFirstWhenItHoldsATable) {
  test::TempDir dir;
  // Taken before the variable is set, to have the ordinary answer to compare with.
  const std::string build = PlaceNames::defaultTable().string();
  ::setenv("VESSIK_RESOURCES", dir.path().c_str(), 1);
  EXPECT_EQ(PlaceNames::defaultTable().string(), build);  // no table there
  test::writeFile(dir / "cities.tsv", "Paris\tFR\t48.85\t2.35\t2000000\n");
  // The answer changes within one process, so the folder is checked at each call and not
  // remembered from the first.
  EXPECT_EQ(PlaceNames::defaultTable(), dir / "cities.tsv");
  ::unsetenv("VESSIK_RESOURCES");
}

}  // namespace
}  // namespace vessik
