/*
 * Turns SVG path text into a list of absolute move, line, quad and close elements, and scales such
 * a list. Scanner cuts the text into command and number tokens; parsePathData pulls them one at a
 * time and tracks the current point, the subpath's start and the command in force. The scanner
 * gives the same empty result at the end of the text and at a number it cannot read, and the
 * parser stops on either with the elements built so far.
 */
#include "path_data.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/text.hpp"

namespace vessik::app {
namespace {

// "\r\n" needs its own entry because the pair forms a single grapheme cluster.
bool isSeparator(std::string_view c) {
  return c == " " || c == "," || c == "\n" || c == "\v" || c == "\f" || c == "\r" || c == "\r\n" ||
         c == "\u0085" || c == "\u2028" || c == "\u2029";
}

// Whether a character begins with a letter of any script (general category L).
bool startsWithLetter(std::string_view c) {
  // Reads the first byte unchecked, so the cluster must not be empty.
  const unsigned char first = static_cast<unsigned char>(c[0]);
  if (first < 0x80) return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
  int32_t i = 0;
  UChar32 code = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(c.data()), i, static_cast<int32_t>(c.size()), code);
  // U8_NEXT yields a negative code for malformed UTF-8, which then does not count as a letter.
  return code >= 0 && u_isalpha(code);
}

bool isDigit(std::string_view c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }

// Converts the whole text as the C locale does; nothing on leading whitespace, on any text left
// over, and on overflow.
std::optional<double> toNumber(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  // Created once and kept, so a process locale with a decimal comma cannot change how "1.5" is
  // read.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  char* end = nullptr;
  // strtod_l sets errno only on an error, so a value left from earlier would be mistaken for an
  // overflow.
  errno = 0;
  const double value = strtod_l(text.c_str(), &end, cLocale);
  // Turns away a lone "-" or ".", where nothing is converted.
  if (end != text.c_str() + text.size()) return std::nullopt;
  // ERANGE also reports underflow; those tiny results are kept and only overflow is refused.
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

struct Token {
  bool isCommand = false;
  char32_t letter = 0;  // the command as written
  bool lower = false;   // a lower-case (relative) letter
  char upper = 0;       // the ASCII upper case of the letter, or 0 for any other letter
  double number = 0;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : characters_(graphemeClusters(text)) {}

  // Without an exponent or a second point or sign, numbers may touch: "1.5.5-2" gives 1.5, 0.5 and
  // -2. In "1e5" the e becomes a command token.
  std::optional<Token> next() {
    while (index_ < characters_.size() && isSeparator(characters_[index_])) ++index_;
    if (index_ >= characters_.size()) return std::nullopt;
    const std::string_view first = characters_[index_];
    if (startsWithLetter(first)) {
      ++index_;
      Token token;
      token.isCommand = true;
      // A letter with a combining mark is a longer cluster, so it keeps upper at 0 and matches no
      // command.
      if (first.size() == 1) {
        const char c = first[0];
        token.lower = c >= 'a' && c <= 'z';
        token.upper = token.lower ? static_cast<char>(c - 'a' + 'A') : c;
      }
      return token;
    }
    // The first character is taken unchecked, which lets a sign through; toNumber decides whether
    // the whole is a number.
    std::string text(first);
    bool point = first == ".";
    ++index_;
    while (index_ < characters_.size()) {
      const std::string_view c = characters_[index_];
      if (isDigit(c)) {
        text += c;
      } else if (c == "." && !point) {
        point = true;
        text += c;
      } else {
        break;
      }
      ++index_;
    }
    const auto value = toNumber(text);
    if (!value) return std::nullopt;
    Token token;
    token.number = *value;
    return token;
  }

 private:
  std::vector<std::string_view> characters_;
  std::size_t index_ = 0;
};

}  // namespace

PathData parsePathData(std::string_view text) {
  PathData path;
  auto& out = path.elements;
  Scanner scanner(text);
  double curX = 0, curY = 0, startX = 0, startY = 0;
  char command = 'M';
  bool relative = false;
  // The one token of lookahead. A number waiting here belongs to a repeated command and becomes
  // its first argument.
  std::optional<Token> current = scanner.next();

  // One argument: the pending number, else the next token; nothing at a command or the end.
  auto argument = [&]() -> std::optional<double> {
    if (current && !current->isCommand) {
      const double v = current->number;
      current.reset();
      return v;
    }
    // The command stays pending and is not consumed, so the segment being read counts as
    // incomplete.
    if (current) return std::nullopt;
    current = scanner.next();
    if (current && !current->isCommand) {
      const double v = current->number;
      current.reset();
      return v;
    }
    return std::nullopt;
  };

  while (current) {
    if (current->isCommand) {
      const Token letter = *current;
      current.reset();
      // Closing takes no arguments and returns the current point to the subpath's start, from
      // where a following relative command is measured.
      if (letter.upper == 'Z') {
        out.push_back({PathElement::Kind::close});
        curX = startX;
        curY = startY;
        command = 'Z';
        relative = letter.lower;
        current = scanner.next();
        continue;
      }
      command = letter.upper;  // 0 for letters outside ASCII: they stop below
      relative = letter.lower;
    }
    // Fixed before any argument is read, so a relative curve measures its control point and its
    // end from the same point. After "M10 10", "q5 5 10 0" gives control (15, 15) and end (20,
    // 10).
    const double ox = relative ? curX : 0, oy = relative ? curY : 0;
    switch (command) {
      case 'M': {
        const auto x = argument();
        if (!x) return path;
        const auto y = argument();
        if (!y) return path;
        curX = startX = *x + ox;
        curY = startY = *y + oy;
        // "m10 10 5 0" gives a move to (10, 10), then a line to (15, 10).
        out.push_back({PathElement::Kind::move, curX, curY});
        command = 'L';  // further pairs draw lines, relative if the move was
        break;
      }
      case 'L': {
        const auto x = argument();
        if (!x) return path;
        const auto y = argument();
        if (!y) return path;
        curX = *x + ox;
        curY = *y + oy;
        out.push_back({PathElement::Kind::line, curX, curY});
        break;
      }
      // Only x changes; the element still carries the full end point, with y from the current
      // point.
      case 'H': {
        const auto x = argument();
        if (!x) return path;
        curX = *x + ox;
        out.push_back({PathElement::Kind::line, curX, curY});
        break;
      }
      case 'V': {
        const auto y = argument();
        if (!y) return path;
        curY = *y + oy;
        out.push_back({PathElement::Kind::line, curX, curY});
        break;
      }
      // All four numbers are read before the current point moves, so a curve cut short leaves
      // nothing behind.
      case 'Q': {
        const auto x1 = argument();
        if (!x1) return path;
        const auto y1 = argument();
        if (!y1) return path;
        const auto x = argument();
        if (!x) return path;
        const auto y = argument();
        if (!y) return path;
        curX = *x + ox;
        curY = *y + oy;
        out.push_back({PathElement::Kind::quad, curX, curY, *x1 + ox, *y1 + oy});
        break;
      }
      default:
        return path;  // any other command, or a number repeating a close
    }
    // A number here repeats the command in force; a letter replaces it.
    if (!current) current = scanner.next();
  }
  return path;
}

// From a 24 × 24 box to 48 × 12 the factors are 2 and 0.5, so (10, 10) becomes (20, 5). Both box
// sides must be non-zero, since they are divisors. The input path is left unchanged.
PathData scaledPathData(const PathData& path, double boxWidth, double boxHeight, double width,
                        double height) {
  const double sx = width / boxWidth, sy = height / boxHeight;
  PathData scaled = path;
  for (auto& e : scaled.elements) {
    e.x *= sx;
    e.y *= sy;
    e.cx *= sx;
    e.cy *= sy;
  }
  return scaled;
}

}  // namespace vessik::app
