/*
 * Checks the notes folder that is written onto a drive, from single phrases up to the finished
 * files. Notes are grouped into one Shoot per day; each shoot becomes a page, and the guide in
 * CONTEXT.md ties the pages together with summaries and counts. The later tests run the whole
 * write in a temporary root and read the files back, so they also fix its order: catalog and
 * summaries come before the pages, and the guide comes last. Failures and linked folders are
 * covered by looking at what is left on disk afterwards.
 */
#include "engine/notes/notes_folder.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "engine/core/anchored_folder.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/notes/catalog.hpp"
#include "engine/notes/library_notes.hpp"
#include "support/test_support.hpp"

namespace vessik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr double may3 = 1714694400;  // 2024-05-03T00:00:00Z

// Hours may be fractions: 9.5 is printed as 09:30. The capture time is set as well as the
// modification time, because a line without one says "date unknown".
FileNote photo(std::string path, double hours) {
  FileNote n(std::move(path), FileNote::Kind::photo, 10, Date{may3 + hours * 3600});
  n.taken = n.modified;
  return n;
}

/// A day with a clip lying outside the day's main folder, and a file in the top folder.
std::vector<FileNote> lisbonDay() {
  FileNote a = photo("DCIM/100MEDIA/IMG_0001.JPG", 9);
  a.width = 6000;
  a.height = 4000;
  a.camera = "Camera A";
  a.place = "Lisbon";
  // Seven labels and five texts are more than a line shows, so the limits can be seen: the page
  // prints the first five labels and the first three texts.
  a.labels = {{"beach", 0.9}, {"sky", 0.8},  {"sand", 0.7}, {"people", 0.6},
              {"sea", 0.5},   {"boat", 0.4}, {"dog", 0.3}};
  a.text = {"EXIT", "RUA", "####", "FIVE", "SIX"};
  a.faces = 1;
  a.flags = {"out of focus", "all black"};
  FileNote b = photo("DCIM/100MEDIA/IMG_0002.JPG", 9.5);
  b.camera = "Camera A";
  b.place = "Lisbon";
  b.labels = {{"beach", 0.8}};
  b.faces = 2;
  // 10.25 hours is 10:15. The 72.9 seconds are written differently in two places: the day page
  // cuts them to "1 min 12 s", while the guide's total rounds them to "73 s".
  FileNote c("DCIM/101MEDIA/C0001.MP4", FileNote::Kind::clip, 10, Date{may3 + 10.25 * 3600});
  c.taken = c.modified;
  c.seconds = 72.9;
  c.width = 3840;
  c.height = 2160;
  c.camera = "Camera B";
  c.audio = true;
  c.labels = {{"sea", 0.5}};
  c.text = {"EXIT"};
  FileNote d("top.jpg", FileNote::Kind::photo, 10, Date{may3 + 11 * 3600});  // no capture date
  // Handed back in reverse, so the time order of the finished page has to come from the grouping
  // and not from the input.
  return {d, c, b, a};
}

TEST(NotesFolder, DayPageIsWrittenLineByLine) {
  // The photo without a capture date still lands on this day through its modification date, so
  // there is one shoot with four files. The exact text is compared, which means a change of
  // wording, spacing or separator in the page must be made here too.
  const Shoot shoot = LibraryNotes::shoots(lisbonDay()).at(0);
  // DCIM/100MEDIA holds two of the four files and becomes the main folder named once at the top;
  // the clip and the top-folder photo carry their own place. Parts a note doesn't have, such as
  // the second photo's size, are left out together with their separator.
  EXPECT_EQ(LibraryNotes::dayPage(shoot, std::string("A day at the beach.")),
            "# 2024-05-03 · Lisbon\n"
            "\n"
            "A day at the beach.\n"
            "\n"
            "4 files: 3 photos, 1 clip. Camera: Camera A, Camera B. Files are in "
            "`DCIM/100MEDIA` unless a line says otherwise.\n"
            "\n"
            "Each line: name · kind · time · size · camera · what's in it · words in it · ⚑ "
            "worth a look.\n"
            "\n"
            "- IMG_0001.JPG · photo · 09:00 · 6000×4000 · Camera A · beach, sky, sand, people, "
            "sea · 1 face · text: \"EXIT\", \"RUA\", \"####\" · ⚑ out of focus, all black\n"
            "- IMG_0002.JPG · photo · 09:30 · Camera A · beach · 2 faces\n"
            "- C0001.MP4 · clip · 10:15 · 1 min 12 s · 3840×2160 · Camera B · sound · sea · "
            "text: \"EXIT\" · in DCIM/101MEDIA\n"
            "- top.jpg · photo · date unknown · in the drive's top folder\n");
}

