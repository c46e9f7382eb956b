// The library-notes queue's status line, its notification and its sentences.
#include "Vessik/runwords/notes_words.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace vessik::app;
using NotesPhase = NotesState::Phase;

namespace {

// Takes both arguments by value and moves them into the returned entry, so a table row can build
// its job inline.
NotesQueueEntry entry(std::vector<std::string> labels, NotesState state) {
  return {std::move(labels), std::move(state)};
}

}  // namespace

// Only queued jobs count as waiting: the failed job ahead of the working one adds nothing to the
// line. A queued job is named only when nothing is working.
TEST(NotesStatusLine, ShowsTheWorkingJobAndCountsTheWaiting) {
  UErrorCode status = U_ZERO_ERROR;
  // The row that expects "1,234 of 5,000" depends on English digit grouping. The default locale is
  // process-wide, so the earlier one is kept here to be put back.
  const icu::Locale before = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  const struct {
    const char* name;
    std::vector<NotesQueueEntry> jobs;
    std::optional<std::string> line;
  } cases[] = {
      {"empty queue", {}, std::nullopt},
      {"one job not started", {entry({"A"}, NotesState::queued())}, "Library notes on A are next"},
      {"looking with one waiting",
       {entry({"A"}, NotesState::working(3, 10, NotesPhase::looking)),
        entry({"B"}, NotesState::queued())},
       "Writing library notes on A \u00B7 3 of 10 \u00B7 1 more waiting"},
      {"the working job is shown even when second",
       {entry({"Z"}, NotesState::failed("x")),
        entry({"A", "B", "C"}, NotesState::working(1, 4, NotesPhase::writing))},
       "Describing each day on A, B and C \u00B7 1 of 4"},
      {"grouped counts",
       {entry({"A"}, NotesState::working(1234, 5000, NotesPhase::looking)),
        entry({"B"}, NotesState::queued()), entry({"C"}, NotesState::queued())},
       "Writing library notes on A \u00B7 1,234 of 5,000 \u00B7 2 more waiting"},
      {"a finished job shows nothing", {entry({"A"}, NotesState::finished({}))}, std::nullopt},
  };
  // EXPECT_EQ lets the loop run on after a mismatch, so the locale is still restored below.
  for (const auto& c : cases) EXPECT_EQ(notesStatusLine(c.jobs), c.line) << c.name;
  // Without this, later tests in the same process would run under en_US.
  icu::Locale::setDefault(before, status);
}

// One object is changed between the checks, so the 204 files carry through while only the drives
// and days vary. Zero takes the plural, "0 days".
TEST(NotesReadyBody, DrivesFilesAndDays) {
  NotesDone done;
  done.drives = {"A", "B"};
  done.files = 204;
  done.shoots = 1;
  EXPECT_EQ(notesReadyBody(done), "Saved on A and B: 204 files in 1 day.");
  done.drives = {"A"};
  done.shoots = 0;
  EXPECT_EQ(notesReadyBody(done), "Saved on A: 204 files in 0 days.");
  done.shoots = 3;
  EXPECT_EQ(notesReadyBody(done), "Saved on A: 204 files in 3 days.");
}

TEST(NotesSentences, FailuresAndTheRejectionLog) {
  EXPECT_EQ(notesUnpluggedSentence("Photos A"),
            "Photos A isn't plugged in. Plug it back in and run the notes again; what's done is "
            "saved.");
  // The reason is closed with a full stop only if it lacks one: this one gains it, while the next
  // already ends in one and isn't given a second.
  EXPECT_EQ(notesWriteFailure("A", "No space left on device"),
            "I couldn't write the notes on A: No space left on device. What's done is saved.");
  EXPECT_EQ(notesWriteFailure("A", "The drive isn't there any more."),
            "I couldn't write the notes on A: The drive isn't there any more. What's done is "
            "saved.");
  // Reasons keep their order and are joined with "; ".
  EXPECT_EQ(notesRejectionLog("2024-05-03", {"names a place", "too long"}),
            "library notes (2024-05-03): names a place; too long");
}
