// The sorted folder's snapshot scenes through vessik-snapshot: a collection row, the whole view, a
// tile and the tray render in both appearances over a small fixture, and keys, typing, presses
// and the pointer reach the folder's model as its operations.

#include <QTest>

#include "../snapshot_run.hpp"

namespace {

// One present sort of three collections; a.jpg is labelled sky, b.mov is a clip.
const char* library =
    "{\n"
    " \"sorts\": [{\"collections\": 3, \"date\": \"2026-03-04T10:00:00Z\", \"items\": 15,\n"
    "   \"ref\": {\"folder\": \"\", \"labels\": [\"A\"], \"roots\": [\"file:///media/al/A\"], "
    "\"title\": \"Summer\"}}],\n"
    " \"present\": [\"/media/al/A\"],\n"
    " \"collections\": {\"/media/al/A\": {\"folder\": \"\", \"made\": \"2026-03-04T10:00:00Z\", "
    "\"collections\": [\n"
    "   {\"id\": \"trip-1\", \"name\": \"Lisbon, Mar 3 to Mar 9\", \"code\": \"LIS\", "
    "\"source\": \"guess\", \"paths\": [\"l01.jpg\", \"l02.jpg\", \"l03.jpg\", \"l04.jpg\", "
    "\"l05.jpg\", \"l06.jpg\", \"l07.jpg\", \"l08.jpg\", \"l09.jpg\", \"l10.jpg\", \"l11.jpg\", "
    "\"l12.jpg\", \"l13.jpg\"]},\n"
    "   {\"id\": \"beach\", \"name\": \"Beach\", \"code\": \"BEA\", \"source\": \"user\", "
    "\"paths\": [\"a.jpg\", \"b.mov\"]},\n"
    "   {\"id\": \"other\", \"name\": \"Other\", \"code\": \"OTH\", \"source\": \"files\", "
    "\"paths\": [\"c.jpg\"]}]}},\n"
    " \"notes\": {\"/media/al/A\": [\n"
    "   {\"path\": \"a.jpg\", \"name\": \"a.jpg\", \"kind\": \"photo\", \"size\": 10, "
    "\"modified\": \"2026-03-04T10:00:00Z\", \"labels\": [{\"name\": \"sky\", \"score\": "
    "0.9}]},\n"
    "   {\"path\": \"b.mov\", \"name\": \"b.mov\", \"kind\": \"clip\", \"size\": 10, "
    "\"modified\": \"2026-03-04T10:00:00Z\", \"seconds\": 75}]},\n"
    " \"thumbs\": {\"/media/al/A/a.jpg\": \"#3a7bd5\", \"/media/al/A/l01.jpg\": \"#d5a23a\"}}";

using vessik::app::test::runScene;
using vessik::app::test::SnapshotRun;

// Puts the shared library and the open folder's key into one JSON object. The text in more goes
// just before the closing brace, so it must be empty or begin with a comma.
QString folder(const QString& more) {
  return "{\"library\": " + QString(library) + ", \"open\": \"/media/al/A\"" + more + "}";
}

}  // namespace

