// vessik-app-tool sorts, hub and sort: one JSON line per op or change.
#include <fstream>

#include "app_test.hpp"
#include "app_tool_run.hpp"
#include "engine/core/json.hpp"

using namespace vessik;
using namespace vessik::app::test;
namespace fs = std::filesystem;

// Passes argument lists to runAppTool and checks the exit status and the JSON lines that come
// back. linesWith picks out the values printed under one key in output order, so an index stands
// for one op or one change and shifts when an op is added or moved. Slots that need a store, plan
// or photos make them in their own TestFolders before the run, so nothing carries over from slot
// to slot. Clocks and describing times are given as arguments, which keeps the expected values the
// same on each run.
class SortToolTest : public QObject {
  Q_OBJECT

  static QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

 private Q_SLOTS:
  // The ops run in the order given against one store, so each sees what the ones before it left
  // behind.
  void sortsRemembersForgetsAndAnswersTheRules() {
    TestFolders folders;
    const QString store = q(folders.path("store"));
    const QString recent =
        "{\"collections\":2,\"date\":\"2025-03-04T10:20:30Z\",\"items\":5,"
        "\"ref\":{\"folder\":\"\",\"labels\":[\"Backup\"],\"roots\":[\"file:///media/me/Trip\"]}}";
    auto result =
        runAppTool({"sorts", "--store", store, "remember:" + recent, "list", "forget:/nowhere",
                    "forget:/media/me/Trip", "--internal", "no", "notes-folder:/media/me/Trip",
                    "ref:{\"folder\":\"\",\"labels\":[],\"roots\":[\"file:///media/me/Trip/\"]}",
                    "status:{\"state\":{\"looking\":{\"done\":3,\"total\":9}},\"folder\":\"Trip\"}",
                    "volume-line:{\"name\":\" Untitled \",\"capacityBytes\":null}"});
    QCOMPARE(result.status, 0);
    const auto sorts = linesWith(result, "sorts");
    QCOMPARE(sorts.size(), std::size_t(4));  // remember, list, and two forgets
    QVERIFY(sorts[1][0]["items"] == 5);
    // Forgetting /nowhere matches no entry and leaves the remembered one in place; only the next
    // forget, which names its root, prints an empty list.
    QCOMPARE(sorts[2].size(), std::size_t(1));
    QVERIFY(sorts[3].empty());
    // A null answer still prints its key, so there is a line to index here.
    QVERIFY(linesWith(result, "notesFolder")[0].is_null());
    // This ref has no title and its root ends in a slash, yet the name is still the last folder of
    // the path.
    QVERIFY(linesWith(result, "displayName")[0] == "Trip");
    QVERIFY(linesWith(result, "statusLine")[0] == "Sorting Trip \u00B7 3 of 9");
    // The spaces around the name are trimmed, and a null capacity adds nothing after it.
    QVERIFY(linesWith(result, "volumeLine")[0] == "Untitled");
    // The empty object lacks the fields a recent sort needs. That ends with 1, while a sort
    // without a folder and a scene that is not an object end with 2.
    QCOMPARE(runAppTool({"sorts", "remember:{}"}).status, 1);
  }

  void hubPrintsTheBoardAfterEachOp() {
    TestFolders folders;
    const fs::path plan = folders.path("plan.json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the tool reads it.
    std::ofstream(plan)
        << "{\"collections\":[{\"code\":\"LIS\",\"id\":\"trip-2025-03-03\",\"name\":\"Lisbon\","
           "\"paths\":[\"a.jpg\",\"b.jpg\"],\"source\":\"files\"}],\"folder\":\"\","
           "\"made\":\"2025-03-10T10:00:00Z\"}";
    const QString note =
        "arrive:{\"kind\":\"photo\",\"modified\":\"2025-03-03T10:00:00Z\",\"name\":\"a.jpg\","
        "\"path\":\"a.jpg\","
        "\"size\":10,\"taken\":\"2025-03-03T10:00:00Z\",\"labels\":[],\"text\":[],\"faces\":0,"
        "\"flags\":[]}";
    auto result = runAppTool({"hub", "--now", "2025-03-10T10:00:00Z", "begin", note, "wait:0.1",
                              "reduce-motion:true", "land:" + q(plan)});
    QCOMPARE(result.status, 0);
    // One line per op: index 1 is the board after arrive, index 4 the board after land.
    QCOMPARE(result.lines.size(), std::size_t(5));
    QVERIFY(result.lines[1]["seen"] == 1);
    QVERIFY(result.lines[1]["regroups"] == 1);
    QCOMPARE(result.lines[1]["flights"].size(), std::size_t(1));
    // The start is printed as 0 although --now is a date in 2025, so it is not given in seconds
    // since 1970.
    QVERIFY(result.lines[1]["flights"][0]["start"] == 0.0);
    QVERIFY(result.lines[4]["landed"] == true);
    // Landing leaves no plane in the air, and the destination below now carries the id from the
    // plan file.
    QVERIFY(result.lines[4]["flights"].empty());
    QVERIFY(result.lines[4]["destinations"][0]["id"] == "trip-2025-03-03");
  }

  void hubSceneTellsWhatAFrameWrites() {
    auto result =
        runAppTool({"hub-scene",
                    R"({"folder":"Summer holidays 2025","landed":true,"width":400,"destinations":[)"
                    R"({"id":"trip-1","name":"Lisbon, Portugal","count":40,"slot":2},)"
                    R"({"id":"more","code":"+3","count":10,"slot":1},)"
                    R"({"id":"k","name":"Drone footage from above","count":5,"slot":3}]})"});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.lines.size(), std::size_t(1));
    const json::Value& out = result.lines[0];
    // The 20-character folder name is cut to its first 11 characters plus the ellipsis, 12 in all.
    QVERIFY(out["hubName"] == "Summer holi…");
    QVERIFY(out["status"] == "SORTED");
    const json::Value& d = out["destinations"];
    // The label stops at the comma in "Lisbon, Portugal".
    QVERIFY(d[0]["label"] == "Lisbon" && d[0]["anchor"] == "leading" && d[0]["weight"] == 1.0);
    // This destination has no name, so its label is built from its code, "+3", followed by "more".
    QVERIFY(d[1]["label"] == "+3 more" && d[1]["anchor"] == "centre" && d[1]["radius"] == 12.0);
    // Too wide for the room left of its disc: two lines.
    QVERIFY(d[2]["anchor"] == "trailing");
    QCOMPARE(d[2]["lines"].size(), std::size_t(2));
    // The argument is valid JSON but an array, not the object a scene is read from.
    QCOMPARE(runAppTool({"hub-scene", "[1]"}).status, 2);
  }

