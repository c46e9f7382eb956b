/*
 * Checks how the app enters itself for start at login: a desktop entry in an autostart folder,
 * written by registerItem, removed by unregisterItem and judged by status. Each test that touches
 * files works in a TempFolder of its own, so no real autostart folder is changed. LoginItem
 * answers from the files as they are at the time of the call, which lets a test write entries
 * behind its back and ask again.
 */
#include "Vessik/settings/login_item.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/atomic_file.hpp"

using namespace vessik;
using namespace vessik::app::settings;
namespace fs = std::filesystem;

namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable string rather
    // than a literal.
    std::string pattern = (fs::temp_directory_path() / "vessik-login-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

TEST(LoginItem, ExecArgumentIsQuotedForTheDesktopEntry) {
  struct Case {
    const char* path;
    const char* value;
  };
  // Two layers of escaping meet here. Quoting puts a backslash before a quote, dollar, backtick or
  // backslash, and the entry's string format then doubles each backslash, so one backslash in the
  // path ends up as four. A percent sign is doubled because a single one starts a field code, and
  // a newline becomes the two characters \n.
  const Case cases[] = {
      {"/usr/bin/vessik", R"("/usr/bin/vessik")"},
      {"/opt/My Apps/vessik", R"("/opt/My Apps/vessik")"},
      {"/opt/a\"b/vessik", R"("/opt/a\\"b/vessik")"},
      {"/opt/100%/vessik", R"("/opt/100%%/vessik")"},
      {"/opt/$HOME`x`/vessik", R"("/opt/\\$HOME\\`x\\`/vessik")"},
      {"/opt/a\\b/vessik", R"("/opt/a\\\\b/vessik")"},
      {"/opt/a\nb", R"("/opt/a\nb")"},
  };
  for (const Case& c : cases) EXPECT_EQ(desktopExecArgument(c.path), c.value) << c.path;
  EXPECT_EQ(loginEntry("/usr/bin/vessik"),
            "[Desktop Entry]\nType=Application\nName=Vessik\nExec=\"/usr/bin/vessik\"\n"
            "Icon=app.vessik.Vessik\n");
}

TEST(LoginItem, RegisterWritesTheEntryAndUnregisterRemovesIt) {
  TempFolder temp;
  const LoginItem item(temp.path / "autostart", fs::path("/opt/My Apps/vessik"));
  EXPECT_EQ(item.status(), LoginStatus::notRegistered);
  item.registerItem();  // makes the folder
  EXPECT_EQ(item.status(), LoginStatus::enabled);
  // Named as the launcher is.
  EXPECT_EQ(readWholeFile(temp.path / "autostart" / "app.vessik.Vessik.desktop"),
            loginEntry("/opt/My Apps/vessik"));
  item.unregisterItem();
  EXPECT_EQ(item.status(), LoginStatus::notRegistered);
  EXPECT_NO_THROW(item.unregisterItem());  // nothing there is no failure
}

TEST(LoginItem, TheEntryOfEarlierBuildsIsTheSameItem) {
  TempFolder temp;
  const LoginItem item(temp.path, fs::path("/usr/bin/vessik"));
  writeFileAtomically(temp.path / "vessik.desktop", "[Desktop Entry]\nExec=vessik\n");
  EXPECT_EQ(item.status(), LoginStatus::enabled);
  // Registering again leaves one entry, so the app is not started twice at login.
  item.registerItem();
  EXPECT_FALSE(fs::exists(temp.path / "vessik.desktop"));
  EXPECT_TRUE(fs::exists(item.entryPath()));
  // Puts the old entry back beside the new one, so unregisterItem has two files to remove. If
  // either stayed, the app would still start at login.
  writeFileAtomically(temp.path / "vessik.desktop", "[Desktop Entry]\nExec=vessik\n");
  item.unregisterItem();
  EXPECT_FALSE(fs::exists(temp.path / "vessik.desktop"));
  EXPECT_FALSE(fs::exists(item.entryPath()));
  EXPECT_EQ(item.status(), LoginStatus::notRegistered);
}

TEST(LoginItem, StatusReadsHiddenEntriesAndAnUnknownProgram) {
  TempFolder temp;
  const LoginItem item(temp.path, fs::path("/usr/bin/vessik"));
  struct Case {
    const char* text;
    LoginStatus status;
  };
  // Hidden counts only inside the [Desktop Entry] group, with spaces around the equals sign and a
  // trailing carriage return allowed. Without it the mere presence of the file means enabled, even
  // when it is empty.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=x\nHidden=true\n", LoginStatus::notRegistered},
      {"[Desktop Entry]\nHidden = true\r\n", LoginStatus::notRegistered},
      {"[Desktop Entry]\nHidden=false\n", LoginStatus::enabled},
      {"[Desktop Entry]\n[Other]\nHidden=true\n", LoginStatus::enabled},
      {"", LoginStatus::enabled},
  };
  for (const Case& c : cases) {
    writeFileAtomically(item.entryPath(), c.text);
    EXPECT_EQ(item.status(), c.status) << c.text;
  }
  // The last case left an entry that reads as enabled, so notFound shows that an unknown program
  // outranks the file.
  EXPECT_EQ(LoginItem(temp.path, std::nullopt).status(), LoginStatus::notFound);
  EXPECT_THROW(LoginItem(temp.path, std::nullopt).registerItem(), std::runtime_error);
}

TEST(LoginItem, AnAutostartFolderThatIsAFileFails) {
  TempFolder temp;
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // item looks.
  std::ofstream(temp.path / "autostart") << "not a folder";
  const LoginItem item(temp.path / "autostart", fs::path("/usr/bin/vessik"));
  EXPECT_THROW(item.registerItem(), std::runtime_error);
  EXPECT_EQ(item.status(), LoginStatus::notRegistered);
  // Unlike an entry that is merely absent, a folder that can't be one is reported as a failure.
  EXPECT_THROW(item.unregisterItem(), std::runtime_error);
}

}  // namespace
