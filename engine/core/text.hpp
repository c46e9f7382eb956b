#pragma once
// Text helpers over ICU: Unicode normalisation, case mapping, grapheme counts, UTF-8 checks, and
// the engine's plain string order (NFC, then code-point order).

#include <string>
#include <string_view>
#include <vector>

namespace vessik {

bool isValidUtf8(std::string_view text);
/// Canonical composition (NFC). Invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view text);
/// Locale-independent (root) full case mapping.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
/// ASCII-only lower case, for extensions and machine keys.
std::string asciiLower(std::string_view text);
/// Number of grapheme clusters ("characters").
std::size_t graphemeCount(std::string_view text);
/// The text split into grapheme clusters ("characters"), as views into it: a CR LF pair is one.
/// Invalid UTF-8 bytes stand alone.
std::vector<std::string_view> graphemeClusters(std::string_view text);
/// The longest start of text, at most maxBytes long, that ends between two whole characters
/// (grapheme clusters): its length in bytes. Never inside a UTF-8 sequence; when not even the
/// first character fits, the longest start of whole code points. Invalid UTF-8 is cut before a
/// lead byte.
std::size_t wholeCharacterPrefix(std::string_view text, std::size_t maxBytes);
/// Plain string order: NFC forms compared by Unicode scalar value (byte order of UTF-8).
bool plainLess(std::string_view a, std::string_view b);

/// Trims tab and the Unicode space separators (U+0020, U+00A0, U+2000...) from both ends; line
/// breaks stay.
std::string_view trimBlanks(std::string_view text);
/// Trims blanks and line breaks (U+000A to U+000D, U+0085, U+2028, U+2029) from both ends.
std::string_view trimWhitespace(std::string_view text);
/// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string replacingInvalidUtf8(std::string_view bytes);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

}  // namespace vessik
