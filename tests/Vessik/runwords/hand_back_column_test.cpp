// The Hand back column's rules: stamp and ticket, layout, the footer's buttons, menus and lines,
// the landed folders, the worth-a-look list and the library-notes panel.
#include "Vessik/runwords/hand_back_column.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace vessik;
using namespace vessik::app;

namespace {

// Switches ICU's default locale for the lifetime of one object. That default is shared by the
// whole process, so the destructor puts the earlier one back; otherwise number formats in later
// tests would depend on which test ran before. It needs a named variable, because an unnamed
// temporary would restore the locale at the end of its own statement.
class InLocale {
 public:
  // The earlier locale is saved in the initializer list, which runs before the body replaces the
  // default.
  explicit InLocale(const char* name) : before_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  ~InLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  icu::Locale before_;
};

// Gives each verdict two verified copies, even the not-safe one. A test that needs none has to
// clear the list itself.
RunSummary handBackSummaryWith(RunVerdict verdict) {
  RunSummary summary;
  summary.verdict = std::move(verdict);
  summary.verifiedCopies = {1, 2};
  return summary;
}

const RunVerdict clear = RunVerdict::clearCard(2);
const RunVerdict partial = RunVerdict::partial(1, 2);
const RunVerdict notSafe = RunVerdict::notSafe(NotSafeReason::cardChanged());

HandBackFooterFacts facts(const RunVerdict& verdict, bool phone, bool ejected,
                          bool hasCard = true) {
  HandBackFooterFacts f;
  f.summary = handBackSummaryWith(verdict);
  f.phone = phone;
  f.ejected = ejected;
  // A phone run never has a card here, whatever the caller passes, so the default of true only
  // matters for card runs.
  f.hasCard = hasCard && !phone;
  return f;
}

// "title/style/default/action" per button, joined by " | ".
std::string describe(const std::vector<HandBackButton>& buttons) {
  std::string out;
  for (const auto& b : buttons) {
    if (!out.empty()) out += " | ";
    // The symbol comes last and only when there is one. "Eject card/primary/default/eject/eject"
    // therefore ends in the action and then the symbol, which happen to share a word.
    out += b.title + "/" + b.style + (b.isDefault ? "/default/" : "/-/") + b.action +
           (b.symbol.empty() ? "" : "/" + b.symbol);
  }
  return out;
}

// Keeps the titles alone, in menu order. An empty menu gives an empty string, which the menu tests
// use to say that nothing is offered.
std::string titles(const std::vector<FooterMenuItem>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " | ") + item.title;
  return out;
}

}  // namespace

TEST(HandBackStamp, ByVerdictAndSource) {
  // Only the clear verdicts carry their number of copies. partial(1, 2) also holds numbers, yet
  // its stamp has 0, and the source of the files changes the name but not the count.
  EXPECT_EQ(handBackStamp(clear, false), (HandBackStamp{"clearCard", 2}));
  EXPECT_EQ(handBackStamp(clear, true), (HandBackStamp{"clearPhone", 2}));
  EXPECT_EQ(handBackStamp(partial, false), (HandBackStamp{"partial", 0}));
  EXPECT_EQ(handBackStamp(partial, true), (HandBackStamp{"partialPhone", 0}));
  EXPECT_EQ(handBackStamp(notSafe, false), (HandBackStamp{"notSafe", 0}));
  EXPECT_EQ(handBackStamp(notSafe, true), (HandBackStamp{"notSafePhone", 0}));
}

