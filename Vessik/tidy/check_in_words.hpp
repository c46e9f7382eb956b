#pragma once
// What the check-in screens say about a folder: the reading card's phase line, the scan's findings
// (tiles, camera rows, what is left alone and why, files without a date) and the folded summary's
// lines. Plain functions of the engine's values, in the current locale and time zone.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik::app {

/// The reading card's line: the phase's name and the count ("312 files", "312 of 1,204").
struct PhaseLine {
  std::string name;
  std::string count;
  bool determinate = false;  // the total is known
  bool operator==(const PhaseLine&) const = default;
};
PhaseLine phaseLine(const TidyProgress& progress);

/// One stat tile or finding row.
struct Finding {
  std::string symbol;  // the row's symbol name; empty for a tile
  std::string title;   // a tile's value
  std::string detail;  // a tile's caption; may be empty
  std::string count;   // empty for a tile
  bool operator==(const Finding&) const = default;
};

/// Everything the findings show, in order.
struct Findings {
  std::vector<Finding> tiles;      // two or three
  std::vector<Finding> cameras;    // at most six
  std::vector<Finding> skipped;    // one per reason with entries, in the reasons' order
  std::optional<Finding> undated;  // when files have no capture date
  bool operator==(const Findings&) const = default;
};
Findings findings(const TidyScan& scan);

/// "2024", "2021 to 2024" (plain integers, the current zone's Gregorian years); none without
/// dates.
std::optional<std::string> yearSpan(const TidyScan& scan);
/// "Mar 2024", "Mar 2024 to Jun 2025" (the current locale's abbreviated month and year); none
/// without dates.
std::optional<std::string> dateSpan(const TidyScan& scan);
/// "1 camera", "0 cameras", "3 cameras".
std::string cameraCount(const TidyScan& scan);
/// The folded summary's count line: "1,204 files · 18.3 GB".
std::string countLine(const TidyScan& scan);

/// The volume line from what is known: name, format and free space (" free"), joined by " · ";
/// empty when nothing is known.
std::string volumeLine(const std::optional<std::string>& name,
                       const std::optional<std::string>& format,
                       std::optional<std::int64_t> freeBytes);

}  // namespace vessik::app
