#pragma once
// Themes and documents from a note's image labels: the theme table that groups footage into
// collections such as food or water, and the test that keeps pictures of paper apart.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {
struct FileNote;
}

namespace vessik::Collections {

struct Theme {
  std::string id;               // the theme collection's id ("food")
  std::string title;            // the theme collection's name ("Food & drink")
  std::set<std::string> words;  // label words, lower case
};

/// The eight themes in their fixed order (the order settles ties). Built once, shared read-only.
const std::vector<Theme>& themes();
/// The words of document labels ("document", "paper", ...).
const std::set<std::string>& documentWords();

/// A label name's words: lower-cased and split at every character that is not a letter.
std::vector<std::string> labelWords(std::string_view labelName);

struct ThemeScore {
  std::string id;    // the theme's id
  double score = 0;  // the summed scores of the note's labels that hit the theme
  bool operator==(const ThemeScore&) const = default;
};

/// The note's theme: the first in table order whose summed label score is above 0 and above every
/// earlier theme's; none when no label hits a theme with a positive total.
std::optional<ThemeScore> bestTheme(const FileNote& note);

/// A document label scoring at least 0.45 and no people label ("people", "adult", "child",
/// case-sensitive) scoring 0.5 or more.
bool isDocument(const FileNote& note);

}  // namespace vessik::Collections
