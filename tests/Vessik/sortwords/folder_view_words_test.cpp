// What a sorted folder's view and its rows say from counts and states: the results line, the
// export, editor and share controls, the drive-away notice, and a row's buttons and files.

#include "Vessik/sortwords/folder_view_words.hpp"

#include <gtest/gtest.h>

namespace vessik::app {
namespace {

// Checks the words of a sorted folder's view as exact strings, calling free functions that take
// counts and flags and give back text, numbers or a small button state. No view or folder is set
// up, so each expectation depends on its arguments alone. The larger tests loop over tables of
// cases, and a new boundary is best added there as a row.
TEST(FolderViewWords, ResultsLineQuotesTheQueryAsTypedAndCountsInPlainDigits) {
  const std::string tail = ". Matches come from what Vessik saw in them and their names.";
  struct Case {
    std::string query;
    std::size_t matches;
    std::string line;
  };
  // An empty query gives no line even with 5 matches, while two spaces count as a query. Quotes
  // and newlines inside the query are kept unescaped, and 20000 gets no thousands separator.
  const std::vector<Case> cases = {
      {"", 5, ""},
      {"sky", 0, "Nothing matches \"sky\"."},
      {"sky", 1, "1 file matches \"sky\"" + tail},
      {"sky", 2, "2 files match \"sky\"" + tail},
      {"  ", 20000, "20000 files match \"  \"" + tail},
      {"a\"b\n", 3, "3 files match \"a\"b\n\"" + tail},
  };
  for (const Case& c : cases) EXPECT_EQ(resultsLine(c.query, c.matches), c.line) << c.query;
}

TEST(FolderViewWords, ExportAndEditorLabelsCountTheCheckedFiles) {
  // A count of zero is left out of the label instead of being shown as 0.
  EXPECT_EQ(exportLabel(0), "Export…");
  EXPECT_EQ(exportLabel(1), "Export 1…");
  EXPECT_EQ(exportLabel(12000), "Export 12000…");
  EXPECT_EQ(finalCutLabel(0), "Open in Final Cut");
  EXPECT_EQ(finalCutLabel(3), "Open 3 in Final Cut");
}

TEST(FolderViewWords, ShareButtonFollowsTheClip) {
  const std::string before =
      "A 6-second video of this folder's hub for a story. Nothing in the folder is read for it.";
  const std::string after = "Share the clip, or save it or a picture of it to a folder.";
  EXPECT_EQ(shareButtonState(false, false), (ShareButtonState{"Make a share clip", true, before}));
  // While the clip is being made the button is disabled and its title changes, but the explanation
  // stays the one from before.
  EXPECT_EQ(shareButtonState(false, true), (ShareButtonState{"Making the clip…", false, before}));
  EXPECT_EQ(shareButtonState(true, false), (ShareButtonState{"Share clip", true, after}));
}

TEST(FolderViewWords, UnpluggedLineJoinsTheDrives) {
  EXPECT_EQ(unpluggedLine({"Card"}), "Card isn't plugged in.");
  EXPECT_EQ(unpluggedLine({"Card", "Backup"}), "Card and Backup isn't plugged in.");
  // Commas separate all but the last two names, which are joined by "and" with no comma before it.
  EXPECT_EQ(unpluggedLine({"A", "B", "C"}), "A, B and C isn't plugged in.");
}

TEST(FolderViewWords, ARowCollapsesFromThirteenFilesAndNeverWhileSearching) {
  struct Case {
    std::size_t visible;
    bool expanded;
    bool searching;
    std::size_t shown;
    bool showAll;
    std::string showAllTitle;
  };
  // While searching the row counts as expanded.
  const std::vector<Case> cases = {
      {1, false, false, 1, false, "Show all 1"},
      {12, false, false, 12, false, "Show all 12"},
      {13, false, false, 12, true, "Show all 13"},
      {13, true, false, 13, true, "Show fewer"},
      {20000, false, false, 12, true, "Show all 20000"},
      {20000, true, true, 20000, false, "Show fewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible);
    // The number shown depends on the expanded flag and the button on the searching flag, which is
    // why a searching case has to set both.
    EXPECT_EQ(shownFileCount(c.visible, c.expanded), c.shown);
    EXPECT_EQ(rowHasShowAll(c.visible, c.searching), c.showAll);
    EXPECT_EQ(rowShowAllTitle(c.visible, c.expanded), c.showAllTitle);
  }
}

TEST(FolderViewWords, RowSelectTitleAndCountLine) {
  EXPECT_EQ(rowSelectTitle(4, false), "Select all 4");
  EXPECT_EQ(rowSelectTitle(4, true), "Clear these");
  // Without dates the line is the count alone, with no separator in front.
  EXPECT_EQ(rowCountLine(std::nullopt, "2 clips · 0:20"), "2 clips · 0:20");
  EXPECT_EQ(rowCountLine(std::string("Mar 12–16"), "3 photos"), "Mar 12–16 · 3 photos");
}

}  // namespace
}  // namespace vessik::app
