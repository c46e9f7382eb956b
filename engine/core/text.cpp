/*
 * Checks, normalises, case-maps, splits, orders and trims UTF-8 text, turning to ICU where plain
 * byte work is not enough. Case mapping, cluster splitting and ordering look for pure ASCII first
 * and then answer from the bytes; other text goes through ICU's UTF-16 strings or a UText laid
 * over the original bytes. Normalising, cutting and replacing ask isValidUtf8 before they rely on
 * the text. Functions that return views point into the caller's text, which must outlive them.
 * Where ICU reports a failure, the caller gets a simpler answer and no error.
 */
#include "engine/core/text.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace vessik {

bool isValidUtf8(std::string_view text) {
  // Eight bytes at a time while they are plain ASCII, as names and paths nearly always are: every
  // file the system writes checks each of its texts.
  std::size_t ascii = 0;
  for (; ascii + 8 <= text.size(); ascii += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, text.data() + ascii, 8);
    // The mask picks the top bit of each of the eight bytes, which ASCII never sets, so the test
    // works in either byte order. The block that fails it, or a tail of up to seven bytes, is left
    // to the decoder below.
    if ((eight & 0x8080808080808080ULL) != 0) break;
  }
  text.remove_prefix(ascii);  // at a character's start: an ASCII byte is a whole character
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // Moves i past one sequence and makes c negative when that sequence is ill-formed.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || !isValidUtf8(text)) return std::string(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  if (n->isNormalized(u, status) && U_SUCCESS(status)) return std::string(text);
  // ICU functions do nothing when handed a failed status, so a failure of isNormalized is cleared
  // before normalising is tried.
  status = U_ZERO_ERROR;
  icu::UnicodeString out = n->normalize(u, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string utf8;
  out.toUTF8String(utf8);
  return utf8;
}

namespace {
bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}
}  // namespace

