/*
 * Runs LibraryNotes::build over small folders and checks which files it looks at, which earlier
 * notes it reuses and what it saves on the way. Most tests go through Fixture, which swaps the
 * real look for one that only counts and records each progress and onNote call. An earlier note is
 * reused when its size, date and look version fit the file; the other files are looked at, up to
 * three at once, with the catalog saved at checkpoints. Later tests cover stopping, refused
 * threads, a root that is missing or replaced, and real looks at generated photos and clips.
 */
#include "engine/notes/library_notes_run.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <set>

#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/no_embedded_dates.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/log.hpp"
#include "engine/core/new_thread.hpp"
#include "engine/media/local_recogniser.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "engine/notes/notes_folder.hpp"
#include "support/media_fixtures.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using LibraryNotes::BuildOptions;
using test::FakeRecogniser;
using test::TempDir;

/// A look that reads nothing: a note with the file's size and date, counted.
struct CountingLook {
  // Atomic because build calls the look from several threads at once.
  std::atomic<int> calls{0};
  LibraryNotes::LookFunction function() {
    // Captures this, so the CountingLook has to outlive every build that uses the function.
    return [this](const fs::path& url, const std::string& path) {
      ++calls;
      FileNote note(path, FileNote::Kind::photo, fileSize(url), fileModificationDate(url));
      note.looked = LibraryNotes::lookVersion;
      // A name no other part sets, so a test can tell the camera as looked up from the one mapped
      // by cameraNames.
      note.camera = "raw-camera";
      return std::optional<FileNote>(note);
    };
  }
};

// The options point back into the fixture, which must therefore outlive them. The two lists have
// no lock: they rely on build calling progress and onNote one at a time.
struct Fixture {
  TempDir root;
  FakeRecogniser recogniser;
  CountingLook look;
  std::vector<LibraryNotes::Progress> progress;
  std::vector<std::string> onNote;

  BuildOptions options() {
    BuildOptions o;
    o.recogniser = &recogniser;
    o.look = look.function();
    o.progress = [this](const LibraryNotes::Progress& p) { progress.push_back(p); };
    o.onNote = [this](const FileNote& n) { onNote.push_back(n.path); };
    return o;
  }
  // The time is set after the write, which would otherwise stamp the file with the present. The
  // default of four bytes and this time match the defaults of earlier, so a file and a note made
  // without further arguments belong together.
  void file(const std::string& rel, std::string bytes = "data", double mtime = 1714731300) {
    test::writeFile(root / rel, bytes);
    test::setModificationTime(root / rel, mtime);
  }
  // The default looked of 3 has to equal LibraryNotes::lookVersion, or no note made here would be
  // reused. The label marks a reused note, since CountingLook leaves labels empty.
  FileNote earlier(const std::string& rel, std::int64_t size = 4, double mtime = 1714731300,
                   std::optional<int> looked = 3) {
    FileNote note(rel, FileNote::Kind::photo, size, Date{mtime});
    note.looked = looked;
    note.labels = {{"earlier", 1}};
    return note;
  }
};

std::vector<std::string> pathsOf(const std::vector<FileNote>& notes) {
  std::vector<std::string> out;
  for (const auto& n : notes) out.push_back(n.path);
  return out;
}