// Each slot holds a table of fixtures, and runScene passes each row to vessik-snapshot and returns
// its exit code, output and errors. The rendering slots look for expected texts in the output in
// both appearances. The interaction slots send mouse, key and press actions and compare the
// recorded call and set lines with an exact list. One slot covers fixtures that must be refused.
// The rows share the library text above, so a change to its files or names shifts the expected
// counts in several tables.
class FolderScenesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The expected texts follow from the fixture: trip-1 has 13 paths, so its row says 13 photos and
  // offers Show all 13, and the 75 seconds of b.mov become 1:15. In the last row the query sky
  // matches one file, a.jpg by its label, while the export button counts the one checked file,
  // c.jpg.
  void bothScenesRenderInBothAppearances() {
    const struct {
      const char* scene;
      QString fixture;
      QStringList shows;
    } rows[] = {
        {"collection-row",
         folder(", \"id\": \"trip-1\", \"width\": 900"),
         {"text: Mar 3 to Mar 9 · 13 photos", "text: Vessik's guess", "a11y: Show all 13"}},
        // Drawn plain, a long strip is cut at the row's right edge, with no bar.
        {"collection-row",
         folder(", \"id\": \"trip-1\", \"width\": 900, \"drawsScrollContent\": true"),
         {"text: l01.jpg", "a11y: Show all 13"}},
        {"collection-row",
         folder(", \"id\": \"beach\", \"drawsScrollContent\": true, "
                "\"model\": {\"checked\": [\"a.jpg\", \"b.mov\"]}"),
         {"text: Beach", "text: 1 clip · 1:15, 1 photo", "a11y: Clear these"}},
        {"sorted-folder",
         folder(", \"editor\": \"/usr/share/applications/e.desktop\""),
         {"text: Summer, sorted", "text: Your files haven't moved. They're still in Summer on A.",
          "a11y: Open in Final Cut", "a11y: Make a share clip"}},
        {"sorted-folder",
         folder(", \"drawsScrollContent\": true, \"model\": {\"query\": \"sky\", "
                "\"checked\": [\"c.jpg\"]}"),
         {"text: 1 file matches \"sky\". Matches come from what Vessik saw in them and their "
          "names.",
          "a11y: Export 1…", "a11y: Clear search"}},
    };
    for (const auto& row : rows) {
      for (const char* appearance : {"dark", "light"}) {
        // The rows look for both text: and a11y: lines, so both kinds of output are asked for. The
        // size is fixed so that the whole view is laid out the same way on each run.
        const SnapshotRun run = runScene(row.scene, row.fixture, appearance,
                                         {"--size", "1200x800", "--accessible", "--texts"});
        QVERIFY2(run.exitCode == 0, qPrintable(QString(row.scene) + ": " + run.err));
        // Each expected string only has to occur somewhere in the output, so other texts may be
        // added to a scene without breaking the row.
        for (const QString& shows : row.shows)
          QVERIFY2(run.out.contains(shows), qPrintable(shows + " in\n" + run.out));
      }
    }
  }

  // The tray's 3 is the number of checked files, not the one match of its query. The second tile
  // is drawn plain, and its length still has to show as 1:15.
  void tileAndTrayRenderInBothAppearances() {
    const struct {
      const char* scene;
      QString fixture;
      QStringList shows;
    } rows[] = {
        // Under the pointer with another file checked: the picture, its box, name and labels.
        {"clip-tile",
         folder(", \"model\": {\"checked\": [\"b.mov\"]}, \"path\": \"a.jpg\", "
                "\"rowID\": \"beach\", \"hovering\": true"),
         {"text: a.jpg", "text: ~ sky", "size 184x"}},
        {"clip-tile",
         folder(", \"model\": {\"checked\": [\"b.mov\"]}, \"path\": \"b.mov\", "
                "\"rowID\": \"beach\", \"active\": false, \"drawsScrollContent\": true"),
         {"text: b.mov", "text: 1:15"}},
        {"tray",
         folder(", \"model\": {\"checked\": [\"a.jpg\", \"b.mov\", \"l01.jpg\"], "
                "\"query\": \"sky\", \"shareClip\": \"/tmp/s.mp4\", \"makingClip\": true}"),
         {"text: 3", "text: Show in the file manager", "text: Clear"}},
    };
    for (const auto& row : rows) {
      for (const char* appearance : {"dark", "light"}) {
        // None of these rows expects an a11y: line, so only the texts are requested.
        const SnapshotRun run = runScene(row.scene, row.fixture, appearance, {"--texts"});
        QVERIFY2(run.exitCode == 0, qPrintable(QString(row.scene) + ": " + run.err));
        for (const QString& shows : row.shows)
          QVERIFY2(run.out.contains(shows), qPrintable(shows + " in\n" + run.out));
      }
    }
  }

  // Compares the complete list of recorded lines, in order. An empty list therefore means that
  // nothing may reach the model, not even a hover.
  void theTileAndTrayReachTheModel() {
    // The tile belongs to the beach row, and nothing is checked at the start, so a shift click on
    // a.jpg leaves one file checked. The tray starts with two files checked, and both Escape and
    // its Clear button must bring that to none through the same clearChecked call.
    const QString tile = folder(", \"path\": \"a.jpg\", \"rowID\": \"beach\"");
    const QString tray = folder(", \"model\": {\"checked\": [\"a.jpg\", \"b.mov\"]}");
    const struct {
      const char* scene;
      QString fixture;
      QStringList actions;
      QStringList calls;
    } rows[] = {
        {"clip-tile",
         tile,
         {"--mouse", "enter move:60,50 down:60,50:shift up:60,50 leave"},
         {"set: hovered = \"a.jpg\"", "call: click(\"a.jpg\", shift)", "set: checked = 1 files",
          "set: hovered = none"}},
        // Drawn plain, the tile takes no clicks.
        {"clip-tile",
         folder(", \"path\": \"a.jpg\", \"rowID\": \"beach\", \"drawsScrollContent\": true"),
         {"--mouse", "enter move:60,50 down:60,50 up:60,50"},
         {}},
        {"tray", tray, {"--key", "Escape"}, {"call: clearChecked()", "set: checked = 0 files"}},
        {"tray", tray, {"--press", "Clear"}, {"call: clearChecked()", "set: checked = 0 files"}},
    };
    for (const auto& row : rows) {
      // The row's actions follow --calls on the command line and are carried out in the order
      // listed, which is why the expected lines can be compared in order too.
      const SnapshotRun run =
          runScene(row.scene, row.fixture, "dark", QStringList{"--calls"} + row.actions);
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      QStringList calls;
      // Other lines in the output say nothing about the model, so they are dropped before the
      // comparison.
      for (const QString& line : run.out.split('\n'))
        if (line.startsWith("call: ") || line.startsWith("set: ")) calls << line;
      QCOMPARE(calls, row.calls);
    }
  }

  // The first fixture opens a key that no sort in the library has. The second gives checked as a
  // string where a list is needed.
  void aFolderSceneRefusesWhatItCannotOpen() {
    const struct {
      QString fixture;
      const char* error;
    } rows[] = {
        {"{\"library\": " + QString(library) + ", \"open\": \"/media/al/Z\"}",
         "key open: no sort has the key /media/al/Z"},
        {folder(", \"model\": {\"checked\": \"a.jpg\"}"), "key model.checked: a list is wanted"},
    };
    for (const auto& row : rows) {
      const SnapshotRun run = runScene("tray", row.fixture, "light");
      // A refused fixture ends with exit code 2, and the error has to name the offending key, with
      // its path when nested, as in model.checked.
      QCOMPARE(run.exitCode, 2);
      QVERIFY2(run.err.contains(row.error), qPrintable(run.err));
    }
  }

  // Typing sets the query once per letter, so sky gives three lines. Ctrl+A checks the files of
  // all three collections, 13 + 2 + 1 = 16, and Escape clears them. Space previews the file last
  // clicked, which the fixture has to supply because no click comes first. The two export entries
  // differ only in the flag passed: false for .fcpxml, true for .xml.
  void keysAndPressesReachTheModel() {
    const struct {
      QString fixture;
      QStringList actions;
      QStringList calls;
    } rows[] = {
        {folder(""),
         {"--key", "Ctrl+F", "--type", "sky"},
         {"set: query = \"s\"", "set: query = \"sk\"", "set: query = \"sky\""}},
        {folder(""),
         {"--key", "Ctrl+A", "--key", "Escape"},
         {"call: checkAllVisible()", "set: checked = 16 files", "call: clearChecked()",
          "set: checked = 0 files"}},
        {folder(", \"model\": {\"lastClicked\": \"a.jpg\"}"),
         {"--key", "Space"},
         {"call: togglePreview()", "set: preview = \"/media/al/A/a.jpg\""}},
        {folder(""),
         {"--press", "Select all 2"},
         {"call: toggle(beach)", "set: checked = 2 files"}},
        {folder(""), {"--press", "Show all 13"}, {"set: expanded = trip-1"}},
        // The Export menu's entries, pressed once it is open.
        {folder(""),
         {"--press", "Export…", "--press", "Save for Final Cut or Resolve (.fcpxml)…"},
         {"call: export(false)"}},
        {folder(", \"model\": {\"checked\": [\"a.jpg\"]}"),
         {"--press", "Export 1…", "--press", "Save for Premiere or Resolve (.xml)…"},
         {"call: export(true)"}},
    };
    for (const auto& row : rows) {
      // The size matters for presses as well: the window is laid out at the same 1200x800 as in
      // the rendering test.
      const SnapshotRun run = runScene("sorted-folder", row.fixture, "dark",
                                       QStringList{"--size", "1200x800", "--calls"} + row.actions);
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      QStringList calls;
      // Where the pointer rests after a press (a tile under a closed menu) is not what these rows
      // are about.
      for (const QString& line : run.out.split('\n'))
        if ((line.startsWith("call: ") || line.startsWith("set: ")) &&
            !line.startsWith("set: hovered"))
          calls << line;
      QCOMPARE(calls, row.calls);
    }
  }
};

// The scenes are drawn by vessik-snapshot, so this test needs no GUI application object of its
// own. The moc output is included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(FolderScenesTest)
#include "folder_scenes_snapshot_test.moc"
