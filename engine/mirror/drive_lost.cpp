/*
 * Builds the errors for a missing drive by pairing an EngineError kind with a sentence that opens
 * with the drive's name; the mid-job sentences differ only in that name and the job word.
 */
#include "engine/mirror/drive_lost.hpp"

#include <string>

namespace vessik {

namespace {

/// The drive as the user knows it: its label, else its folder's name.
std::string nameOf(const Destination& drive) {
  if (!drive.label.empty()) return drive.label;
  // A path ending in a slash has an empty filename, so "/media/A/" is named by its whole path,
  // while "/media/A" gives "A".
  return drive.url.filename().empty() ? drive.url.string() : drive.url.filename().string();
}

std::string lostSentence(const Destination& drive, const char* job) {
  return nameOf(drive) + " went missing mid-" + job +
         ". Plug it back in and copy again; nothing was lost.";
}

}  // namespace

EngineError compareDriveMissing(const Destination& drive) {
  return EngineError::sourceMissing(drive.url.string())
      .withMessage(nameOf(drive) +
                   " isn't plugged in. Plug it back in and compare again; nothing was lost.");
}

EngineError mirrorDriveLost(const Destination& drive) {
  return EngineError::sourceMissing(drive.url.string()).withMessage(lostSentence(drive, "mirror"));
}

EngineError fillCopyLost(const Destination& to) {
  // This kind takes no path, so the sentence alone tells which drive went.
  return EngineError::noDestinations().withMessage(lostSentence(to, "copy"));
}

EngineError fillSourceLost(const Destination& from) {
  return EngineError::sourceMissing(from.url.string()).withMessage(lostSentence(from, "copy"));
}

}  // namespace vessik