TEST(HandBackTicket, RowsCountTheRunAndItsGaps) {
  InLocale english("en_US");
  RunSummary summary = handBackSummaryWith(clear);
  summary.bytes = 1'500'000'000;
  summary.failed = {{"DCIM/A.MP4", 1}};
  summary.cardUntouched = true;
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // Without gaps or skipped links there are just these four rows. Mismatches is the number of
  // failed files, here one.
  EXPECT_EQ(
      ticketRows(summary, false),
      (Rows{{"Copies", "2"}, {"Size", "1.5 GB"}, {"Mismatches", "1"}, {"Card", "untouched"}}));
  summary.cardUntouched = false;
  summary.clipGaps = {{42, 42, 4}};
  auto rows = ticketRows(summary, true);
  // Stops the test if a row is missing, because the lines below index into the vector and would
  // read past its end.
  ASSERT_EQ(rows.size(), 5u);
  // The fourth row is labelled by the source, so a phone run says iPhone where a card run says
  // Card.
  EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"iPhone", "changed"}));
  EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"Gap", "0042"}));
  // Only the first gap is spelled out and the others are counted: three gaps give "0042 to 0050
  // +2". A gap that starts and ends at the same number is written once, as "0042" above.
  summary.clipGaps = {{42, 50, 4}, {60, 61, 4}, {70, 70, 4}};
  EXPECT_EQ(ticketRows(summary, false)[4],
            (std::pair<std::string, std::string>{"Gaps", "0042 to 0050 +2"}));
  // This row counts the skipped links rather than naming them, and it comes after the gap row,
  // which keeps its place at index 4.
  summary.linksOutside = {"DCIM/100CANON/KEY.JPG", "DCIM/101CANON"};
  rows = ticketRows(summary, false);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"Links skipped", "2"}));
}

TEST(HandBackLayout, WideOnlyForAClearRunWithRoom) {
  // The width limit is inclusive: 560 is wide and 559.5 is not. The remaining lines use 900, so
  // that lack of room can't be the reason, and change one other argument each.
  EXPECT_TRUE(wideHandBack(Stage::done, true, true, false, 560));
  EXPECT_FALSE(wideHandBack(Stage::done, true, true, false, 559.5));
  EXPECT_FALSE(wideHandBack(Stage::done, true, true, true, 900));    // ejected
  EXPECT_FALSE(wideHandBack(Stage::done, true, false, false, 900));  // partial
  EXPECT_FALSE(wideHandBack(Stage::done, false, true, false, 900));
  EXPECT_FALSE(wideHandBack(Stage::carry, true, true, false, 900));
}

TEST(HandBackBlocked, BackToPlanUnlessTheCardWasPulledOrNothingIsLeft) {
  // Either flag is enough to offer the way back, even without a problem to report. A removed card
  // refuses it although the first flag is set, and with both flags false there is nothing to go
  // back for.
  EXPECT_TRUE(offersBackToPlan(RunProblem{"notEnoughSpace", "No room."}, true, false));
  EXPECT_TRUE(offersBackToPlan(std::nullopt, false, true));
  EXPECT_FALSE(offersBackToPlan(RunProblem{"cardRemoved", "Gone."}, true, false));
  EXPECT_FALSE(offersBackToPlan(RunProblem{"runFailed", "Broke."}, false, false));
  EXPECT_NE(handBackExplanation(true), handBackExplanation(false));
  EXPECT_EQ(escalationTone(agent::Escalation::Kind::driveLost), "bad");
  EXPECT_EQ(escalationTone(agent::Escalation::Kind::clipGap), "warn");
}

