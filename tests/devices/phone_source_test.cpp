// The phone as a media source over a scripted phone: waiting for the catalog, the listing and its
// sidecars, the snapshot, places, downloads, and names from the phone that try to leave their
// folder.

#include "engine/devices/phone_source.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backup/run/run_fixtures.hpp"
#include "devices/devices_fixture.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/store/file_hashing.hpp"
#include "engine/core/safe_path.hpp"
#include "engine/devices/place_names.hpp"
#include "engine/devices/scripted_phone.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using Outcome = ScriptedPhone::Outcome;

// Drives PhoneSource against a ScriptedPhone, whose catalog, contents and download outcomes are
// set in each test, and a ManualPhoneClock that records sleeps. The usual path is to script the
// phone, call list() to wait for the catalog and fix the listing, then check listFiles(),
// snapshot(), loadPlaces() or fileURL(). Scripted hooks on the phone, the clock and the lock state
// let a test unplug, stop or watch in the middle of a wait without a second thread. The fixture
// shares one clock, phone, place table and staging folder, and the last test hands a listed source
// to a whole backup run.
PhoneItem item(const std::string& handle, std::optional<std::string> folder,
               std::optional<std::string> name, std::int64_t size,
               std::optional<double> created = std::nullopt) {
  PhoneItem file;
  file.handle = handle;
  file.folder = std::move(folder);
  file.name = std::move(name);
  file.size = size;
  if (created) file.created = Date{*created};
  return file;
}

// Keeps the order of the listing, so comparing the result with a literal vector checks the sorting
// as well as the names.
std::vector<std::string> rels(const std::vector<SourceFile>& files) {
  std::vector<std::string> out;
  for (const auto& file : files) out.push_back(file.rel);
  return out;
}

class PhoneSourceTest : public ::testing::Test {
 protected:
  // The order of the members matters: staging is built from dir, and phone holds the address of
  // clock, so both dir and clock must be declared before their users and are destroyed after them.
  test::TempDir dir;
  ManualPhoneClock clock;
  std::shared_ptr<ScriptedPhone> phone =
      std::make_shared<ScriptedPhone>(ScriptedPhone::Identity{}, &clock);
  std::unique_ptr<PlaceNames> places;
  fs::path staging = dir / "staging";

  void SetUp() override {
    test::writeFile(dir / "cities.tsv",
                    "Paris\tFR\t48.85341\t2.3488\t2138551\n"
                    "Sydney\tAU\t-33.86785\t151.20732\t4627345\n"
                    "Lima\tPE\t-12.04318\t-77.02824\t7737002\n");
    // Made only once the table has been written, which is why it is a pointer filled here and not
    // a member built with the fixture. Each PhoneSource gets it as a plain pointer, so it has to
    // outlive them.
    places = std::make_unique<PlaceNames>(dir / "cities.tsv");
    fs::create_directories(staging);
  }

  // Replaces the whole catalog before listing. The source shares the phone with the fixture, so a
  // test can still change the catalog or script downloads afterwards. The sleeps spent by list()
  // are already in the clock's record when this returns.
  std::unique_ptr<PhoneSource> listed(std::vector<PhoneItem> catalog) {
    phone->setCatalog(std::move(catalog));
    auto source = std::make_unique<PhoneSource>(phone, clock, places.get());
    source->list();
    return source;
  }

  // Attempt folders left in the staging folder.
  std::size_t foldersLeft() const {
    // Counts direct entries only, and the empty braces stand for the end iterator. The staging
    // folder itself must exist, or the iterator throws.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(staging), {}));
  }
};

TEST_F(PhoneSourceTest, AnEmptyPhoneIsWaitedForReopenedAndListsNothing) {
  auto source = listed({});
  std::vector<double> sleeps = clock.sleeps();
  // That is 22 sleeps. The next test shows that a catalog with items in it stops after at most 6
  // and closes nothing, so the other 16 are spent only when the phone stays empty, around the one
  // close and reopen checked below.
  EXPECT_EQ(sleeps.size(), 6u + 1u + 15u);
  EXPECT_EQ(phone->closeRequests(), 1);
  EXPECT_EQ(phone->openRequests(), 1);
  EXPECT_TRUE(source->listFiles().files.empty());
  EXPECT_EQ(source->snapshot().count, 0);
}

