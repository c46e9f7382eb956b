/*
 * Builds the title and advice shown when copies were lost or when source files could not be read.
 * lostCopyWords separates drives that refused a file from drives that simply went missing, names
 * both in the title, and takes its advice from a refusal if there is one. unreadableSourceWords
 * looks at the failed files alone and yields nothing unless one of them has a source error.
 * Nothing is kept between calls, and the phone flag changes only the wording.
 */
#include "Vessik/runwords/trouble_words.hpp"

#include <algorithm>
#include <filesystem>

#include "Vessik/runwords/run_view.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

namespace {

// Ends a sentence its callers begin, such as "Plug it back in and ", hence the lower-case start.
std::string againText(bool phone) {
  return phone ? "import again. Nothing on your iPhone changed."
               : "copy again. The card is untouched.";
}

}  // namespace

std::string refusalTitle(const std::string& label, const CopyRefusal& refusal) {
  if (refusal.cause == "full") return label + " is full.";
  if (refusal.cause == "notWritable") return label + " is not writable.";
  return label + " wouldn't take a file.";
}

std::pair<std::string, std::string> lostCopyWords(const RunState& state,
                                                  const NotSafeReason::DriveLost& lost,
                                                  bool phone) {
  std::vector<std::string> gone;
  for (int copy : lost.copies) {
    const bool refused = std::any_of(lost.refused.begin(), lost.refused.end(),
                                     [copy](const CopyRefusal& r) { return r.copy == copy; });
    // A refused copy gets its own sentence below, so it is left out here: with A and B lost and B
    // refused as full, the title reads "B is full. A went missing mid-run."
    if (!refused) gone.push_back(copyLabel(state, copy));
  }
  const std::string goneTitle = gone.empty() ? "" : listPhrase(gone) + " went missing mid-run.";
  if (lost.refused.empty()) return {goneTitle, "Plug it back in and " + againText(phone)};

  std::string title;
  for (const CopyRefusal& refusal : lost.refused) {
    if (!title.empty()) title += " ";
    title += refusalTitle(copyLabel(state, refusal.copy), refusal);
  }
  if (!goneTitle.empty()) title += " " + goneTitle;

  // Several refusals share one piece of advice, chosen by the first, though the title names each
  // of them.
  const CopyRefusal& first = lost.refused.front();
  std::string detail;
  if (first.cause == "full") {
    detail = "Free up space on it or pick another drive, then " + againText(phone);
  } else if (first.cause == "notWritable") {
    detail = "Check it isn't locked or read-only, or pick another drive, then " + againText(phone);
  } else {
    detail = "It said \u201c" + first.error + "\u201d. Check the drive, then " + againText(phone);
  }
  return {title, detail};
}

std::optional<std::pair<std::string, std::string>> unreadableSourceWords(
    const std::vector<FailedFile>& files, bool phone) {
  std::vector<std::string> unread;
  for (const FailedFile& file : files) {
    if (!file.sourceError) continue;
    // A path that failed more than once counts once, so three distinct files read as the first
    // name "and 2 more".
    if (std::find(unread.begin(), unread.end(), file.sourcePath) == unread.end())
      unread.push_back(file.sourcePath);
  }
  if (unread.empty()) return std::nullopt;
  std::string name = std::filesystem::path(unread.front()).filename().string();
  if (unread.size() > 1) name += " and " + std::to_string(unread.size() - 1) + " more";
  const std::string from = phone ? "your iPhone" : "the card";
  const std::string which = unread.size() == 1 ? "It isn't" : "They aren't";
  return std::make_pair(name + " could not be read from " + from + ".",
                        which + " on any copy. " +
                            (phone ? "Check your iPhone, then import again."
                                   : "Keep the card, try it in another reader, then copy again."));
}

}  // namespace vessik::app
