/*
 * Runs VessikEngine::prepare, the step before planning or copying, and checks both what it returns
 * and the events it emits. The tests follow its course: refusals first, then the probing of
 * copies, the card snapshot, the sorting and dating of files, and last the index of what each copy
 * already holds. A Fixture supplies a temporary card, fake volumes and dates, and a Recorder keeps
 * the events in order. Several tests hash the whole folder before and after, because preparing
 * must not write.
 */
#include <gtest/gtest.h>

#include "backup/plan/plan_fixtures.hpp"
#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/store/job_journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/sha256.hpp"
#include "support/test_support.hpp"

using namespace vessik;
using namespace vessik::test::plan;
namespace fs = std::filesystem;

namespace {

// A card with no copies; a test makes those it needs through copy. The other members are built
// from dir, so it has to stay first.
struct Fixture {
  test::TempDir dir;
  fs::path card = dir / "card";
  std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
  std::shared_ptr<FakeDates> dates = std::make_shared<FakeDates>();

  Fixture() { fs::create_directories(card); }
  // Each call makes a new engine on the same volumes and dates, so what a test sets in the fakes
  // before preparing is seen, and the count of questions can be read afterwards.
  VessikEngine engine() const { return VessikEngine(volumes, dates, dir / "Journal"); }
  // Creates the folder and returns its path. It counts as mounted as soon as it is made, because
  // the fake treats a folder as mounted unless it is listed as unplugged.
  fs::path copy(const std::string& name) {
    fs::create_directories(dir / name);
    return dir / name;
  }
};

}  // namespace

// Where several reasons apply, the order decides: a missing source is reported even if there are
// no copies either. Each refusal is one error event and an EngineError with the same code and
// message.
TEST(Prepare, RefusesInOrderEachAnnouncedByOneErrorEvent) {
  struct Case {
    const char* name;
    bool sourceThere;
    int copies;
    // Keyed by copy number, counted from 1. Copies left out have no known disk.
    std::map<int, std::string> copyDisks;  // the card's disk is "card"
    std::string code;
    std::string message;
    std::vector<std::string> events;
  };
  // An empty message means the text about the unreadable source, which holds a temporary path and
  // can only be built at run time. In the last case copies 2 and 3 are both on the card, and the
  // first of them is named.
  const std::vector<Case> cases = {
      {"missing source and no copies", false, 0, {}, "sourceMissing", "", {"error"}},
      {"missing source", false, 2, {}, "sourceMissing", "", {"error"}},
      {"no copies", true, 0, {}, "noDestinations", "Pick at least one copy.", {"error"}},
      {"second copy on the card",
       true,
       3,
       {{1, "disk1"}, {2, "card"}, {3, "card"}},
       "destinationOnCard",
       "Copy 2 is on the card itself.",
       {"error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    fs::path source = c.sourceThere ? f.card : f.dir / "nowhere";
    std::vector<fs::path> copies;
    for (int i = 1; i <= c.copies; ++i) copies.push_back(f.copy("c" + std::to_string(i)));
    // Copy numbers start at 1 and the vector at 0, hence the minus one.
    for (const auto& [copy, disk] : c.copyDisks) f.volumes->disks[copies[copy - 1]] = disk;
    f.volumes->disks[f.card] = "card";
    // The missing folder gets a disk too, so its refusal comes from the folder being absent and
    // not from an unknown disk.
    f.volumes->disks[f.dir / "nowhere"] = "card";

    std::string before = test::treeHash(f.dir.path());
    Recorder recorder;
    try {
      f.engine().prepare(request(source, copies), recorder.emit());
      // Reached only if prepare returns, which would otherwise let a lost refusal pass unnoticed.
      ADD_FAILURE() << "no refusal";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), c.code);
      std::string message = c.message.empty()
                                ? "The card or phone is not readable at " + source.string() + "."
                                : c.message;
      EXPECT_EQ(error.message(), message);
      // Must stop the case on a mismatch, since the next line reads the first event.
      ASSERT_EQ(recorder.names(), c.events);
      EXPECT_EQ(recorder.events[0].get<EngineEvent::Kind::error>(), (ErrorEvent{c.code, message}));
    }
    EXPECT_EQ(test::treeHash(f.dir.path()), before);
  }
}