// Seven media files, of which two are reused: a/same.jpg and a/close.jpg. The other five are
// looked at for a date 2 s off, an older look version, no version, another size (11 bytes against
// 4) and no note that fits. The text file, the hidden file and the photo inside the notes folder
// are not listed at all.
TEST(NotesRun, MediaListReuseAndOrder) {
  Fixture f;
  f.file("b/new.jpg");
  f.file("a/same.jpg");
  f.file("a/close.jpg", "data", 1714731301.5);
  f.file("a/far.jpg", "data", 1714731302);
  f.file("a/v2.jpg");
  f.file("a/unversioned.jpg");
  f.file("a/resized.jpg", "longer data");
  f.file("notes.txt");
  f.file("Vessik Notes/x.jpg");
  f.file(".hidden.jpg");
  FileNote first = f.earlier("a/same.jpg");
  FileNote second = f.earlier("a/same.jpg");
  second.labels = {{"second", 1}};
  LibraryNotes::writeCatalog(
      f.root.path(),
      {first, second, f.earlier("a/close.jpg"), f.earlier("a/far.jpg"),
       f.earlier("a/v2.jpg", 4, 1714731300, 2),
       f.earlier("a/unversioned.jpg", 4, 1714731300, std::nullopt), f.earlier("a/resized.jpg")});
  BuildOptions options = f.options();
  FileNote knownNote = f.earlier("a/same.jpg");
  knownNote.labels = {{"known", 1}};
  // The known note for a/same.jpg fits too but loses to the catalog's. The one for b/new.jpg has
  // date 0 and does not fit, so that file is still looked at.
  options.known = {knownNote, f.earlier("b/new.jpg", 4, 0)};

  auto outcome = LibraryNotes::build(f.root.path(), options);
  EXPECT_EQ(outcome.reused, 2);
  EXPECT_EQ(outcome.looked, 5);
  EXPECT_EQ(f.look.calls, 5);
  EXPECT_EQ(pathsOf(outcome.notes),
            (std::vector<std::string>{"a/close.jpg", "a/far.jpg", "a/resized.jpg", "a/same.jpg",
                                      "a/unversioned.jpg", "a/v2.jpg", "b/new.jpg"}));
  EXPECT_EQ(outcome.notes[0].labels[0].name, "earlier");  // 1.5 s apart: reused
  EXPECT_TRUE(outcome.notes[1].labels.empty());           // 2.0 s apart: looked again
  EXPECT_EQ(outcome.notes[3].labels[0].name, "earlier");  // the first catalog line wins
  EXPECT_EQ(outcome.notes[4].looked, 3);
  ASSERT_EQ(f.progress.size(), 5u);
  EXPECT_EQ(f.progress.front().done, 1);
  // The name is taken from the entry itself, because with looks running side by side any file may
  // finish last.
  EXPECT_EQ(f.progress.back(), (LibraryNotes::Progress{5, 5, f.progress.back().name}));
  // Reused notes first, in media-list order, then each new note as it came.
  ASSERT_EQ(f.onNote.size(), 7u);
  EXPECT_EQ(f.onNote[0], "a/close.jpg");
  EXPECT_EQ(f.onNote[1], "a/same.jpg");
  ASSERT_TRUE(outcome.heldRoot);
  EXPECT_EQ(outcome.heldRoot->path(), f.root.path());
  EXPECT_TRUE(outcome.heldRoot->stillThere());
}

// With saveEvery left at its default, the first checkpoint comes with the 40th look. The indexes
// count from zero: entry 38 is the 39th look, with nothing saved yet, and entry 39 already sees 40
// notes, so the save comes before the progress call. The 41st look adds no save.
TEST(NotesRun, CheckpointsEverySaveEveryLooksWithUnmappedCameras) {
  Fixture f;
  std::vector<std::string> paths;
  for (int i = 0; i < 41; ++i) {
    // Starting at 100 keeps every number three digits long, so the order by path is the order of
    // i.
    const std::string rel = "p" + std::to_string(100 + i) + ".jpg";
    f.file(rel);
    paths.push_back(rel);
  }
  std::vector<std::size_t> catalogSizes;
  BuildOptions options = f.options();
  options.paths = paths;
  options.cameraNames = {{"raw-camera", "Camera A"}};
  options.progress = [&](const LibraryNotes::Progress& p) {
    f.progress.push_back(p);
    catalogSizes.push_back(LibraryNotes::readCatalog(f.root.path()).size());
  };
  auto outcome = LibraryNotes::build(f.root.path(), options);
  ASSERT_EQ(f.progress.size(), 41u);
  EXPECT_EQ(f.progress[0].total, 41);
  EXPECT_EQ(catalogSizes[38], 0u);
  EXPECT_EQ(catalogSizes[39], 40u);
  EXPECT_EQ(catalogSizes[40], 40u);
  // The checkpoint keeps the camera's raw name and only the outcome carries the mapped one, so a
  // later run can apply other cameraNames to a reused note.
  EXPECT_EQ(LibraryNotes::readCatalog(f.root.path())[0].camera, "raw-camera");
  EXPECT_EQ(outcome.notes[0].camera, "Camera A");

  Fixture g;
  g.file("a.jpg");
  g.file("b.jpg");
  BuildOptions every = g.options();
  // Zero acts as one: a save after each look, seen as 1 and then 2 notes.
  every.saveEvery = 0;
  std::vector<std::size_t> sizes;
  every.progress = [&](const LibraryNotes::Progress&) {
    sizes.push_back(LibraryNotes::readCatalog(g.root.path()).size());
  };
  LibraryNotes::build(g.root.path(), every);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2}));
}