TEST(HandBackActions, PrimaryByRunVerdictAndEject) {
  // An empty string in the last column means no button at all. That is what a card run that isn't
  // safe gets once the card is gone or ejected, since copying again has to read from it. A partial
  // card run may still eject, but with a ghost button that isn't the default. When a clear phone
  // run is ejected it shows two buttons, and only the first is the default.
  const struct {
    const char* name;
    HandBackFooterFacts facts;
    const char* buttons;
  } cases[] = {
      {"card clear", facts(clear, false, false), "Eject card/primary/default/eject/eject"},
      {"card clear ejected", facts(clear, false, true),
       "Back to the Front Desk/primary/default/leaveRun"},
      {"card partial", facts(partial, false, false), "Eject card/ghost/-/eject"},
      {"card partial ejected", facts(partial, false, true),
       "Back to the Front Desk/primary/default/leaveRun"},
      {"card not safe", facts(notSafe, false, false), "Copy it again/primary/default/carryAgain"},
      {"card not safe, card gone", facts(notSafe, false, false, false), ""},
      {"card not safe ejected", facts(notSafe, false, true), ""},
      {"phone clear", facts(clear, true, false),
       "Show in the file manager/primary/default/openCopyFolder/folder"},
      {"phone clear ejected", facts(clear, true, true),
       "Show in the file manager/primary/default/openCopyFolder/folder | Back to the Front "
       "Desk/primary/-/leaveRun"},
      {"phone partial", facts(partial, true, false), "Import again/primary/default/carryAgain"},
      {"phone not safe ejected", facts(notSafe, true, true),
       "Back to the Front Desk/primary/default/leaveRun"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(primaryActions(c.facts)), c.buttons) << c.name;

  HandBackFooterFacts next = facts(clear, false, true);
  // A waiting next card takes the place of the way back to the desk, so an ejected run leads
  // straight into the next check-in.
  next.nextCard = "Sony card";
  EXPECT_EQ(describe(primaryActions(next)),
            "Back up Sony card\u2026/primary/default/checkInNextCard");
  // These facts hold no summary, so there is no verdict to choose a button by.
  HandBackFooterFacts none;
  EXPECT_TRUE(primaryActions(none).empty());
}

TEST(HandBackActions, MenusByCondition) {
  HandBackFooterFacts f = facts(clear, false, false);
  EXPECT_EQ(titles(shareMenu(f)), "");
  f.hasShareVideo = true;
  EXPECT_EQ(titles(shareMenu(f)), "Share run (6-second video)");
  f.hasTicketImages = true;
  f.shareVessikOffered = true;
  // The order of the menu is fixed: the ticket comes first although the video was switched on
  // before it.
  EXPECT_EQ(titles(shareMenu(f)),
            "Share ticket (picture) | Share run (6-second video) | Share Vessik");

  EXPECT_EQ(titles(moreMenu(f)), "Show in the file manager | Run again with another plan");
  // A catch-up in progress blocks another run but leaves the copies open to view, so just one of
  // the two entries goes away.
  f.catchingUp = true;
  EXPECT_FALSE(canRunAgain(f));
  EXPECT_EQ(titles(moreMenu(f)), "Show in the file manager");
  // Running again needs the source still attached, so a clear verdict doesn't help after an eject.
  // The next two lines leave the card in and show that the verdict matters too: not safe refuses,
  // partial allows.
  EXPECT_FALSE(canRunAgain(facts(clear, false, true)));
  EXPECT_FALSE(canRunAgain(facts(notSafe, false, false)));
  EXPECT_TRUE(canRunAgain(facts(partial, false, false)));
  // A clear phone run shows its copies as the primary action and never runs again.
  EXPECT_EQ(titles(moreMenu(facts(clear, true, false))), "");
  EXPECT_EQ(titles(moreMenu(facts(partial, true, false))), "Show in the file manager");
  HandBackFooterFacts unverified = facts(notSafe, false, false);
  // The entry for the file manager depends on verified copies. Without them, and with a verdict
  // that refuses another run, nothing is left in the menu.
  unverified.summary->verifiedCopies.clear();
  EXPECT_EQ(titles(moreMenu(unverified)), "");
}

TEST(HandBackActions, OnlyTheFirstSuggestionThenTheCameraNameOffer) {
  using agent::AgentTool;
  HandBackFooterFacts f = facts(partial, false, false);
  // The camera name is offered from the start, yet it has to wait: as long as there are notes, the
  // first one takes the line and the second, "Fill Red", isn't shown.
  f.cameraNameSuggestion = "Pocket 3";
  f.cameraModel = "FC3582";
  f.handBackNotes = {{AgentTool::turnOnAutopilot, "Turn on autopilot"},
                     {AgentTool::fillCopy, "Fill Red"}};
  auto line = suggestionLine(f);
  // The line is an optional, and reading through an empty one is undefined, so the test must stop
  // here if it is missing. The link has its own check for the same reason.
  ASSERT_TRUE(line);
  EXPECT_EQ(line->button.title, "Turn on autopilot");
  EXPECT_EQ(line->button.action, "turnOnAutopilot");
  ASSERT_TRUE(line->link);
  EXPECT_EQ(line->link->title, "Not now");
  EXPECT_EQ(line->link->action, "declineAutopilot");

  f.handBackNotes.clear();
  line = suggestionLine(f);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->button.title, "Call it Pocket 3");
  EXPECT_EQ(line->button.help, "Its files say FC3582. Files already copied keep their names.");
  EXPECT_TRUE(line->glows);
  // Without a model the help text falls back to the suggested name, so it says "Pocket 3" where it
  // said "FC3582".
  f.cameraModel.reset();
  EXPECT_EQ(suggestionLine(f)->button.help,
            "Its files say Pocket 3. Files already copied keep their names.");
  // An answer of either kind ends the offer, and with no notes left there is no line at all.
  f.cameraNameAnswered = true;
  EXPECT_FALSE(suggestionLine(f));
}

