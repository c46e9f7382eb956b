/*
 * Checks the two walks over a folder tree: collectRelativePaths, which appends the paths of the
 * files to list, and countRegularFiles, which only counts. Each test builds a small tree in its
 * own temporary folder and compares the whole result, so an extra file shows up as well as a
 * missing one. The walks differ over hidden files and links to folders, and neither fails on a
 * missing or unreadable folder.
 */
#include "engine/backup/store/folder_entries.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

/// Runs work in a child process that has given up root, so permissions apply. nullopt when the
/// machine refuses to switch users.
std::optional<std::string> asUnprivilegedUser(const std::function<std::string()>& work) {
  // The group goes first, because once setuid has given up root the process may no longer change
  // its group.
  return test::inChildProcess([] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }, work);
}

}  // namespace

TEST(FolderListing, CollectRelativePathsSkipsHiddenAndDanglingAndFollowsLinksWithoutLooping) {
  test::TempDir dir;
  fs::path card = dir / "card";
  test::writeFile(card / "DCIM/100MEDIA/A001.JPG", "a");
  test::writeFile(card / "DCIM/100MEDIA/.A001.JPG.tmp", "hidden file");
  test::writeFile(card / ".Trashes/501/old.JPG", "hidden folder");
  test::writeFile(card / "MISC/notes.txt", "n");
  test::writeFile(dir / "elsewhere/outside.MOV", "o");
  fs::create_symlink(dir / "elsewhere", card / "linked");
  fs::create_symlink(card / "gone", card / "dangling");
  fs::create_symlink(card, card / "DCIM/loop");  // back to the top
  fs::create_symlink("..", card / "MISC/up");    // back to the parent
  test::writeFile(card / "bad\xff name.JPG", "not UTF-8, still listed");

  std::vector<std::string> list;
  collectRelativePaths(card, "", list);
  // A multiset ignores the order of the walk but still shows a path listed twice, as a link
  // followed in a loop would give.
  std::multiset<std::string> found(list.begin(), list.end());
  std::multiset<std::string> expected = {"DCIM/100MEDIA/A001.JPG", "MISC/notes.txt",
                                         "linked/outside.MOV", "bad\xff name.JPG"};
  EXPECT_EQ(found, expected);

  std::vector<std::string> prefixed = {"kept"};
  // The walk appends, so the entry already there stays in front and the prefix joins the new path
  // with a slash.
  collectRelativePaths(card / "DCIM/100MEDIA", "top", prefixed);
  EXPECT_EQ(prefixed, (std::vector<std::string>{"kept", "top/A001.JPG"}));

  std::vector<std::string> none;
  collectRelativePaths(dir / "missing", "", none);
  EXPECT_TRUE(none.empty());
}

TEST(FolderListing, CountRegularFilesCountsHiddenFilesButNotFoldersOrDanglingLinks) {
  test::TempDir dir;
  test::writeFile(dir / "a.jpg", "a");
  test::writeFile(dir / ".hidden", "h");
  test::writeFile(dir / ".Trashes/x/old.jpg", "o");
  test::writeFile(dir / "sub/deeper/b.mov", "b");
  fs::create_directory(dir / "empty");
  fs::create_symlink("a.jpg", dir / "file-link");
  fs::create_symlink("sub", dir / "folder-link");
  fs::create_symlink("nothing", dir / "dangling");
  fs::create_symlink(".", dir / "sub/self");
  // Four files lie in the tree itself and file-link is the fifth; going through folder-link would
  // count b.mov again and give 6.
  EXPECT_EQ(countRegularFiles(dir.path()), 5);
  EXPECT_EQ(countRegularFiles(dir / "missing"), 0);
}

TEST(FolderListing, UnreadableFoldersAddNothing) {
  test::TempDir dir;
  // Other users must be able to enter here, or locked would not be the only folder refused.
  fs::permissions(dir.path(), fs::perms(0755));
  test::writeFile(dir / "card/open.jpg", "a");
  test::writeFile(dir / "card/locked/secret.jpg", "b");
  fs::permissions(dir / "card", fs::perms(0755));
  fs::permissions(dir / "card/locked", fs::perms::none);
  auto result = asUnprivilegedUser([&] {
    std::vector<std::string> list;
    collectRelativePaths(dir / "card", "", list);
    std::string out;
    for (const auto& rel : list) out += rel + ";";
    out += std::to_string(countRegularFiles(dir / "card")) + ";";
    out += std::to_string(countRegularFiles(dir / "card/locked"));
    return out;
  });
  if (!result) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(*result, "open.jpg;1;0");
}