TEST_F(PhoneSourceTest, TheCatalogIsListedOnceThreeReadingsAgree) {
  struct Case {
    const char* what;
    std::function<std::size_t(double)> visible;
    std::size_t sleeps;
  };
  // The sleeps are one fewer than the readings. A steady 3 is read at 0, 1 and 2 seconds, so 2
  // sleeps. The growing count reads 0, 1, 2, 3, 3, 3, so 5. The last one alternates 1, 2, 1, 2 and
  // never repeats, so the wait gives up after 6 sleeps and lists what it has.
  std::vector<Case> cases{
      {"settled at once", [](double) { return 3u; }, 2},
      {"one more each second until 3",
       [](double t) { return static_cast<std::size_t>(std::min(t, 3.0)); }, 5},
      {"never settles", [](double t) { return static_cast<std::size_t>(t) % 2 + 1; }, 6},
  };
  for (const auto& c : cases) {
    // A clock for each case starts the count of sleeps at zero and the visible count at its
    // beginning; the fixture's clock would carry both over from one case to the next.
    ManualPhoneClock own;
    auto growing = std::make_shared<ScriptedPhone>(ScriptedPhone::Identity{}, &own);
    growing->setCatalog({item("1", "A", "1.JPG", 1, 1), item("2", "A", "2.JPG", 1, 2),
                         item("3", "A", "3.JPG", 1, 3)});
    growing->setVisibleCount(c.visible);
    PhoneSource source(growing, own, places.get());
    source.list();
    EXPECT_EQ(own.sleeps().size(), c.sleeps) << c.what;
    EXPECT_EQ(growing->closeRequests(), 0) << c.what;
  }
}

TEST_F(PhoneSourceTest, ListingOrderNamesDatesAndSidecars) {
  PhoneItem live = item("live", "100APPLE", "IMG_0002.HEIC", 500, 2000);
  live.modified = Date{2500};
  // The clip names another folder and both sidecars have stems unlike the photo's. The listing
  // must still put them in 100APPLE beside the photo, and give them its stem.
  live.sidecars = {item("clip", "OTHER", "IMG_0002B.MOV", 900, 2000),
                   item("edit", "100APPLE", "IMG_O0002.AAE", 40, 2001)};
  PhoneItem original = item("orig", "100APPLE", "IMG_0003.JPG", 300, 3000);
  // The original name changes only the name a file is saved under. Its rel stays
  // 100APPLE/IMG_0003.JPG, the name on the phone.
  original.originalName = "Beach.JPG";
  original.sidecars = {item("noext", "100APPLE", "NOTES", 5), item("upper", "", "x.Mov", 6)};
  PhoneItem undated = item("undated", std::nullopt, "IMG_0001.PNG", 100);
  undated.modified = Date{1500};
  PhoneItem bare = item("bare", "", "IMG_0004.JPG", 100, 4000);

  clock.advance(0);
  auto source = listed({live, original, undated, bare});
  SourceListing listing = source->listFiles();
  // Photos go by date and each is followed directly by its own sidecars. A missing folder and an
  // empty one both give a rel without a folder part, as for IMG_0001.PNG and IMG_0004.JPG.
  EXPECT_EQ(
      rels(listing.files),
      (std::vector<std::string>{"IMG_0001.PNG", "100APPLE/IMG_0002.HEIC", "100APPLE/IMG_0002B.MOV",
                                "100APPLE/IMG_O0002.AAE", "100APPLE/IMG_0003.JPG", "100APPLE/NOTES",
                                "100APPLE/x.Mov", "IMG_0004.JPG"}));
  // Four photos and four sidecars: the total counts files, not catalog items.
  EXPECT_EQ(listing.total, 8);
  const auto& f = listing.files;
  // The undated file sorts first, has no capture date and is dated by its modification.
  EXPECT_FALSE(f[0].captureDate);
  EXPECT_EQ(f[0].fileDate, Date{1500});
  EXPECT_FALSE(f[0].group);
  // A Live Photo: the clip and the edit carry the photo's stem and its group.
  EXPECT_EQ(f[1].name, "IMG_0002.HEIC");
  // With both dates known, the file date is the modification (2500) and the capture date is the
  // creation (2000).
  EXPECT_EQ(f[1].fileDate, Date{2500});
  EXPECT_EQ(f[1].captureDate, Date{2000});
  // Only the name is rebuilt from the photo's stem; the rel above keeps IMG_0002B.MOV, so the file
  // can still be found by the name it has on the phone.
  EXPECT_EQ(f[2].name, "IMG_0002.MOV");
  EXPECT_EQ(f[3].name, "IMG_0002.AAE");
  EXPECT_EQ(f[1].group, "100APPLE/IMG_0002.HEIC");
  EXPECT_EQ(f[2].group, "100APPLE/IMG_0002.HEIC");
  EXPECT_EQ(f[3].group, "100APPLE/IMG_0002.HEIC");
  // The original name wins; a sidecar without an extension keeps its name; an upper-case
  // extension stays as written.
  EXPECT_EQ(f[4].name, "Beach.JPG");
  EXPECT_EQ(f[5].name, "NOTES");
  EXPECT_EQ(f[6].name, "Beach.Mov");
  // A file dated nowhere takes the time of listing.
  EXPECT_EQ(f[5].fileDate, clock.now());
  for (const auto& file : f) EXPECT_FALSE(file.fingerprint) << file.rel;
  // The two photos with sidecars, live and orig, make one pair each, although there are four
  // sidecars between them.
  EXPECT_EQ(source->pairCount(), 2);

  PhoneSource newest(phone, clock, places.get());
  // The limit of 2 counts photos, newest first: those of 3000 and 4000 are kept. Sidecars come
  // along without using it up, so four files are listed, still oldest first.
  newest.list(2, false);
  EXPECT_EQ(rels(newest.listFiles().files),
            (std::vector<std::string>{"100APPLE/IMG_0003.JPG", "100APPLE/NOTES", "100APPLE/x.Mov",
                                      "IMG_0004.JPG"}));
}