// Each checkpoint rewrites the whole catalog: a drive whose catalog holds thousands of notes is
// not rewritten after every few looks, or the run's cost would grow with the square of the drive.
TEST(NotesRun, ALargeCatalogIsNotRewrittenEverySaveEveryLooks) {
  Fixture f;
  std::vector<FileNote> kept;
  for (int i = 0; i < 1'600; ++i) {
    const std::string rel = fmt::format("kept/{:04}.jpg", i);
    f.file(rel);
    kept.push_back(f.earlier(rel));
  }
  LibraryNotes::writeCatalog(f.root.path(), kept);
  for (int i = 0; i < 40; ++i) f.file(fmt::format("new/{:02}.jpg", i));
  BuildOptions options = f.options();
  // Taken literally this would rewrite the catalog 40 times; the test wants fewer than 10.
  options.saveEvery = 1;
  const fs::path catalog = f.root / "Vessik Notes/catalog.jsonl";
  std::set<std::uintmax_t> written;  // each checkpoint holds one note more than the last
  options.progress = [&](const LibraryNotes::Progress&) { written.insert(fs::file_size(catalog)); };
  auto outcome = LibraryNotes::build(f.root.path(), options);
  EXPECT_EQ(outcome.reused, 1'600);
  EXPECT_EQ(outcome.looked, 40);
  // Saved after the first look; the next is due after a 32nd of the catalog's notes (50 looks),
  // or sooner only once ten times a checkpoint's length has passed, which 40 looks reading
  // nothing rarely take.
  EXPECT_GE(written.size(), 1u);
  EXPECT_LT(written.size(), 10u);
  EXPECT_GE(LibraryNotes::readCatalog(f.root.path()).size(), 1'601u)
      << "a checkpoint holds the notes reused with those looked at by then";
}

// Reused notes are still reported through onNote, in path order though the catalog was given them
// the other way round, while progress stays silent because nothing is looked at.
TEST(NotesRun, NothingChangedMeansNoLookNoProgressNoWrite) {
  Fixture f;
  f.file("a.jpg");
  f.file("b.jpg");
  LibraryNotes::writeCatalog(f.root.path(), {f.earlier("b.jpg"), f.earlier("a.jpg")});
  const std::string before = test::readFile(f.root / "Vessik Notes/catalog.jsonl");
  auto outcome = LibraryNotes::build(f.root.path(), f.options());
  EXPECT_EQ(outcome.looked, 0);
  EXPECT_EQ(outcome.reused, 2);
  EXPECT_EQ(f.look.calls, 0);
  EXPECT_TRUE(f.progress.empty());
  EXPECT_EQ(f.onNote, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(test::readFile(f.root / "Vessik Notes/catalog.jsonl"), before);
}

TEST(NotesRun, TheNextWriteOfTheNotesRemovesTheTemporariesOfKilledWritersOnly) {
  // Each way in that writes the notes folder: the notes run (even one with nothing to look at)
  // and the write of the whole folder.
  const std::vector<std::function<void(Fixture&)>> writers = {
      [](Fixture& f) { LibraryNotes::build(f.root.path(), f.options()); },
      [](Fixture& f) {
        LibraryNotes::writeNotesFolder(f.root.path(), {f.earlier("a.jpg")}, {}, "Drive",
                                       Date{1714731300});
      }};
  for (std::size_t i = 0; i < writers.size(); ++i) {
    SCOPED_TRACE(i);
    // Each writer gets a fresh folder, as the one before has already cleared its temporaries away.
    // The catalog's note fits a.jpg, so the build has no look to do and must clean up all the
    // same.
    Fixture f;
    f.file("a.jpg");
    LibraryNotes::writeCatalog(f.root.path(), {f.earlier("a.jpg")});
    const fs::path notes = f.root / "Vessik Notes";
    // What writers killed before their rename left: unlocked temporaries.
    const std::vector<fs::path> dead = {notes / ".catalog.jsonl.tmp-a1B2c3",
                                        notes / ".CONTEXT.md.tmp-Zz9yX8",
                                        notes / ".summaries.json.tmp-000000",
                                        notes / "shoots" / ".2024-05-03 Lisbon.md.tmp-qwErty"};
    for (const fs::path& file : dead) test::writeFile(file, "half");
    // A writer still at work holds its temporary's lock; a file of someone else is no temporary
    // of ours.
    TemporaryFile live = createTemporaryBeside(notes / "catalog.jsonl");
    ::close(live.fd);
    test::writeFile(notes / ".notes.txt.tmp-a1B2c3", "someone else's");

    writers[i](f);

    for (const fs::path& file : dead) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(live.path));
    EXPECT_TRUE(fs::exists(notes / ".notes.txt.tmp-a1B2c3"));
    ::close(live.lock);
  }
}

// A run over given paths carries over the earlier notes of files outside that list. The note of
// kept.jpg stays although its size of 99 does not fit the file, since only listed files are
// compared, whereas gone.jpg has no file and loses its note. The total is 1 because readme.txt is
// not media.
TEST(NotesRun, EarlierNotesOfOtherFilesLastWhileTheFilesExist) {
  Fixture f;
  f.file("kept.jpg");
  f.file("given.jpg");
  LibraryNotes::writeCatalog(f.root.path(), {f.earlier("kept.jpg", 99), f.earlier("gone.jpg")});
  BuildOptions some = f.options();
  some.paths = {"given.jpg", "readme.txt"};
  auto outcome = LibraryNotes::build(f.root.path(), some);
  EXPECT_EQ(pathsOf(outcome.notes), (std::vector<std::string>{"given.jpg", "kept.jpg"}));
  EXPECT_EQ(f.progress.back().total, 1);

  auto all = LibraryNotes::build(f.root.path(), f.options());
  EXPECT_EQ(pathsOf(all.notes), (std::vector<std::string>{"given.jpg", "kept.jpg"}));
  // Once the file is removed, its note goes as well, even in a run that was not asked about it.
  fs::remove(f.root / "kept.jpg");
  EXPECT_EQ(pathsOf(LibraryNotes::build(f.root.path(), some).notes),
            (std::vector<std::string>{"given.jpg"}));
}

// The stop comes from the first progress call, when two more looks are already under way. Those
// finish and keep their notes, which makes 3 of the 10 files, and no fourth look starts.
TEST(NotesRun, StopLetsTheLooksInFlightFinish) {
  Fixture f;
  for (int i = 0; i < 10; ++i) f.file("p" + std::to_string(i) + ".jpg");
  RunControl control;
  BuildOptions options = f.options();
  options.control = &control;
  options.progress = [&](const LibraryNotes::Progress& p) {
    f.progress.push_back(p);
    control.stop();
  };
  auto outcome = LibraryNotes::build(f.root.path(), options);
  EXPECT_EQ(outcome.looked, 3);
  EXPECT_EQ(f.look.calls, 3);
  EXPECT_EQ(outcome.notes.size(), 3u);
}

// Waiting on changed releases the mutex, which lets the next look in to be counted. The wait has
// no time limit, so with fewer than three looks at once this test would not end.
TEST(NotesRun, ThreeLooksRunAtOnceAndNeverMore) {
  Fixture f;
  for (int i = 0; i < 9; ++i) f.file("p" + std::to_string(i) + ".jpg");
  std::mutex mutex;
  std::condition_variable changed;
  int inFlight = 0;
  int most = 0;
  int started = 0;
  BuildOptions options = f.options();
  auto inner = f.look.function();
  options.look = [&](const fs::path& url, const std::string& path) {
    std::unique_lock lock(mutex);
    ++inFlight;
    ++started;
    most = std::max(most, inFlight);
    changed.notify_all();
    // The first three wait for each other: they can only all arrive if three run at once.
    if (started <= 3) changed.wait(lock, [&] { return started >= 3; });
    --inFlight;
    // Released before the inner look, so that the counting does not make the looks themselves take
    // turns.
    lock.unlock();
    return inner(url, path);
  };
  auto outcome = LibraryNotes::build(f.root.path(), options);
  EXPECT_EQ(outcome.looked, 9);
  EXPECT_EQ(most, 3);
}

// With first at 1 no thread starts and the caller's own does all the work; at 2 there is one
// thread, at 3 two, and at 4 the three that are wanted. Each time all nine files are looked at
// exactly once.
TEST(NotesRun, LooksGoOnWithTheThreadsTheSystemGivesOrOnTheCallersThreadWithNone) {
  // Every start from the nth on refused: no thread, one, two, or all three.
  for (int first = 1; first <= 4; ++first) {
    SCOPED_TRACE(first);
    Fixture f;
    for (int i = 0; i < 9; ++i) f.file("p" + std::to_string(i) + ".jpg");
    refuseThreadStarts(first, INT_MAX);
    auto outcome = LibraryNotes::build(f.root.path(), f.options());
    // Lifted before the checks, so that a refusal does not reach the next round or a later test.
    refuseThreadStarts(0, 0);
    EXPECT_EQ(outcome.looked, 9);
    EXPECT_EQ(f.look.calls, 9);
    EXPECT_EQ(outcome.notes.size(), 9u);
  }
}

// No look is set in the options, so build uses its own.
TEST(NotesRun, RealLookFrameEmptyVanishedAndMissingRoot) {
  TempDir root;
  FakeRecogniser recogniser;
  NoEmbeddedDates dates;
  test::writeFile(root / "empty.jpg", "");
  BuildOptions options;
  options.recogniser = &recogniser;
  options.dates = &dates;
  options.paths = {"empty.jpg", "vanished.jpg"};
  auto outcome = LibraryNotes::build(root.path(), options);
  // Both files count as looked at, but only the empty one gets a note, with a flag and without the
  // recogniser being called. The vanished file yields no note and no error.
  ASSERT_EQ(outcome.notes.size(), 1u);
  EXPECT_EQ(outcome.notes[0].flags, (std::vector<std::string>{"empty file"}));
  EXPECT_EQ(outcome.notes[0].size, 0);
  EXPECT_EQ(outcome.looked, 2);
  EXPECT_EQ(recogniser.calls, 0);

  BuildOptions all;
  all.recogniser = &recogniser;
  all.dates = &dates;
  // A missing root gives an empty outcome instead of an exception, and is not created.
  auto missing = LibraryNotes::build(root / "not-there", all);
  EXPECT_TRUE(missing.notes.empty());
  EXPECT_FALSE(fs::exists(root / "not-there"));
}

TEST(NotesRun, NamesThatAreNotUtf8AreLeftOutWithOneLogLine) {
  Fixture f;
  f.file("good.jpg");
  f.file("bad\xff.jpg");
  f.file("worse\xfe.jpg");
  std::vector<std::string> lines;
  setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  auto outcome = LibraryNotes::build(f.root.path(), f.options());
  // The sink holds a reference to the local lines, so it has to be taken down before the test
  // ends.
  setLogSink({});
  EXPECT_EQ(pathsOf(outcome.notes), (std::vector<std::string>{"good.jpg"}));
  // The drive walk names each file it leaves out.
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_NE(line.find("not valid UTF-8"), std::string::npos);

  lines.clear();
  setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  BuildOptions given = f.options();
  // Given paths do not pass through the drive walk, so here a single line counts the names left
  // out instead of one line for each.
  given.paths = {"good.jpg", "bad\xff.jpg", "worse\xfe.jpg"};
  outcome = LibraryNotes::build(f.root.path(), given);
  setLogSink({});
  EXPECT_EQ(pathsOf(outcome.notes), (std::vector<std::string>{"good.jpg"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("2 file(s)"), std::string::npos);
}

// The held root stands for the folder itself and not for its path. The path exists again after the
// swap and on the same device, so neither fact can tell the two folders apart.
TEST(NotesRun, AFolderStandingWhereTheDriveWasIsGoneAndGetsNothing) {
  TempDir dir;
  const fs::path root = dir / "T9";
  fs::create_directories(root);
  const auto held = LibraryNotes::holdRoot(root);
  ASSERT_TRUE(held);
  // The drive goes; an empty folder of its name, on the same device, stays in its place.
  fs::rename(root, dir / "gone");
  fs::create_directories(root);
  EXPECT_THROW(LibraryNotes::writeCatalog(root, {}, std::nullopt, held.get()),
               LibraryNotes::NotesError);
  EXPECT_THROW(LibraryNotes::writeNotesFolder(root, {}, {}, "T9", Date{0}, held.get()),
               LibraryNotes::NotesError);
  EXPECT_TRUE(fs::is_empty(root));
  // The held folder still exists under its new name, yet it must not receive the notes there
  // either.
  EXPECT_FALSE(fs::exists(dir / "gone/Vessik Notes"));

  fs::remove(root);
  // Back under its own path, the same handle is good for writing again, with no new holdRoot.
  fs::rename(dir / "gone", root);
  EXPECT_NO_THROW(LibraryNotes::writeCatalog(root, {}, std::nullopt, held.get()));
  EXPECT_TRUE(fs::exists(root / "Vessik Notes/catalog.jsonl"));
  EXPECT_FALSE(LibraryNotes::holdRoot(dir / "missing"));
}

// The first two photos show the same scene 2 s apart, so the later one is flagged as the same shot
// as the earlier. The third shows another scene, 198 s after the second, and stays without a flag.
TEST(NotesRun, RealLooksEndToEndWithSameShots) {
  TempDir root;
  media::LocalRecogniser recogniser;
  NoEmbeddedDates dates;
  const cv::Mat scene = test::scene(1200, 900, 7);
  test::writePhoto(root / "DCIM/IMG_0001.JPG", scene);
  test::writePhoto(root / "DCIM/IMG_0002.JPG", scene);
  test::writePhoto(root / "DCIM/IMG_0003.JPG", test::scene(1200, 900, 8));
  test::setModificationTime(root / "DCIM/IMG_0001.JPG", 1714731300);
  test::setModificationTime(root / "DCIM/IMG_0002.JPG", 1714731302);
  test::setModificationTime(root / "DCIM/IMG_0003.JPG", 1714731500);
  ASSERT_TRUE(test::writeClip(root / "DCIM/C0001.MP4", 3, "testsrc=size=320x240:rate=10", true));
  BuildOptions options;
  options.recogniser = &recogniser;
  options.dates = &dates;
  auto outcome = LibraryNotes::build(root.path(), options);
  ASSERT_EQ(outcome.notes.size(), 4u);
  EXPECT_EQ(outcome.looked, 4);
  EXPECT_EQ(outcome.notes[0].path, "DCIM/C0001.MP4");
  EXPECT_EQ(outcome.notes[0].audio, true);
  EXPECT_EQ(outcome.notes[1].width, 1200);
  EXPECT_TRUE(outcome.notes[1].flags.empty());
  EXPECT_EQ(outcome.notes[2].flags, (std::vector<std::string>{"same shot as IMG_0001.JPG"}));
  EXPECT_TRUE(outcome.notes[3].flags.empty());

  LibraryNotes::writeCatalog(root.path(), outcome.notes);
  auto again = LibraryNotes::build(root.path(), options);
  EXPECT_EQ(again.looked, 0);
  EXPECT_EQ(again.reused, 4);
  // The texts are compared and not the notes: the clip's time was never set, so it may have a
  // fraction of a second, which the catalog drops.
  EXPECT_EQ(LibraryNotes::catalogText(again.notes), LibraryNotes::catalogText(outcome.notes));
}

// Camera cards carry AVI, AVCHD and MXF clips as well as MP4: each gets a clip's note.
TEST(NotesRun, EveryCameraClipKindIsDescribed) {
  TempDir root;
  media::LocalRecogniser recogniser;
  NoEmbeddedDates dates;
  for (const char* name :
       {"MOV00001.AVI", "PRIVATE/AVCHD/00000.MTS", "XDROOT/C0001.MXF", "DCIM/GX010001.MP4"}) {
    // Each name has the folder and extension a camera would use, and ffmpeg picks the container
    // from the extension.
    const fs::path clip = root / name;
    fs::create_directories(clip.parent_path());
    // MXF takes MPEG-2 video at 25 frames a second; the others take it too.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 -t 2 "
        "-c:v mpeg2video -pix_fmt yuv420p " +
        test::shellQuote(clip.string());
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "ffmpeg cannot write " << name;
    test::setModificationTime(clip, 1714731300);
  }
  BuildOptions options;
  options.recogniser = &recogniser;
  options.dates = &dates;
  const auto outcome = LibraryNotes::build(root.path(), options);
  ASSERT_EQ(outcome.notes.size(), 4u);
  for (const auto& note : outcome.notes) {
    EXPECT_EQ(note.kind, FileNote::Kind::clip) << note.path;
    // Two seconds at 25 frames a second make 50 whole frames, so the length comes out as exactly
    // 2.0 in each container.
    EXPECT_EQ(note.seconds, 2.0) << note.path;
    EXPECT_EQ(note.width, 320) << note.path;
    EXPECT_EQ(note.looked, LibraryNotes::lookVersion) << note.path;
  }
  LibraryNotes::writeNotesFolder(root.path(), outcome.notes, {}, "Card", Date{1714731300});
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(root / "Vessik Notes/shoots"))
    pages.push_back(entry.path().filename().string());
  // All four clips have the same date and no place, so they share one page, named by the day
  // alone.
  EXPECT_EQ(pages, (std::vector<std::string>{"2024-05-03.md"}));
}

}  // namespace
}  // namespace vessik
