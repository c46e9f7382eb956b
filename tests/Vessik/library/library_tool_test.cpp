// vessik-app-tool library: the library over a store's sorts and fixture mounts, and one folder's
// model, one JSON line per op.
#include <QImage>

#include "Vessik/sortwords/recent_sorts.hpp"
#include "app_test.hpp"
#include "app_tool_run.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/core/json.hpp"
#include "engine/notes/catalog.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::test;
namespace fs = std::filesystem;

// Builds sorted folders, a store and a mount table on disk, runs vessik-app-tool on them and reads
// back its JSON lines. The helpers write a folder's collections and catalog and return the
// matching RecentSort, which a test then puts into the store's sorts.json. The long test runs many
// ops in a single call, so later results depend on earlier ops. The others cover leaving a folder
// open at the end, thumbnails, and window placement.
class LibraryToolTest : public QObject {
  Q_OBJECT

  static QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

  // The code and source are the same for each collection, because the checks below don't look at
  // them.
  static FootageCollection collectionOf(std::string id, std::string name,
                                        std::vector<std::string> paths) {
    return FootageCollection(std::move(id), std::move(name), "ABC",
                             FootageCollection::Source::files, std::move(paths));
  }

  // Writes to disk what the tool will read, then returns the store's entry for it. The title is
  // the last part of the root's path. The two counts are fixed at 1 and not taken from the
  // collections, so don't test item totals against them.
  static RecentSort sorted(const fs::path& root, std::vector<std::string> labels,
                           std::vector<FootageCollection> collections,
                           std::vector<FileNote> notes) {
    fs::create_directories(root);
    ShootCollections::save(ShootCollections{"", std::move(collections), Date{1.74e9}}, root);
    LibraryNotes::writeCatalog(root, notes);
    return RecentSort{
        SortedShootRef{{root}, std::move(labels), "", std::nullopt, root.filename().string()}, 1, 1,
        Date{1.74e9}};
  }

