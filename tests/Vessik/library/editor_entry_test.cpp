// The editor that opens FCPXML projects, found through desktop entries and mimeapps.list, its
// Exec line turned into a program and arguments, and the presence of a sorted folder's root.

#include "Vessik/library/editor_entry.hpp"

#include <QTest>

#include "Vessik/library/library_services.hpp"
#include "app_test.hpp"
#include "engine/core/atomic_file.hpp"

namespace vessik::app {

using namespace test;
namespace fs = std::filesystem;

// Checks three separate pieces: execCommand, which turns an Exec line and a file into a program
// and arguments; defaultEntryFor, which picks the desktop entry for a type; and the presence check
// made by LibraryServices::presenceOver. The lookup and presence tests write their own entries,
// mimeapps.list and mount table under a TestFolders tree and pass those paths in. Within the
// lookup test the order of steps matters, since each check builds on the files written before it.
class EditorEntryTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void execLinesSplitAndExpandWithoutAShell() {
    // Quotes, a semicolon, spaces, a tilde and a comma in the name would each split or alter it in
    // a shell. The cases expect it back whole, as one argument.
    const fs::path file = "/home/me/Exports/Trip \"1\"; rm -rf ~, sorted.fcpxml";
    const std::string url =
        "file:///home/me/Exports/Trip%20%221%22;%20rm%20-rf%20~,%20sorted.fcpxml";
    struct Case {
      std::string exec;
      std::optional<Command> command;
    };
    // %f and %F give the plain path, %U the percent-encoded URL, %i and %c disappear, and %%
    // becomes one percent sign. A \s outside quotes separates arguments like a space. An unclosed
    // quote, or a line that leaves no program to run, gives no command at all.
    const std::vector<Case> cases = {
        {"cutter %f", Command{"cutter", {file.string()}}},
        {"cutter --new-window %U %i %c", Command{"cutter", {"--new-window", url}}},
        {"\"/opt/My Cutter/bin/cutter\" --file=%F 100%%",
         Command{"/opt/My Cutter/bin/cutter", {"--file=" + file.string(), "100%"}}},
        {"sh -c \"echo \\\"$1\\\"; true\" %f",
         Command{"sh", {"-c", "echo \"$1\"; true", file.string()}}},
        {"cutter\\s--flag %f", Command{"cutter", {"--flag", file.string()}}},
        {"cutter \"unclosed %f", std::nullopt},
        {"%i %k", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
      const auto got = execCommand(c.exec, file);
      QVERIFY2(got == c.command, c.exec.c_str());
    }
  }

  void theDefaultEntryComesFromMimeappsElseTheFirstListingTheType() {
    TestFolders folders;
    const fs::path home = folders.path("home"), system = folders.path("system");
    const fs::path config = folders.path("config");
    // The MimeType text is written just as passed, so callers put in their own semicolons.
    auto entry = [](const fs::path& at, const std::string& mime, bool hidden = false) {
      fs::create_directories(at.parent_path());
      writeFileAtomically(at, "[Desktop Entry]\nType=Application\nExec=x %f\nMimeType=" + mime +
                                  "\n" + (hidden ? "Hidden=true\n" : ""));
    };
    const std::vector<fs::path> data = {home, system};
    // No entry and no mimeapps.list has been written yet, so the lookup has nothing to return.
    QVERIFY(!defaultEntryFor(fcpxmlType, data, {config}));

    // Only b-editor can win: a-editor comes earlier by name but doesn't list the type, and
    // gone.desktop sits in the first data folder and lists it but is hidden.
    entry(system / "applications/b-editor.desktop", "video/mp4;application/x-fcpxml;");
    entry(system / "applications/a-editor.desktop", "video/mp4;");
    entry(home / "applications/gone.desktop", "application/x-fcpxml;", true);
    QCOMPARE(*defaultEntryFor(fcpxmlType, data, {config}),
             system / "applications/b-editor.desktop");

    // A default that names a missing entry is passed over for the next one it names.
    entry(system / "applications/vendor/cutter.desktop", "video/mp4;");
    fs::create_directories(config);
    // The id vendor-cutter.desktop stands for vendor/cutter.desktop, its dash marking the
    // subfolder. That entry lists only video/mp4, so it can be found only through this default,
    // and a-editor under Added Associations must not come before it.
    writeFileAtomically(config / "mimeapps.list",
                        "[Added Associations]\napplication/x-fcpxml=a-editor.desktop;\n"
                        "[Default Applications]\napplication/x-fcpxml=missing.desktop;"
                        "vendor-cutter.desktop;\n");
    QCOMPARE(*defaultEntryFor(fcpxmlType, data, {config}),
             system / "applications/vendor/cutter.desktop");
    // An id that is a path never leaves the application folders.
    writeFileAtomically(config / "mimeapps.list",
                        "[Default Applications]\napplication/x-fcpxml=../../x.desktop\n");
    // The path-like id is now the only default named, so the lookup falls back to the first entry
    // that lists the type.
    QCOMPARE(*defaultEntryFor(fcpxmlType, data, {config}),
             system / "applications/b-editor.desktop");
  }

  void aRootIsPresentWhenItExistsAndADriveIsMountedBelowARemovableRoot() {
    TestFolders folders;
    const fs::path media = folders.path("media");
    const fs::path drive = media / "Drive", leftBehind = media / "Pulled";
    const fs::path home = folders.path("home/Trip");
    for (const fs::path& folder : {drive / "Trip", leftBehind / "Trip", home})
      fs::create_directories(folder);
    const fs::path mountinfo = folders.path("mountinfo");
    // Only / and Drive are mount points here. Pulled exists as a plain folder under the same
    // removable root.
    writeFileAtomically(mountinfo,
                        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                        "40 22 8:17 / " +
                            drive.string() + " rw - exfat /dev/sdb1 rw\n");
    DeviceSources sources;
    sources.mountInfo = mountinfo;
    sources.roots = std::vector<fs::path>{media};
    const auto present = LibraryServices::presenceOver(sources);
    QVERIFY(present(drive / "Trip"));
    QVERIFY(present(home));
    QVERIFY(!present(leftBehind / "Trip"));
    // A mounted drive is not enough: the folder itself has to exist too.
    QVERIFY(!present(drive / "Missing"));
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN(vessik::app::EditorEntryTest)
#include "editor_entry_test.moc"
