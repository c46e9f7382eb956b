#pragma once
// Outlines as SVG path data in a design box: the tokenizer and parser for the subset the drawings
// use (move, line, horizontal, vertical, quadratic curve, close; absolute and relative; implicit
// repeats), and the pure scale from the box to a frame. No Qt: the fuzz target builds it alone.

#include <string_view>
#include <vector>

namespace vessik::app {

struct PathElement {
  enum class Kind { move, line, quad, close };
  Kind kind = Kind::move;
  double x = 0, y = 0;    // end point (move, line, quad)
  double cx = 0, cy = 0;  // control point (quad)
  bool operator==(const PathElement&) const = default;
};

struct PathData {
  std::vector<PathElement> elements;
  bool operator==(const PathData&) const = default;
};

// Parses path data (UTF-8). Never fails: it stops at the first token it cannot use and keeps
// what it built before; a segment whose arguments are incomplete is left out. Characters are
// grapheme clusters, numbers are read as the C locale reads them (a leading "+" allowed, no
// exponent, no leading whitespace), and a number too large for a double ends the parse.
PathData parsePathData(std::string_view text);

// The path stretched from a box of boxWidth × boxHeight to a frame of width × height: a pure
// scale of each axis, without translation.
PathData scaledPathData(const PathData& path, double boxWidth, double boxHeight, double width,
                        double height);

}  // namespace vessik::app
