#pragma once
// The Hand back column's rules and words as plain values: the stamp and the claim ticket, its
// layout, the footer's buttons and menus, the suggestion and credit lines, the landed folders,
// the worth-a-look list and the library-notes panel. Pure functions; none fails.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Vessik/runwords/notes_state.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "assistant/escalation.hpp"
#include "engine/notes/review_check.hpp"

namespace vessik::app {

/// The stamp's verdict: the kit's case name ("clearCard", "clearPhone", "partial",
/// "partialPhone", "notSafe", "notSafePhone") and, for the clear ones, the copies.
struct HandBackStamp {
  std::string kind;
  int copies = 0;
  bool operator==(const HandBackStamp&) const = default;
};
HandBackStamp handBackStamp(const RunVerdict& verdict, bool phone);

/// The claim ticket's rows: copies, size, mismatches, the card or iPhone, then the gaps when
/// there are any.
std::vector<std::pair<std::string, std::string>> ticketRows(const RunSummary& summary, bool phone);

/// The inner width from which the ticket stands beside the stack.
inline constexpr double wideHandBackWidth = 560;
/// The ticket beside the stack: a clear run that is done, its card not ejected, with room.
bool wideHandBack(Stage stage, bool hasSummary, bool endedClear, bool ejected, double innerWidth);

/// What the column says before the stamp lands.
std::string handBackExplanation(bool phone);

/// A blocked run offers "Back to plan" unless the card was pulled or nothing is on the desk.
bool offersBackToPlan(const std::optional<RunProblem>& problem, bool hasCard, bool hasPhone);

/// "bad" for a mismatch, a lost drive, a changed card or nothing verified; "warn" otherwise.
std::string escalationTone(agent::Escalation::Kind kind);

/// One button of the footer. `action` names the run model's operation it calls.
struct HandBackButton {
  std::string title;
  std::string symbol;      // "" for text only
  std::string style;       // "primary", "ghost" or "smallGhost"
  bool isDefault = false;  // pressed by Return
  std::string action;      // "eject", "openCopyFolder", "carryAgain", "leaveRun", ...
  std::string help = {};   // the tooltip; "" for none
  bool enabled = true;
  bool operator==(const HandBackButton&) const = default;
};

/// An entry of the Share or More menu.
struct FooterMenuItem {
  std::string title;
  std::string symbol;
  std::string action;
  bool operator==(const FooterMenuItem&) const = default;
};

/// What the footer reads of the run.
struct HandBackFooterFacts {
  std::optional<RunSummary> summary;
  bool phone = false;  // an iPhone run
  bool hasCard = false;
  bool ejected = false;
  bool catchingUp = false;
  std::optional<std::string> nextCard;  // the title of the next card without a result
  bool hasTicketImages = false;
  bool hasShareVideo = false;
  bool shareVessikOffered = false;
  std::optional<std::string> cameraNameSuggestion;
  bool cameraNameAnswered = false;
  std::optional<std::string> cameraModel;
  std::optional<agent::AgentAdvice> handBackAdvice;
  std::optional<agent::AgentAdvice> escalationAdvice;
  bool rulesTip = false;
  std::vector<agent::AgentSuggestion> handBackNotes;  // already filtered
  bool parityFillOffered = false;                     // a lagging copy can be filled
};

/// The primary action: none without a summary; else by run kind, verdict and eject, the
/// buttons in order (the next-step button last). Only one of them is the default.
std::vector<HandBackButton> primaryActions(const HandBackFooterFacts& facts);
/// "Back to the Front Desk", or "Back up <next card>…".
HandBackButton nextStepButton(const std::optional<std::string>& nextCard);

std::vector<FooterMenuItem> shareMenu(const HandBackFooterFacts& facts);
bool canRunAgain(const HandBackFooterFacts& facts);
/// The More menu's items; empty when the menu is absent.
std::vector<FooterMenuItem> moreMenu(const HandBackFooterFacts& facts);
inline constexpr const char* moreMenuHelp = "Show in the file manager, run again";

/// The suggestion line: the first suggestion (with its link button after it), else the camera
/// name offer, else nothing.
struct SuggestionLine {
  HandBackButton button;
  std::optional<HandBackButton> link;
  bool glows = false;  // the assistant's offer of a name carries the agent's glow
  bool operator==(const SuggestionLine&) const = default;
};
std::optional<SuggestionLine> suggestionLine(const HandBackFooterFacts& facts);
/// "Suggested by Vessik" or "Suggested by rules", when the hand-back advice has words to credit.
std::optional<std::string> creditLine(const HandBackFooterFacts& facts);

// --- The landed folders ---
inline constexpr int shortFolderList = 5;
/// "ON BLUE · 1 FOLDER", "ON BLUE · 12 FOLDERS".
std::string landedFoldersHeading(const std::string& label, int folders);
/// "1 file", "3 files", "7 already safe", "5 new", "2 new · 3 safe"; new is clamped to 0…count.
std::string folderCountLine(int count, std::optional<int> newCount);
/// The folder as its row shows it: "/" for the top folder, bytes that are not UTF-8 as U+FFFD.
std::string folderShown(const std::string& folder);
/// "Open 2024/05 in the file manager", "Open the top folder in the file manager".
std::string folderOpenLabel(const std::string& folder);
/// "Show fewer" while expanded, else "Show all 7 folders".
std::string showAllFoldersText(bool expanded, int folders);
/// With more than six rows the expanded list scrolls, unless content is drawn in full.
bool landedFoldersScroll(bool expanded, int folders, bool drawsScrollContent);

// --- Worth a look ---
inline constexpr int shortFlagList = 3;
/// "WORTH A LOOK · CHECKING" while the checks run, else "WORTH A LOOK · 4".
std::string worthALookHeading(bool reviewing, int flags);
/// "Show fewer" or "Show all 4"; none below four flags.
std::optional<std::string> showAllFlagsText(bool allFlags, int flags);
/// The line under the list, the short-clip limit in the current locale's digits.
std::string worthALookFootnote(bool reviewing);
std::string flagSymbol(ReviewFlag::Reason reason);
/// The path's last component, bytes that are not UTF-8 as U+FFFD.
std::string flagFileName(const std::string& path);
inline constexpr const char* saveListHelp =
    "Save this list as a text file, to keep or look at later.";

// --- Library notes ---
/// The panel under its heading: a first text and a second element.
struct NotesPanel {
  std::string text;
  bool textDim = true;  // inkDim, else ink
  bool digits = false;  // monospaced digits (working)
  /// "none", "text" (dim), "link" (plain, brass) or "button" (small ghost).
  std::string second = "none";
  std::string secondText;
  std::string secondAction;  // "revealNotes" or "startLibraryNotes"
  std::string help;
  bool operator==(const NotesPanel&) const = default;
};
NotesPanel notesPanel(const NotesState& state);
/// The panel's glow: "code", "agent" or "" for none. agentWordsLive: the trace holds a live
/// moment of the assistant's whose key begins with "notes.words".
std::string notesGlowWorker(const NotesState& state, bool agentWordsLive);
/// The panel shows after a done run with a verified copy, unless the notes are idle and the user
/// has them on (they start by themselves).
bool notesPanelShows(Stage stage, const std::optional<RunSummary>& summary, NotesState::Kind kind,
                     bool libraryNotesOn);

}  // namespace vessik::app
