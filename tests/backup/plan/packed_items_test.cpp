/*
 * Checks that items put into a packed list come back equal to what was added, whichever way they
 * are read. The prepared helper derives an item's fields from its source file, and some cases then
 * set fields apart from the file. All cases go into one list, which is read by index, field by
 * field, over items already filled, and by iteration. The last part lends a place in a copy of the
 * list and checks that the original does not change with it.
 */
#include "engine/backup/plan/packed_items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/plan/plan_fixtures.hpp"
#include "engine/backup/camera/file_names.hpp"

using namespace vessik;
using namespace vessik::test::plan;

namespace {

// An item as preparing makes it from a listed file.
BackupItem prepared(SourceFile file, DateSource source = DateSource::fileModified,
                    std::optional<std::string> place = std::nullopt) {
  BackupItem item;
  item.rel = file.rel;
  item.size = file.size;
  item.date = file.captureDate.value_or(file.fileDate);
  // The date source is the caller's word and does not follow from the dates, so a case with a
  // capture date has to pass embedded itself.
  item.dateSource = source;
  FileNameParts parts = splitFileName(file.name);
  item.stem = parts.stem;
  item.ext = parts.ext;
  item.groupKey = file.group ? *file.group : derivedGroupKey(file.rel, item.stem);
  // A place passed in wins over the file's own.
  item.place = place ? place : file.place;
  // Moved last, because the lines above still read the file.
  item.file = std::move(file);
  return item;
}

}  // namespace

TEST(PackedItems, GiveBackEveryFieldOfEachItemAsItWasAdded) {
  const Date may = day(2024, 5, 3, 10);
  // The name has 244 characters and the whole path 554, so a length kept in one byte would hold
  // the first but not the second.
  const std::string longName = std::string(240, 'L') + ".JPG";
  const std::string deep = "DCIM/" + std::string(300, 'f') + "/sub/" + longName;
  struct Case {
    const char* name;
    BackupItem item;
  };
  std::vector<Case> cases = {
      {"a card's photo", prepared(SourceFile("DCIM/100CANON/IMG_0001.JPG", {}, 4096, {}, may))},
      {"no folder", prepared(SourceFile("IMG_0002.JPG", {}, 1, {}, may))},
      {"no extension", prepared(SourceFile("DCIM/README", {}, 7, {}, may))},
      {"a dot ends the name", prepared(SourceFile("DCIM/odd.", {}, 7, {}, may))},
      {"a hidden name", prepared(SourceFile("DCIM/.hidden", {}, 7, {}, may))},
      {"long names, deep", prepared(SourceFile(deep, {}, 1 << 30, {}, may))},
      {"non-ASCII, upper case",
       prepared(SourceFile("DCIM/Été/ÇA_ÉTÉ 001.HEIC", {}, 12, may, may), DateSource::embedded)},
      {"an empty sub-folder", prepared(SourceFile("DCIM//IMG_0003.JPG", {}, 3, {}, may))},
      {"the source's name, group, fingerprint and place",
       prepared(SourceFile("phone/0001", std::string("IMG_0004.MOV"), 99, may, may,
                           std::string("fp-1"), std::string("live-1"), std::string("Lisbon")),
                DateSource::embedded)},
      {"a place found on the file", prepared(SourceFile("A/B.JPG", {}, 5, {}, may), {}, "Porto")},
      {"a place other than the source's",
       prepared(SourceFile("A/C.JPG", {}, 5, {}, may, {}, {}, std::string("Faro")), {}, "Porto")},
      {"a source place the item lacks",
       [&] {
         // The file keeps Faro while the item has no place, so the lack of one must survive
         // packing and not be filled in from the file.
         BackupItem item = prepared(SourceFile("A/D.JPG", {}, 5, {}, may, {}, {}, "Faro"));
         item.place.reset();
         return item;
       }()},
      {"fields set apart from the file",
       [&] {
         // As a test or another caller may hold them: nothing is derived that was not so.
         BackupItem item = prepared(SourceFile("x/IMG_9.JPG", {}, 10, {}, may));
         // The path, the size (11 against 10), the stem, the extension and the key no longer
         // follow from the file, so rebuilding one of them from it would fail the comparison.
         item.rel = "y/other.JPG";
         item.size = 11;
         item.stem = "";
         item.ext = "";
         item.groupKey = "key";
         return item;
       }()},
      {"an empty name",
       [&] {
         BackupItem item;
         item.file.fileDate = may;
         return item;
       }()},
  };
  PackedItems packed;
  // All cases share one list, so a field read from a neighbour's position shows up as a mismatch.
  for (const Case& c : cases) packed.push_back(c.item);
  ASSERT_EQ(packed.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const BackupItem& item = cases[i].item;
    EXPECT_EQ(packed[i], item);
    EXPECT_EQ(packed.relAt(i), item.rel);
    EXPECT_EQ(packed.sizeAt(i), item.size);
    EXPECT_EQ(packed.dateAt(i), item.date);
    EXPECT_EQ(packed.dateSourceAt(i), item.dateSource);
    EXPECT_EQ(packed.stemAt(i), item.stem);
    EXPECT_EQ(packed.extAt(i), item.ext);
    EXPECT_EQ(packed.groupKeyAt(i), item.groupKey);
    // placeAt gives a null pointer for an item without a place, hence the change to an optional
    // before comparing.
    const std::string* place = packed.placeAt(i);
    EXPECT_EQ(place ? std::optional(*place) : std::nullopt, item.place);
  }
  // Made over an item that held another, each field is the item's own: nothing of the one before
  // is left (a fingerprint, a group, a place, a longer text).
  for (std::size_t before = 0; before < cases.size(); ++before) {
    // Runs all ordered pairs, since a long text left under a short one and a short one under a
    // long one can fail in different ways.
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(cases[i].name) + " over " + cases[before].name);
      BackupItem over = cases[before].item;
      // assign fills an existing item in place, so it has to clear the optional fields that the
      // packed item lacks.
      packed.assign(i, over);
      EXPECT_EQ(over, cases[i].item);
      SourceFile overFile = cases[before].item.file;
      // The source file alone is held to the same rule, again starting from one that is already
      // filled.
      packed.fileAt(i, overFile);
      EXPECT_EQ(overFile, cases[i].item.file);
    }
  }
  std::vector<BackupItem> walked(packed.begin(), packed.end());
  ASSERT_EQ(walked.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(walked[i], cases[i].item) << i;

  // Lent a place, an item keeps its source file's own (none).
  PackedItems copy = packed;
  EXPECT_EQ(copy, packed);
  // Item 9 is the case "a place found on the file", whose place is Porto, and item 0 borrows it. A
  // case inserted before it would shift this number.
  copy.lendPlace(0, 9);
  BackupItem lent = cases[0].item;
  lent.place = "Porto";
  EXPECT_EQ(copy[0], lent);
  // The loan belongs to the copy alone, so the two lists, equal before it, now differ.
  EXPECT_FALSE(copy == packed);
}
