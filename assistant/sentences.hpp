#pragma once
// How the word checks find the sentences of a model's answer.

#include <string>
#include <string_view>
#include <vector>

namespace vessik::agent {

/// The sentences of text: every run of white space after ".", "!" or "?" becomes one line feed
/// (the mark stays; any Unicode white space counts, a no-break space too), then the text is split
/// at every line feed, so a line break inside a sentence also ends it. Empty pieces are dropped;
/// the pieces keep any other white space. Never fails.
std::vector<std::string> sentencesOf(std::string_view text);

}  // namespace vessik::agent