TEST(NotesFolder, OnePhotoPageInTheTopFolder) {
  const Shoot shoot = LibraryNotes::shoots({photo("a.jpg", 1)}).at(0);
  // Without a summary, place or camera those parts vanish, yet a zero count is still spelled out
  // as "0 clips". The top folder is the main one here, so the file's line doesn't repeat it.
  EXPECT_EQ(LibraryNotes::dayPage(shoot, std::nullopt),
            "# 2024-05-03\n\n1 file: 1 photo, 0 clips. Files are in `the drive's top folder` "
            "unless a line says otherwise.\n\nEach line: name · kind · time · size · camera · "
            "what's in it · words in it · ⚑ worth a look.\n\n- a.jpg · photo · 01:00\n");
}

TEST(NotesFolder, ClipTimesAndPageNames) {
  // The capture time stays unset, which is why the lines below read "date unknown" although the
  // note has a modification date.
  auto clipPart = [](double seconds) {
    FileNote c("c.mp4", FileNote::Kind::clip, 1, Date{may3});
    c.seconds = seconds;
    return LibraryNotes::noteLine(c, "");
  };
  // Below a minute one decimal is kept; from a minute on, the fraction is cut, so 60.4 s reads "1
  // min 0 s".
  EXPECT_EQ(clipPart(59.9), "- c.mp4 · clip · date unknown · 59.9 s");
  EXPECT_EQ(clipPart(60.4), "- c.mp4 · clip · date unknown · 1 min 0 s");
  EXPECT_EQ(clipPart(12.5), "- c.mp4 · clip · date unknown · 12.5 s");

  Shoot shoot("2024-05-03", {});
  // The place goes into a file name, where a slash would start a new folder. Slashes, backslashes
  // and colons are replaced one for one, so two slashes in a row give two hyphens.
  shoot.place = "Porto/Gaia: Centre";
  EXPECT_EQ(LibraryNotes::pageFileName(shoot), "2024-05-03 Porto-Gaia- Centre.md");
  shoot.place = "a//b\\c";
  EXPECT_EQ(LibraryNotes::pageFileName(shoot), "2024-05-03 a--b-c.md");
}

TEST(NotesFolder, CountPhrasesUseTheLocalesGrouping) {
  EXPECT_EQ(LibraryNotes::countPhrase(1, "file"), "1 file");
  EXPECT_EQ(LibraryNotes::countPhrase(0, "file"), "0 files");
  UErrorCode status = U_ZERO_ERROR;
  // ICU's default locale belongs to the whole process, so the old one is put back for the tests
  // that follow. The check in between is an EXPECT, which carries on after a failure; an ASSERT
  // would return and skip the restore.
  const icu::Locale old = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  EXPECT_EQ(LibraryNotes::countPhrase(12345, "photo"), "12,345 photos");
  icu::Locale::setDefault(old, status);
}

TEST(NotesFolder, GuideListsEveryShoot) {
  std::vector<FileNote> notes = lisbonDay();
  FileNote later = photo("x/y.jpg", 24 * 30 + 5);  // 2024-06-02
  // Eight labels and seven texts, against the guide's limits of six labels and five texts per
  // shoot. With equal counts the order is alphabetical, so "g" and "h" drop out.
  later.labels = {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}, {"h", 1}};
  later.text = {"1", "2", "3", "4", "5", "6", "7"};
  later.camera = "Camera A";
  notes.push_back(later);
  const auto days = LibraryNotes::shoots(notes);
  // Of the summary's three values, the middle one is the text that shows up in the guide.
  const LibraryNotes::Summaries summaries{{"2024-05-03", {"h", "Beach day.", "rules"}}};
  // The guide takes page names from this map, keyed by day, so its "Files:" lines match the pages
  // only if both use the same names.
  const std::map<std::string, std::string> pages{{"2024-05-03", "2024-05-03 Lisbon.md"},
                                                 {"2024-06-02", "2024-06-02.md"}};
  const Date written{may3 + 86400 * 60};
  // The numbers after labels count files, not scores: beach is in two photos and gives "beach
  // (2)". Ties go by name, which leaves "sky" out as the seventh. "EXIT" leads the words because
  // two files have it. The photo with two flags counts once as worth a second look. The writing
  // time is formatted by the same function the code uses, so the result doesn't depend on the
  // machine's time zone.
  EXPECT_EQ(
      LibraryNotes::contextText(days, summaries, pages, "Card 1", written),
      "# Library notes: Card 1\n"
      "\n"
      "Written by Vessik on " +
          localDateTime(written) +
          ". 5 files (4 photos, 1 clip) in 2 shoots, 2024-05-03 to 2024-06-02. Cameras: Camera "
          "A, Camera B. Every file was looked at on this computer; nothing was uploaded.\n"
          "\n"
          "## How to use this folder\n"
          "\n"
          "This is a map of the drive, so you don't have to open the photos and clips to find "
          "one.\n"
          "\n"
          "1. Read the shoots below. Each is one day, with a summary and the file that lists its "
          "photos and clips.\n"
          "2. Open only the shoot files that fit the question. Each line is one file: its name, "
          "when, and what's in it.\n"
          "3. Answer with file names, and paths when a line gives one (paths start from the top "
          "of this drive).\n"
          "4. Only say what the lines say. A file that isn't listed isn't on this drive, and a "
          "label is a guess by a small on-device model.\n"
          "\n"
          "## Shoots\n"
          "\n"
          "### 2024-05-03 · Lisbon\n"
          "3 photos, 1 clip (73 s of video), Camera A, Camera B, 1 worth a second look.\n"
          "Beach day.\n"
          "In the pictures: beach (2), sea (2), boat (1), dog (1), people (1), sand (1).\n"
          "Words seen: \"EXIT\", \"####\", \"FIVE\", \"RUA\", \"SIX\".\n"
          "Files: `shoots/2024-05-03 Lisbon.md`\n"
          "\n"
          "### 2024-06-02\n"
          "1 photo, 0 clips, Camera A.\n"
          "In the pictures: a (1), b (1), c (1), d (1), e (1), f (1).\n"
          "Words seen: \"1\", \"2\", \"3\", \"4\", \"5\".\n"
          "Files: `shoots/2024-06-02.md`\n");
}

