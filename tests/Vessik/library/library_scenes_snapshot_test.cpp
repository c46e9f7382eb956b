// The library's snapshot scenes through vessik-snapshot: each renders in both appearances over a
// small fixture, and the window's presses and keys reach the library as its operations.

#include <QTest>

#include "../snapshot_run.hpp"

namespace {

// The %1 at the end is filled with the search text through QString::arg, so the JSON must not
// contain another %1. Summer is listed as present and has its collections here, while Lisbon is
// left out of present and so shows as not plugged in, with two labels to name.
const char* libraryScene =
    "{\n"
    " \"sorts\": [\n"
    "  {\"collections\": 2, \"date\": \"2026-03-04T10:00:00Z\", \"items\": 3,\n"
    "   \"ref\": {\"folder\": \"\", \"labels\": [\"A\"], \"roots\": [\"file:///media/al/A\"], "
    "\"title\": \"Summer\"}},\n"
    "  {\"collections\": 1, \"date\": \"2026-01-10T10:00:00Z\", \"items\": 12,\n"
    "   \"ref\": {\"folder\": \"\", \"labels\": [\"B\", \"C\"], \"roots\": "
    "[\"file:///media/al/B\"], \"title\": \"Lisbon\"}}\n"
    " ],\n"
    " \"present\": [\"/media/al/A\"],\n"
    " \"collections\": {\"/media/al/A\": {\"folder\": \"\", \"made\": \"2026-03-04T10:00:00Z\", "
    "\"collections\": [\n"
    "   {\"id\": \"trip-1\", \"name\": \"Lisbon, Mar 3 to Mar 9\", \"code\": \"LIS\", \"source\": "
    "\"files\",\n"
    "    \"paths\": [\"a.jpg\", \"b.jpg\"]},\n"
    "   {\"id\": \"drone\", \"name\": \"Drone\", \"code\": \"DRO\", \"source\": \"files\", "
    "\"paths\": [\"d.mp4\"]}]}},\n"
    " \"thumbs\": {\"/media/al/A/a.jpg\": \"#3a7bd5\"},\n"
    " \"place\": \"all\", \"query\": \"%1\"}";

using vessik::app::test::runScene;
using vessik::app::test::SnapshotRun;

}  // namespace

// Runs vessik-snapshot over one library fixture with a present sort and an away one. The first
// slot renders each scene in dark and light and looks for one telling text per scene. The second
// drives the whole window with presses and keys and compares the recorded operations, in order,
// with an exact list.
class LibraryScenesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void everySceneRendersInBothAppearances() {
    const QString plain = QString(libraryScene).arg("");
    // Only hit-row needs a search. The letters dro match the collection Drone, whose hit is
    // addressed by the sort's key followed by the collection's id, /media/al/A/drone.
    const QString searching = QString(libraryScene).arg("dro");
    // The number in Summer, 2 is its collections and not its 3 items, while the 1 in Drone,
    // Summer, 1 is the single file d.mp4.
    const struct {
      const char* scene;
      QString fixture;
      const char* shows;
    } rows[] = {
        {"sorted-window", "{\"library\": " + plain + "}", "a11y: Summer, 2"},
        {"sidebar", "{\"library\": " + plain + ", \"height\": 400}",
         "a11y: Lisbon, not plugged in"},
        {"overview", "{\"library\": " + plain + ", \"width\": 800}",
         "Lisbon isn't in the shelves above until B and C are plugged in."},
        {"away-page", "{\"library\": " + plain + ", \"key\": \"/media/al/B\"}",
         "Plug in B and C to see this sort"},
        {"cover",
         "{\"thumb\": \"#808080\", \"name\": \"Summer\", \"away\": true, \"meta\": \"2 items\", "
         "\"width\": 168}",
         "a11y: Summer, not plugged in, 2 items"},
        {"kind-tile", "{\"library\": " + plain + ", \"name\": \"Drone\", \"width\": 260}",
         "a11y: Drone, Summer, 1"},
        {"hit-row",
         "{\"library\": " + searching + ", \"id\": \"/media/al/A/drone\", \"width\": 500}",
         "a11y: Drone, 1 item · Summer"},
    };
    for (const auto& row : rows) {
      for (const char* appearance : {"dark", "light"}) {
        const SnapshotRun run =
            runScene(row.scene, row.fixture, appearance, {"--accessible", "--texts"});
        QVERIFY2(run.exitCode == 0, qPrintable(QString(row.scene) + ": " + run.err));
        QVERIFY2(run.out.contains(row.shows), qPrintable(QString(row.scene) + ":\n" + run.out));
      }
    }
  }

  // Actions in a row build on each other: Forget this sort can be pressed only after the away sort
  // has been opened, and Ctrl+[ leads back to the overview only from an opened sort. Pressing a
  // kind's tile opens the sort with the kind's name as a second argument.
  void pressesAndKeysReachTheLibrary() {
    const QString window = "{\"library\": " + QString(libraryScene).arg("") + "}";
    const struct {
      QStringList actions;
      QStringList calls;
    } rows[] = {
        {{"--press", "Lisbon, not plugged in", "--press", "Forget this sort"},
         {"call: open(\"/media/al/B\")", "call: forget(\"/media/al/B\")"}},
        {{"--press", "Summer, 2", "--key", "Ctrl+["},
         {"call: open(\"/media/al/A\")", "set: place = \"all\""}},
        // Ctrl+[ on the overview does nothing.
        {{"--key", "Ctrl+["}, {}},
        {{"--press", "Drone, Summer, 1"}, {"call: open(\"/media/al/A\", \"Drone\")"}},
        {{"--press", "Sort a folder…"}, {"call: choose()"}},
        {{"--key", "Ctrl+F", "--type", "lis"},
         {"call: setQuery(\"l\")", "call: setQuery(\"li\")", "call: setQuery(\"lis\")"}},
    };
    for (const auto& row : rows) {
      // Each row starts a fresh run from the same fixture, so a sort forgotten in one row is there
      // again in the next.
      const SnapshotRun run =
          runScene("sorted-window", window, "dark", QStringList{"--calls"} + row.actions);
      QVERIFY2(run.exitCode == 0, qPrintable(run.err));
      QStringList calls;
      for (const QString& line : run.out.split('\n'))
        if (line.startsWith("call: ") || line.startsWith("set: ")) calls << line;
      // The whole list is compared, so an extra operation fails the row just as a missing one
      // does.
      QCOMPARE(calls, row.calls);
    }
  }
};

QTEST_GUILESS_MAIN(LibraryScenesTest)
#include "library_scenes_snapshot_test.moc"
