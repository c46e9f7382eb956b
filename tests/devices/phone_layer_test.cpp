// The system's phone layer without a phone: libgphoto2's Directory Browse driver over a fixture
// folder stands in for the PTP listing, partial reads and downloads; the usbmuxd browser starts
// and ends cleanly with nothing plugged in; the phone command of the tool.

#include "engine/devices/phone_layer.hpp"

#include <gtest/gtest.h>

#include "backup/run/run_fixtures.hpp"
#include "devices/devices_fixture.hpp"
#include "engine/devices/phone_source.hpp"
#include "engine/devices/place_names.hpp"
#include "engine/devices/scripted_phone.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;

struct PhoneFolder {
  test::TempDir dir;
  fs::path phone = dir / "phone";
  fs::path media = phone / "DCIM" / "100APPLE";
  std::unique_ptr<PlaceNames> places;

  PhoneFolder() {
    // With Paris as the only city in the table, the place names in these tests do not depend on
    // any installed data.
    test::writeFile(dir / "cities.tsv", "Paris\tFR\t48.85341\t2.3488\t2138551\n");
    places = std::make_unique<PlaceNames>(dir / "cities.tsv");
    fs::create_directories(media);
    // The position works out to 48.85 and 2.35, about 400 m from the Paris entry above. No date
    // tag is written, so the capture date has to come from the file's modification time.
    test::writeTaggedJpeg(media / "IMG_0001.JPG",
                          test::PhotoTags(std::map<std::string, std::string>{
                              {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                              {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 0/1"}}));
    // Sharing the stem IMG_0001 with the JPEG is what makes this clip the second half of a pair.
    test::writeFile(media / "IMG_0001.MOV", "the clip half");
    test::writeFile(media / "IMG_0001.AAE", "edits");  // a type the driver does not list
    test::writeFile(media / "IMG_0002.HEIC", "heic");  // nor this one
    test::writeFile(media / "IMG_0003.PNG", "a screenshot");
    // Runs after all the files are written, since writing or tagging one would set its time back
    // to now.
    for (const auto& entry : fs::directory_iterator(media)) {
      test::setModificationTime(entry.path(), test::run::cardDay);
    }
  }
};

TEST(PhoneLayer, AFolderThroughDirectoryBrowseListsGroupsPlacesAndDownloads) {
  PhoneFolder f;
  OpenedPhone opened = openFolderPhone(f.phone);
  // An assertion rather than an expectation, because the lines below dereference the device.
  ASSERT_TRUE(opened.device);
  EXPECT_EQ(opened.device->productKind(), "iPhone");
  EXPECT_TRUE(opened.device->hasOpenSession());
  EXPECT_FALSE(opened.device->isAccessRestricted());

  ManualPhoneClock clock;  // the catalog is complete once opened: its waits take no time
  // The source gets a plain pointer to the places, which f owns, so f has to outlive it.
  PhoneSource source(opened.device, clock, f.places.get());
  // The listing is loaded first; listFiles, pairCount and loadPlaces below all work on its result.
  source.list();
  const auto files = source.listFiles().files;
  // Three of the five files: the AAE and the HEIC are not listed. The counts further down rest on
  // the same three.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].rel, "100APPLE/IMG_0001.JPG");
  EXPECT_EQ(files[1].rel, "100APPLE/IMG_0001.MOV");
  // The clip's group is the relative path of its photo, which ties the two halves together. The
  // photo and clip count as one pair but stay two files.
  EXPECT_EQ(files[1].group, "100APPLE/IMG_0001.JPG");
  EXPECT_EQ(files[2].rel, "100APPLE/IMG_0003.PNG");
  EXPECT_EQ(files[0].captureDate, Date{test::run::cardDay});
  EXPECT_EQ(source.pairCount(), 1);

  std::vector<std::pair<int, int>> progress;
  source.loadPlaces([&](int done, int total) { progress.emplace_back(done, total); });
  // The total counts every listed file, including the clip and the screenshot that have no
  // position. Progress is told once at the start and once at the end, not file by file.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {3, 3}}));
  // The listing is fetched again because files was taken before the places were loaded.
  EXPECT_EQ(source.listFiles().files[0].place, "Paris");
  EXPECT_FALSE(source.listFiles().files[2].place);

  const fs::path staging = f.dir / "staging";
  fs::create_directories(staging);
  // The download lands one folder below staging, not directly in it, as the parent check below
  // shows.
  const fs::path local = source.fileURL(files[1], staging);
  EXPECT_EQ(test::readFile(local), "the clip half");
  EXPECT_EQ(local.parent_path().parent_path(), staging);
  // Nothing on the phone changed.
  EXPECT_EQ(test::readFile(f.media / "IMG_0001.MOV"), "the clip half");
  // Five entries as at the start: the download left no helper or partial file on the phone.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.media), {}), 5);

  // The snapshot reads the phone again: a listed file gone since the listing is seen.
  const CardSnapshot before = source.snapshot();
  EXPECT_EQ(before.count, 3);
  fs::remove(f.media / "IMG_0003.PNG");
  EXPECT_EQ(source.snapshot().count, 2);
  // A vanished file lowers the count but does not make the phone itself unavailable.
  EXPECT_TRUE(source.isAvailable());
}

TEST(PhoneLayer, ARunFromAFolderPhoneEndsClearToFormat) {
  PhoneFolder f;
  test::run::RunFixture run;
  OpenedPhone opened = openFolderPhone(f.phone);
  ManualPhoneClock clock;
  // Shared ownership, because the request keeps the source as its device while the run goes on.
  auto source = std::make_shared<PhoneSource>(opened.device, clock, f.places.get());
  source->list();
  RunRequest request = run.request();
  request.device = source;
  test::run::Outcome outcome = run.perform(request);
  ASSERT_TRUE(outcome.summary) << outcome.otherError;
  // The two copies are those of the run fixture. The copied count below is in files, so the pair
  // adds two to it and the screenshot one.
  EXPECT_EQ(outcome.summary->verdict, RunVerdict::clearCard(2));
  EXPECT_EQ(outcome.summary->copied, 3);
  // The 2024/2024-05 folders come from the modification time set in PhoneFolder, a day in May
  // 2024.
  EXPECT_EQ(test::readFile(run.copies[0] / "2024/2024-05/IMG_0001.MOV"), "the clip half");
  // The staging folder went with the run.
  EXPECT_EQ(run.journalEntries(), std::vector<std::string>{});
}

TEST(PhoneLayer, TheSystemBrowserStartsAndEndsCleanlyWithNoPhone) {
  int added = 0;
  {
    // The inner scope ends the browser before the counter is read. The callback refers to that
    // counter, so it is declared outside and outlives the browser.
    auto browser = PhoneBrowser::system();
    PhoneEvents events;
    events.added = [&](std::shared_ptr<PhoneDevice>) { ++added; };
    browser->start(std::move(events));
  }
  EXPECT_EQ(added, 0);
}

TEST(PhoneTool, ListsAndDownloadsAFolderPhone) {
  PhoneFolder f;
  auto listed =
      test::runTool("phone --fixture " + test::shellQuote(f.phone.string()) +
                    " --places --cities " + test::shellQuote((f.dir / "cities.tsv").string()));
  ASSERT_EQ(listed.status, 0) << listed.err;
  auto lines = test::jsonLines(listed.out);
  // Two progress lines, three files and a closing summary. The checks below go by these positions.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["progress"], json::Value::array({0, 3}));
  EXPECT_EQ(lines[1]["progress"], json::Value::array({3, 3}));
  EXPECT_EQ(lines[2]["rel"], "100APPLE/IMG_0001.JPG");
  EXPECT_EQ(lines[2]["place"], "Paris");
  // This is the modification time PhoneFolder gave each file, printed in UTC.
  EXPECT_EQ(lines[2]["captureDate"], "2024-05-03T12:00:00Z");
  EXPECT_EQ(lines[3]["group"], "100APPLE/IMG_0001.JPG");
  // The screenshot has no partner, so the key is left out rather than set to its own path.
  EXPECT_FALSE(lines[4].contains("group"));
  EXPECT_EQ(lines[5]["count"], 3);
  EXPECT_EQ(lines[5]["pairCount"], 1);
  EXPECT_EQ(lines[5]["phrase"], "3 photos and videos");
  EXPECT_EQ(lines[5]["snapshot"]["count"], 3);

  const fs::path scratch = f.dir / "scratch";
  fs::create_directories(scratch);
  auto got =
      test::runTool("phone --fixture " + test::shellQuote(f.phone.string()) +
                    " --get 100APPLE/IMG_0003.PNG --scratch " + test::shellQuote(scratch.string()));
  ASSERT_EQ(got.status, 0) << got.err;
  // The tool prints the path of the downloaded file on its first line; the text is cut at the line
  // break so that it can be opened.
  std::string path = got.out.substr(0, got.out.find('\n'));
  EXPECT_EQ(test::readFile(path), "a screenshot");

  // This file does exist in the folder, but the driver does not list it. The tool looks only among
  // listed files, so it ends with status 1 and a JSON error on its normal output.
  auto missing = test::runTool("phone --fixture " + test::shellQuote(f.phone.string()) +
                               " --get 100APPLE/IMG_0002.HEIC --scratch " +
                               test::shellQuote(scratch.string()));
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(test::jsonLines(missing.out).at(0).contains("error"));

  // A whole run from the folder phone through the tool (on copies with room, however full this
  // machine's disk is).
  const std::string room = "1000000000000000";
  const fs::path c1 = f.dir / "c1", c2 = f.dir / "c2";
  fs::create_directories(c1);
  fs::create_directories(c2);
  // Both copies lie in one temporary folder, so --disk gives each a disk id of its own, d1 and d2,
  // and --free sets their room. The number before each colon picks the copy in the order given.
  auto run = test::runTool("run --phone-fixture " + test::shellQuote(f.phone.string()) +
                           " --copy A=" + test::shellQuote(c1.string()) +
                           " --copy B=" + test::shellQuote(c2.string()) +
                           " --disk 1:d1 --disk 2:d2 --free 1:" + room + " --free 2:" + room +
                           " --journal " + test::shellQuote((f.dir / "journal").string()));
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  // The summary is the last line printed, so it is taken from the back whatever the number of
  // event lines before it.
  auto summary = test::jsonLines(run.out).back();
  EXPECT_EQ(summary["verdict"], json::parse(R"({"clearCard":{"copies":2}})"));
  EXPECT_EQ(summary["copied"], 3);

  // A folder that does not exist is reported like an unlisted file: status 1 and an error object,
  // with no listing.
  auto nowhere = test::runTool("phone --fixture " + test::shellQuote((f.dir / "nowhere").string()));
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_TRUE(test::jsonLines(nowhere.out).at(0).contains("error"));
}

}  // namespace
}  // namespace vessik