TEST(HandBackActions, SuggestionToolsAndTheCatchUpChoice) {
  using agent::AgentTool;
  // Several tools reuse an action that already exists: a retry is another carry, and filling a
  // copy starts the parity fill. Of these tools only the second copy brings a link for turning the
  // reminder off.
  const struct {
    AgentTool tool;
    const char* action;
    const char* link;
  } cases[] = {
      {AgentTool::retryFailed, "carryAgain", ""},
      {AgentTool::fillCopy, "startParityFill", ""},
      {AgentTool::checkGap, "revealCard", ""},
      {AgentTool::addSecondCopy, "secondCopyLater", "stopSecondCopyNudge"},
      {AgentTool::showInFinder, "openCopyFolder", ""},
  };
  for (const auto& c : cases) {
    HandBackFooterFacts f = facts(partial, false, false);
    f.handBackNotes = {{c.tool, "Do it"}};
    const auto line = suggestionLine(f);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->button.action, c.action);
    // An empty string stands for "no link", so rows with and without one can go through the same
    // comparison.
    EXPECT_EQ(line->link ? line->link->action : "", c.link);
  }
  HandBackFooterFacts f = facts(partial, false, false);
  f.handBackNotes = {{AgentTool::catchUpWhenPluggedIn, "Catch up Red"}};
  // The catch-up button is shown even when it can't be used. It becomes usable once a parity fill
  // is offered, and is switched off again while a catch-up is running, although the offer still
  // stands.
  EXPECT_FALSE(suggestionLine(f)->button.enabled);
  f.parityFillOffered = true;
  EXPECT_TRUE(suggestionLine(f)->button.enabled);
  EXPECT_EQ(suggestionLine(f)->button.action, "startParityFill");
  f.catchingUp = true;
  EXPECT_FALSE(suggestionLine(f)->button.enabled);
}

TEST(HandBackActions, CreditLineOnlyWithWordsToCredit) {
  HandBackFooterFacts f = facts(clear, false, false);
  EXPECT_FALSE(creditLine(f));
  agent::AgentAdvice advice;
  // Advice without any words earns no credit. The line appears only after the summary text is
  // filled in below.
  f.handBackAdvice = advice;
  EXPECT_FALSE(creditLine(f));
  f.handBackAdvice->output.receiptSummary = "All 40 clips are on two drives.";
  EXPECT_EQ(creditLine(f), "Suggested by rules");
  agent::AgentAdvice model;
  model.source = agent::AdviceSource::model;
  f.escalationAdvice = model;
  // Two pieces of advice are now present, one from rules and one from the model. The model's
  // belongs to the escalation and is ignored until the tip is set; from then on it decides the
  // wording, even though the rules' text is still there.
  EXPECT_EQ(creditLine(f), "Suggested by rules");  // the escalation counts only with a tip
  f.rulesTip = true;
  EXPECT_EQ(creditLine(f), "Suggested by Vessik");
}

