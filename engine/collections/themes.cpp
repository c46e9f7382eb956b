/*
 * Judges a note by its image labels: bestTheme picks the one theme with the highest summed score,
 * and isDocument tests separately for pictures of paper. Both split label names into lower-case
 * words with labelWords and look these up in fixed word lists. The lists and the word index are
 * built on first use and then only read. The order of the theme table matters, because the index
 * stores positions in it and an equal total goes to the earlier theme.
 */
#include "engine/collections/themes.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>

#include "engine/core/text.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::Collections {

namespace {

constexpr double documentFewestScore = 0.45;
constexpr double peopleMostScore = 0.5;

// Each word's theme, by index into themes(); a word stands in one theme only.
const std::map<std::string, std::size_t, std::less<>>& themeOfWord() {
  static const auto table = [] {
    std::map<std::string, std::size_t, std::less<>> out;
    const auto& list = themes();
    for (std::size_t i = 0; i < list.size(); ++i) {
      // emplace leaves an existing entry alone, so a word listed under two themes would count for
      // the earlier one only.
      for (const auto& word : list[i].words) out.emplace(word, i);
    }
    return out;
  }();
  return table;
}

bool isPeopleLabel(std::string_view name) {
  // Compares the whole label name as it stands, unlike the document test, which looks at single
  // words: "adult_portrait" is not a people label.
  return name == "people" || name == "adult" || name == "child";
}

}  // namespace

const std::vector<Theme>& themes() {
  // Words must be lower-case and consist of letters alone, since labelWords yields nothing else.
  // The match is exact, so a plural needs its own entry, as with "ride" and "rides".
  static const std::vector<Theme> table{
      {"parks",
       "Theme parks & rides",
       {"amusement", "rollercoaster", "coaster", "carousel", "ferris", "ride", "rides"}},
      {"events",
       "Events & celebrations",
       {"celebration", "costume", "gown", "bouquet", "wedding", "party", "decoration",
        "candlestick", "flower", "balloon", "cake", "dress", "ceremony", "stage"}},
      {"food", "Food & drink", {"food",   "drink", "coffee",     "beverage",  "meal",
                                "dish",   "cup",   "restaurant", "cafe",      "dessert",
                                "bread",  "baked", "fruit",      "breakfast", "lunch",
                                "dinner", "wine",  "beer",       "cocktail",  "plate"}},
      {"sports",
       "Sports",
       {"sport",     "sports",   "bicycle",  "cycling",   "skateboard", "skateboarding", "surfing",
        "surfboard", "ski",      "skiing",   "snowboard", "running",    "ball",          "athlete",
        "athletics", "climbing", "gym",      "tennis",    "soccer",     "basketball",    "wetsuit",
        "swimming",  "swimwear", "marathon", "triathlon", "race",       "racing"}},
      {"outdoors", "Outdoors", {"mountain", "hill",    "hiking", "trail",   "forest",
                                "tree",     "sky",     "cliff",  "canyon",  "landscape",
                                "grass",    "field",   "snow",   "desert",  "rock",
                                "valley",   "outdoor", "sunset", "sunrise", "cloud"}},
      {"water",
       "Water",
       {"beach", "sea", "ocean", "lake", "river", "water", "waterfall", "shore", "wave", "pool",
        "coast", "boat"}},
      {"city",
       "City & streets",
       {"city", "street", "building", "architecture", "road", "car", "vehicle", "urban", "sidewalk",
        "skyscraper", "traffic", "bridge", "train", "bus", "shop", "store"}},
      {"animals",
       "Animals",
       {"animal", "dog", "cat", "bird", "horse", "pet", "wildlife", "cow", "sheep", "fish",
        "insect"}},
  };
  return table;
}

const std::set<std::string>& documentWords() {
  static const std::set<std::string> words{"document",    "printed", "receipt", "paper",
                                           "handwriting", "menu",    "poster",  "book"};
  return words;
}

std::vector<std::string> labelWords(std::string_view labelName) {
  const std::string lower = lowercased(labelName);
  std::vector<std::string> words;
  std::string word;
  const auto* s = reinterpret_cast<const uint8_t*>(lower.data());
  const auto length = static_cast<int32_t>(lower.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    // U8_NEXT moves i past one code point. An ill-formed sequence gives a negative c, which ends
    // the current word just as a digit or underscore does: "Hot_dog2go" becomes "hot", "dog" and
    // "go".
    U8_NEXT(s, i, length, c);
    if (c >= 0 && u_isalpha(c)) {
      word.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string may hold anything, so it is emptied explicitly before the next word
      // starts.
      word.clear();
    }
  }
  // A word that reaches the end of the name has no separator after it to close it.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::optional<ThemeScore> bestTheme(const FileNote& note) {
  const auto& list = themes();
  const auto& wordTheme = themeOfWord();
  std::vector<double> totals(list.size(), 0.0);
  for (const auto& label : note.labels) {
    // Hits are noted per label first, so several words of one theme add the score once:
    // "food_plate" at 0.6 adds 0.6 to food, not 1.2. A label can still serve two themes, as
    // "beach_party" does for water and events.
    std::vector<bool> hit(list.size(), false);
    for (const auto& word : labelWords(label.name)) {
      auto it = wordTheme.find(word);
      if (it != wordTheme.end()) hit[it->second] = true;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (hit[i]) totals[i] += label.score;
    }
  }
  std::optional<std::size_t> best;
  double bestTotal = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The strict comparison settles ties by table order: with 0.7 for both food and water, food
    // stays.
    if (totals[i] > 0 && totals[i] > bestTotal) {
      best = i;
      bestTotal = totals[i];
    }
  }
  if (!best) return std::nullopt;
  return ThemeScore{list[*best].id, bestTotal};
}

bool isDocument(const FileNote& note) {
  // Each is the highest single label score, not a sum, so many weak labels do not add up to a
  // document. A note without labels stays at 0 and fails.
  double documentScore = 0;
  double peopleScore = 0;
  for (const auto& label : note.labels) {
    if (isPeopleLabel(label.name)) peopleScore = std::max(peopleScore, label.score);
    const auto words = labelWords(label.name);
    const bool documentLabel = std::any_of(words.begin(), words.end(), [](const std::string& w) {
      return documentWords().count(w) > 0;
    });
    if (documentLabel) documentScore = std::max(documentScore, label.score);
  }
  // The limits differ at the edge: a "receipt" at 0.45 beside an "adult" at 0.49 is a document,
  // but with the "adult" at 0.5 it is not.
  return documentScore >= documentFewestScore && peopleScore < peopleMostScore;
}

}  // namespace vessik::Collections
