/*
 * Builds the errors a tidy throws, each holding a case, two byte counts and a finished sentence.
 * The named factories are the way in, since the constructor is private; it has messageOf write the
 * sentence, which in turn uses fileByteCount for the sizes. Only notEnoughSpace carries real
 * counts, the other cases pass zeros.
 */
#include "engine/tidy/tidy_error.hpp"

#include <fmt/format.h>

namespace vessik {

namespace {

std::string messageOf(TidyError::Case kind, std::int64_t needed, std::int64_t free) {
  switch (kind) {
    case TidyError::Case::notEnoughSpace:
      return "Not enough room: " + fileByteCount(needed) + " needed, " + fileByteCount(free) +
             " free.";
    case TidyError::Case::sourceMissing:
      return "The folder isn't there. Is the drive plugged in?";
    case TidyError::Case::cameraCard:
      return "That's a camera card. Vessik never changes a card, so it can only copy from it.";
    case TidyError::Case::nothingToUndo:
      return "There's nothing to undo here.";
    case TidyError::Case::stopped:
      return "Stopped.";
    case TidyError::Case::otherDrive:
      return "Another drive is at this folder now, not the one Vessik looked at, so Vessik stopped "
             "before changing it. Choose the folder again for a new plan.";
  }
  return {};
}

}  // namespace

// The sentence is built once here and stored, so what() can stay noexcept and return a pointer
// that lives as long as the error.
TidyError::TidyError(Case kind, std::int64_t needed, std::int64_t free)
    : case_(kind), needed_(needed), free_(free), message_(messageOf(kind, needed, free)) {}

TidyError TidyError::notEnoughSpace(std::int64_t needed, std::int64_t free) {
  return TidyError(Case::notEnoughSpace, needed, free);
}
TidyError TidyError::sourceMissing() { return TidyError(Case::sourceMissing, 0, 0); }
TidyError TidyError::cameraCard() { return TidyError(Case::cameraCard, 0, 0); }
TidyError TidyError::nothingToUndo() { return TidyError(Case::nothingToUndo, 0, 0); }
TidyError TidyError::stopped() { return TidyError(Case::stopped, 0, 0); }
TidyError TidyError::otherDrive() { return TidyError(Case::otherDrive, 0, 0); }

std::string TidyError::code() const {
  switch (case_) {
    case Case::notEnoughSpace:
      return "notEnoughSpace";
    case Case::sourceMissing:
      return "sourceMissing";
    case Case::cameraCard:
      return "cameraCard";
    case Case::nothingToUndo:
      return "nothingToUndo";
    case Case::stopped:
      return "stopped";
    case Case::otherDrive:
      return "otherDrive";
  }
  return {};
}

std::string fileByteCount(std::int64_t bytes) {
  if (bytes == 0) return "Zero KB";
  // Below 1000 either way the count is exact, so 999 gives "999 bytes" and 1 gives "1 byte".
  if (bytes > -1000 && bytes < 1000) {
    return fmt::format("{} {}", bytes, bytes == 1 ? "byte" : "bytes");
  }
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000.0;
  int unit = 0;
  // The limit is 999.95 because one decimal place would round it up to 1000.0: 999,960,000 bytes
  // becomes 0.99996 GB and reads "1 GB", not "1000 MB". The bound on unit keeps the index inside
  // units.
  while ((value >= 999.95 || value <= -999.95) && unit < 5) {
    value /= 1000.0;
    ++unit;
  }
  // Kilobytes whole, megabytes to one place, larger units to two; trailing zeros dropped.
  int places = unit == 0 ? 0 : unit == 1 ? 1 : 2;
  std::string text = fmt::format("{:.{}f}", value, places);
  // Zeros go only after a decimal point; without this test "120" KB would turn into "12". "2.50"
  // becomes "2.5" and "2.00" becomes "2".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text + " " + units[unit];
}

}  // namespace vessik