 private Q_SLOTS:
  void theLibraryAndAFolderOverFixtureMounts() {
    TestFolders folders;
    const fs::path media = folders.path("media");
    const fs::path drive = media / "Drive";
    FileNote clip("Lisbon/c.mp4", FileNote::Kind::clip, 10, Date{1.74e9});
    // The half second shows the rounding: 62.5 seconds must read 1:03 in the texts below.
    clip.seconds = 62.5;
    clip.camera = "Pocket";
    clip.taken = Date{1'741'200'000};  // 2025-03-05
    // The files lie in a Lisbon subfolder of the root, which is itself called Lisbon, hence the
    // doubled name in the cover path. The last collection holds a path that climbs out of the
    // root, to check that it is never previewed.
    const RecentSort lisbon =
        sorted(drive / "Lisbon", {"Drive"},
               {collectionOf("trip-1", "Lisbon, Mar 3 to Mar 9", {"Lisbon/c.mp4", "Lisbon/p.jpg"}),
                collectionOf("drone", "Drone", {"Lisbon/d.jpg"}),
                collectionOf("other", "Other", {"../../outside.jpg"})},
               {clip});
    // The lower-case drone has to be grouped with the other sort's Drone.
    const RecentSort porto = sorted(folders.path("home/Porto"), {"this computer"},
                                    {collectionOf("d", "drone", {"x.jpg", "y.jpg"})}, {});
    // A folder left behind where a drive was: away.
    const RecentSort gone = sorted(media / "Gone/Faro", {"Gone"}, {}, {});
    fs::create_directories(folders.path("store"));
    writeFileAtomically(folders.path("store/sorts.json"), sortsText({lisbon, porto, gone}));
    // Drive is the only mount below the media root, so Lisbon is present and Gone/Faro, though its
    // folder exists, is away. Porto lies outside that root and needs no mount.
    writeFileAtomically(folders.path("mountinfo"),
                        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                        "40 22 8:17 / " +
                            drive.string() + " rw - exfat /dev/sdb1 rw\n");
    const fs::path apps = folders.path("apps");
    fs::create_directories(apps / "applications");
    // The only entry that lists the FCPXML type, so open-editor has to pick it.
    writeFileAtomically(apps / "applications/cutter.desktop",
                        "[Desktop Entry]\nExec=cutter --import %f\n"
                        "MimeType=application/x-fcpxml;\n");
    const fs::path out = folders.path("out.xml");

    const QString lisbonKey = q(drive / "Lisbon");
    // The ops share one library and run in the order given. The query has to come before hits, the
    // clicks before checked-urls and the export, the rename before the second kinds, and forget
    // before the last sorts. Moving an op changes what the checks below should expect.
    auto result = runAppTool({"library",
                              "--store",
                              q(folders.path("store")),
                              "--now",
                              "2025-12-01T00:00:00Z",
                              "--roots",
                              q(media),
                              "--mountinfo",
                              q(folders.path("mountinfo")),
                              "--apps",
                              q(apps),
                              "away",
                              "kinds",
                              "trips",
                              "query: DRONE",
                              "hits",
                              "open:" + lisbonKey + "?lisbon",
                              "reads",
                              "in:" + lisbonKey,
                              "visible",
                              "click:Lisbon/c.mp4",
                              "click:Lisbon/p.jpg+shift",
                              "checked-urls",
                              "texts",
                              "hover:../../outside.jpg",
                              "preview",
                              "export:xmeml=" + q(out),
                              "export:fcpxml=cancel",
                              "open-editor",
                              "reveal",
                              "rename:drone=Drones",
                              "kinds",
                              "cover:" + lisbonKey,
                              "clock-text:3599.5",
                              "forget:" + lisbonKey,
                              "sorts"});
    QCOMPARE(result.status, 0);
    QVERIFY(linesWith(result, "away")[0] ==
            json::parse("[\"" + (media / "Gone/Faro").string() + "\"]"));
    // Holds one element per time the op ran: kinds[0] is from before the rename and kinds[1] from
    // after it.
    const auto kinds = linesWith(result, "kinds");
    QVERIFY(kinds[0][0]["name"] == "Drone");
    // One file in Lisbon's Drone and two in Porto's drone.
    QVERIFY(kinds[0][0]["items"] == 3);
    QVERIFY(kinds[0][0]["folders"] == json::parse("[\"Lisbon\",\"Porto\"]"));
    QCOMPARE(linesWith(result, "trips")[0].size(), std::size_t(1));
    // The query is in capitals and still finds the Drone of one sort and the drone of the other.
    QCOMPARE(linesWith(result, "hits")[0].size(), std::size_t(2));
    QVERIFY(linesWith(result, "models")[0] == 1);
    QVERIFY(linesWith(result, "reads")[0]["catalog"] == 1);

    // The search from open: only the trip's files (its name holds "Lisbon").
    QVERIFY(linesWith(result, "order")[0] == json::parse("[\"Lisbon/c.mp4\",\"Lisbon/p.jpg\"]"));
    // A plain click on the clip and then a shift click on the photo check the range between them,
    // here both files.
    QCOMPARE(linesWith(result, "checkedURLs")[0].size(), std::size_t(2));
    // The date comes from the clip's taken time and the camera from its note, in capitals. The 4
    // items are 2 + 1 + 1 over the three collections, so the path outside the folder is counted
    // even though it is not previewed.
    const json::Value texts = linesWith(result, "headline")[0];
    QVERIFY(texts == "MAR 5 · POCKET · 4 ITEMS");
    QVERIFY(linesWith(result, "awayLine")[0] == "They're still in Lisbon on Drive.");
    // Only the clip has a note in the catalog, yet p.jpg is still counted as a photo.
    QVERIFY(linesWith(result, "rows")[1][0]["summary"] == "1 clip · 1:03, 1 photo");
    QVERIFY(linesWith(result, "checkedDetail")[0] == "1:03 of footage · from 1 row");
    QVERIFY(linesWith(result, "preview")[0].is_null());  // outside the folder: never joined

    // Both exports ask for a file name. The first is answered with a path and writes the file, the
    // second is cancelled and reports false.
    const auto dialogs = linesWith(result, "dialog");
    QCOMPARE(dialogs.size(), std::size_t(2));
    QVERIFY(dialogs[0]["name"] == "Lisbon, sorted.xml");
    QVERIFY(linesWith(result, "exported")[0] == true);
    QVERIFY(linesWith(result, "exported")[1] == false);
    QVERIFY(fileText(out).find("<xmeml") != std::string::npos);
    // The arguments come from the entry's Exec line, so --import stays in front of the file that
    // replaces %f.
    const auto launch = linesWith(result, "launch");
    QCOMPARE(launch.size(), std::size_t(1));
    QVERIFY(launch[0]["program"] == "cutter");
    QVERIFY(launch[0]["args"][0] == "--import");
    const auto reveals = linesWith(result, "reveal");
    QCOMPARE(reveals.size(), std::size_t(2));  // the export, then the folder
    QVERIFY(reveals[1][0] == (drive / "Lisbon").string());
    // Once renamed, Lisbon's collection no longer shares a name with Porto's drone, so the one
    // kind becomes two. The check accepts Drones in either position.
    QVERIFY(kinds[1][0]["name"] == "Drones" || kinds[1][1]["name"] == "Drones");
    QVERIFY(linesWith(result, "cover")[0] == (drive / "Lisbon/Lisbon/c.mp4").string());
    // 3599.5 rounds up to 3600 seconds and has to carry over into an hour, not show as 59:60.
    QVERIFY(linesWith(result, "clockText")[0] == "1:00:00");
    // Forgetting the sort that is open brings the library back to the overview.
    QVERIFY(linesWith(result, "place").back() == "all");
    QCOMPARE(linesWith(result, "sorts").back().size(), std::size_t(2));

    // Asking for a title with no folder entered fails with status 1, while an option value that
    // can't be read, such as yesterday for a time, gives 2.
    QCOMPARE(runAppTool({"library", "title"}).status, 1);
    QCOMPARE(runAppTool({"library", "--now", "yesterday", "sorts"}).status, 2);
  }

  void aFolderLeftOpenAtTheEndExitsCleanly() {
    // The library drops its models as the tool ends; their handlers must find what they touch.
    TestFolders folders;
    const RecentSort porto = sorted(folders.path("home/Porto"), {"this computer"},
                                    {collectionOf("d", "drone", {"x.jpg"})}, {});
    fs::create_directories(folders.path("store"));
    writeFileAtomically(folders.path("store/sorts.json"), sortsText({porto}));
    const QString key = q(folders.path("home/Porto"));
    // None of these lists forgets the sort, so its model is still alive when the ops run out. They
    // differ in how the folder was reached and whether it was used.
    for (const QStringList& ops : {QStringList{"in:" + key}, QStringList{"in:" + key, "title"},
                                   QStringList{"open:" + key, "in:" + key, "visible"}}) {
      const auto result =
          runAppTool(QStringList{"library", "--store", q(folders.path("store")), "--now",
                                 "2025-12-01T00:00:00Z", "--roots", q(folders.path("media"))} +
                     ops);
      // Checked before the status so that a crash is reported with the ops that led to it.
      QVERIFY2(!result.crashed, qPrintable(ops.join(' ')));
      QCOMPARE(result.status, 0);
      QVERIFY(linesWith(result, "in")[0] == porto.id());
    }
  }

  // Covers two ops that need no library: thumb, which answers one line per file and a closing line
  // of counts, and place, which works out a window's position from JSON.
  void thumbnailsOfFilesAndWhereAWindowGoes() {
    TestFolders folders;
    const fs::path wide = folders.path("wide.png");
    // At three to one, the picture has to come out 168 wide and 168 / 3 = 56 high.
    QImage image(1200, 400, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(q(wide)));
    writeFileAtomically(folders.path("empty.jpg"), "");
    // The same file is named twice so that the second answer comes from the cache. The empty .jpg
    // holds no picture, so its line is null.
    auto result =
        runAppTool({"thumb", q(wide), q(wide), q(folders.path("empty.jpg")), "--scale", "1"});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.lines.size(), std::size_t(4));
    QVERIFY(result.lines[0]["width"] == 168 && result.lines[0]["height"] == 56);
    QVERIFY(result.lines[0]["cached"] == false);
    QVERIFY(result.lines[1]["cached"] == true);
    QVERIFY(result.lines[2].is_null());
    // Three requests but two generated: wide.png once, its repeat being served from the cache, and
    // empty.jpg, which counts although it gave no picture.
    QVERIFY(result.lines[3]["generated"] == 2);

    // The window starts on screen 0, while another visible window is on screen 1. The answer is
    // expected on that second screen.
    result =
        runAppTool({"place",
                    "{\"frame\":{\"x\":0,\"y\":0,\"width\":1240,\"height\":800},\"screen\":0,"
                    "\"others\":[{\"frame\":{\"x\":2000,\"y\":0,\"width\":1200,\"height\":800},"
                    "\"screen\":1,\"visible\":true}],\"screens\":[{\"x\":0,\"y\":0,\"width\":1920,"
                    "\"height\":1080},{\"x\":1920,\"y\":0,\"width\":2560,\"height\":1440}],"
                    "\"primary\":0}"});
    QCOMPARE(result.status, 0);
    QVERIFY(result.lines[0]["screen"] == 1);
    // The window is centred on its new screen: the middle is 1920 + 2560 / 2 = 3200, less half the
    // width of 1240, which gives 2580. Likewise y is 1440 / 2 - 800 / 2 = 320.
    QVERIFY(result.lines[0]["x"] == 1920 + 1280 - 620.0);
    QVERIFY(result.lines[0]["y"] == 720 - 400.0);
    QCOMPARE(runAppTool({"place", "{}"}).status, 1);
  }
};

VESSIK_APP_TEST_MAIN(LibraryToolTest)
#include "library_tool_test.moc"
