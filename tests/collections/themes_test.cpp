/*
 * Checks how the labels of a note are turned into a theme and into a document decision. Labels are
 * split into lower-case words, the words are looked up in a fixed theme table, and the scores are
 * added up per theme. The order of that table matters, since it settles ties. The document
 * decision works apart from the themes, with its own words and limits.
 */
#include "engine/collections/themes.hpp"

#include <gtest/gtest.h>

#include "collections/note_fixtures.hpp"

using namespace vessik;
using namespace vessik::Collections;
using Label = FileNote::Label;

namespace {
// The note is otherwise the same for all cases, so a differing result can come from the labels
// alone.
FileNote withLabels(std::vector<Label> labels) {
  return test::labelled(test::photoNote("a.jpg"), std::move(labels));
}
}  // namespace

TEST(Themes, TableShape) {
  const auto& list = themes();
  std::vector<std::string> ids;
  std::vector<std::size_t> sizes;
  std::set<std::string> allWords;
  std::size_t wordCount = 0;
  for (const auto& theme : list) {
    ids.push_back(theme.id);
    sizes.push_back(theme.words.size());
    allWords.insert(theme.words.begin(), theme.words.end());
    wordCount += theme.words.size();
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"parks", "events", "food", "sports", "outdoors", "water",
                                           "city", "animals"}));
  EXPECT_EQ(sizes, (std::vector<std::size_t>{7, 14, 20, 27, 20, 12, 16, 11}));
  // The set drops repeats, so the sizes agree only if no word is listed twice, within a theme or
  // across two. A word in two themes would let one label score for both.
  EXPECT_EQ(allWords.size(), wordCount);  // a word stands in one theme only
  EXPECT_EQ(documentWords().size(), 8u);
}

TEST(Themes, LabelWordsSplitAtNonLetters) {
  EXPECT_EQ(labelWords("Ferris_Wheel"), (std::vector<std::string>{"ferris", "wheel"}));
  // A run of separators gives no empty words, and single letters are kept.
  EXPECT_EQ(labelWords("__a1b  "), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(labelWords("123_-").empty());
}

TEST(Themes, BestThemeTable) {
  struct Case {
    const char* name;
    std::vector<Label> labels;
    std::optional<ThemeScore> theme;
  };
  // Scores are summed before themes are compared: beach 0.2 and sea 0.25 make 0.45 for water and
  // beat dog, the highest single label at 0.4. "ride_rides" holds two words of parks but adds its
  // 0.4 once, not 0.8.
  const std::vector<Case> cases = {
      {"higher score wins", {{"ferris_wheel", 0.3}, {"beach", 0.2}}, ThemeScore{"parks", 0.3}},
      {"tie goes to the earlier theme",
       {{"beach", 0.2}, {"ferris_wheel", 0.2}},
       ThemeScore{"parks", 0.2}},
      {"a later theme must be strictly greater",
       {{"ocean", 0.3}, {"dog", 0.3}},
       ThemeScore{"water", 0.3}},
      {"scores of one theme add up",
       {{"beach", 0.2}, {"sea", 0.25}, {"dog", 0.4}},
       ThemeScore{"water", 0.45}},
      {"a label hitting two words counts once", {{"ride_rides", 0.4}}, ThemeScore{"parks", 0.4}},
      {"capital letters match after lower-casing", {{"Beach", 0.7}}, ThemeScore{"water", 0.7}},
      {"no labels", {}, std::nullopt},
      {"no matching words", {{"keyboard", 0.9}}, std::nullopt},
      {"part words do not match", {{"beaches", 0.9}}, std::nullopt},
      {"a zero score is no theme", {{"beach", 0.0}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto theme = bestTheme(withLabels(c.labels));
    // Stopping here on a mismatch keeps the reads of c.theme below from touching an empty
    // optional.
    ASSERT_EQ(theme.has_value(), c.theme.has_value()) << c.name;
    if (theme) {
      EXPECT_EQ(theme->id, c.theme->id) << c.name;
      EXPECT_DOUBLE_EQ(theme->score, c.theme->score) << c.name;
    }
  }
}

TEST(Themes, DocumentTable) {
  struct Case {
    const char* name;
    std::vector<Label> labels;
    bool document;
  };
  // The paper limit includes 0.45 itself, and a people, adult or child label at 0.5 or more rules
  // a document out even when paper scores higher, as with 0.9 against 0.7. Case is treated
  // differently on the two sides: "Paper" still counts as paper, while "People" does not block.
  const std::vector<Case> cases = {
      {"paper at 0.45, people at 0.49", {{"paper", 0.45}, {"people", 0.49}}, true},
      {"people at 0.5", {{"paper", 0.45}, {"people", 0.5}}, false},
      {"adult at 0.7", {{"paper", 0.9}, {"adult", 0.7}}, false},
      {"child at 0.5", {{"paper", 0.9}, {"child", 0.5}}, false},
      {"paper at 0.449", {{"paper", 0.449}}, false},
      {"capital People is not a people label", {{"paper", 0.8}, {"People", 0.9}}, true},
      {"Paper counts after lower-casing", {{"Paper", 0.8}}, true},
      {"the best document label counts", {{"menu", 0.2}, {"printed_page", 0.6}}, true},
      {"no labels", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isDocument(withLabels(c.labels)), c.document) << c.name;
  }
}