TEST(LandedFolders, HeadingRowsAndControl) {
  EXPECT_EQ(landedFoldersHeading("Blue", 1), "ON BLUE \u00B7 1 FOLDER");
  // The heading is upper-cased by Unicode rules, so ö becomes Ö. Changing single bytes as ASCII
  // would leave that letter as it was.
  EXPECT_EQ(landedFoldersHeading("Red ö", 12), "ON RED Ö \u00B7 12 FOLDERS");
  // The fresh count is held between 0 and the total: 9 of 5 reads as "5 new" and -3 as "5 already
  // safe". In between, the rest is called safe, so 2 of 5 leaves 3. A missing count gives plain
  // files, which is not the same as 0.
  const struct {
    int count;
    std::optional<int> fresh;
    const char* line;
  } lines[] = {
      {1, std::nullopt, "1 file"},
      {2, std::nullopt, "2 files"},
      {7, 0, "7 already safe"},
      {0, 0, "0 already safe"},
      {5, 5, "5 new"},
      {5, 2, "2 new \u00B7 3 safe"},
      {5, 9, "5 new"},
      {5, -3, "5 already safe"},
  };
  for (const auto& l : lines) EXPECT_EQ(folderCountLine(l.count, l.fresh), l.line) << l.line;
  EXPECT_EQ(folderShown(""), "/");
  // The byte 0xFF can't occur in valid UTF-8, so it is replaced by U+FFFD and the rest of the path
  // stays readable.
  EXPECT_EQ(folderShown("2024/\xff"), "2024/\uFFFD");
  EXPECT_EQ(folderOpenLabel(""), "Open the top folder in the file manager");
  EXPECT_EQ(folderOpenLabel("2024/05"), "Open 2024/05 in the file manager");
  EXPECT_EQ(showAllFoldersText(false, 6), "Show all 6 folders");
  EXPECT_EQ(showAllFoldersText(true, 6), "Show fewer");
  // Six folders fit without scrolling and the seventh starts it, but only when the list is
  // expanded: 70 folders don't scroll while it is folded. The last argument switches scrolling off
  // at any length.
  EXPECT_FALSE(landedFoldersScroll(true, 6, false));
  EXPECT_TRUE(landedFoldersScroll(true, 7, false));
  EXPECT_FALSE(landedFoldersScroll(true, 7, true));
  EXPECT_FALSE(landedFoldersScroll(false, 70, false));
}

TEST(WorthALook, HeadingControlAndFootnote) {
  // German writes a decimal comma, so the footnote's "1,5 seconds" shows that the number is
  // formatted by locale while the words stay English.
  InLocale german("de_DE");
  // While the check is running the count of 2 is left out of the heading, because it isn't final
  // yet.
  EXPECT_EQ(worthALookHeading(true, 2), "WORTH A LOOK \u00B7 CHECKING");
  EXPECT_EQ(worthALookHeading(false, 4), "WORTH A LOOK \u00B7 4");
  // Three flags need no control, so the result is empty; the fourth is the first one that brings
  // up "Show all".
  EXPECT_FALSE(showAllFlagsText(false, 3));
  EXPECT_EQ(showAllFlagsText(false, 4), "Show all 4");
  EXPECT_EQ(showAllFlagsText(true, 4), "Show fewer");
  EXPECT_EQ(worthALookFootnote(true),
            "Looking for empty files, clips under 1,5 seconds, black or blurry shots, and the "
            "same shot twice.");
  EXPECT_EQ(worthALookFootnote(false),
            "These copied fine, but they may not be keepers. Nothing was moved or deleted.");
  EXPECT_EQ(flagSymbol(ReviewFlag::Reason::blurry), "camera.metering.unknown");
  EXPECT_EQ(flagFileName("/media/me/Blue/2024/C0001.MP4"), "C0001.MP4");
  // Only the last part of the path is kept, and its invalid byte is replaced. The dot also ends
  // the hex escape in the literal, which would otherwise take in any hex digits that follow.
  EXPECT_EQ(flagFileName("/a/b\xfe.MP4"), "b\uFFFD.MP4");
}