// A source that fails while listing is not a refusal: its own exception reaches the caller
// unchanged. The two recorded events show that the copies are probed and the snapshot taken before
// the files are listed.
TEST(Prepare, AListingErrorPassesThroughWithoutAnErrorEvent) {
  Fixture f;
  auto phone = std::make_shared<FailingSource>();
  RunRequest r = request(f.card, {f.copy("c1")});
  r.device = phone;
  Recorder recorder;
  EXPECT_THROW(f.engine().prepare(r, recorder.emit()), std::runtime_error);
  EXPECT_EQ(recorder.names(), (std::vector<std::string>{"preflight", "cardSnapshot"}));
}

TEST(Prepare, ProbesCopiesIntoStatesDisksAndSameDiskGroups) {
  Fixture f;
  fs::path one = f.copy("one"), two = f.copy("two"), three = f.copy("three"), four = f.copy("four");
  // Copy three is mounted with no disk listed, so its id is made from its number, copy:3. That
  // keeps it from being grouped with another copy whose disk is unknown.
  f.volumes->disks = {{one, "diskA"}, {two, "diskA"}, {f.card, "card"}};
  f.volumes->unplugged = {four};
  // Copies numbered 2, 1, 3, 4 in the request: the group still comes out ascending.
  RunRequest r = request(f.card, {});
  // Copies one and two swap numbers against their folders, so a result keyed by position instead
  // of copy number would show up.
  r.destinations = {{2, "Two", one}, {1, "One", two}, {3, "Three", three}, {4, "Four", four}};

  Recorder recorder;
  auto prepared = f.engine().prepare(r, recorder.emit());
  // The waiting event comes right after preflight. An unplugged copy does not stop the run, which
  // goes on to the snapshot and the inventory.
  EXPECT_EQ(recorder.names(), (std::vector<std::string>{"preflight", "waitingForDrive",
                                                        "cardSnapshot", "inventory"}));
  EXPECT_EQ(prepared.sameDiskGroups, (std::vector<std::vector<int>>{{1, 2}}));
  EXPECT_EQ(prepared.mounted, (std::map<int, bool>{{1, true}, {2, true}, {3, true}, {4, false}}));
  // The unplugged copy 4 has no disk id at all, so code that looks ids up must allow for a missing
  // one.
  EXPECT_EQ(prepared.diskIDs,
            (std::map<int, std::string>{{1, "diskA"}, {2, "diskA"}, {3, "copy:3"}}));
  EXPECT_TRUE(prepared.manifests.empty());  // no job left files their manifests lack
  EXPECT_FALSE(prepared.bySize.contains(4));

  const auto& preflight = recorder.events[0].get<EngineEvent::Kind::preflight>();
  // The event keeps the order of the request, 2, 1, 3, 4, while the maps above are sorted by copy
  // number.
  EXPECT_EQ(preflight.copies,
            (std::vector<CopyStatus>{{2, "Two", CopyState::mounted, "diskA"},
                                     {1, "One", CopyState::mounted, "diskA"},
                                     {3, "Three", CopyState::mounted, "copy:3"},
                                     {4, "Four", CopyState::waiting, std::nullopt}}));
  EXPECT_EQ(preflight.sameDiskGroups, prepared.sameDiskGroups);
  EXPECT_EQ(recorder.events[1].get<EngineEvent::Kind::waitingForDrive>(), (DriveEvent{4, "Four"}));
}

// Each file on the card must end up in exactly one of four classes, so that the inventory adds up:
// 6 media + 2 helpers + 1 junk + 3 ignored = 12.
TEST(Prepare, InventorySortsFilesIntoMediaHelpersJunkAndIgnored) {
  Fixture f;
  for (int i = 1; i <= 6; ++i) {
    test::writeFile(f.card / ("DCIM/100GOPRO/GX01000" + std::to_string(i) + ".MP4"), "clip");
  }
  test::writeFile(f.card / "DCIM/100GOPRO/GX010001.LRV", "low");    // helper
  test::writeFile(f.card / "DCIM/100GOPRO/GX010001.THM", "thumb");  // helper
  test::writeFile(f.card / "mdb1.db", "housekeeping");              // ignored by the preset: junk
  test::writeFile(f.card / "DCIM/100GOPRO/empty.MP4", "");          // size 0: ignored
  test::writeFile(f.card / ".hidden1", "h");                        // not listed: ignored
  test::writeFile(f.card / ".Spotlight/x", "h");
  RunRequest r = request(f.card, {f.copy("c1")});
  // The preset decides which names are helpers or junk, so it must be set before preparing.
  r.profile.preset = CameraPreset::gopro();

  Recorder recorder;
  auto prepared = f.engine().prepare(r, recorder.emit());
  const auto& inventory = recorder.events.back().get<EngineEvent::Kind::inventory>();
  // The three ignored are the empty clip and the two hidden files. Hidden files are in the total
  // even though the listing leaves them out.
  EXPECT_EQ(inventory, (InventoryEvent{12, 6, 2, 1, 3}));
  EXPECT_EQ(prepared.junk, (std::vector<std::string>{"mdb1.db"}));
  EXPECT_EQ(prepared.ignored, 3);
  EXPECT_EQ(prepared.helpers, 2);
  ASSERT_EQ(prepared.items.size(), 6u);
  EXPECT_EQ(prepared.items[0].rel, "DCIM/100GOPRO/GX010001.MP4");

  const auto& snapshot = recorder.events[1].get<EngineEvent::Kind::cardSnapshot>();
  EXPECT_EQ(snapshot.count, prepared.before.count);
  // The snapshot counts listed files, the empty clip among them, but not the two hidden ones: 12 -
  // 2 = 10.
  EXPECT_EQ(snapshot.count, 10);
  // Preparing must leave the card as it was, so a snapshot taken now gives the same hash as the
  // one in the event.
  EXPECT_EQ(snapshot.listingHash, CardSnapshot::take(f.card).listingHash);
}

