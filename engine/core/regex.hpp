#pragma once
// ICU regular expressions behind a small value type, so that engine headers need no ICU.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vessik {

class Regex {
 public:
  /// Compiles an ICU pattern; nothing when it does not compile. A compiled pattern is immutable
  /// and may be used from any number of threads at once.
  static std::optional<Regex> make(std::string_view pattern, bool ignoreCase = false);

  /// Whether the whole text matches (not merely a part of it).
  bool matchesWhole(std::string_view text) const;
  /// Whether the pattern matches somewhere in the text.
  bool found(std::string_view text) const;
  /// The text of capture group `group` in the first match; nothing when there is no match or the
  /// group took no part in it.
  std::optional<std::string> firstGroup(std::string_view text, int group = 1) const;
  /// The text of every non-overlapping match, left to right; empty when there is none or the
  /// work limit ran out.
  std::vector<std::string> allMatches(std::string_view text) const;
  /// The text with every non-overlapping match replaced by replacement, in which "$1" stands for
  /// capture group 1 (ICU's replacement syntax); the text unchanged when the work limit ran out or
  /// the replacement is malformed.
  std::string replaceAll(std::string_view text, std::string_view replacement) const;

  /// Every match gives up after a fixed amount of work (a few million steps of the engine,
  /// tens of milliseconds) and then counts as no match: text from outside must not be able to
  /// make a pattern with lazy or nested repeats run for seconds.
  static constexpr int workLimit = 500;

 private:
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled);
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace vessik
