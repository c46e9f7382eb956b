/*
 * Builds small folder trees in temporary directories and checks the counts FolderLook::of takes
 * from them, then the sentence summary() forms from such counts. The summary cases fill in a
 * FolderLook by hand, so thresholds and large numbers are reached without creating thousands of
 * files. The month keys are tested on their own first, since they decide which folders can
 * overlap.
 */
#include "engine/tidy/folder_look.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "support/test_support.hpp"

using namespace vessik;
namespace fs = std::filesystem;

namespace {

void files(const fs::path& folder, int count, const std::string& stem = "f") {
  for (int i = 0; i < count; ++i)
    test::writeFile(folder / (stem + std::to_string(i) + ".jpg"), "x");
}

/// English digits and grouping for the sentence, whatever the test's locale.
class EnglishLocale {
 public:
  // ICU's default locale belongs to the whole process, so the earlier one is kept here and put
  // back by the destructor; otherwise later tests would format in en_US.
  EnglishLocale() : before_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  ~EnglishLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  icu::Locale before_;
};

}  // namespace

TEST(FolderLook, MonthKeys) {
  // The key drops the month's leading zero, so "2021-03" and "2021-3" meet. Text may follow the
  // month, but not a third digit: "2021-031" has no key.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"2021-03", "2021-3"},     {"2021-3", "2021-3"},       {"2021-03 Paris", "2021-3"},
      {"2021-03-14", "2021-3"},  {"2021-12x", "2021-12"},    {"2021-13", std::nullopt},
      {"2021-00", std::nullopt}, {"2021-031", std::nullopt}, {"21-03", std::nullopt},
      {"2021_03", std::nullopt}, {"2021-", std::nullopt},    {"Trip 2021-03", std::nullopt},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(folderMonthKey(name), key) << name;
}

TEST(FolderLook, CountsFilesFoldersAndLooseOnes) {
  test::TempDir dir;
  files(dir.path(), 3);
  files(dir / "a" / "b", 2);
  test::writeFile(dir / "Old.photoslibrary" / "db" / "x.db", "x");  // one file, not visited
  test::writeFile(dir / ".hidden" / "y.jpg", "x");                  // nothing of it counts
  test::writeFile(dir / ".DS_Store", "x");
  fs::create_symlink(dir / "a", dir / "link");  // a link is a file, never followed
  const FolderLook look = FolderLook::of(dir.path());
  EXPECT_EQ(look.files, 3 + 2 + 1 + 1);
  EXPECT_EQ(look.folders, 2);
  // The three photos, the library and the link lie at the top; the two files in a/b do not.
  EXPECT_EQ(look.loose, 3 + 1 + 1);
  EXPECT_EQ(look.overlapping, 0);
  EXPECT_EQ(look.url, dir.path());
}

TEST(FolderLook, OverlappingMonthFolders) {
  test::TempDir dir;
  fs::create_directories(dir / "2021" / "2021-03");
  fs::create_directories(dir / "2021" / "2021-03" / "2021-03-14");
  fs::create_directories(dir / "2021" / "2021-03" / "2021-03-15");
  fs::create_directories(dir / "trips" / "2021-3 Rome");
  fs::create_directories(dir / "copy" / "2021-03");  // the same name counts once
  fs::create_directories(dir / "2022-01");
  fs::create_directories(dir / "2021-13");
  // Four different names share the key 2021-3: "2021-03", "2021-03-14", "2021-03-15" and "2021-3
  // Rome". "2022-01" is alone in its month and "2021-13" has no key.
  EXPECT_EQ(FolderLook::of(dir.path()).overlapping, 4);

  test::TempDir same;
  fs::create_directories(same / "x" / "2021-03");
  fs::create_directories(same / "y" / "2021-03");
  EXPECT_EQ(FolderLook::of(same.path()).overlapping, 0);
}

TEST(FolderLook, Summary) {
  EnglishLocale english;
  struct Case {
    int files, loose, overlapping;
    std::optional<std::string> summary;
  };
  // Loose files are mentioned from 20 up, and only when they make up a tenth of all files: 20 of
  // 200 does, 20 of 201 falls just short.
  const Case cases[] = {
      {19, 19, 0, std::nullopt},
      {200, 20, 0, "20 files sit loose at the top."},
      {201, 20, 0, std::nullopt},
      {3000, 1250, 4, "1,250 files sit loose at the top, and 4 month folders overlap."},
      {0, 0, 2, "2 month folders overlap."},
  };
  for (const Case& c : cases) {
    FolderLook look;
    look.files = c.files;
    look.loose = c.loose;
    look.overlapping = c.overlapping;
    EXPECT_EQ(look.summary(), c.summary) << c.files << " " << c.loose;
  }
}

TEST(FolderLook, AnUnreadableFolderCountsNothing) {
  test::TempDir dir;
  const FolderLook missing = FolderLook::of(dir / "missing");
  EXPECT_EQ(missing, (FolderLook{dir / "missing", 0, 0, 0, 0}));
  EXPECT_EQ(missing.summary(), std::nullopt);
  test::writeFile(dir / "file.jpg", "x");
  EXPECT_EQ(FolderLook::of(dir / "file.jpg").files, 0);
}

TEST(FolderLook, StopsOncePastTheCap) {
  test::TempDir dir;
  for (int f = 0; f < 5; ++f) files(dir / ("d" + std::to_string(f)), 5);
  const FolderLook look = FolderLook::of(dir.path(), 10);
  // The tree holds 30 items, 5 folders and 25 files. The sum is checked because the order of the
  // walk decides how the 11 split.
  EXPECT_EQ(look.files + look.folders, 11);
  EXPECT_EQ(FolderLook::of(dir.path()).files, 25);
}