// Each row puts one file on the card, gives up to three dates as input and states the item
// expected. An embedded date goes before the fallback date, which goes before the modification
// time; a clock date replaces an embedded date from an unset clock.
TEST(Prepare, ItemsAreDatedNamedAndGrouped) {
  struct Case {
    const char* rel;
    std::optional<Date> embedded;
    std::optional<Date> fallback;
    std::optional<Date> clock;
    Date date;
    // Says where the file's own date came from. It stays fileModified when a fallback date is
    // used, and embedded when a clock date replaces the value.
    DateSource source;
    // Stays true even when a clock date is given: the file is still known to have had an unset
    // clock, although its date is now the given one.
    bool clockUnset;
    const char* stem;
    const char* ext;
    // The folder as written, a slash, and the stem in lower case, so IMG_0001.JPG in DCIM/100
    // gives DCIM/100/img_0001. A file at the top has an empty folder, which leaves the leading
    // slash in /a.
    const char* groupKey;
  };
  const Date modified = day(2024, 5, 1);
  const std::vector<Case> cases = {
      {"DCIM/100/IMG_0001.JPG",
       day(2024, 6, 3),
       {},
       {},
       day(2024, 6, 3),
       DateSource::embedded,
       false,
       "IMG_0001",
       ".JPG",
       "DCIM/100/img_0001"},
      {"DCIM/100/CLIP.MOV",
       {},
       {},
       {},
       modified,
       DateSource::fileModified,
       false,
       "CLIP",
       ".MOV",
       "DCIM/100/clip"},
      {"DCIM/100/CLIP.MOV",
       {},
       day(2023, 1, 9),
       {},
       day(2023, 1, 9),
       DateSource::fileModified,
       false,
       "CLIP",
       ".MOV",
       "DCIM/100/clip"},
      {"A.JPG",
       day(2015, 1, 5),
       {},
       {},
       day(2015, 1, 5),
       DateSource::embedded,
       true,
       "A",
       ".JPG",
       "/a"},
      {"A.JPG",
       day(2015, 1, 5),
       {},
       day(2024, 2, 2),
       day(2024, 2, 2),
       DateSource::embedded,
       true,
       "A",
       ".JPG",
       "/a"},
      {"DCIM/100MEDIA/GOPR0001.MP4",
       {},
       {},
       {},
       modified,
       DateSource::fileModified,
       false,
       "GOPR0001",
       ".MP4",
       "DCIM/100MEDIA/gopr0001"},
      {"README", {}, {}, {}, modified, DateSource::fileModified, false, "README", "", "/readme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rel);
    Fixture f;
    test::writeFile(f.card / c.rel, "bytes");
    // After the write, which would otherwise leave the present time as the date the file-dated
    // rows fall back on.
    test::setModificationTime(f.card / c.rel, modified.secondsSince1970);
    if (c.embedded) f.dates->dates[fs::path(c.rel).filename().string()] = *c.embedded;
    RunRequest r = request(f.card, {f.copy("c1")});
    r.fallbackDate = c.fallback;
    r.clockDate = c.clock;
    Recorder recorder;
    auto prepared = f.engine().prepare(r, recorder.emit());
    ASSERT_EQ(prepared.items.size(), 1u);
    const auto& item = prepared.items[0];
    EXPECT_EQ(item.rel, c.rel);
    EXPECT_EQ(item.file.rel, c.rel);
    // The length of the text written above, five bytes.
    EXPECT_EQ(item.size, 5);
    EXPECT_EQ(item.date, c.date);
    EXPECT_EQ(item.dateSource, c.source);
    EXPECT_EQ(prepared.clockUnset.contains(c.rel), c.clockUnset);
    EXPECT_EQ(item.stem, c.stem);
    EXPECT_EQ(item.ext, c.ext);
    EXPECT_EQ(item.groupKey, c.groupKey);
  }
}

// A phone hands over dates, groups and places with its listing, and these are used as they come.
// The third file has no capture date and must fall back on its modification time without the
// provider being asked.
TEST(Prepare, APhoneSourceKeepsItsOwnDatesGroupsAndPlacesAndIsNeverAskedForMore) {
  Fixture f;
  auto phone = std::make_shared<FakeSource>();
  phone->files = {
      SourceFile("IMG_0001.HEIC", std::nullopt, 10, day(2024, 6, 3), day(2024, 6, 4), "fp1",
                 "live-1", "Lisbon"),
      SourceFile("IMG_0001.MOV", std::nullopt, 20, day(2024, 6, 3), day(2024, 6, 4), "fp2",
                 "live-1"),
      SourceFile("IMG_0002.JPG", std::nullopt, 30, std::nullopt, day(2024, 6, 5)),
  };
  // Files the phone holds but does not list; they come back as the ignored count.
  phone->extra = 2;
  // A trap: if the provider were asked about this file, the item would be dated 2000 instead of
  // June 5, 2024.
  f.dates->dates["IMG_0002.JPG"] = day(2000, 1, 1);
  RunRequest r = request(f.card, {f.copy("c1")});
  r.device = phone;
  Recorder recorder;
  auto prepared = f.engine().prepare(r, recorder.emit());
  EXPECT_EQ(f.dates->asked, 0);
  ASSERT_EQ(prepared.items.size(), 3u);
  // The phone's own key joins the photo and its clip; no key is built from folder and stem here.
  EXPECT_EQ(prepared.items[0].groupKey, "live-1");
  EXPECT_EQ(prepared.items[1].groupKey, "live-1");
  EXPECT_EQ(prepared.items[1].place, "Lisbon");  // borrowed from the same day
  EXPECT_EQ(prepared.items[2].dateSource, DateSource::fileModified);
  EXPECT_EQ(prepared.items[2].date, day(2024, 6, 5));
  EXPECT_EQ(prepared.ignored, 2);
}

// A file whose name cannot be written as UTF-8 is kept out of the items and reported, and the
// files beside it are prepared as usual.
TEST(Prepare, NamesThatAreNotUtf8AreSetAsideAsFailedAndLogged) {
  Fixture f;
  test::writeFile(f.card / "DCIM/A\xff.JPG", "bytes");
  test::writeFile(f.card / "DCIM/B.JPG", "bytes");
  // The literal is split after the escape because a hex escape takes in each hex digit that
  // follows, and the e of empty is one.
  test::writeFile(f.card /
                      "DCIM/\xfe"
                      "empty.JPG",
                  "");
  std::vector<std::string> logged;
  // The sink holds a reference to logged, so it is taken out again below before the vector goes
  // away.
  setLogSink([&](std::string_view line) { logged.emplace_back(line); });
  Recorder recorder;
  auto prepared = f.engine().prepare(request(f.card, {f.copy("c1")}), recorder.emit());
  setLogSink({});
  EXPECT_EQ(prepared.invalidNames, (std::vector<std::string>{"DCIM/A\xef\xbf\xbd.JPG"}));
  ASSERT_EQ(prepared.items.size(), 1u);
  EXPECT_EQ(prepared.items[0].rel, "DCIM/B.JPG");
  // The empty file counts as ignored although its name is invalid too, so it appears neither among
  // the invalid names nor in the log.
  EXPECT_EQ(prepared.ignored, 1);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("not valid UTF-8"), std::string::npos);
}