TEST(NotesFolder, WritesTheFolderAndReplacesStalePages) {
  TempDir root;
  // The old page has no shoot any more and must go. The other three belong to someone else:
  // cleaning up matches the ".md" ending with its case, so LOUD.MD stays, as do the text file and
  // the collections.
  test::writeFile(root / "Vessik Notes/shoots/2020-01-01.md", "stale");
  test::writeFile(root / "Vessik Notes/shoots/keep.txt", "mine");
  test::writeFile(root / "Vessik Notes/shoots/LOUD.MD", "mine too");
  test::writeFile(root / "Vessik Notes/collections.json", "{}");
  // The 1999 entry has no shoot among the notes, so it is gone when the summaries are read back.
  const LibraryNotes::Summaries summaries{{"2024-05-03", {"h", "Beach day.", "rules"}},
                                          {"1999-01-01", {"old", "Gone.", "agent"}}};
  const fs::path folder =
      LibraryNotes::writeNotesFolder(root.path(), lisbonDay(), summaries, "Card", Date{may3});
  EXPECT_EQ(folder, root / "Vessik Notes");
  EXPECT_FALSE(fs::exists(folder / "shoots/2020-01-01.md"));
  EXPECT_EQ(test::readFile(folder / "shoots/keep.txt"), "mine");
  EXPECT_EQ(test::readFile(folder / "shoots/LOUD.MD"), "mine too");
  EXPECT_EQ(test::readFile(folder / "collections.json"), "{}");
  EXPECT_EQ(LibraryNotes::readSummaries(root.path()),
            (LibraryNotes::Summaries{{"2024-05-03", {"h", "Beach day.", "rules"}}}));
  const Shoot day = LibraryNotes::shoots(lisbonDay()).at(0);
  // The page is built with the stored summary's text, which shows that the summaries reach the
  // pages as well as the guide.
  EXPECT_EQ(test::readFile(folder / "shoots/2024-05-03 Lisbon.md"),
            LibraryNotes::dayPage(day, std::string("Beach day.")));
  EXPECT_EQ(LibraryNotes::readCatalog(root.path()).size(), 4u);
  EXPECT_NE(test::readFile(folder / "CONTEXT.md").find("Files: `shoots/2024-05-03 Lisbon.md`"),
            std::string::npos);
}

TEST(NotesFolder, NoNotesGiveAnEmptyMap) {
  TempDir root;
  test::writeFile(root / "Vessik Notes/shoots/2024-05-03.md", "stale");
  LibraryNotes::writeNotesFolder(root.path(), {}, {}, "Card", Date{may3});
  // Old pages are cleared even when there is nothing to write in their place, but the pages folder
  // itself remains.
  EXPECT_TRUE(fs::is_empty(root / "Vessik Notes/shoots"));
  // An empty catalog is a single line break, not an empty file, and the summaries are an empty
  // JSON object, so both files exist and can be read.
  EXPECT_EQ(test::readFile(root / "Vessik Notes/catalog.jsonl"), "\n");
  EXPECT_TRUE(LibraryNotes::readSummaries(root.path()).empty());
  EXPECT_EQ(json::parse(test::readFile(root / "Vessik Notes/summaries.json")),
            json::Value::object());
  const std::string guide = test::readFile(root / "Vessik Notes/CONTEXT.md");
  EXPECT_NE(guide.find(". 0 files (0 photos, 0 clips) in 0 shoots, no dates. Every file was "
                       "looked at on this computer; nothing was uploaded.\n"),
            std::string::npos);
  EXPECT_TRUE(guide.ends_with("## Shoots\n"));
}

