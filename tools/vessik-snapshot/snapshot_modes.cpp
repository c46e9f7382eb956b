// vessik-snapshot's text modes: parsing path data, re-encoding a look, and motion values.
#include "snapshot_modes.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Vessik/foundation/vessik_look.hpp"
#include "engine/core/json.hpp"
#include "look/motion_timeline.hpp"
#include "look/path_data.hpp"

namespace vessik::app::snapshot {
namespace {

void modesPrint(const std::string& line) { std::printf("%s\n", line.c_str()); }

// The shortest text that reads back as the same double; zero is "0".
std::string shortest(double value) {
  // Negative zero also compares equal to 0, so it is caught here; to_chars would write it as "-0".
  if (value == 0) return "0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars adds no terminating zero, so the end of the text comes from the pointer it returns.
  return std::string(buffer, result.ptr);
}

// At most four decimals, no trailing zeros, never "-0".
std::string fourDecimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  std::string text = buffer;
  // Only text with a point is trimmed, which leaves "inf" and "nan" alone. 1.5 goes from "1.5000"
  // to "1.5", and 2 from "2.0000" through "2." to "2".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -0.00001 prints as "-0.0000" and is trimmed to "-0", hence this last
  // step.
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

// Coordinates are printed in their shortest exact form, so the output reads back to the same
// doubles; printMotion rounds instead.
int printParsedPath(const std::string& text, std::optional<std::pair<double, double>> frame) {
  PathData path = parsePathData(text);
  if (frame) path = scaledPathData(path, 120, 160, frame->first, frame->second);
  for (const PathElement& e : path.elements) {
    switch (e.kind) {
      case PathElement::Kind::move:
        modesPrint("M " + shortest(e.x) + " " + shortest(e.y));
        break;
      case PathElement::Kind::line:
        modesPrint("L " + shortest(e.x) + " " + shortest(e.y));
        break;
      case PathElement::Kind::quad:
        modesPrint("Q " + shortest(e.cx) + " " + shortest(e.cy) + " " + shortest(e.x) + " " +
                   shortest(e.y));
        break;
      case PathElement::Kind::close:
        modesPrint("Z");
        break;
    }
  }
  return 0;
}

int printLook(const std::string& text) {
  try {
    // The look is decoded and dumped in full before anything is printed, so a failure yields only
    // the error line.
    const VessikLook look = vessikLookFromJson(json::parse(text));
    modesPrint(toJson(look).dump());
    return 0;
  } catch (const std::exception& error) {
    modesPrint(std::string("error: ") + error.what());
    return 1;
  }
}

bool printMotion(const std::string& name, double seconds) {
  const Timeline* timeline = motionTimeline(name);
  if (!timeline) return false;
  for (const auto& [field, value] : timeline->valuesAt(seconds)) {
    modesPrint(field + "=" + fourDecimals(value));
  }
  return true;
}

}  // namespace vessik::app::snapshot
