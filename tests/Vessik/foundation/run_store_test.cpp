// The run history: its file form, strict loading, equality-gated saves, lookups, the plan match
// for a mounted card and the settings' camera edits.

#include "Vessik/foundation/run_store.hpp"

#include <QSignalSpy>

#include "app_test.hpp"

using namespace vessik;
using namespace vessik::app;
using vessik::app::test::fileText;

namespace {

// Drives the run history store through a real file in a fresh temporary folder: text is loaded,
// the history is edited through the store, and the result is read from memory, from the raw file
// or by a second load. The builders ahead of the test class make small records with fixed
// defaults, so a test spells out just the fields it is about. Qt Test calls init before each test
// function and data row, which gives every case its own folder. Tests that count writes or signals
// depend on the order of the edits before them.
RunRecord run(std::optional<std::string> cameraID, RunVerdict verdict) {
  RunRecord r;
  r.jobId = "job";
  // This is 2024-05-01T10:00:00Z in seconds since 1970. Runs built here share the one date, so
  // their place in the list is what tells older from newer.
  r.date = Date{1714557600};
  r.camera = "Cam";
  r.verdict = std::move(verdict);
  r.cameraID = std::move(cameraID);
  return r;
}

GearRecord gear(std::string uuid, std::string name, std::optional<std::string> modelKey,
                std::optional<Date> lastSeen, std::optional<std::string> bodyKey = {}) {
  GearRecord g;
  g.volumeUUID = std::move(uuid);
  g.name = std::move(name);
  // Prefix and pattern are derived from the name, "a7" giving "a7_" and "{yyyy}/a7", so two
  // records with different names also differ in their plans and a comparison cannot match the
  // wrong one.
  g.prefix = g.name + "_";
  g.folderPattern = "{yyyy}/" + g.name;
  g.presetID = "sony";
  g.modelKey = std::move(modelKey);
  g.lastSeen = lastSeen;
  g.bodyKey = std::move(bodyKey);
  return g;
}

CameraRecord cameraRecord(std::string key, std::string name, std::string pattern) {
  CameraRecord c;
  c.key = std::move(key);
  c.presetID = "sony";
  c.name = std::move(name);
  c.folderPattern = std::move(pattern);
  return c;
}

// The tests pair these values with stored keys made of the preset and a value: model "A7" goes
// with "sony:A7", serial "S1" with the body key "sony:S1". Either may be absent.
CardCamera sonyCamera(std::optional<std::string> model, std::optional<std::string> serial) {
  CardCamera c;
  c.preset = CameraPreset::sony();
  c.model = std::move(model);
  c.serial = std::move(serial);
  return c;
}

MountedVolume card(std::optional<std::string> uuid) {
  MountedVolume v;
  v.url = "/media/u/CARD";
  v.uuid = std::move(uuid);
  return v;
}

constexpr Date january{1704067200};  // 2024-01-01
constexpr Date march{1709251200};    // 2024-03-01

// Tests below make faulty variants by replacing pieces of this text. QString::replace does nothing
// when the piece is not found, so changing the spelling or spacing here can leave a row with a
// valid record. The optional fields are left out on purpose for recordsWithoutOptionalFieldsLoad.
const char* fullRecord = R"({"jobId":"j1","date":"2024-05-01T10:00:00+02:00","camera":"A7",
  "media":10,"copied":10,"alreadyPresent":0,"bytes":1000,"verdict":{"clearCard":{"copies":2}},
  "copies":["Red","Blue"]})";

}  // namespace

class RunStoreTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;
  std::filesystem::path runsPath() const { return folders->path("store/runs.json"); }
  // Writes the text first and then loads it, so the store meets the file as one left by an earlier
  // session. The store folder does not exist yet after init; the write makes it.
  std::unique_ptr<RunStore> loadText(const std::string& text) {
    writeFileAtomically(runsPath(), text);
    return RunStore::load(runsPath());
  }

 private Q_SLOTS:
  void init() { folders = std::make_unique<test::TestFolders>(); }

  void emptyObjectIsTheEmptyHistory() {
    auto store = loadText("{}");
    QVERIFY(store->history() == RunHistory{});
  }

  void loadingNeverCreatesTheFile() {
    auto store = RunStore::load(runsPath());
    QVERIFY(store->history() == RunHistory{});
    // Checks the parent folder, which is stricter than checking the file: a load must not even
    // prepare the place for a later save.
    QVERIFY(!std::filesystem::exists(runsPath().parent_path()));
  }

  void recordsWithoutOptionalFieldsLoad() {
    auto store =
        loadText(std::string(R"({"runs":[)") + fullRecord +
                 R"(],"gear":[{"volumeUUID":"U","name":"n","prefix":"","folderPattern":"p",)"
                 R"("mode":"autopilot","presetID":"sony"}],"secondCopyNudgeAt":null})");
    const auto& h = store->history();
    QCOMPARE(h.runs.size(), std::size_t(1));
    QVERIFY(!h.runs[0].cameraID && !h.runs[0].verifiedCopies && !h.runs[0].bytesCopied);
    // 10:00 at +02:00 is 08:00 UTC, which is 1714550400. Ignoring the offset would give
    // 1714557600, 7200 seconds more.
    QCOMPARE(h.runs[0].date.secondsSince1970, 1714550400.0);  // offsets are read
    QCOMPARE(h.gear.size(), std::size_t(1));
    QVERIFY(!h.gear[0].modelKey && !h.gear[0].lastSeen && !h.gear[0].bodyKey);
    // The key is present here with the value null, and that reads the same as a missing key.
    QVERIFY(!h.secondCopyNudgeAt);
  }

  // Each row breaks one thing in otherwise acceptable text. One fault is enough to drop the whole
  // history, including records that are fine by themselves.
  void anyFaultLoadsTheEmptyHistory_data() {
    QTest::addColumn<QString>("text");
    QString record = fullRecord;
    // Swapping the list for an unrelated key keeps the JSON valid, so the row fails on the missing
    // field and not on the syntax.
    QTest::newRow("record missing copies")
        << QString(R"({"runs":[)") +
               QString(record).replace(R"("copies":["Red","Blue"])", R"("x":1)") + "]}";
    QTest::newRow("mode sometimes")
        << R"({"cameras":[{"key":"k","presetID":"p","name":"n","prefix":"","folderPattern":"f","mode":"sometimes","runs":0}]})";
    // The replaced time is a valid instant; the half second alone is what the reader refuses.
    QTest::newRow("fractional seconds")
        << QString(R"({"runs":[)") + QString(record).replace("10:00:00+02:00", "10:00:00.5Z") +
               "]}";
    QTest::newRow("unknown verdict")
        << QString(R"({"runs":[)") + QString(record).replace("clearCard", "maybe") + "]}";
    // 4294967296 is 2 to the power 32. Cut down to 32 bits it would become 0 and look like a
    // plausible count, so the reader has to check the range before it converts.
    QTest::newRow("runs out of int range")
        << QString(R"({"runs":[)") +
               QString(record).replace(R"("media":10)", R"("media":4294967296)") + "]}";
    QTest::newRow("flag of the wrong type") << R"({"wantsSecondCopy":"yes"})";
    QTest::newRow("place name not text") << R"({"placeNames":{"Paris":3}})";
    QTest::newRow("not JSON") << "{";
    QTest::newRow("empty file") << "";
  }
  void anyFaultLoadsTheEmptyHistory() {
    QFETCH(QString, text);
    auto store = loadText(text.toStdString());
    QVERIFY(store->history() == RunHistory{});
    // The refused text must still be on disk byte for byte, since loading a bad file may not alter
    // it.
    QCOMPARE(fileText(runsPath()), text.toStdString());
  }

  void writtenFormLeavesAbsentOutAndEscapesSlashes() {
    auto store = RunStore::load(runsPath());
    RunHistory h;
    h.cameras.push_back(cameraRecord("sony:A7", "A7", "{yyyy}/{yyyy}-{mm}-{month}"));
    store->setHistory(h);
    std::string text = fileText(runsPath());
    // The raw string holds a real backslash, so this looks for the slash written as \/ in the
    // file.
    QVERIFY(text.find(R"("{yyyy}\/{yyyy}-{mm}-{month}")") != std::string::npos);
    QVERIFY(text.find("secondCopyNudgeAt") == std::string::npos);
    // Absent optional values leave no key at all; a null anywhere in the text would mean one was
    // written out.
    QVERIFY(text.find("null") == std::string::npos);
    // Flags are the opposite case: they are written even when false. The search text includes the
    // space before the colon, so it also depends on the writer's indentation style.
    for (const char* flag : {"secondCopyNudgeOff", "wantsSecondCopy", "vessikShareOffered"})
      QVERIFY2(text.find(std::string("\"") + flag + "\" : false") != std::string::npos, flag);
    // A second store reads the file back, which proves that the escaped slashes turn into plain
    // ones again.
    QVERIFY(RunStore::load(runsPath())->history() == h);
  }

  void roundTripKeepsEveryField() {
    RunHistory h;
    // One copy has all its fields and the other leaves two of them absent, so both forms pass
    // through the file.
    h.copies = {{"Red", "U1", "RED", "Photos/2024"}, {"Folder", {}, {}, "/home/u/B"}};
    h.cameras = {cameraRecord("sony:A7", "A7", "{yyyy}")};
    RunRecord r = run("sony:1", RunVerdict::partial(1, 2));
    r.verifiedCopies = 1;
    // 2 to the power 40 does not fit in 32 bits, so a narrower type anywhere on the way would
    // change the value.
    r.bytesCopied = 1LL << 40;
    // The card's run as the desk keeps it: the card, the summary and the copies.
    RunSummary summary;
    summary.jobId = "j";
    summary.verdict = RunVerdict::partial(1, 2);
    summary.requiredCopies = 2;
    summary.media = 5;
    summary.verifiedCopies = {1};
    summary.waitingCopies = {2};
    r.cardRun = CardRun{"/media/u/CARD",
                        "C-1",
                        summary,
                        {{1, "Red", "/media/u/Red", "U1"}, {2, "Blue", "/media/u/Blue", "U2"}}};
    // The second run has no camera and a verdict whose reason carries a list, which takes the
    // nested forms through the file as well.
    h.runs = {r, run({}, RunVerdict::notSafe(NotSafeReason::driveLost({2})))};
    h.gear = {gear("U", "a7", "sony:A7", march, "sony:1")};
    h.autopilotDeclines = {{"sony:1", 2}};
    h.declinedDrives = {"D"};
    h.secondCopyNudgeAt = 3;
    h.secondCopyNudgeOff = true;
    h.placeNames = {{"Near Paris", "Home"}};
    auto store = RunStore::load(runsPath());
    store->setHistory(h);
    // The comparison uses a newly loaded store. Asking the first one would only show what it holds
    // in memory. A field added to RunHistory needs a value above, or its loss would go unseen
    // here.
    QVERIFY(RunStore::load(runsPath())->history() == h);
  }

  // A record without its card's run is written as before (no key), and a file written before the
  // key existed reads as it did.
  void aRecordWithoutItsCardsRunKeepsItsOldForm() {
    RunHistory h;
    h.runs = {run("sony:1", RunVerdict::clearCard(1))};
    auto store = RunStore::load(runsPath());
    store->setHistory(h);
    // The raw text is searched because a reload alone could not tell a missing key from one
    // written as null.
    QVERIFY(fileText(runsPath()).find("cardRun") == std::string::npos);
    QVERIFY(RunStore::load(runsPath())->history() == h);
  }

  void equalAssignmentsWriteNothing() {
    auto store = RunStore::load(runsPath());
    QSignalSpy changed(store.get(), &RunStore::historyChanged);
    // The store already holds an empty history, so this is an equal assignment: no signal and no
    // file.
    store->setHistory(RunHistory{});
    QCOMPARE(changed.count(), 0);
    QVERIFY(!std::filesystem::exists(runsPath()));

    RunHistory h;
    h.placeNames = {{"a", "1"}, {"b", "2"}};
    store->setHistory(h);
    // The same two entries are added in the opposite order. Equality must go by content, so this
    // third assignment adds neither a signal nor a write to the one before it.
    RunHistory same;
    same.placeNames.emplace("b", "2");
    same.placeNames.emplace("a", "1");
    store->setHistory(same);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store->writes(), 1);
  }

  void cleanStreak() {
    auto store = RunStore::load(runsPath());
    RunHistory h;
    // Oldest first: clear, partial, clear, clear (B), (none), clear.
    h.runs = {run("A", RunVerdict::clearCard(1)), run("A", RunVerdict::partial(1, 2)),
              run("A", RunVerdict::clearCard(2)), run("B", RunVerdict::clearCard(1)),
              run({}, RunVerdict::notSafe({})),   run("A", RunVerdict::clearCard(2))};
    store->setHistory(h);
    // Counting back from the newest run of A: clear, then clear, then the partial one ends the
    // streak at 2. The runs of B and of no camera in between are passed over, and the clear run
    // before the partial one no longer counts.
    QCOMPARE(store->cleanStreak("A"), 2);
    QCOMPARE(store->cleanStreak("B"), 1);
    QCOMPARE(store->cleanStreak("C"), 0);
    // The newest run of A is now unsafe, so the count stops before it starts.
    h.runs.push_back(run("A", RunVerdict::notSafe(NotSafeReason::cardChanged())));
    store->setHistory(h);
    QCOMPARE(store->cleanStreak("A"), 0);
  }

  // The first number is how many copies the run has, the second how many were verified. The rows
  // run from none to all, plus a record that has no verified count.
  void copiesLine_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("verified");  // -1: absent
    QTest::addColumn<QString>("line");
    QTest::newRow("1 of 2") << 2 << 1 << "1 of 2 copies";
    QTest::newRow("2 of 2") << 2 << 2 << "2 copies";
    QTest::newRow("1 of 1") << 1 << 1 << "1 copy";
    QTest::newRow("0 of 0") << 0 << 0 << "0 copies";
    // The "of" form keeps the plural even for a total of one, while a complete single copy reads
    // "1 copy".
    QTest::newRow("0 of 1") << 1 << 0 << "0 of 1 copies";
    QTest::newRow("absent, 2") << 2 << -1 << "2 copies";
  }
  void copiesLine() {
    QFETCH(int, copies);
    QFETCH(int, verified);
    QFETCH(QString, line);
    RunRecord r;
    r.copies.assign(static_cast<std::size_t>(copies), "c");
    // For -1 the field stays unset. The line then reads as if the copies were all verified: 2
    // copies give "2 copies", not "0 of 2 copies".
    if (verified >= 0) r.verifiedCopies = verified;
    QCOMPARE(QString::fromStdString(r.copiesLine()), line);
  }

  void totalBytesCopied() {
    auto store = RunStore::load(runsPath());
    RunHistory h;
    auto counted = [](int media, int copied, std::int64_t bytes,
                      std::optional<std::int64_t> bytesCopied) {
      RunRecord r;
      r.media = media;
      r.copied = copied;
      r.bytes = bytes;
      r.bytesCopied = bytesCopied;
      return r;
    };
    // The first run copied 10 of 10, so its 100 bytes count. The second copied 3 of 10 and has no
    // exact figure, so it adds nothing, not even a share of 300. The third has no media and adds
    // nothing. The fourth has an exact figure of 50000, which is used in place of its 7 bytes.
    // Together that is 50100.
    h.runs = {counted(10, 10, 100, {}), counted(10, 3, 1000, {}), counted(0, 0, 10000, {}),
              counted(5, 1, 7, 50000)};
    store->setHistory(h);
    QCOMPARE(store->totalBytesCopied(), std::int64_t(50100));
  }

  void upsertsReplaceInPlace() {
    auto store = RunStore::load(runsPath());
    store->rememberGear(gear("U1", "one", {}, {}));
    store->rememberGear(gear("U2", "two", {}, {}));
    // U1 comes again with another name. It takes over the old slot at index 0, so the list stays
    // at two entries and U2 does not move.
    store->rememberGear(gear("U1", "uno", {}, {}));
    QCOMPARE(store->history().gear.size(), std::size_t(2));
    QCOMPARE(store->history().gear[0].name, std::string("uno"));
    QCOMPARE(store->gear("U2")->name, std::string("two"));
    // An unknown volume gives an empty result, which callers must test before they use it.
    QVERIFY(!store->gear("U3"));
    store->rememberCamera(cameraRecord("k", "first", "p"));
    store->rememberCamera(cameraRecord("k", "second", "p"));
    QCOMPARE(store->history().cameras.size(), std::size_t(1));
    QCOMPARE(store->camera("k")->name, std::string("second"));
  }

  void planMatch() {
    auto store = RunStore::load(runsPath());
    RunHistory h;
    // G1 and G2 share a model and differ in name only by case. G3 has that model too but carries a
    // body key, and the byModel result below shows that it is left out of the match by model; its
    // name "Body" would otherwise be a second name.
    h.gear = {gear("CARD", "Remembered", "sony:X", {}), gear("G1", "A7", "sony:A7", january),
              gear("G2", "a7", "sony:A7", march), gear("G3", "Body", "sony:A7", march, "sony:S1")};
    h.cameras = {cameraRecord("sony:S2", "Body two", "p2"), cameraRecord("sony:RX", "Main", "p")};
    store->setHistory(h);
    // Captures h by reference, so after the edits further down it looks through the changed list.
    // A misspelt name gives an empty plan, not an error.
    auto plan = [&](const std::string& name) {
      for (const auto& g : h.gear)
        if (g.name == name) return SavedPlan::of(g);
      return SavedPlan{};
    };

    // The card volume wins whatever the camera says now.
    QVERIFY(store->planMatch(card("CARD"), sonyCamera("Other", "S9"), 1) ==
            PlanMatch::known(plan("Remembered")));
    // A remembered body; a body known only as a camera record; an unknown body beside a model
    // candidate.
    QVERIFY(store->planMatch(card({}), sonyCamera("A7", "S1"), 1) ==
            PlanMatch::known(plan("Body")));
    // No card record has this body, but the camera record with the key "sony:S2" does, and that is
    // enough for a known match.
    QVERIFY(store->planMatch(card({}), sonyCamera("A7", "S2"), 1) ==
            PlanMatch::known(SavedPlan::of(h.cameras[0])));
    // The model alone would match "a7". A serial that is not remembered means another body, so its
    // model is not used as a fallback.
    QVERIFY(store->planMatch(card("NEW"), sonyCamera("A7", "S3"), 1) == PlanMatch::fresh());
    // By model: "A7" and "a7" are one name; March beats January.
    QVERIFY(store->planMatch(card({}), sonyCamera("A7", {}), 1) == PlanMatch::byModel(plan("a7")));
    // The camera is the same as in the check before; only the last argument went from 1 to 2, and
    // the plan that was taken directly is now offered for confirmation.
    QVERIFY(store->planMatch(card({}), sonyCamera("A7", {}), 2) == PlanMatch::confirm(plan("a7")));
    // A camera record alone matches by model, never as known.
    QVERIFY(store->planMatch(card({}), sonyCamera("RX", {}), 1) ==
            PlanMatch::byModel(SavedPlan::of(h.cameras[1])));
    // Nothing remembered has this model, so no plan is suggested.
    QVERIFY(store->planMatch(card({}), sonyCamera("Z", {}), 1) == PlanMatch::fresh());

    // Two names; a candidate beside a record of another name; undated candidates.
    h.gear[1].name = "B-cam";
    // This lands at index 4, which the check for "RX" below relies on. Inserting another record
    // before it would make that check compare the wrong plan.
    h.gear.push_back(gear("G4", "Deck", "sony:RX", {}));
    h.gear.push_back(gear("G5", "First", "sony:Q", {}));
    h.gear.push_back(gear("G6", "Second", "sony:Q", {}));
    h.gear.push_back(gear("G7", "Dated", "sony:D", {}));
    h.gear.push_back(gear("G8", "Later", "sony:D", january));
    store->setHistory(h);
    // G1 is now called "B-cam", so the model has two names and the match turns into a question.
    // The plan offered is still the one from March.
    QVERIFY(store->planMatch(card({}), sonyCamera("A7", {}), 1) == PlanMatch::confirm(plan("a7")));
    // The card record "Deck" and the camera record "Main" share the model but not the name. The
    // card record's plan is the one put forward.
    QVERIFY(store->planMatch(card({}), sonyCamera("RX", {}), 1) ==
            PlanMatch::confirm(SavedPlan::of(h.gear[4])));
    // Neither candidate has a date, so list order decides and the earlier one is offered.
    QVERIFY(store->planMatch(card({}), sonyCamera("Q", {}), 1).plan.name == "First");
    // "Dated" has no date in spite of its name. The record seen in January beats it although it
    // comes later in the list.
    QVERIFY(store->planMatch(card({}), sonyCamera("D", {}), 1).plan.name == "Later");
  }

  // Layout and month style are read from the stored pattern by two separate functions, so each row
  // gives the expected answer of both.
  void layoutReadings_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("style");
    QTest::newRow("month") << "{yyyy}/{yyyy}-{mm}-{month}"
                           << "month"
                           << "english";
    QTest::newRow("local") << "{yyyy}/{yyyy}-{mm}-{monthLocal}"
                           << "month"
                           << "local";
    QTest::newRow("numbers") << "{yyyy}/{yyyy}-{mm}"
                             << "month"
                             << "numbers";
    QTest::newRow("asShot numbers") << "{yyyy}/{yyyy}-{mm}/{cardFolder}"
                                    << "asShot"
                                    << "numbers";
    // A day pattern has no month name in it and still reads as english, unlike the month pattern
    // without a name, which reads as numbers.
    QTest::newRow("day") << "{yyyy}/{yyyy}-{mm}-{dd}"
                         << "day"
                         << "english";
    QTest::newRow("place") << "{yyyy}/{place}"
                           << "place"
                           << "english";
    // An empty or unknown pattern reads as the month layout without its month name: numbers.
    QTest::newRow("empty") << ""
                           << "month"
                           << "numbers";
    QTest::newRow("foreign") << "{dd}"
                             << "month"
                             << "numbers";
  }
  void layoutReadings() {
    QFETCH(QString, stored);
    QFETCH(QString, layout);
    QFETCH(QString, style);
    QCOMPARE(QString::fromUtf8(rawValue(folderLayoutFromPattern(stored.toStdString()))), layout);
    QCOMPARE(QString::fromUtf8(rawValue(monthStyleFromPattern(stored.toStdString()))), style);
  }

  void setLayoutKeepsTheMonthStyle_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("after");
    // The day pattern carries no month style of its own, so the change to month brings in the
    // english name.
    QTest::newRow("day to month") << "{yyyy}/{yyyy}-{mm}-{dd}"
                                  << "month"
                                  << "{yyyy}/{yyyy}-{mm}-{month}";
    QTest::newRow("local to asShot") << "{yyyy}/{yyyy}-{mm}-{monthLocal}"
                                     << "asShot"
                                     << "{yyyy}/{yyyy}-{mm}-{monthLocal}/{cardFolder}";
    QTest::newRow("numbers to asShot") << "{yyyy}/{yyyy}-{mm}"
                                       << "asShot"
                                       << "{yyyy}/{yyyy}-{mm}/{cardFolder}";
    // The place pattern has no room for a month, so the style is not kept in the result.
    QTest::newRow("local to place") << "{yyyy}/{yyyy}-{mm}-{monthLocal}"
                                    << "place"
                                    << "{yyyy}/{place}";
  }
  void setLayoutKeepsTheMonthStyle() {
    QFETCH(QString, before);
    QFETCH(QString, layout);
    QFETCH(QString, after);
    auto store = RunStore::load(runsPath());
    store->rememberCamera(cameraRecord("sony:A7", "A7", before.toStdString()));
    // The looked-up layout is dereferenced without a test, so the rows must use names that the
    // lookup knows.
    store->setLayout("sony:A7", *folderLayoutNamed(layout.toStdString()));
    QCOMPARE(QString::fromStdString(store->camera("sony:A7")->folderPattern), after);
  }

  void editsReachTheCameraCardsOnly() {
    auto store = RunStore::load(runsPath());
    RunHistory h;
    h.cameras = {cameraRecord("sony:A7", "A7", "{yyyy}/{yyyy}-{mm}-{dd}")};
    h.gear = {gear("G1", "old", "sony:A7", january),              // same model, no body: follows
              gear("G2", "other", "sony:A7", january, "sony:9"),  // another body: left alone
              gear("G3", "body", "sony:X", january, "sony:A7")};  // body key equal to the key
    store->setHistory(h);
    // Saving the prepared history has already counted as a write, so later checks work with the
    // difference from here.
    int writes = store->writes();

    // The prefix is stored with an underscore added, "CAM_", and savedPrefix gives it back
    // without, so the settings show what the user typed.
    store->setPrefix("sony:A7", "CAM");
    QCOMPARE(store->camera("sony:A7")->prefix, std::string("CAM_"));
    QCOMPARE(store->savedPrefix("sony:A7"), std::string("CAM"));
    const auto& g = store->history().gear;
    QCOMPARE(g[0].prefix, std::string("CAM_"));
    // Only the prefix was edited, yet the card also takes the camera's name and pattern: an edit
    // brings the matching cards fully into line with the camera record.
    QCOMPARE(g[0].name, std::string("A7"));
    QCOMPARE(g[0].folderPattern, std::string("{yyyy}/{yyyy}-{mm}-{dd}"));
    // The model is the same, but the body key "sony:9" marks this card as belonging to another
    // camera.
    QCOMPARE(g[1].prefix, std::string("other_"));
    QCOMPARE(g[2].prefix, std::string("CAM_"));
    QCOMPARE(g[0].lastSeen, std::optional<Date>(january));
    // One write for the camera, one per changed field of each card (name, prefix, pattern; the
    // mode was equal).
    QCOMPARE(store->writes() - writes, 1 + 3 + 3);

    // An empty prefix stays empty; adding the underscore here would put a lone "_" before file
    // names.
    store->setPrefix("sony:A7", "");
    QCOMPARE(store->camera("sony:A7")->prefix, std::string());
    store->renameCamera("sony:A7", "  Main ");
    // Spaces around the name are stored as typed.
    QCOMPARE(store->savedName("sony:A7"), std::string("  Main "));
    store->setMode("sony:A7", RunMode::autopilot);
    QCOMPARE(store->history().gear[0].mode, RunMode::autopilot);
    QCOMPARE(store->savedLayout("sony:A7"), FolderLayout::day);

    // Unknown keys change nothing and read defaults.
    writes = store->writes();
    // Neither call may create a record for a key that does not exist, which the unchanged write
    // count confirms.
    store->renameCamera("nobody", "x");
    store->setMode("nobody", RunMode::autopilot);
    QCOMPARE(store->writes(), writes);
    QCOMPARE(store->savedMode("nobody"), RunMode::askFirst);
    QCOMPARE(store->savedName("nobody"), std::string());
    QCOMPARE(store->savedLayout("nobody"), FolderLayout::month);
  }

  void savedPrefixDropsOneUnderscore() {
    auto store = RunStore::load(runsPath());
    auto record = cameraRecord("k", "n", "p");
    // Two underscores tell removing one from removing them all: the result must be "CAM_", not
    // "CAM".
    record.prefix = "CAM__";
    store->rememberCamera(record);
    QCOMPARE(store->savedPrefix("k"), std::string("CAM_"));
  }

  // Letters are put in upper case, spaces and punctuation drop out, and the rest is cut to six
  // characters.
  void prefixFromName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << "Sony a7 IV"
                           << "SONYA7";
    // The cut counts characters, not bytes: "CAFÉCA" is six characters but seven bytes in UTF-8,
    // so cutting by bytes would lose the last A.
    QTest::newRow("accents") << "Café-cam"
                             << "CAFÉCA";
    QTest::newRow("nothing kept") << "--- ..."
                                  << "";
  }
  void prefixFromName() {
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QCOMPARE(QString::fromStdString(app::prefixFromName(name.toStdString())), prefix);
  }

  void unreadableFileIsKeptAsideAtTheFirstSave() {
    // The run is valid and the copy has just a label. The bad copy alone makes the file
    // unreadable, so a plain overwrite at the next save would lose the good run too.
    std::string bad = std::string(R"({"runs":[)") + fullRecord + R"(],"copies":[{"label":"A"}]})";
    auto store = loadText(bad);
    QVERIFY(store->history() == RunHistory{});
    test::LogCatcher log;
    // This is the first save. The old file has to be out of the way before the new text takes its
    // name.
    store->rememberCamera(cameraRecord("k", "n", "p"));
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(runsPath().parent_path()))
      if (entry.path().filename().string().starts_with("runs.json.unreadable-"))
        aside.push_back(entry.path());
    // The old bytes survive under the new name, and the file under the usual name loads again with
    // the camera just added.
    QCOMPARE(aside.size(), std::size_t(1));
    QCOMPARE(fileText(aside[0]), bad);
    QCOMPARE(RunStore::load(runsPath())->history().cameras.size(), std::size_t(1));
  }

  void failedSaveLogsAndKeepsMemory() {
    // A plain file stands where the folder would have to be, so the save fails without any change
    // to permissions.
    writeFileAtomically(folders->path("blocked"), "x");
    auto store = RunStore::load(folders->path("blocked/runs.json"));
    test::LogCatcher log;
    store->rememberCamera(cameraRecord("k", "n", "p"));
    // The edit stays usable for the rest of the session although it did not reach the disk.
    QVERIFY(store->camera("k"));
    QCOMPARE(log.lines.size(), std::size_t(1));
    QVERIFY(log.lines[0].starts_with("could not save run history: "));
  }
};

VESSIK_APP_TEST_MAIN(RunStoreTest)
#include "run_store_test.moc"