TEST(LibraryNotesPanel, TextsByState) {
  // German groups thousands with a dot, so 1200 has to appear as 1.200 in the panel's text.
  InLocale german("de_DE");
  using Phase = NotesState::Phase;
  NotesPanel working = notesPanel(NotesState::working(1200, 3400, Phase::looking));
  EXPECT_EQ(working.text, "Looking inside your files \u00B7 1.200 of 3.400");
  EXPECT_EQ(working.second, "text");
  EXPECT_FALSE(working.textDim);
  EXPECT_EQ(notesPanel(NotesState::working(1, 4, Phase::writing)).text,
            "Writing a sentence for each day \u00B7 1 of 4");

  // The folder's last part, "Vessik Notes", is what the saved text quotes, not the full path. The
  // day count comes from shoots, which is why changing that field to 2 below turns "1 day" into "2
  // days".
  NotesDone done{{"Blue", "Red"}, "/media/me/Blue/Vessik Notes", 1204, 1204, 1, 0};
  NotesPanel saved = notesPanel(NotesState::finished(done));
  EXPECT_EQ(saved.text, "Saved on Blue and Red in \"Vessik Notes\": 1.204 files in 1 day.");
  EXPECT_EQ(saved.secondAction, "revealNotes");
  done.shoots = 2;
  EXPECT_EQ(notesPanel(NotesState::finished(done)).text,
            "Saved on Blue and Red in \"Vessik Notes\": 1.204 files in 2 days.");

  // The reason for a failure is shown word for word, and the second control offers the same start
  // action again.
  NotesPanel failed = notesPanel(NotesState::failed("Blue isn't plugged in."));
  EXPECT_EQ(failed.text, "Blue isn't plugged in.");
  EXPECT_EQ(failed.secondText, "Try again");
  EXPECT_EQ(failed.secondAction, "startLibraryNotes");
  NotesPanel idle = notesPanel(NotesState::idle());
  EXPECT_EQ(idle.second, "button");
  EXPECT_EQ(idle.secondText, "Write library notes");
  EXPECT_NE(idle.help.find("on this computer"), std::string::npos);
  EXPECT_EQ(notesPanel(NotesState::queued()).second, "none");
}

TEST(LibraryNotesPanel, GlowAndWhenItShows) {
  using Phase = NotesState::Phase;
  // While looking, the glow is "code" even with the flag set. While writing, the flag decides
  // between "agent" and "code".
  EXPECT_EQ(notesGlowWorker(NotesState::working(1, 4, Phase::looking), true), "code");
  EXPECT_EQ(notesGlowWorker(NotesState::working(1, 4, Phase::writing), true), "agent");
  EXPECT_EQ(notesGlowWorker(NotesState::working(1, 4, Phase::writing), false), "code");
  NotesDone done;
  // After the work is finished the flag no longer matters, only what the agent wrote: with byAgent
  // at 0 it stays "code" despite true, and with 3 it is "agent" despite false.
  EXPECT_EQ(notesGlowWorker(NotesState::finished(done), true), "code");
  done.byAgent = 3;
  EXPECT_EQ(notesGlowWorker(NotesState::finished(done), false), "agent");
  EXPECT_EQ(notesGlowWorker(NotesState::failed("x"), true), "");
  EXPECT_EQ(notesGlowWorker(NotesState::idle(), true), "");

  const auto summary = handBackSummaryWith(clear);
  EXPECT_TRUE(notesPanelShows(Stage::done, summary, NotesState::Kind::idle, false));
  // The last argument hides the panel only while nothing has been started; notes that are already
  // queued stay in view.
  EXPECT_FALSE(notesPanelShows(Stage::done, summary, NotesState::Kind::idle, true));
  EXPECT_TRUE(notesPanelShows(Stage::done, summary, NotesState::Kind::queued, true));
  RunSummary unverified = summary;
  // Without a verified copy the panel stays away even if the notes themselves are done, and the
  // same goes for any stage before done.
  unverified.verifiedCopies.clear();
  EXPECT_FALSE(notesPanelShows(Stage::done, unverified, NotesState::Kind::done, false));
  EXPECT_FALSE(notesPanelShows(Stage::carry, summary, NotesState::Kind::done, false));
}
