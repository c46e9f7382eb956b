#pragma once
// The screens the layout sweep draws, with the fixtures the tests use: by default with long
// names, and with whatever names a test gives (the outside-text test's look like markup).

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <vector>

namespace vessik::app::test {

struct Window {
  QString min, normal;
};
inline const Window mainWindow{"1100x760", "1280x800"};
inline const Window tidyWindow{"1040x680", "1240x800"};
inline const Window sortedWindow{"980x600", "1240x800"};
inline const Window settingsWindow{"980x620", "980x620"};
// The Sorted window's page beside its sidebar.
inline const Window sortedPage{"739x600", "999x800"};

struct SweepCase {
  QString name;
  QString scene;
  QString fixture;
  Window window;
  QStringList shows;       // texts the first render must hold: the scene drew what it was given
  QStringList hides = {};  // texts it must not hold: a fault the case was made for
};

/// The names the fixtures put on the screens. The fixtures are JSON written as text and some
/// names become parts of paths: none may hold '"', '\\', '/' or '%'.
struct SweepNames {
  // 60 characters each.
  QString drive = "Travel SSD for the long spring trip across the northern coast";
  QString camera = "Blue cam with the wide lens kit and the spare battery grip AB";
  QString folder = "Lisbon to Porto by the coast road in the rain and then inland";
  QString otherDrive = "Studio archive of film scans and the music from the old days";
  QString label = "sky";  // a note's label
  // The assistant's words: the mirror's explanation and an escalation the rules raised.
  QString words =
      "The second drive is missing 14 photos from seven 2024 shoots; the first lacks a clip.";
  QString escalation = "Twelve photos have no date. I filed them under the day the card was read.";
};

/// The sweep's cases over a set of names.
class Sweep {
 public:
  explicit Sweep(const SweepNames& names = {})
      : longDrive(names.drive),
        longCamera(names.camera),
        longFolder(names.folder),
        otherLongDrive(names.otherDrive),
        label(names.label),
        words(names.words),
        escalation(names.escalation) {}

  static QString run(const QString& body) { return "{\"run\": {" + body + "}}"; }