TEST_F(PhoneSourceTest, TheSnapshotFollowsListedFilesOnly) {
  std::vector<PhoneItem> catalog{item("a", "F", "A.JPG", 10, 1), item("b", "F", "B.JPG", 20, 2)};
  auto source = listed(catalog);
  const CardSnapshot before = source->snapshot();
  // Pins the form of a snapshot line, the rel, a bar and the size. Changing it would change the
  // hash of a card that has not changed.
  EXPECT_EQ(before, CardSnapshot::fromLines({"F/A.JPG|10", "F/B.JPG|20"}));

  catalog.push_back(item("c", "F", "C.JPG", 30, 3));  // a photo taken after the listing
  phone->setCatalog(catalog);
  // The new photo is in the catalog but was not in the listing, so neither the count nor the hash
  // moves. Otherwise taking a picture during a copy would look like a different card.
  EXPECT_EQ(source->snapshot(), before);

  catalog.erase(catalog.begin());  // a listed photo deleted on the phone
  phone->setCatalog(catalog);
  const CardSnapshot after = source->snapshot();
  EXPECT_EQ(after.count, 1);
  EXPECT_NE(after.listingHash, before.listingHash);
  // The three are the calls of snapshot() above, including the one inside the comparison; list()
  // adds none.
  EXPECT_EQ(phone->refreshRequests(), 3);  // each snapshot reads the catalog again
}

