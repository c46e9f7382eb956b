/*
 * Builds the library-notes sentences from job states and results passed in, and keeps nothing
 * between calls. The status line first picks one job to show, then counts the queued ones, then
 * words the shown job by its state. The other functions each fill one fixed sentence.
 */
#include "Vessik/runwords/notes_words.hpp"

#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/locale_text.hpp"

namespace vessik::app {

std::optional<std::string> notesStatusLine(const std::vector<NotesQueueEntry>& jobs) {
  if (jobs.empty()) return std::nullopt;
  const NotesQueueEntry* shown = &jobs.front();
  // The first working job replaces the front one, wherever it stands in the queue.
  for (const auto& job : jobs)
    if (job.state.kind == NotesState::Kind::working) {
      shown = &job;
      break;
    }
  const std::string drives = listPhrase(shown->labels);
  int waiting = 0;
  for (const auto& job : jobs)
    if (job.state.kind == NotesState::Kind::queued) ++waiting;
  // Used by the working line only. There the shown job isn't queued, so the count holds other
  // jobs; beside a queued shown job it would count that job too.
  const std::string suffix =
      waiting > 0 ? " \u00B7 " + std::to_string(waiting) + " more waiting" : std::string();

  const NotesState& state = shown->state;
  switch (state.kind) {
    case NotesState::Kind::queued:
      return "Library notes on " + drives + " are next";
    case NotesState::Kind::working: {
      const std::string head = state.phase == NotesState::Phase::looking
                                   ? "Writing library notes on "
                                   : "Describing each day on ";
      return head + drives + " \u00B7 " + groupedInteger(state.done) + " of " +
             groupedInteger(state.total) + suffix;
    }
    // A finished, failed or idle job at the front gives no line when none is working, even if
    // queued jobs stand behind it.
    default:
      return std::nullopt;
  }
}

std::string notesReadyBody(const NotesDone& done) {
  const std::string days = done.shoots == 1 ? "1 day" : std::to_string(done.shoots) + " days";
  return "Saved on " + listPhrase(done.drives) + ": " + groupedInteger(done.files) + " files in " +
         days + ".";
}

std::string notesUnpluggedSentence(const std::string& label) {
  return label +
         " isn't plugged in. Plug it back in and run the notes again; what's done is saved.";
}

std::string notesWriteFailure(const std::string& label, std::string description) {
  // The sentence goes on after the description, so it needs one full stop: "disk full" becomes
  // "disk full." and "disk full." stays as it is.
  if (description.empty() || description.back() != '.') description += '.';
  return "I couldn't write the notes on " + label + ": " + description + " What's done is saved.";
}

std::string notesRejectionLog(const std::string& day, const std::vector<std::string>& reasons) {
  std::string line = "library notes (" + day + "): ";
  for (std::size_t i = 0; i < reasons.size(); ++i) line += (i ? "; " : "") + reasons[i];
  return line;
}

}  // namespace vessik::app