// A record enters the index only if a card file has its size and the recorded file is still on the
// copy at that size. Of five records two pass: B has another size, gone.JPG is missing, and no
// card file has D's 50 bytes.
TEST(Prepare, WhatEachCopyHoldsIsIndexedBySizeFromFilesStillThere) {
  Fixture f;
  // Card files of every recorded size but 50: entries of other sizes can meet no item.
  for (int size : {100, 200, 300}) {
    test::writeFile(f.card / "DCIM" / ("S" + std::to_string(size) + ".JPG"),
                    std::string(static_cast<std::size_t>(size), 's'));
  }
  fs::path c1 = f.copy("c1");
  test::writeFile(c1 / "2024/A.JPG", std::string(100, 'a'));
  test::writeFile(c1 / "2024/B.JPG", std::string(999, 'b'));  // recorded as 200 bytes
  test::writeFile(c1 / "2024/C.JPG", std::string(100, 'c'));
  test::writeFile(c1 / "2024/D.JPG", std::string(50, 'd'));
  Manifest::appendEntries(
      {entry("2024/A.JPG", 100, "A.JPG"), entry("2024/B.JPG", 200, "B.JPG"),
       entry("2024/gone.JPG", 300, "gone.JPG"), entry("2024/C.JPG", 100, "C.JPG")},
      c1);
  // A second append to the same manifest, which adds to the first four records and does not
  // replace them.
  Manifest::appendEntries({entry("2024/D.JPG", 50, "D.JPG")}, c1);
  std::string before = test::treeHash(f.dir.path());
  Recorder recorder;
  auto prepared = f.engine().prepare(request(f.card, {c1}), recorder.emit());
  // What the file holds is not kept again beside the index: the run's writes extend the file.
  EXPECT_FALSE(prepared.manifests.contains(1));
  const HeldFiles& index = prepared.bySize.at(1);
  ASSERT_EQ(index.count(), 2u);
  const std::vector<ManifestEntry> ofSize = index.entriesOfSize(100);
  ASSERT_EQ(ofSize.size(), 2u);
  // Records of one size come back in the order they were appended, A before C.
  EXPECT_EQ(ofSize[0].path, "2024/A.JPG");
  EXPECT_EQ(ofSize[1].path, "2024/C.JPG");
  EXPECT_EQ(test::treeHash(f.dir.path()), before);
}