  void sortRunsTheRealSorterAndSaves() {
    TestFolders folders;
    const fs::path root = folders.path("Lisbon trip");
    fs::create_directories(root);
    std::ofstream notes(folders.path("notes.jsonl"));
    for (int i = 0; i < 12; ++i) {
      const std::string name = "IMG_" + std::to_string(i) + ".JPG";
      std::ofstream(root / name) << "photo";
      // The days run from 03 to 07 and start over: i = 4 gives 07, i = 5 gives 03 again. The size
      // of 5 equals the length of the text written into each photo.
      notes << "{\"kind\":\"photo\",\"modified\":\"2025-03-03T10:00:00Z\",\"name\":\"" << name
            << "\",\"path\":\"" << name << "\",\"size\":5,\"taken\":\"2025-03-0" << (3 + i % 5)
            << "T10:00:00Z\",\"labels\":[],\"text\":[],\"faces\":0,\"flags\":[]}"
            << "\n";
    }
    // Without this close the last notes could still sit in the stream's buffer when the tool opens
    // the file.
    notes.close();
    auto result = runAppTool({"sort", q(root), "--store", q(folders.path("store")), "--internal",
                              "no", "--notes", q(folders.path("notes.jsonl")), "--describe-seconds",
                              "2", "--now", "2025-12-01T10:00:00Z", "--do", "save"});
    QCOMPARE(result.status, 0);
    const auto states = linesWith(result, "state");
    QVERIFY(states.front() == "finding");
    // Only the first and last states have a fixed place; planning just has to occur somewhere
    // between them.
    QVERIFY(std::find(states.begin(), states.end(), "planning") != states.end());
    QVERIFY(states.back() == "idle");
    QCOMPARE(linesWith(result, "landed").size(), std::size_t(1));
    // Twelve looks of two virtual seconds: long enough to say so, with the app not in front.
    const auto notified = linesWith(result, "notification");
    QCOMPARE(notified.size(), std::size_t(1));
    QVERIFY(notified[0]["title"] == "Lisbon trip is ready to sort");
    const auto awake = linesWith(result, "keepAwake");
    QVERIFY(awake.front() == "Vessik is sorting a folder");
    // The value is the reason as text while the computer is kept awake and false once it is
    // released, so the last line proves the release.
    QVERIFY(awake.back() == false);
    const auto sorts = linesWith(result, "sorts");
    QCOMPARE(sorts.size(), std::size_t(1));
    // The first index picks the printed line, the second the entry in its list.
    QVERIFY(sorts[0][0]["items"] == 12);
    QCOMPARE(linesWith(result, "open").size(), std::size_t(1));
    QVERIFY(fs::exists(root / "Vessik Notes" / "collections.json"));
  }

  void sortStoppedWhileFindingLooksAtNothing() {
    TestFolders folders;
    const fs::path root = folders.path("Stop");
    fs::create_directories(root);
    for (int i = 0; i < 3; ++i) std::ofstream(root / ("p" + std::to_string(i) + ".jpg")) << "x";
    auto result = runAppTool({"sort", q(root), "--store", q(folders.path("store")), "--internal",
                              "no", "--describe-seconds", "0", "--stop-at", "finding"});
    // Being stopped is a normal end, not a failure.
    QCOMPARE(result.status, 0);
    const auto states = linesWith(result, "state");
    // A stopped state is an object, not a plain string such as "idle", so it is compared as
    // written JSON. All three files were found, hence the total, but none had been looked at.
    QCOMPARE(json::writeLine(states.back()),
             std::string("{\"stopped\":{\"looked\":0,\"total\":3}}"));
    QVERIFY(linesWith(result, "statusLine").back() ==
            "Stopped before Vessik looked inside Stop. Nothing was saved.");
    QCOMPARE(runAppTool({"sort"}).status, 2);
  }
};

VESSIK_APP_TEST_MAIN(SortToolTest)
#include "sort_tool_test.moc"