TEST(NotesFolder, FailuresStopTheWriteAndKeepWhatWasWritten) {
  {
    TempDir parent;
    EXPECT_THROW(
        LibraryNotes::writeNotesFolder(parent / "gone", lisbonDay(), {}, "Card", Date{may3}),
        LibraryNotes::NotesError);
    // A missing root is refused and not created, so a drive that isn't there doesn't turn into a
    // folder of the same name.
    EXPECT_FALSE(fs::exists(parent / "gone"));
  }
  {
    // A file where the pages folder must go: the catalog is written, the rest is not.
    TempDir root;
    test::writeFile(root / "Vessik Notes/shoots", "obstacle");
    test::writeFile(root / "Vessik Notes/CONTEXT.md", "old guide");
    EXPECT_THROW(LibraryNotes::writeNotesFolder(root.path(), lisbonDay(), {}, "Card", Date{may3}),
                 fs::filesystem_error);
    // The catalog is written before the pages folder is needed, so its four notes are already
    // there. The guide is written last and still has its old text.
    EXPECT_EQ(LibraryNotes::readCatalog(root.path()).size(), 4u);
    EXPECT_EQ(test::readFile(root / "Vessik Notes/shoots"), "obstacle");
    EXPECT_EQ(test::readFile(root / "Vessik Notes/CONTEXT.md"), "old guide");
  }
  {
    // A folder where a page must go: earlier files stay, the guide keeps its old text.
    TempDir root;
    test::writeFile(root / "Vessik Notes/CONTEXT.md", "old guide");
    // The folder has the page's exact name and isn't empty, so a plain remove couldn't clear it
    // out of the way either.
    fs::create_directories(root / "Vessik Notes/shoots/2024-05-03 Lisbon.md/inside");
    // The kind of exception is left open here; what matters is which files were reached before it.
    EXPECT_ANY_THROW(
        LibraryNotes::writeNotesFolder(root.path(), lisbonDay(), {}, "Card", Date{may3}));
    EXPECT_TRUE(fs::exists(root / "Vessik Notes/summaries.json"));
    EXPECT_EQ(test::readFile(root / "Vessik Notes/CONTEXT.md"), "old guide");
  }
}

TEST(NotesFolder, ALinkedNotesFolderIsRefusedByNameAndNothingOutsideIsTouched) {
  // The drive's notes folder, or its pages folder, is a link to a folder of the user's own that
  // holds a page, a guide and a summaries file of the same names.
  struct Case {
    // The path, below the drive's root, that is swapped for a link, and the full message expected
    // for it. The message names that path and the drive, so the user can find the link.
    const char* linked;
    std::string words;
  };
  const std::vector<Case> cases = {
      {"Vessik Notes",
       "Vessik Notes on T7 is a link; Vessik writes only into real folders on a drive"},
      {"Vessik Notes/shoots",
       "Vessik Notes/shoots on T7 is a link; Vessik writes only into real folders on a drive"},
  };
  for (const Case& c : cases) {
    // The write may be given an already opened root or find it by path; the refusal must be the
    // same both ways.
    for (const bool held : {false, true}) {
      SCOPED_TRACE(std::string(c.linked) + (held ? ", root held" : ""));
      TempDir dir;
      const fs::path root = dir / "T7";
      fs::create_directories(root / "Vessik Notes");
      // These are names the write would replace or clear away if it followed the link: thesis.md
      // looks like a stale page, and the last one is shaped like a leftover temporary file.
      for (const char* name : {"thesis.md", "CONTEXT.md", "summaries.json", "catalog.jsonl",
                               ".CONTEXT.md.tmp-abcdef"}) {
        test::writeFile(dir / "mine" / name, "mine");
      }
      // A hash over the whole folder catches changed, added and removed files in one comparison.
      const std::string before = test::treeHash(dir / "mine");
      // The link can't be made while something has its name, so the real folder goes first. The
      // pages folder doesn't exist yet, and removing nothing is no error.
      fs::remove_all(root / c.linked);
      fs::create_directory_symlink(dir / "mine", root / c.linked);
      const AnchoredFolder heldRoot(root);
      try {
        LibraryNotes::writeNotesFolder(root, lisbonDay(), {}, "T7", Date{may3},
                                       held ? &heldRoot : nullptr);
        // Reached only if the write returned without throwing. An exception of another type isn't
        // caught below and fails the test as well.
        ADD_FAILURE() << "written through the link";
      } catch (const LibraryNotes::NotesError& error) {
        EXPECT_EQ(error.kind(), LibraryNotes::NotesError::Case::linkedFolder);
        EXPECT_EQ(error.message(), c.words);
      }
      EXPECT_EQ(test::treeHash(dir / "mine"), before);
    }
  }
}

}  // namespace
}  // namespace vessik