TEST_F(PhoneSourceTest, PlacesComeFromEachPhotosGpsAndAreWrittenOnlyAtTheEnd) {
  // Every call writes over the same gps.jpg and returns its bytes, so a picture made earlier is
  // not affected by the next one.
  const auto jpegWith = [&](const std::map<std::string, std::string>& gps) {
    fs::path file = dir / "gps.jpg";
    test::writeTaggedJpeg(file, test::PhotoTags(gps));
    return *readWholeFile(file);
  };
  std::vector<PhoneItem> catalog;
  // Creation dates rise with the index, so files[i] below is item p followed by i. Only p5 is a
  // clip, and 120 items are enough to pass two progress steps of 50.
  for (int i = 0; i < 120; ++i) {
    catalog.push_back(item("p" + std::to_string(i), "F",
                           "P" + std::to_string(i) + (i == 5 ? ".MOV" : ".JPG"), 10, 1000 + i));
  }
  // Degrees, minutes and seconds as fractions: 48 + 51/60 = 48.85 and 2 + 21/60 = 2.35, next to
  // Paris in the table. There are no reference tags here, and the values are then taken as north
  // and east.
  const std::string paris = jpegWith({{"Exif.GPSInfo.GPSLatitude", "48/1 51/1 0/1"},
                                      {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 0/1"}});
  phone->setContent("p0", paris);
  phone->setContent("p5", paris);  // a clip: its head is never read
  // Decimal degrees in the first fraction: 339/10 is 33.9, made -33.9 by the S, and 1512/10 is
  // 151.2 east, which is nearest to Sydney.
  phone->setContent("p1", jpegWith({{"Exif.GPSInfo.GPSLatitude", "339/10 0/1 0/1"},
                                    {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                                    {"Exif.GPSInfo.GPSLongitude", "1512/10 0/1 0/1"},
                                    {"Exif.GPSInfo.GPSLongitudeRef", "E"}}));
  // Both signs are turned here: 12 + 2/60 south is about -12.03 and 77 + 1/60 west about -77.02,
  // which is Lima. Ignoring either letter would land far from it.
  phone->setContent("p2", jpegWith({{"Exif.GPSInfo.GPSLatitude", "12/1 2/1 0/1"},
                                    {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                                    {"Exif.GPSInfo.GPSLongitude", "77/1 1/1 0/1"},
                                    {"Exif.GPSInfo.GPSLongitudeRef", "W"}}));
  phone->setContent("p3", jpegWith({{"Exif.GPSInfo.GPSLatitude", "12/1 2/1 0/1"}}));
  phone->setContent("p4", "not a photo");
  auto source = listed(catalog);

  // Cancelled half-way: nothing written, no final call.
  std::vector<std::pair<int, int>> calls;
  int asked = 0;
  // The stop is asked for once per file and answers yes the 61st time, after 60 files. Progress
  // has then been told at 0 and 50. The places already found for p0 to p2 must be dropped, not
  // left half written.
  source->loadPlaces([&](int done, int total) { calls.emplace_back(done, total); },
                     [&] { return ++asked > 60; });
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 120}, {50, 120}}));
  for (const auto& file : source->listFiles().files) EXPECT_FALSE(file.place) << file.rel;

  calls.clear();
  source->loadPlaces([&](int done, int total) { calls.emplace_back(done, total); });
  // Progress comes at the start, after each 50 files and once at the end, so a total that is no
  // multiple of 50 still finishes on 120 of 120.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 120}, {50, 120}, {100, 120}, {120, 120}}));
  const auto files = source->listFiles().files;
  EXPECT_EQ(files[0].place, "Paris");
  EXPECT_EQ(files[1].place, "Sydney");
  EXPECT_EQ(files[2].place, "Lima");
  EXPECT_FALSE(files[3].place);  // no longitude
  EXPECT_FALSE(files[4].place);  // not a photo
  EXPECT_FALSE(files[5].place);  // a clip
  EXPECT_FALSE(files[6].place);  // nothing readable
  // The cancelled pass read p0 to p59 without the clip p5, which is 59 heads; the full pass read
  // 120 without the clip, 119. The second pass therefore reads p0 to p59 again and keeps nothing
  // from the cancelled one.
  EXPECT_EQ(phone->headRequests(), 59 + 119);

  source->setUnplugged();
  calls.clear();
  // With the phone gone there is not even the opening call with 0 done.
  source->loadPlaces([&](int done, int total) { calls.emplace_back(done, total); });
  EXPECT_TRUE(calls.empty());
}

TEST_F(PhoneSourceTest, ADownloadLandsInItsOwnFolderUnderTheRecordsName) {
  phone->setContent("a", "abc");
  auto source = listed({item("a", "F", "A.JPG", 3, 1)});
  EXPECT_TRUE(source->isAvailable() == phone->hasOpenSession());
  const SourceFile file = source->listFiles().files[0];
  fs::path local = source->fileURL(file, staging);
  // The path is the staging folder, then a folder for this attempt, then the name, so two files of
  // one name cannot meet in staging.
  EXPECT_EQ(local.parent_path().parent_path(), staging);
  EXPECT_EQ(local.filename(), "A.JPG");
  EXPECT_EQ(test::readFile(local), "abc");

  SourceFile missing = file;
  // Only the rel differs from the listed file, which shows that fileURL looks files up by rel. An
  // unknown one fails before the phone is asked, so the request count below stays at 1.
  missing.rel = "F/NOPE.JPG";
  try {
    source->fileURL(missing, staging);
    FAIL() << "no error";
  } catch (const FileReadError& error) {
    EXPECT_EQ(error.code, FileReadError::noSuchFile);
  }
  EXPECT_EQ(phone->downloadRequests(), 1);
}

TEST_F(PhoneSourceTest, FailedDownloadsAreTriedThreeTimesAndLockWaitsSpendNoTries) {
  struct Case {
    const char* what;
    std::vector<Outcome> outcomes;
    bool delivered;
    int requests;
    std::vector<bool> lockCalls;
  };
  // Outcomes are used up in order, and once they run out the phone delivers. Two failures thus
  // succeed on the third request, while three end the download. In the last case five locked
  // answers, two failures and one delivery make 8 requests, and the lock is reported once when it
  // begins and once when it ends, not for each answer.
  std::vector<Case> cases{
      {"three ordinary failures", {Outcome::fail, Outcome::fail, Outcome::fail}, false, 3, {}},
      {"two failures then the file", {Outcome::fail, Outcome::fail}, true, 3, {}},
      {"no saved name counts as a try",
       {Outcome::noSavedName, Outcome::noSavedName, Outcome::noSavedName},
       false,
       3,
       {}},
      {"locked five times, then two failures, then the file",
       {Outcome::locked, Outcome::locked, Outcome::locked, Outcome::locked, Outcome::locked,
        Outcome::fail, Outcome::fail},
       true,
       8,
       {true, false}},
  };
  for (const auto& c : cases) {
    auto own = std::make_shared<ScriptedPhone>();
    own->setCatalog({item("a", "F", "A.JPG", 4, 1)});
    own->scriptDownloads("a", c.outcomes);
    PhoneSource source(own, clock, places.get());
    source.list();
    std::vector<bool> lockCalls;
    source.onLockChange = [&](bool locked) { lockCalls.push_back(locked); };
    bool delivered = false;
    try {
      // Either kind of read error leaves delivered false, so a case tells only whether the file
      // came, not which error ended it.
      delivered = fs::exists(source.fileURL(source.listFiles().files[0], staging));
    } catch (const PhoneReadError&) {
    } catch (const FileReadError&) {
    }
    EXPECT_EQ(delivered, c.delivered) << c.what;
    EXPECT_EQ(own->downloadRequests(), c.requests) << c.what;
    EXPECT_EQ(lockCalls, c.lockCalls) << c.what;
    // A failed attempt removes its folder. After two failures and a delivery, only the folder of
    // the delivered file remains.
    EXPECT_EQ(foldersLeft(), c.delivered ? 1u : 0u) << c.what;
    fs::remove_all(staging);
    fs::create_directories(staging);
  }
}

TEST_F(PhoneSourceTest, UnpluggingOrStoppingEndsAWaitingDownloadAtOnce) {
  auto source = listed({item("a", "F", "A.JPG", 4, 1)});
  const SourceFile file = source->listFiles().files[0];

  // Unplugged while the download waits for an answer.
  phone->scriptDownloads("a", {Outcome::hang});
  // Runs when the request reaches the phone, so the unplugging falls into the download and not
  // before it. The hang outcome never answers, which leaves the unplugging as the only thing that
  // can end the wait.
  phone->onDownloadRequest = [&](const std::string&) { source->setUnplugged(); };
  const auto started = std::chrono::steady_clock::now();
  try {
    source->fileURL(file, staging);
    FAIL() << "no error";
  } catch (const FileReadError& error) {
    EXPECT_EQ(error.code, FileReadError::noSuchFile);
  }
  // Measured in real time, because this wait is for an answer and not a sleep on the manual clock.
  // The limit is what tells an immediate end from a download that ran into a timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  EXPECT_EQ(foldersLeft(), 0u);
  // An answer no request holds changes nothing.
  phone->answerLastHeld({std::string("no such key"), staging, std::string("A.JPG"), {}});

  // Stopped while waiting for a locked phone: ends at once, and the lock is told over.
  auto locked = std::make_shared<ScriptedPhone>();
  locked->setCatalog({item("a", "F", "A.JPG", 4, 1)});
  // Far more locked answers than the test uses, so the download cannot succeed by outlasting them;
  // only the stop ends it.
  locked->scriptDownloads("a", std::vector<Outcome>(100, Outcome::locked));
  PhoneSource waiting(locked, clock, places.get());
  waiting.list();
  auto control = std::make_shared<RunControl>();
  waiting.setControl(control);
  std::vector<bool> lockCalls;
  waiting.onLockChange = [&](bool value) { lockCalls.push_back(value); };
  int sleeps = 0;
  // Set after list(), so the sleeps of waiting for the catalog are not counted. The stop comes
  // from inside the third sleep, on the same thread.
  clock.onSleep = [&](double) {
    if (++sleeps == 3) control->stop();
  };
  try {
    waiting.fileURL(waiting.listFiles().files[0], staging);
    FAIL() << "no error";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.kind(), EngineError::Case::stopped);
  }
  EXPECT_EQ(sleeps, 3);
  // Three sleeps but one request: the pause between two tries on a locked phone is made of several
  // sleeps with the stop checked between them, so a stop does not have to wait for the next try.
  EXPECT_EQ(locked->downloadRequests(), 1);
  EXPECT_EQ(lockCalls, (std::vector<bool>{true, false}));
}