// After an interrupted run the journal may list files the copy's manifest does not. Preparing
// counts those it can confirm as present, in memory only, and leaves both journal and manifest
// untouched.
TEST(Prepare, FilesAnInterruptedJobPlacedCountAsPresentWithoutWritingAnything) {
  Fixture f;
  test::writeFile(f.card / "DCIM/A.JPG", std::string(100, 'a'));  // of A's size, so A is indexed
  fs::path c1 = f.copy("c1");
  fs::path c2 = f.copy("c2");
  f.volumes->unplugged = {c2};
  test::writeFile(c1 / "2024/A.JPG", std::string(100, 'a'));
  test::writeFile(c1 / "2024/Resized.JPG", std::string(5, 'r'));  // recorded as 50 bytes
  JobJournal journal;
  journal.jobId = "20240101-000000-deadbeef";
  // Three records, of which one can count: A matches its file, Resized.JPG has 5 bytes where 50
  // were recorded, and B is on an unplugged copy. Each names its copy by folder path.
  journal.placed = {JournalPlaced::make(c1.string(), entry("2024/A.JPG", 100, "A.JPG")),
                    JournalPlaced::make(c1.string(), entry("2024/Resized.JPG", 50, "R.JPG")),
                    JournalPlaced::make(c2.string(), entry("2024/B.JPG", 7, "B.JPG"))};
  // Named by no drive, a record counts once its file holds its bytes.
  journal.placed[0].sha256 = sha256Hex(std::string(100, 'a'));
  // Saved before the tree is hashed, so the journal is part of the state that must not change.
  journal.save(f.dir / "Journal");
  std::string before = test::treeHash(f.dir.path());

  Recorder recorder;
  auto prepared = f.engine().prepare(request(f.card, {c1, c2}), recorder.emit());
  // Here the copy does have an entry in manifests, because A is known from the journal and no
  // manifest file records it yet.
  ASSERT_EQ(prepared.manifests.at(1).entries.size(), 1u);
  EXPECT_EQ(prepared.manifests.at(1).entries[0].path, "2024/A.JPG");
  // The same file is also in the size index, so a card file of 100 bytes can be matched with it as
  // with a recorded one.
  ASSERT_EQ(prepared.bySize.at(1).entriesOfSize(100).size(), 1u);
  EXPECT_FALSE(prepared.manifests.contains(2));
  EXPECT_EQ(test::treeHash(f.dir.path()), before);
  // The copy had no manifest before, and counting a file as present must not create one.
  EXPECT_FALSE(fs::exists(c1 / Manifest::fileName));
}
