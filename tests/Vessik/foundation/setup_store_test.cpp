// The user's choices: strict reading with first-run defaults, saves on real changes only, the
// store folder and "demoStore", and the unreadable file kept aside.

#include "Vessik/foundation/setup_store.hpp"

#include <QProcess>
#include <QSignalSpy>

#include "Vessik/foundation/store_folder.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"
#include "fuzz/setup_reader.hpp"
#include "support/program_path.hpp"

using namespace vessik;
using namespace vessik::app;
using vessik::app::test::fileText;

// Loads and saves the user's choices through real files in a temporary folder and checks both the
// values in memory and the bytes on disk. Each test starts with fresh folders and cleared
// defaults, then works on a store loaded from text it wrote or from a path with no file. Later
// tests cover the choice of store folder, start the app tool as a child process and feed saved
// fuzz inputs to the reader.
class SetupStoreTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TestFolders> folders;

  std::filesystem::path writeSetup(const std::string& text) {
    auto path = folders->path("store/setup.json");
    writeFileAtomically(path, text);
    return path;
  }

 private Q_SLOTS:
  void init() {
    folders = std::make_unique<test::TestFolders>();
    // The defaults are shared by the whole program, so a "demoStore" value left by one test would
    // otherwise steer the next one.
    vessikDefaults()->clear();
  }

  void onlyOnboardedTakesDefaultsForTheRest() {
    auto store = SetupStore::load(writeSetup(R"({"onboarded":true})"));
    VessikSetup expected;
    expected.onboarded = true;
    QVERIFY(store->setup() == expected);
    QCOMPARE(store->setup().cameras, std::vector<std::string>{"gopro"});
  }

  void presentValuesAreRead() {
    // Besides the known keys the text has "later", which the reader does not know. It must be
    // passed over without making the file unusable.
    auto store = SetupStore::load(writeSetup(
        R"({"brain":"ollama","cameras":[],"libraryNotes":false,"name":"Ada","onboarded":null,)"
        R"("look":{"hat":"none","face":"wink","hair":"buzz","outfit":"plum"},"tone":"facts",)"
        R"("later":1})"));
    const VessikSetup& s = store->setup();
    // The default list is {"gopro"}, so an empty list must be told apart from a missing one, or
    // the user's choice of no cameras would be lost.
    QVERIFY(s.cameras.empty());  // an empty list stays empty
    QCOMPARE(s.brain, BrainChoice::ollama);
    QCOMPARE(s.libraryNotes, false);
    QCOMPARE(s.onboarded, false);  // null counts as missing
    QCOMPARE(s.tone, VessikTone::facts);
    QVERIFY((s.look ==
             VessikLook{VessikHat::none, VessikFace::wink, VessikHair::buzz, VessikOutfit::plum}));
  }

  void unusableFilesGiveFirstRunDefaults_data() {
    QTest::addColumn<QString>("text");
    // The valid "onboarded" is lost along with the bad brain: the file is taken as a whole or not
    // at all.
    QTest::newRow("brain outside the three") << R"({"brain":"cloud","onboarded":true})";
    QTest::newRow("look without hair")
        << R"({"onboarded":true,"look":{"hat":"none","face":"wink","outfit":"sky"}})";
    QTest::newRow("look with an unknown hat")
        << R"({"look":{"hat":"tophat","face":"wink","hair":"buzz","outfit":"sky"}})";
    QTest::newRow("wrong type") << R"({"onboarded":"yes"})";
    QTest::newRow("camera not a string") << R"({"cameras":[1]})";
    QTest::newRow("not an object") << "[]";
    QTest::newRow("not JSON") << "{\"onboarded\":tru";
    QTest::newRow("empty file") << "";
    QTest::newRow("bad byte") << "{\"name\":\"\xff\"}";
  }
  void unusableFilesGiveFirstRunDefaults() {
    QFETCH(QString, text);
    std::string bytes = text.toStdString();
    // The byte 0xff is not valid UTF-8 and does not survive the trip through QString, so the row's
    // own text is not what should be tested. The bytes are rebuilt here by row name, which must
    // therefore stay the same in both places.
    if (QByteArray(QTest::currentDataTag()) == "bad byte") bytes = "{\"name\":\"\xff\"}";
    auto path = writeSetup(bytes);
    auto store = SetupStore::load(path);
    QVERIFY(store->setup() == VessikSetup{});
    QCOMPARE(fileText(path), bytes);  // untouched at load
  }

  void missingFileIsFirstRunAndCreatesNothing() {
    auto path = folders->path("store/setup.json");
    auto store = SetupStore::load(path);
    QVERIFY(store->setup() == VessikSetup{});
    QVERIFY(!std::filesystem::exists(path.parent_path()));
  }

  void savesSortedKeysOnRealChangesOnly() {
    auto path = folders->path("store/setup.json");
    auto store = SetupStore::load(path);
    QSignalSpy changed(store.get(), &SetupStore::setupChanged);

    // Assigning the current value is no change: nothing is signalled and no file appears.
    store->setSetup(store->setup());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!std::filesystem::exists(path));

    store->setLibraryNotes(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store->writes(), 1);
    // Repeating the same value must leave both counts at 1.
    store->setLibraryNotes(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store->writes(), 1);

    std::string text = fileText(path);
    // The keys are listed in sorted order, with those inside "look" right after it. Each search
    // starts where the last one matched, so a key written too early is not found.
    std::vector<std::string> keys{"\"brain\"", "\"cameras\"",   "\"libraryNotes\"", "\"look\"",
                                  "\"face\"",  "\"hair\"",      "\"hat\"",          "\"outfit\"",
                                  "\"name\"",  "\"onboarded\"", "\"tone\""};
    std::size_t at = 0;
    for (const auto& key : keys) {
      std::size_t found = text.find(key, at);
      QVERIFY2(found != std::string::npos, key.c_str());
      at = found;
    }
    auto reloaded = SetupStore::load(path);
    QVERIFY(reloaded->setup() == store->setup());
  }

  void displayName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Spaces, tabs and line ends all count as blank, and a name made of nothing else falls back to
    // the default.
    QTest::newRow("blank") << " \n\t \r\n"
                           << "Vessik";
    QTest::newRow("empty") << ""
                           << "Vessik";
    QTest::newRow("padded") << "  Pip \n"
                            << "Pip";
    QTest::newRow("inner spaces kept") << "Pip Two"
                                       << "Pip Two";
  }
  void displayName() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    VessikSetup setup;
    setup.name = name.toStdString();
    QCOMPARE(QString::fromStdString(setup.displayName()), shown);
  }

  void storeFolderFollowsDemoStore() {
    auto normal = std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "Vessik";
    QCOMPARE(storeFolder(), normal);
    // The folder does not exist yet, so the setting has no effect and the normal folder stays in
    // use.
    vessikDefaults()->setValue("demoStore", QString::fromStdString(folders->path("nowhere")));
    QCOMPARE(storeFolder(), normal);
    std::filesystem::create_directories(folders->path("demo"));
    vessikDefaults()->setValue("demoStore", QString::fromStdString(folders->path("demo")));
    QCOMPARE(storeFolder(), folders->path("demo"));
    // The user data folder does not follow the demo setting, even while the store does.
    QCOMPARE(userDataFolder(), normal);
    vessikDefaults()->setValue("demoStore", QString());
    QCOMPARE(storeFolder(), normal);
  }

  void unreadableFileIsKeptAsideAtTheFirstSave() {
    std::string bad = "{\"onboarded\":true,\"brain\":\"newer\"}";
    auto path = writeSetup(bad);
    auto store = SetupStore::load(path);
    QCOMPARE(fileText(path), bad);
    test::LogCatcher log;
    // The catcher was set up after the load, so the single log line checked below comes from this
    // save.
    store->setName("Pip");
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
      if (entry.path().filename().string().starts_with("setup.json.unreadable-"))
        aside.push_back(entry.path());
    QCOMPARE(aside.size(), std::size_t(1));
    QCOMPARE(fileText(aside[0]), bad);
    QCOMPARE(SetupStore::load(path)->setup().name, std::string("Pip"));
    QCOMPARE(log.lines.size(), std::size_t(1));
    // Only the first save moves the file aside.
    store->setName("Pop");
    std::size_t count = 0;
    // starts_with gives true or false, which adds 1 or 0 to the count.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
      count += entry.path().filename().string().starts_with("setup.json.unreadable-");
    QCOMPARE(count, std::size_t(1));
  }

  void saveIntoAFileWhereTheFolderGoesLogsAndKeepsMemory() {
    // With a file in the folder's place the save cannot succeed, so the write count stays 0 while
    // the new value is kept in memory.
    writeFileAtomically(folders->path("blocked"), "a file, not a folder");
    auto store = SetupStore::load(folders->path("blocked/setup.json"));
    test::LogCatcher log;
    store->setOnboarded(true);
    QCOMPARE(store->setup().onboarded, true);
    QCOMPARE(store->writes(), 0);
    QCOMPARE(log.lines.size(), std::size_t(1));
    QVERIFY(log.lines[0].starts_with("could not save setup: "));
  }

  void toolAppliesAssignments() {
    auto path = writeSetup(R"({"onboarded":true})");
    QProcess tool;
    tool.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL),
               {"setup", QString::fromStdString(path), "libraryNotes=false", "libraryNotes=false",
                "name=\" Ana \""});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    auto line = json::parse(tool.readAllStandardOutput().trimmed().toStdString());
    // Three assignments make two writes, because the second "libraryNotes=false" changes nothing.
    QCOMPARE(line["writes"].get<int>(), 2);
    // The name is passed as a JSON string with spaces around it; the display name comes out
    // trimmed.
    QCOMPARE(line["displayName"].get<std::string>(), std::string("Ana"));
    QCOMPARE(line["setup"]["libraryNotes"].get<bool>(), false);
  }

  // The fuzz corpus of the setup reader (seeds and every input that ever crashed it) replayed.
  void everyCorpusInputIsReadOrRefused() {
    auto corpus = std::filesystem::path(vessik::build_tree::besideProgram(VESSIK_SOURCE_DIR)) /
                  "fuzz" / "corpus" / "setup";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      // The result is not looked at: an input may be accepted or refused, and the test is that the
      // reader returns at all.
      fuzz::readSetup(*readWholeFile(entry.path()));
      ++inputs;
    }
    // Without this an empty corpus folder would let the test pass with nothing read.
    QVERIFY(inputs > 0);
  }
};

// The .moc file included next holds the Qt code for the Q_OBJECT class above, which is needed here
// because the class is declared in a source file and not in a header.
VESSIK_APP_TEST_MAIN(SetupStoreTest)
#include "setup_store_test.moc"