TEST_F(PhoneSourceTest, NamesFromThePhoneNeverLeaveTheirFolderNorStandInForAnother) {
  PhoneItem photo = item("evil", "..", "../../x.JPG", 3, 1);
  // The length is given because the name holds a zero byte, at which a plain C string would end:
  // 16 characters, the zero, then x.HEIC make 23.
  photo.originalName = std::string("../../etc/passwd\0x.HEIC", 23);
  photo.sidecars = {item("side", "..", "../y.MOV", 3, 1)};
  // The items slash, dash and nul all become a-b.JPG once the slash and the zero byte are replaced
  // by dashes. Their creation dates 2, 3 and 4 decide which keeps the plain name and which become
  // _2 and _3.
  std::vector<PhoneItem> catalog{
      photo,
      item("slash", "F", "a/b.JPG", 3, 2),
      item("dash", "F", "a-b.JPG", 3, 3),
      item("nul", "F", std::string("a\0b.JPG", 7), 3, 4),
      item("dots", "", "..", 3, 5),
      item("ctrl", "F", "line\nbreak\t.JPG", 3, 6),
  };
  // The content is the first three letters of the handle, which fits the size of 3 and tells the
  // files apart when they are read back. The loop covers catalog items only, so the sidecar gets
  // its content separately.
  for (const auto& file : catalog) phone->setContent(file.handle, file.handle.substr(0, 3));
  phone->setContent("side", "sid");
  auto source = listed(catalog);
  const auto files = source->listFiles().files;
  // A folder or name of two dots becomes an underscore, while dots inside a longer name stay,
  // being harmless without a slash. Line breaks and tabs are kept, as they cannot lead out of a
  // folder.
  EXPECT_EQ(rels(files),
            (std::vector<std::string>{"_/..-..-x.JPG", "_/..-y.MOV", "F/a-b.JPG", "F/a-b_2.JPG",
                                      "F/a-b_3.JPG", "_", "F/line\nbreak\t.JPG"}));
  EXPECT_EQ(files[0].name, "..-..-etc-passwd-x.HEIC");
  EXPECT_EQ(files[1].name, "..-..-etc-passwd-x.MOV");
  for (const auto& file : files) {
    EXPECT_TRUE(isContainedRelativePath(file.rel)) << file.rel;
    const fs::path local = source->fileURL(file, staging);
    // Checked with the parent's parent, so a name that climbed up or opened a further folder would
    // fail even if the download itself worked.
    EXPECT_EQ(local.parent_path().parent_path(), staging) << file.rel;
    EXPECT_EQ(local.filename().string(), file.name) << file.rel;
  }
  // Each rel reads its own file: a clash never lets one stand in for another.
  EXPECT_EQ(test::readFile(source->fileURL(files[2], staging)), "sla");
  EXPECT_EQ(test::readFile(source->fileURL(files[3], staging)), "das");
  EXPECT_EQ(test::readFile(source->fileURL(files[4], staging)), "nul");
}

