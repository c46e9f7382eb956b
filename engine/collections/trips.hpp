#pragma once
// Trips: stretches of shooting with no day-long pause, found in the capture dates of a folder's
// notes, each named by its place or file-name words and its dates.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dates.hpp"

namespace vessik {
struct FileNote;
}

namespace vessik::Collections {

struct Trip {
  std::string id;                  // "trip-" + first day as yyyy-MM-dd
  std::string name;                // "<words>, <range>" or the range alone
  std::string code;                // three characters
  std::vector<std::string> paths;  // plain string order

  bool operator==(const Trip&) const = default;
};

/// The folder's trips, newest first: runs of at least 10 dated notes (no screenshots, nothing
/// flagged "empty file") with at most 86400 seconds between neighbours; none when a single run
/// holds at least 0.8 of the dated notes. Undated notes whose file-name key is a run's label join
/// that trip. Dates are read in the current time zone. Never fails.
std::vector<Trip> trips(const std::vector<FileNote>& notes, Date reference);

/// The words of one run: its most common place when at least 0.15 of the run shares it, else up to
/// two phrases of the file names shared by at least 0.15 of the run, joined by " and "; none
/// otherwise.
std::optional<std::string> tripName(const std::vector<FileNote>& run);

/// The first two or three words of a file name, lower-cased and joined by spaces, when they hold
/// more than 4 letters ("Rome trip day 1 004.jpg" gives "rome trip day"); none for names of fewer
/// than two words ("IMG_1234.JPG").
std::optional<std::string> fileNameKey(std::string_view fileName);

}  // namespace vessik::Collections
