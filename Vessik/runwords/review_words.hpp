#pragma once
// The words of the after-run review: a flag's title, the saved list and its file name.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/dates.hpp"
#include "engine/notes/review_check.hpp"

namespace vessik::app {

/// "Empty file" (detail exactly "0 bytes"), "Can't be read on the copy" (detail
/// ReviewCheck::unreadableDetail), "Empty on the card, so not copied", "Only 0.8 s long", "Black
/// all the way through", "Out of focus", "Same shot as IMG_0001.JPG".
std::string reviewFlagTitle(ReviewFlag::Reason reason, const std::string& detail);

/// What the saved list is made from.
struct ReviewListFacts {
  std::string cameraName;
  std::optional<std::string> source;  // the phone's name, else the card's volume name
  std::string when;                   // the date and time, as the user reads them
  std::vector<std::string> copies;    // the copies' labels
  int checked = 0;                    // new files the checks looked at
  std::vector<ReviewFlag> flags;
};

/// The list as plain text, lines ending in a line feed: heading, camera and source, copies,
/// the counts, the promise, then two lines per flag.
std::string reviewListText(const ReviewListFacts& facts);

/// "Worth a look - <camera> - <yyyy-MM-dd in UTC>.txt"; a "/" in the camera's name becomes "-"
/// so the name stays one file name.
std::string reviewListFileName(const std::string& cameraName, Date today);

/// The trace's line while the checks run, the short-clip limit in the current locale's digits.
std::string reviewStartSentence();

}  // namespace vessik::app