TEST_F(PhoneSourceTest, NamesAndCountPhrases) {
  EXPECT_EQ(PhoneSource::phoneCountPhrase(0), "0 photos and videos");
  EXPECT_EQ(PhoneSource::phoneCountPhrase(1), "1 photo or video");
  EXPECT_EQ(PhoneSource::phoneCountPhrase(2), "2 photos and videos");
  // The stem comes from the photo and the extension from the sidecar as written. Without an
  // extension there is nothing to join to the stem, so the sidecar's own name is returned whole.
  EXPECT_EQ(PhoneSource::sidecarName("A.HEIC", "B.MOV"), "A.MOV");
  EXPECT_EQ(PhoneSource::sidecarName("A.HEIC", "NOTES"), "NOTES");
  EXPECT_EQ(PhoneSource::sidecarName("A", "B.aae"), "A.aae");
  ScriptedPhone::Identity unnamed;
  // A phone may report no name at all; the source then falls back to a fixed one.
  unnamed.name.reset();
  PhoneSource source(std::make_shared<ScriptedPhone>(unnamed), clock, places.get());
  EXPECT_EQ(source.name(), "iPhone");
  EXPECT_TRUE(source.isPhone());
  EXPECT_FALSE(source.isAvailable());  // no session yet
}

// A run reading a phone: stopped while the phone is locked, the run ends as stopped and the file
// is not counted as failed; a file of the wrong size fails.
TEST(PhoneRun, AStopDuringALockWaitEndsTheRunAsStopped) {
  test::run::RunFixture f;
  ManualPhoneClock clock;
  auto phone = std::make_shared<ScriptedPhone>();
  // B is created one second after A, so A is copied first and is complete when the run reaches the
  // locked B.
  PhoneItem a = item("a", "100APPLE", "A.HEIC", 100, test::run::cardDay);
  PhoneItem b = item("b", "100APPLE", "B.HEIC", 100, test::run::cardDay + 1);
  phone->setCatalog({a, b});
  phone->scriptDownloads("b", std::vector<Outcome>(50, Outcome::locked));
  // As the test above shows, a source without a session is not available, so one is opened before
  // the run.
  phone->requestOpenSession();
  auto source = std::make_shared<PhoneSource>(phone, clock);
  source->list();
  RunControl control;
  // The control lives on the stack, so the shared pointer gets a deleter that does nothing. The
  // source and the run then watch one and the same control, and a single stop() reaches both.
  std::shared_ptr<RunControl> shared(&control, [](RunControl*) {});
  source->setControl(shared);
  // Set after list(), so the first sleep it sees is the wait for the locked phone.
  clock.onSleep = [&](double) { control.stop(); };
  RunRequest request = f.request();
  request.device = source;
  test::run::Outcome run = f.perform(request, &control);
  ASSERT_TRUE(run.endedWith(EngineError::Case::stopped)) << run.otherError;
  for (const auto& file : run.files()) {
    EXPECT_EQ(file.sourcePath, "100APPLE/A.HEIC");
    EXPECT_EQ(file.check, CopyCheck::ok);
  }

  phone->scriptDownloads("b", {Outcome::wrongSize, Outcome::wrongSize});
  // The first control has been stopped for good, and the clock's hook still stops that one. A
  // second control keeps sleeps in this run from ending it.
  RunControl fresh;
  std::shared_ptr<RunControl> freshShared(&fresh, [](RunControl*) {});
  source->setControl(freshShared);
  request.jobId = RunRequest::newJobId();
  test::run::Outcome second = f.perform(request, &fresh);
  ASSERT_TRUE(second.summary) << second.otherError;
  const std::string why = "it arrived with 101 bytes instead of 100";
  // Two entries for two wrong deliveries: a wrong size is not tried again within one download. If
  // it were, the script would run out and the third request would bring the right file.
  EXPECT_EQ(second.summary->failed,
            (std::vector<FailedFile>{{"100APPLE/B.HEIC", 1, why}, {"100APPLE/B.HEIC", 2, why}}));
}

}  // namespace
}  // namespace vessik
