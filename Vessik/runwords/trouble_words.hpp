#pragma once
// The words for the two troubles a run names by their cause: copies given up (a drive gone, or a
// drive that refused a file: full, not writable, or in the file system's own words), and files
// the card or phone could not deliver.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/runwords/run_state.hpp"

namespace vessik::app {

/// The lost copies' title and the way forward: "Drive B is full." / "Free up space on it or pick
/// another drive, then copy again. The card is untouched."; gone drives "went missing mid-run".
/// A phone's run says "import again" and that nothing on the iPhone changed.
std::pair<std::string, std::string> lostCopyWords(const RunState& state,
                                                  const NotSafeReason::DriveLost& lost, bool phone);

/// What a drive that refused a file is, by the refusal's cause: "B is full.", "B is not
/// writable.", or "B wouldn't take a file.".
std::string refusalTitle(const std::string& label, const CopyRefusal& refusal);

/// When a failed file could not be read from the source at all: "IMG_0002.JPG could not be read
/// from the card." with what to do; nullopt when every failure is a copy's.
std::optional<std::pair<std::string, std::string>> unreadableSourceWords(
    const std::vector<FailedFile>& files, bool phone);

}  // namespace vessik::app