  QString destinations(const QString& first, const QString& second) const {
    return R"("destinations": [{"copy": 1, "label": ")" + first +
           R"(", "url": "/media/me/Blue"}, {"copy": 2, "label": ")" + second +
           R"(", "url": "/media/me/Red"}])";
  }

  QString carry(const QString& first, const QString& second) const {
    return run(R"("stage": "carry", "copyCount": 2, "control": true, "checked": {"2": 9},
    )" + destinations(first, second) +
               R"(,
    "copyTile": {
      "1": {"label": ")" +
               first + R"(", "meta": "Waiting for the drive", "tone": "warn",
            "progress": 0, "note": "Not plugged in", "count": "0 / 40", "dashed": true},
      "2": {"label": ")" +
               second + R"(", "meta": "1.2 TB free", "tone": "live", "progress": 0.25,
            "note": "Copying", "count": "9 / 40", "dashed": false}},
    "carryStatus": "84 MB/s checked · 3 min left",
    "deskTitle": "Carrying 40 clips.", "deskDetail": "Red first; Blue when it is back.")");
  }

  QString handBack(const QString& card, const QString& drive, const QString& folder,
                   const QString& extra = {}) const {
    return run(R"("stage": "done", "card": {"url": "/media/me/CARD", "name": ")" + card + R"("},
    "summary": {"jobId": "j1", "media": 12, "bytes": 900000000, "verifiedCopies": [1],
                "cardUntouched": true, "verdict": {"clearCard": {"copies": 1}}},
    "destinations": [{"copy": 1, "label": ")" +
               drive + R"(", "url": "/media/me/Blue"}],
    "filedFolders": [{"folder": "2024/05/)" +
               folder + R"(", "files": 12, "newCount": 12},
                     {"folder": "2024/06", "files": 3, "newCount": 3},
                     {"folder": "2024/07", "files": 8, "newCount": 8}],
    "checked": {"1": 12}, "report": {"media": 12}, "planSummary": "12 new clips",
    "cameraProfile": {"name": ")" +
               card + R"("}, "namesLine": ["Original names", "C0001.MP4"],
    "whereLine": [")" +
               drive + R"(", "/media/me/Blue"], "layoutLabel": ["By month"],
    "planFootnote": ["12 clips", "900 MB"],
    "reviewFlags": [{"path": "/media/me/Blue/2024/05/C1.MP4", "reason": "black",
                     "detail": "brightness 0.01"}],
    "shareVessikOffered": true)" +
               extra);
  }

  // The hand back of a run whose plan filed its files in folder.
  QString handBackLanding(const QString& folder) const {
    return handBack("CARD", "Blue", "Trip")
        .replace(R"("report": {"media": 12})",
                 R"("report": {"media": 12, "landing": [{"count": 12, "names": ["IMG_0001.JPG"], )"
                 R"("folder": ")" +
                     folder + R"("}]})");
  }

  // The hand back once a fill caught the second copy up: the run ended short of it, the fill
  // brought the verdict to two copies, and both copies hold the card's 12 files.
  QString handBackCaughtUp(const QString& first, const QString& second) const {
    return run(R"("stage": "done", "card": {"url": "/media/me/CARD", "name": "CARD"},
    "copyCount": 2,
    "summary": {"jobId": "j1", "media": 12, "bytes": 900000000, "verifiedCopies": [1, 2],
                "requiredCopies": 2, "cardUntouched": true,
                "verdict": {"clearCard": {"copies": 2}}},
    )" + destinations(first, second) +
               R"(,
    "checked": {"1": 12, "2": 12}, "report": {"media": 12}, "planSummary": "12 new clips",
    "cameraProfile": {"name": "CARD"}, "namesLine": ["Original names", "C0001.MP4"],
    "whereLine": [")" +
               first + R"(", "/media/me/Blue"], "layoutLabel": ["By month"],
    "planFootnote": ["12 clips", "900 MB"], "toast": ")" +
               second + R"( is caught up.",
    "shareVessikOffered": true)");
  }

  // A carry paused by the user, one copy part way.
  QString carryPaused(const QString& first, const QString& second) const {
    return run(R"("stage": "carry", "copyCount": 2, "control": true, "paused": true,
    "checked": {"1": 9, "2": 9}, )" +
               destinations(first, second) + R"(,
    "copyTile": {
      "1": {"label": ")" +
               first + R"(", "meta": "1.2 TB free", "tone": "warn", "progress": 0.25,
            "note": "Paused at 9", "count": "9 / 40", "dashed": false},
      "2": {"label": ")" +
               second + R"(", "meta": "1.2 TB free", "tone": "warn", "progress": 0.25,
            "note": "Paused at 9", "count": "9 / 40", "dashed": false}},
    "carryStatus": "Paused. The 9 clips checked so far are safe.",
    "deskTitle": "Paused.", "deskDetail": "The 9 clips checked so far are safe.")");
  }

  QString plan(const QString& drive) const {
    return run(R"("stage": "plan", "copyCount": 1, "report": {"media": 40},
    "planSummary": "40 new clips", "whereLine": [")" +
               drive + R"(", "/media/me/Blue"],
    "namesLine": ["Original names", "GX010042.MP4"], "cameraProfile": {"name": "Hero"},
    "goQuestion": {"kind": "go", "question": "Carry?", "why": "", "items": [],
                   "options": [{"label": "Carry 40 clips", "action": "carry"}]},
    "targets": [{"label": ")" +
               drive + R"(", "url": "/media/me/Blue", "volumeUUID": "U-Blue",
                 "volumeName": "Blue", "relative": ""}],
    "copyChoices": [{"label": ")" +
               drive + R"(", "url": "/media/me/Blue/", "volumeUUID": "U-Blue",
                     "volumeName": "Blue", "relative": ""}],
    "secondCopyChoices": [],
    "volumes": [{"url": "/media/me/Red", "name": "Red", "uuid": "U-Red",
                 "freeBytes": 20000000000}])");
  }

  QString record(int n, const QString& camera) const {
    return QString(R"({"jobId": "j%1", "date": "2026-03-%2T10:15:00Z", "camera": "%3",
      "media": 212, "copied": 212, "alreadyPresent": 0, "bytes": 1000,
      "verdict": {"clearCard": {"copies": 2}}, "copies": ["Travel SSD", "Home RAID"],
      "verifiedCopies": 2})")
        .arg(n)
        .arg(n + 1, 2, 10, QChar('0'))
        .arg(camera);
  }

  // The desk with long names: a camera, two copies and two spare drives, 12 runs, a sort and a
  // tidy of a long folder.
  QString longDesk(bool history) const {
    QStringList runs;
    for (int i = 0; i < 12; ++i) runs << record(i, i % 2 ? longCamera : "Blue cam");
    return R"({"desk": {
    "line": "Good afternoon. A card.", "sub": ")" +
           longCamera + R"( has 212 new clips.",
    "guests": [{"path": "/media/me/BLUE", "name": "BLUE", "title": ")" +
           longCamera + R"(", "make": "Sony", "newCount": 212, "alreadySafe": 40,
      "volumeLine": ")" +
           longDrive + R"( · 128 GB", "maybeName": ")" + longCamera + R"("}],
    "copyRows": [{"id": "a", "label": "Copy 1", "name": ")" +
           longDrive + R"(", "free": "812 GB", "pluggedIn": true},
                 {"id": "b", "label": "Copy 2", "name": ")" +
           longDrive + R"(", "free": null, "pluggedIn": false}],
    "spareDrives": [{"path": "/media/me/Spare", "name": ")" +
           longDrive + R"(", "free": "1.9 TB", "canAdd": false,
                     "replaces": [{"index": 0, "name": ")" +
           longDrive + R"("}, {"index": 1, "name": "Home RAID"}]},
                    {"path": "/media/me/Spare2", "name": "Spare two", "free": "900 GB",
                     "canAdd": true, "replaces": []}],
    "runs": [)" +
           runs.join(',') +
           R"(]},
  "sorter": {"state": "idle", "statusLine": null,
    "sorts": [{"ref": {"roots": ["file:///tmp"], "labels": [], "folder": "", "title": ")" +
           longFolder + R"("}, "items": 1204, "collections": 7, "date": "2026-03-04T10:00:00Z"}]},
  "tidier": {"stage": "idle", "isBusy": false, "sourceName": "", "recents": [
    {"source": ")" +
           longFolder + R"(", "target": "/nowhere/)" + longFolder + R"(", "inPlace": false,
     "files": 300, "folders": 12, "date": "2026-03-05T10:00:00Z", "undone": false}]},
  "showHistory": )" +
           (history ? "true" : "false") + "}";
  }

  static QString tidy(const QString& body) { return "{\"tidier\": {" + body + "}}"; }

  QString tidyScan() const {
    return R"({"folders": 3, "files": [
      {"rel": "f1.jpg", "size": 1000, "date": "2024-03-05T10:00:00Z", "camera": "Canon"},
      {"rel": "f2.jpg", "size": 1000, "date": "2024-03-20T10:00:00Z", "camera": "Canon"}],
      "skipped": []})";
  }

  // The mirror sheet's model: two drives with long labels, at a stage, with more keys.
  QString mirror(const QString& stage, const QString& more) const {
    return R"({"mirror": {"stage": ")" + stage + R"(",
    "first": {"label": ")" +
           longDrive + R"(", "url": "/media/a"},
    "second": {"label": ")" +
           otherLongDrive + R"(", "url": "/media/b"})" + more + R"(},
  "volumes": {"/media/a": {"free": 1200000000000, "total": 2000000000000},
              "/media/b": {"free": 40000000000, "total": 1000000000000}},
  "trace": {"on": true, "moments": [
    {"worker": "agent", "text": "Passed the guard: Vessik says the model's words."}]}})";
  }

  // Compared: each side lacks files, one side holds a clash, and a library and a bin were left
  // alone; the assistant's note above the drives.
  QString mirrorCompared() const {
    QStringList missing;
    for (int shoot = 1; shoot <= 7; ++shoot)
      for (int i = 0; i < 2; ++i)
        missing << QString(R"({"path": "2024/%1/IMG_%2.jpg", "size": 4200000})")
                       .arg(shoot == 1 ? longFolder : QString("Shoot %1").arg(shoot))
                       .arg(i);
    return mirror("compared", R"(,
    "plan": {"a": {"copy": 1, "label": ")" +
                                  longDrive + R"(", "url": "file:///media/a"},
             "b": {"copy": 2, "label": ")" +
                                  otherLongDrive + R"(", "url": "file:///media/b"},
             "missingOnA": [{"path": "Clips/C0000.mp4", "size": 150000000}],
             "missingOnB": [)" + missing.join(',') +
                                  R"(],
             "filesOnA": 1204, "filesOnB": 980, "bytesOnA": 812000000000, "bytesOnB": 640000000000,
             "skippedOnA": [{"path": "Pictures/Photos Library.photoslibrary", "bytes": 52000000000},
                            {"path": "$RECYCLE.BIN", "bytes": 10}],
             "skippedOnB": [], "clashesOnA": [],
             "clashesOnB": ["2024/)" +
                                  longFolder + R"(/IMG_0.jpg"]},
    "explanation": {"text": ")" + words +
                                  R"(",
                    "source": "model", "rejected": []})");
  }

  // The sort sheet over a sorter of a long-named folder.
  QString sortSheet(const QString& sorter, const QString& board = "{}") const {
    return R"({"sorter": {"folder": "/home/me/Pictures/)" + longFolder + R"(", )" + sorter +
           R"(}, "board": )" + board + "}";
  }

  // The plan of a sort: four collections, one of them long-named, on a landed board.
  QString sortPlanned() const {
    struct Collection {
      QString id, name, code, source;
      int files;
    };
    const Collection collections[] = {{"trip-lis", longFolder, "LIS", "guess", 12},
                                      {"trip-por", "Porto, May 10 to May 12", "POR", "user", 8},
                                      {"month-jun", "June 2025", "JUN", "files", 5},
                                      {"other", "Other", "OTH", "files", 3}};
    QStringList plan, board;
    int slot = 0;
    for (const Collection& c : collections) {
      QStringList paths;
      for (int i = 0; i < c.files; ++i) paths << QString("\"%1/IMG_%2.JPG\"").arg(c.code).arg(i);
      plan << QString(R"({"id": "%1", "name": "%2", "code": "%3", "source": "%4", "paths": [%5]})")
                  .arg(c.id, c.name, c.code, c.source, paths.join(','));
      board << QString(R"({"id": "%1", "code": "%2", "name": "%3", "count": %4, "slot": %5})")
                   .arg(c.id, c.code, c.name)
                   .arg(c.files)
                   .arg(slot++);
    }
    return sortSheet(R"("state": "planning", "total": 28, "inCloud": 3,
      "plan": {"folder": "", "made": "2025-07-01T10:00:00Z", "collections": [)" +
                         plan.join(',') + R"(]}, "partial": [28, 1204])",
                     R"({"destinations": [)" + board.join(',') +
                         R"(], "flights": [], "seen": 28, "landed": true})");
  }

  // A sorted folder open on its page: a long-named collection of fourteen photos and a clip with
  // long names, a clip and a photo checked (the tray's longest summary).
  QString sortedFolder() const {
    QStringList paths;
    for (int i = 1; i <= 14; ++i)
      paths << QString("\"%1 %2.jpg\"").arg(longFolder.left(30)).arg(i, 2, 10, QChar('0'));
    const QString clip = longFolder.left(40) + ".mov";
    return R"({"library": {"sorts": [{"collections": 2, "date": "2026-03-04T10:00:00Z",
      "items": 16, "ref": {"folder": "", "labels": [")" +
           longDrive + R"("],
      "roots": ["file:///media/al/A"], "title": ")" +
           longFolder + R"("}}],
    "present": ["/media/al/A"],
    "collections": {"/media/al/A": {"folder": "", "made": "2026-03-04T10:00:00Z", "collections": [
      {"id": "trip-1", "name": ")" +
           longFolder + R"(", "code": "LIS", "source": "guess",
       "paths": [)" +
           paths.join(',') + R"(]},
      {"id": "beach", "name": "Beach", "code": "BEA", "source": "user",
       "paths": ["a.jpg", ")" +
           clip + R"("]}]}},
    "notes": {"/media/al/A": [
      {"path": "a.jpg", "name": "a.jpg", "kind": "photo", "size": 10,
       "modified": "2026-03-04T10:00:00Z", "labels": [{"name": ")" +
           label + R"(", "score": 0.9}]},
      {"path": ")" +
           clip + R"(", "name": ")" + clip + R"(", "kind": "clip", "size": 10,
       "modified": "2026-03-04T10:00:00Z", "seconds": 75}]}},
  "open": "/media/al/A", "model": {"checked": ["a.jpg", ")" +
           clip + R"("]}})";
  }

  // The refine sheet over a tidied folder with long names.
  QString refine(const QString& more) const {
    return R"({"tidier": {"refining": {"root": "/x/)" + longFolder + R"(", )" + more + "}}}";
  }

  // The plan of two shooting days of one long-named shoot: the FILED row's two folders.
  QString planTwoDays() const {
    const QString shoot = "Grandmothers-ninetieth-birthday-garden-party-in-the-orchard";
    return plan("Blue").chopped(2) + R"(, "landingFolders": {"folders": [
    {"folder": "2024/2024-06-01-)" +
           shoot + R"(", "count": 5},
    {"folder": "2024/2024-06-02-)" +
           shoot + R"(", "count": 11}], "more": 0}}})";
  }

  // The plan of two copies with the tiles' lines as the run words them: the copy, then its free
  // space; the Carry column is narrow before the carry.
  QString planTiles() const {
    return plan("T7").chopped(2) + R"(, "copyCount": 2, "copyTile": {
    "1": {"label": "T7", "meta": "Copy 1 \u00b7 95.3 GB free", "tone": "ready", "progress": 0,
          "note": "Ready", "count": "", "dashed": false},
    "2": {"label": "T9", "meta": "Copy 2 \u00b7 not plugged in", "tone": "warn",
          "progress": 0, "note": "Not plugged in", "count": "", "dashed": true}}}})";
  }

  // Compared: the second drive lacks two days of one long shoot name.
  QString mirrorTwoDays() const {
    const QString shoot = "Grandmothers-ninetieth-birthday-garden-party-in-the-orchard";
    return mirror("compared", R"(,
    "plan": {"a": {"copy": 1, "label": "T7", "url": "file:///media/a"},
             "b": {"copy": 2, "label": "T9", "url": "file:///media/b"},
             "missingOnA": [],
             "missingOnB": [{"path": "2024/2024-06-01 )" +
                                  shoot + R"(/IMG_1.jpg", "size": 4200000},
                            {"path": "2024/2024-06-02 )" +
                                  shoot + R"(/IMG_2.jpg", "size": 4200000}],
             "filesOnA": 2, "filesOnB": 0, "bytesOnA": 8400000, "bytesOnB": 0,
             "skippedOnA": [], "skippedOnB": [], "clashesOnA": [], "clashesOnB": []})");
  }

  std::vector<SweepCase> cases() const {
    const QString deskFixture = [] {
      QFile file(QFINDTESTDATA("../frontdesk/fixtures/front-desk.json"));
      return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    std::vector<SweepCase> out = {
        // The run window.
        {"run-check-in", "desk", run(R"("stage": "checkIn")"), mainWindow, {"Check in"}},
        {"run-plan", "desk", plan("Blue"), mainWindow, {"Plan"}},
        {"run-plan-long", "desk", plan(longDrive), mainWindow, {"Plan"}},
        {"run-carry", "desk", carry("Blue", "Red"), mainWindow, {"Carrying 40 clips."}},
        {"run-carry-long", "desk", carry(longDrive, "Red"), mainWindow, {"Carrying 40 clips."}},
        // The tiles' own lines, whole at the window's smallest.
        {"run-plan-tiles",
         "desk",
         planTiles(),
         mainWindow,
         {"Copy 1 \u00b7 95.3 GB free", "Copy 2 \u00b7 not plugged in"}},
        // Two days of one long shoot name: each row keeps its date.
        {"run-plan-two-days",
         "desk",
         planTwoDays(),
         mainWindow,
         {"2024/2024-06-01-Grandmothers-ninetieth-\u2026",
          "2024/2024-06-02-Grandmothers-ninetieth-\u2026"}},
        {"run-hand-back", "desk", handBack("CARD", "Blue", "Trip"), mainWindow, {"Hand back"}},
        {"run-hand-back-long",
         "desk",
         handBack(longCamera, longDrive, longFolder),
         mainWindow,
         {"Hand back"}},
        // An escalation the rules raised: the bubble speaks beside the hand back's credit.
        {"run-hand-back-escalation",
         "desk",
         handBack("CARD", "Blue", "Trip",
                  R"(, "rulesTip": {}, "escalationLine": ")" + escalation + R"(")"),
         mainWindow,
         {escalation}},
        // The folded plan's folder: a day-and-shoot folder whose names hold spaces, and a deep
        // path.
        {"run-hand-back-folder-long",
         "desk",
         handBackLanding("2026/2026-12-07 " + longFolder),
         mainWindow,
         {"Hand back"}},
        {"run-hand-back-folder-deep",
         "desk",
         handBackLanding("2026/Trips and more/" + longFolder + "/" + longFolder + "/Evening"),
         mainWindow,
         {"Hand back"}},
        // A fill caught the second copy up after the run; a carry paused.
        {"run-hand-back-caught-up-long",
         "desk",
         handBackCaughtUp(longDrive, otherLongDrive),
         mainWindow,
         {"Hand back"}},
        {"run-carry-paused-long",
         "desk",
         carryPaused(longDrive, otherLongDrive),
         mainWindow,
         {"Paused. The 9 clips checked so far are safe."}},
        // The front desk.
        {"desk",
         "front-desk",
         deskFixture,
         mainWindow,
         {"Good afternoon. Two cards and an iPhone."}},
        {"desk-empty",
         "front-desk",
         R"({"desk": {"line": "Good morning.", "guests": []}})",
         mainWindow,
         {"Good morning."}},
        {"desk-long", "front-desk", longDesk(false), mainWindow, {longCamera}},
        {"desk-history", "front-desk", longDesk(true), mainWindow, {longCamera}},
        // The desk's lines about the drives once a fill ended, with copies still out of step and
        // a card whose result the fill brought up.
        {"desk-drive-lines-long",
         "front-desk",
         longDesk(false).replace(
             R"("runs": [)",
             R"("fillResult": ")" + longDrive +
                 R"( is caught up: 4 files copied and checked.",
                "outOfStepTitle": "Copy 3 missing files to )" +
                 longDrive + " from " + otherLongDrive + R"(",
                "outOfStepSentence": ")" +
                 otherLongDrive + R"( has 3 files (1.2 GB) that )" + longDrive +
                 R"( doesn't, from earlier runs. Copying them adds only what's missing, each )"
                 R"(checked against its card's fingerprint. Nothing is deleted.",
                "fillTarget": ")" +
                 longDrive + R"(", "mirrorCandidates": 2,
                "runs": [)"),
         mainWindow,
         {longDrive + " is caught up: 4 files copied and checked."}},

        // A long folder looked at, and a tidy of it under way.
        {"desk-looked-long",
         "front-desk",
         R"({"desk": {"line": "Good morning.", "guests": []},
             "looked": {"url": "/media/me/)" +
             longFolder + R"(", "files": 1200, "folders": 30,
                        "loose": 400, "overlapping": 0},
             "tidier": {"stage": "carry", "isBusy": true, "sourceName": ")" +
             longFolder + R"(", "carrying": {"done": 10, "total": 40}}})",
         mainWindow,
         {"Choose another", "Tidying " + longFolder + " · 10 of 40"}},
        // A tidy and a sort of folders whose long names fill the status lines past one line.
        {"desk-tidying-long",
         "front-desk",
         R"({"desk": {"line": "Good morning.", "guests": []},
             "sorter": {"state": "looking", "statusLine": "Sorting Everything from the old )"
         R"(phone 2016 to 2019 and the tablet before it, then the cloud · 120 of 456"},
             "tidier": {"stage": "carry", "isBusy": true, "sourceName": "Everything from )"
         R"(the old laptop 2019 to 2023 before the move to the new flat", "carrying": )"
         R"({"done": 120, "total": 456}}})",
         mainWindow,
         {"Tidying Everything from the old laptop 2019 to 2023 before the move to the new flat "
          "· 120 of 456"}},
        // The tidy window.
        {"tidy-idle", "tidy", tidy(R"("problem": "Stopped.")"), tidyWindow, {"Stopped."}},
        {"tidy-check-in",
         "tidy",
         tidy(R"("stage": "checkIn", "source": "/media/u/)" + longFolder +
              R"(", "reading": {"phase": "hashing", "done": 312, "total": 400})"),
         tidyWindow,
         {"Checking for duplicates", "312 of 400"}},
        {"tidy-plan",
         "tidy",
         tidy(R"("stage": "plan", "source": "/x/)" + longFolder + R"(", "scan": )" + tidyScan()),
         tidyWindow,
         {"PLAN"}},
        // A copy into the Pictures folder of the computer's own disk (its root has no label), one
        // folder after.
        {"tidy-plan-pictures",
         "tidy",
         tidy(R"("stage": "plan", "source": "/x/Trip", "target": "/home/u/Pictures/Shoot tidied",
            "volumes": {"/": {"name": "/"}},
            "plan": {"target": "/home/u/Pictures/Shoot tidied", "foldersBefore": 1,
                     "foldersAfter": 1, "moves": [{"from": "a.jpg", "to": "2024/a.jpg"}]},
            "scan": )" +
              tidyScan()),
         tidyWindow,
         {"Shoot tidied", "1 folder"},
         {"/ / Shoot tidied", "1 folders"}},
        {"tidy-carry",
         "tidy",
         tidy(R"("stage": "carry", "mode": "inPlace", "source": "/x/Trip")"),
         tidyWindow,
         {"MOVE"}},
        // The sorted window.
        {"sorted",
         "sorted-window",
         R"({"library": {"sorts": [
           {"collections": 2, "date": "2026-03-04T10:00:00Z", "items": 3,
            "ref": {"folder": "", "labels": ["A"], "roots": ["file:///media/al/A"],
                    "title": ")" +
             longFolder + R"("}}], "present": ["/media/al/A"], "place": "all", "query": ""}})",
         sortedWindow,
         {}},
        // ... and a sorted folder open, files checked: the tray over the page.
        {"sorted-folder-long",
         "sorted-folder",
         sortedFolder(),
         sortedPage,
         {"Drag into Premiere, Final Cut or CapCut", "Find clips: cafe, sky, a file name"}},
        // The mirror sheet over the main window: compared, and reading a drive.
        {"mirror-compared-long",
         "mirror-sheet",
         mirrorCompared(),
         mainWindow,
         {"WHICH WAY", words}},
        // Two days of one long shoot name: each folder row keeps its date.
        {"mirror-two-days",
         "mirror-sheet",
         mirrorTwoDays(),
         mainWindow,
         {"2024/2024-06-01 Grandmothers-ninetieth-bi\u2026",
          "2024/2024-06-02 Grandmothers-ninetieth-bi\u2026"}},
        {"mirror-reading-long",
         "mirror-sheet",
         mirror("comparing", R"(, "reading": {"label": ")" + longDrive + R"(",
           "bytesRead": 320000000000, "bytesToRead": 1452000000000, "filesRead": 800,
           "filesToRead": 2184})"),
         mainWindow,
         {"Reading " + longDrive}},
        // The sort sheet over the main window: done with nothing to show, and its plan.
        {"sort-idle-long", "sort-sheet", sortSheet(R"("state": "idle")"), mainWindow, {"Done"}},
        {"sort-planned-long", "sort-sheet", sortPlanned(), mainWindow, {"Make 4 collections"}},
        // ... with its names editable, as the app shows it.
        {"sort-planned-fields",
         "sort-sheet",
         sortPlanned().chopped(1) + R"(, "drawsScrollContent": false})",
         mainWindow,
         {"Make 4 collections"}},
        // The refine sheet over the tidy window: reading the folder, and splitting by a sort's
        // collections.
        {"refine-reading-long",
         "refine-sheet",
         refine(R"("working": true, "reading": {"done": 3, "total": 10})"),
         tidyWindow,
         {"Reading the folder"}},
        {"refine-collections-long",
         "refine-sheet",
         refine(R"("folder": "2024/)" + longFolder + R"(", "split": "collections",
           "scan": {"files": [{"rel": "top.jpg"}, {"rel": "2024/)" +
                longFolder + R"(/a.jpg"},
                              {"rel": "2024/)" +
                longFolder + R"(/b.jpg"}]},
           "plan": {"moves": [{"from": "2024/)" +
                longFolder + R"(/a.jpg",
                               "to": "2024/)" +
                longFolder + "/" + longFolder + R"(/a.jpg"}]},
           "collections": [{"id": "c1", "name": ")" +
                longFolder + R"(", "code": "LIS",
                            "source": "files", "paths": ["2024/)" +
                longFolder + R"(/a.jpg"]},
                           {"id": "c2", "name": "Beach", "code": "BEA", "source": "files",
                            "paths": ["2024/)" +
                longFolder + R"(/b.jpg"]}])"),
         tidyWindow,
         {"SPLIT BY"}},
    };
    // The main window's first run, step by step.
    for (const char* step : {"welcome", "access", "brain", "cameras", "suitUp", "meet"})
      out.push_back({QString("onboarding-") + step,
                     "onboarding",
                     QString("{\"step\": \"%1\"}").arg(step),
                     mainWindow,
                     {}});
    // The settings window, section by section.
    for (const char* section : {"general", "copies", "cameras", "brain", "privacy"})
      out.push_back(
          {QString("settings-") + section,
           "settings",
           QString(R"({"section": "%1", "volumes": [{"name": "%2"}]})").arg(section, longDrive),
           settingsWindow,
           {}});
    // The Brain pane's four cards, a model found on both sides.
    out.push_back({"settings-brain-four",
                   "settings",
                   R"({"section": "brain", "brain": {"state": "appleReady",
                       "ollamaModel": "llama3.2:3b"}})",
                   settingsWindow,
                   {"Apple's model", "Ollama", "Simple rules", "Your own API key"}});
    return out;
  }

 private:
  const QString longDrive, longCamera, longFolder, otherLongDrive, label, words, escalation;
};

}  // namespace vessik::app::test