std::string lowercased(std::string_view text) {
  // ASCII maps the same under the root rules; skip ICU on the common path of file names.
  if (isAscii(text)) return asciiLower(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string uppercased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  // Full mapping can change the length ("ß" becomes "SS"), so the result cannot be written over
  // the input as in the ASCII branch.
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Bytes from 0x80 up are outside A to Z and pass through, so multi-byte sequences stay whole.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::size_t graphemeCount(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator code points are counted instead: "e" followed by U+0301 then gives 2, not
  // 1.
  if (U_FAILURE(status)) return static_cast<std::size_t>(u.countChar32());
  it->setText(u);
  std::size_t count = 0;
  // The iterator starts at boundary 0 and next() gives the end of each cluster, so boundaries and
  // clusters are equal in number; empty text gives 0.
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
  return count;
}

std::vector<std::string_view> graphemeClusters(std::string_view text) {
  std::vector<std::string_view> clusters;
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    // Among ASCII characters only CR LF joins into one cluster.
    for (std::size_t i = 0; i < text.size(); ++i) {
      // "a\r\nb" gives "a", "\r\n" and "b": the extra step of i below keeps the LF from being
      // added a second time.
      const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      clusters.push_back(text.substr(i, crlf ? 2 : 1));
      if (crlf) ++i;
    }
    return clusters;
  }
  UErrorCode status = U_ZERO_ERROR;
  // One iterator per thread: making one costs far more than splitting a short text.
  thread_local std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Reads the UTF-8 in place, so the iterator's positions are byte offsets that substr can use
  // directly.
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status) || !iterator) {
    utext_close(utext);
    for (std::size_t i = 0; i < text.size(); ++i) clusters.push_back(text.substr(i, 1));
    return clusters;
  }
  iterator->setText(utext, status);
  int32_t start = iterator->first();
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
       start = end, end = iterator->next()) {
    clusters.push_back(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  // The iterator keeps a pointer to the text: detach it before the text goes.
  iterator->setText(icu::UnicodeString());
  utext_close(utext);
  return clusters;
}

std::size_t wholeCharacterPrefix(std::string_view text, std::size_t maxBytes) {
  // Past this return text[maxBytes] exists, which the step back below depends on.
  if (text.size() <= maxBytes) return text.size();
  // Whole code points first: never cut before a continuation byte.
  std::size_t points = maxBytes;
  while (points > 0 && (static_cast<unsigned char>(text[points]) & 0xC0) == 0x80) --points;
  // For "aé" (61 C3 A9) and maxBytes 2, byte 2 is a continuation byte, so points has moved back to
  // 1.
  if (!isValidUtf8(text)) return points;

  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::size_t best = 0;
  if (U_SUCCESS(status)) {
    it->setText(utext, status);
    // Native indexes of a UTF-8 UText are byte offsets.
    for (int32_t p = it->next(); U_SUCCESS(status) && p != icu::BreakIterator::DONE &&
                                 static_cast<std::size_t>(p) <= maxBytes;
         p = it->next()) {
      best = static_cast<std::size_t>(p);
    }
  }
  // The iterator reads through utext, so it goes before utext is closed.
  it.reset();
  utext_close(utext);
  if (U_FAILURE(status)) return points;
  // best stays 0 when the first cluster is too long: "e" with U+0301 takes 3 bytes, so maxBytes 2
  // falls back to points, which is 1 and keeps the bare "e".
  return best > 0 ? best : points;
}

bool plainLess(std::string_view a, std::string_view b) {
  // UTF-8 byte order equals code-point order; only non-ASCII text needs composing first.
  auto ascii = [](std::string_view s) {
    for (unsigned char c : s) {
      if (c >= 0x80) return false;
    }
    return true;
  };
  // ASCII text is its own NFC form, so the bytes are compared without making copies.
  if (ascii(a) && ascii(b)) return a < b;
  return nfc(a) < nfc(b);
}

std::string_view trimBlanks(std::string_view text) {
  // Tab and the space separators (general category Zs); line breaks are not blanks.
  auto blankAt = [&](std::size_t i, bool fromEnd, std::size_t& width) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    auto at = static_cast<int32_t>(i);
    UChar32 c;
    if (fromEnd) {
      U8_PREV(s, 0, at, c);
      width = i - static_cast<std::size_t>(at);
    } else {
      U8_NEXT(s, at, length, c);
      width = static_cast<std::size_t>(at) - i;
    }
    // An ill-formed sequence gives a negative c and so ends the trimming. width is set before the
    // answer, ready for the caller to step by.
    return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR);
  };
  std::size_t begin = 0, end = text.size(), width = 0;
  while (begin < end && blankAt(begin, false, width)) begin += width;
  while (end > begin && blankAt(end, true, width)) end -= width;
  return text.substr(begin, end - begin);
}

std::string_view trimWhitespace(std::string_view text) {
  auto trims = [](UChar32 c) {
    // U+2028 and U+2029 have general categories of their own, so the space separator test does not
    // cover them and they are named.
    return c == '\t' || (c >= 0x0a && c <= 0x0d) || c == 0x85 ||
           (c >= 0 && (u_charType(c) == U_SPACE_SEPARATOR || c == 0x2028 || c == 0x2029));
  };
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (!trims(c)) break;  // invalid sequences (c < 0) are never trimmed
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    // begin is the lower bound, so the backward scan cannot run into what the first loop trimmed.
    U8_PREV(s, begin, previous, c);
    if (!trims(c)) break;
    end = previous;
  }
  return text.substr(begin, end - begin);
}

std::string replacingInvalidUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // The conversion to UTF-16 puts U+FFFD in place of ill-formed input; converting back gives valid
  // UTF-8.
  icu::UnicodeString::fromUTF8(bytes).toUTF8String(out);
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr shortens the count to what is there, so a text shorter than prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test must come first: the unsigned subtraction would wrap for a longer suffix, and
  // substr throws for a start past the end.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace vessik
