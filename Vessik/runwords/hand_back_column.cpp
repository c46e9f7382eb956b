/*
 * Decides what the hand back column says and offers at the end of a run: stamp, ticket rows,
 * buttons, menus, suggestion line, folder and flag texts and the notes panel. Buttons and menu
 * items carry their action as a name, which is set here but not acted on. caseOf reduces the
 * verdict to three cases that primaryActions, canRunAgain and moreMenu share, so their choices fit
 * together. Nothing is kept between calls.
 */
#include "Vessik/runwords/hand_back_column.hpp"

#include <unicode/numfmt.h>

#include <algorithm>
#include <memory>

#include "Vessik/runwords/advice_words.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

enum class VerdictCase { clear, partial, notSafe };

// Whatever is neither clear nor partial counts as not safe, so a verdict added later would land on
// the cautious side.
VerdictCase caseOf(const RunVerdict& verdict) {
  if (std::holds_alternative<RunVerdict::ClearCard>(verdict.value)) return VerdictCase::clear;
  if (std::holds_alternative<RunVerdict::Partial>(verdict.value)) return VerdictCase::partial;
  return VerdictCase::notSafe;
}

HandBackButton fileManagerButton() {
  return {"Show in the file manager", "folder", "primary", true, "openCopyFolder"};
}

// "DCIM/A1.MOV" gives "A1.MOV"; a path without a slash comes back whole, and one ending in a slash
// gives an empty name.
std::string pathLastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A clear verdict passes on its number of copies; the other stamps carry 0.
HandBackStamp handBackStamp(const RunVerdict& verdict, bool phone) {
  if (const auto* clear = std::get_if<RunVerdict::ClearCard>(&verdict.value))
    return {phone ? "clearPhone" : "clearCard", clear->copies};
  if (std::holds_alternative<RunVerdict::Partial>(verdict.value))
    return {phone ? "partialPhone" : "partial", 0};
  return {phone ? "notSafePhone" : "notSafe", 0};
}

std::vector<std::pair<std::string, std::string>> ticketRows(const RunSummary& summary, bool phone) {
  std::vector<std::pair<std::string, std::string>> rows = {
      {"Copies", std::to_string(summary.verifiedCopies.size())},
      {"Size", byteText(summary.bytes)},
      {"Mismatches", std::to_string(summary.failed.size())},
      {phone ? "iPhone" : "Card", summary.cardUntouched ? "untouched" : "changed"},
  };
  // Just the first gap is spelled out: three gaps give its range followed by " +2", under "Gaps".
  if (!summary.clipGaps.empty()) {
    const ClipGap& first = summary.clipGaps.front();
    std::string value = clipRangeText(first.first, first.last, first.digits);
    if (summary.clipGaps.size() > 1) value += " +" + std::to_string(summary.clipGaps.size() - 1);
    rows.emplace_back(summary.clipGaps.size() == 1 ? "Gap" : "Gaps", std::move(value));
  }
  // Links that lead off the card are never read; the ticket counts them beside the mismatches.
  if (!summary.linksOutside.empty())
    rows.emplace_back("Links skipped", std::to_string(summary.linksOutside.size()));
  return rows;
}

// Ejecting ends the wide layout even when there is room for it.
bool wideHandBack(Stage stage, bool hasSummary, bool endedClear, bool ejected, double innerWidth) {
  return stage == Stage::done && hasSummary && endedClear && !ejected &&
         innerWidth >= wideHandBackWidth;
}

std::string handBackExplanation(bool phone) {
  return phone ? "The stamp says when every photo is backed up and checked. One verified copy "
                 "is enough."
               : "The stamp says whether the card is safe to format in the camera. One verified "
                 "copy is enough.";
}

// The removed card is tested first, so that problem rules out the way back even if the facts still
// report a card or a phone.
bool offersBackToPlan(const std::optional<RunProblem>& problem, bool hasCard, bool hasPhone) {
  if (problem && problem->code == "cardRemoved") return false;
  return hasCard || hasPhone;
}

std::string escalationTone(agent::Escalation::Kind kind) {
  using Kind = agent::Escalation::Kind;
  switch (kind) {
    case Kind::mismatch:
    case Kind::driveLost:
    case Kind::cardChanged:
    case Kind::nothingVerified:
      return "bad";
    case Kind::copyWaiting:
    case Kind::undatedFiles:
    case Kind::clipGap:
      return "warn";
  }
  return "warn";
}

// Both variants are the default button, so a caller that already has one must clear isDefault.
HandBackButton nextStepButton(const std::optional<std::string>& nextCard) {
  if (!nextCard) return {"Back to the Front Desk", "", "primary", true, "leaveRun"};
  return {"Back up " + *nextCard + "\u2026", "", "primary", true, "checkInNextCard"};
}

// A phone import that isn't clear offers another import until it is ejected, then the next step.
// For a card still in place, eject is the default on a clear verdict and a ghost button on a
// partial one. No returned list holds two defaults.
std::vector<HandBackButton> primaryActions(const HandBackFooterFacts& facts) {
  if (!facts.summary) return {};
  const VerdictCase verdict = caseOf(facts.summary->verdict);
  std::vector<HandBackButton> buttons;
  if (facts.phone) {
    if (verdict == VerdictCase::clear) {
      buttons.push_back(fileManagerButton());
      if (facts.ejected) {
        // Return already shows the copies; two defaults would make the key do nothing.
        HandBackButton next = nextStepButton(facts.nextCard);
        next.isDefault = false;
        buttons.push_back(std::move(next));
      }
    } else if (!facts.ejected) {
      buttons.push_back({"Import again", "", "primary", true, "carryAgain"});
    } else {
      buttons.push_back(nextStepButton(facts.nextCard));
    }
    return buttons;
  }
  if (facts.ejected) {
    // An ejected card that isn't safe gets an empty list, so no button here leads on from it.
    if (verdict != VerdictCase::notSafe) buttons.push_back(nextStepButton(facts.nextCard));
    return buttons;
  }
  switch (verdict) {
    case VerdictCase::clear:
      buttons.push_back({"Eject card", "eject", "primary", true, "eject"});
      break;
    case VerdictCase::partial:
      buttons.push_back({"Eject card", "", "ghost", false, "eject"});
      break;
    case VerdictCase::notSafe:
      // Copying again needs the card in place; without it the list stays empty.
      if (facts.hasCard) buttons.push_back({"Copy it again", "", "primary", true, "carryAgain"});
      break;
  }
  return buttons;
}

std::vector<FooterMenuItem> shareMenu(const HandBackFooterFacts& facts) {
  std::vector<FooterMenuItem> items;
  if (facts.hasTicketImages) items.push_back({"Share ticket (picture)", "ticket", "shareTicket"});
  if (facts.hasShareVideo) items.push_back({"Share run (6-second video)", "film", "shareVideo"});
  if (facts.shareVessikOffered)
    items.push_back({"Share Vessik", "person.crop.square", "saveMeetCard"});
  return items;
}

// The summary is tested first because caseOf reads its verdict. A verdict of not safe is left out
// here; primaryActions answers it with "Copy it again".
bool canRunAgain(const HandBackFooterFacts& facts) {
  return facts.summary && !facts.phone && facts.hasCard && !facts.ejected &&
         caseOf(facts.summary->verdict) != VerdictCase::notSafe && !facts.catchingUp;
}

std::vector<FooterMenuItem> moreMenu(const HandBackFooterFacts& facts) {
  // A clear phone import already has this button among its primary actions, so the menu leaves it
  // out there.
  const bool showsFileManager =
      facts.summary && !facts.summary->verifiedCopies.empty() &&
      !(facts.phone && caseOf(facts.summary->verdict) == VerdictCase::clear);
  std::vector<FooterMenuItem> items;
  if (showsFileManager) items.push_back({"Show in the file manager", "folder", "openCopyFolder"});
  if (canRunAgain(facts))
    items.push_back({"Run again with another plan", "arrow.counterclockwise", "planAgain"});
  return items;
}

// Just the first note is shown, and a note goes ahead of the camera name. The action starts empty
// and is filled in by the note's tool, so a new tool needs its own case here or its button would
// carry no action.
std::optional<SuggestionLine> suggestionLine(const HandBackFooterFacts& facts) {
  using agent::AgentTool;
  if (!facts.handBackNotes.empty()) {
    const agent::AgentSuggestion& first = facts.handBackNotes.front();
    SuggestionLine line{{first.label, "", "smallGhost", false, ""}, std::nullopt, false};
    switch (first.tool) {
      case AgentTool::retryFailed:
        line.button.action = "carryAgain";
        break;
      case AgentTool::fillCopy:
        line.button.action = "startParityFill";
        line.button.help =
            "Adds only the missing files, each checked against its card's fingerprint. Nothing "
            "is deleted.";
        break;
      case AgentTool::catchUpWhenPluggedIn:
        // Filling the lagging copy is what catching up means once its drive is back.
        line.button.action = "startParityFill";
        // The button still shows but is disabled while no fill is offered or a catch up is
        // running.
        line.button.enabled = facts.parityFillOffered && !facts.catchingUp;
        break;
      case AgentTool::checkGap:
        line.button.action = "revealCard";
        line.button.help =
            "These clip numbers aren't on the card. Look in the camera before you format.";
        break;
      case AgentTool::turnOnAutopilot:
        line.button.action = "turnOnAutopilot";
        line.link = HandBackButton{"Not now", "", "link", false, "declineAutopilot"};
        break;
      case AgentTool::addSecondCopy:
        line.button.action = "secondCopyLater";
        line.link = HandBackButton{"Don't ask again", "", "link", false, "stopSecondCopyNudge"};
        break;
      case AgentTool::showInFinder:
        line.button.action = "openCopyFolder";
        break;
    }
    return line;
  }
  if (facts.cameraNameSuggestion && !facts.cameraNameAnswered) {
    const std::string& name = *facts.cameraNameSuggestion;
    // Without a known model, the suggested name itself is quoted as what the files say.
    const std::string model = facts.cameraModel.value_or(name);
    return SuggestionLine{{"Call it " + name, "", "smallGhost", false, "renameCamera",
                           "Its files say " + model + ". Files already copied keep their names."},
                          std::nullopt,
                          true};
  }
  return std::nullopt;
}

// Needs the hand back advice and, with it, a receipt summary or at least one note. The
// escalation's advice joins the credit only while rulesTip is set.
std::optional<std::string> creditLine(const HandBackFooterFacts& facts) {
  if (!facts.handBackAdvice) return std::nullopt;
  if (!facts.handBackAdvice->output.receiptSummary && facts.handBackNotes.empty())
    return std::nullopt;
  return suggestedByLine(
      {facts.handBackAdvice, facts.rulesTip ? facts.escalationAdvice : std::nullopt});
}

// Invalid bytes are replaced before the label is put in capitals, so that step gets valid UTF-8.
std::string landedFoldersHeading(const std::string& label, int folders) {
  return "ON " + uppercased(replacingInvalidUtf8(label)) + " \u00B7 " +
         (folders == 1 ? std::string("1 FOLDER") : std::to_string(folders) + " FOLDERS");
}

// Of 10 files, 4 new reads "4 new · 6 safe" and 0 new reads "10 already safe"; 12 new is held to
// 10 and reads "10 new". An empty folder with a new count reads "0 already safe", as the zero test
// comes first.
std::string folderCountLine(int count, std::optional<int> newCount) {
  // Raised to zero first, because std::clamp is undefined when its upper bound lies below the
  // lower one.
  count = std::max(count, 0);
  if (!newCount) return count == 1 ? "1 file" : std::to_string(count) + " files";
  const int fresh = std::clamp(*newCount, 0, count);
  if (fresh == 0) return std::to_string(count) + " already safe";
  if (fresh == count) return std::to_string(count) + " new";
  return std::to_string(fresh) + " new \u00B7 " + std::to_string(count - fresh) + " safe";
}

std::string folderShown(const std::string& folder) {
  return folder.empty() ? "/" : replacingInvalidUtf8(folder);
}

std::string folderOpenLabel(const std::string& folder) {
  return "Open " + (folder.empty() ? std::string("the top folder") : replacingInvalidUtf8(folder)) +
         " in the file manager";
}

std::string showAllFoldersText(bool expanded, int folders) {
  return expanded ? "Show fewer" : "Show all " + std::to_string(folders) + " folders";
}

// Scrolling starts at seven folders, and only in the expanded list.
bool landedFoldersScroll(bool expanded, int folders, bool drawsScrollContent) {
  return expanded && folders > 6 && !drawsScrollContent;
}

std::string worthALookHeading(bool reviewing, int flags) {
  return reviewing ? "WORTH A LOOK \u00B7 CHECKING"
                   : "WORTH A LOOK \u00B7 " + std::to_string(flags);
}

// Up to three flags there is no control, whatever allFlags says.
std::optional<std::string> showAllFlagsText(bool allFlags, int flags) {
  if (flags < 4) return std::nullopt;
  return allFlags ? "Show fewer" : "Show all " + std::to_string(flags);
}

std::string worthALookFootnote(bool reviewing) {
  if (!reviewing)
    return "These copied fine, but they may not be keepers. Nothing was moved or deleted.";
  // Stands when ICU can't make a formatter, so the sentence still has its number.
  std::string seconds = "1.5";
  UErrorCode status = U_ZERO_ERROR;
  // Uses ICU's default locale, so a value of 1.5 can read "1,5". createInstance hands over
  // ownership, which the unique_ptr takes.
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(status));
  if (U_SUCCESS(status) && format) {
    icu::UnicodeString text;
    format->format(ReviewCheck::shortClipSeconds, text);
    // toUTF8String appends, so without this the number would follow the preset one. Clearing waits
    // until a formatter exists, which keeps the fallback intact.
    seconds.clear();
    text.toUTF8String(seconds);
  }
  return "Looking for empty files, clips under " + seconds +
         " seconds, black or blurry shots, and the same shot twice.";
}

std::string flagSymbol(ReviewFlag::Reason reason) {
  switch (reason) {
    case ReviewFlag::Reason::empty:
      return "doc";
    case ReviewFlag::Reason::tooShort:
      return "timer";
    case ReviewFlag::Reason::black:
      return "moon.fill";
    case ReviewFlag::Reason::blurry:
      return "camera.metering.unknown";
    case ReviewFlag::Reason::nearDuplicate:
      return "square.on.square";
  }
  return "doc";
}

// The result is for display: once invalid bytes are replaced it may no longer match the name on
// disk.
std::string flagFileName(const std::string& path) {
  return replacingInvalidUtf8(pathLastComponent(path));
}

// Each state fills in just the fields it needs and leaves the others at their defaults; queued
// sets the text alone. A failed run shows its own message, and "Try again" uses the same action as
// the first start.
NotesPanel notesPanel(const NotesState& state) {
  NotesPanel panel;
  switch (state.kind) {
    case NotesState::Kind::queued:
      panel.text = "Waiting for the notes before this one.";
      break;
    case NotesState::Kind::working:
      panel.text = std::string(state.phase == NotesState::Phase::looking
                                   ? "Looking inside your files \u00B7 "
                                   : "Writing a sentence for each day \u00B7 ") +
                   groupedNumber(state.done) + " of " + groupedNumber(state.total);
      panel.textDim = false;
      panel.digits = true;
      panel.second = "text";
      panel.secondText = "It keeps going if you eject, move on or close the window.";
      break;
    case NotesState::Kind::done: {
      std::vector<std::string> drives;
      // Each drive name is repaired before joining, so one with invalid bytes can't spoil the
      // sentence.
      for (const auto& drive : state.result.drives) drives.push_back(replacingInvalidUtf8(drive));
      panel.text = "Saved on " + listPhrase(drives) +
                   " in \"Vessik Notes\": " + groupedNumber(state.result.files) + " files in " +
                   (state.result.shoots == 1 ? std::string("1 day")
                                             : std::to_string(state.result.shoots) + " days") +
                   ".";
      panel.textDim = false;
      panel.second = "link";
      panel.secondText = "Show";
      panel.secondAction = "revealNotes";
      break;
    }
    case NotesState::Kind::failed:
      panel.text = state.message;
      panel.second = "link";
      panel.secondText = "Try again";
      panel.secondAction = "startLibraryNotes";
      break;
    case NotesState::Kind::idle:
      panel.text =
          "Library notes are off. Vessik can describe what's in these files, so you or an AI can "
          "find one without opening it.";
      panel.second = "button";
      panel.secondText = "Write library notes";
      panel.secondAction = "startLibraryNotes";
      panel.help =
          "Looks inside each photo and clip on this computer and saves a folder of plain text "
          "notes on your drives. Nothing is uploaded and nothing is changed.";
      break;
  }
  return panel;
}

// While working, "agent" needs both the writing phase and agentWordsLive; looking counts as
// "code". Once done, a byAgent of 1 is enough for "agent", however many files there are. The
// remaining states give an empty name.
std::string notesGlowWorker(const NotesState& state, bool agentWordsLive) {
  switch (state.kind) {
    case NotesState::Kind::working:
      return state.phase == NotesState::Phase::writing && agentWordsLive ? "agent" : "code";
    case NotesState::Kind::done:
      return state.result.byAgent > 0 ? "agent" : "code";
    default:
      return "";
  }
}

// The idle panel says that library notes are off, which would be untrue with libraryNotesOn set,
// so that pair hides it. Without a verified copy there is no panel in any state.
bool notesPanelShows(Stage stage, const std::optional<RunSummary>& summary, NotesState::Kind kind,
                     bool libraryNotesOn) {
  return stage == Stage::done && summary && !summary->verifiedCopies.empty() &&
         !(kind == NotesState::Kind::idle && libraryNotesOn);
}

}  // namespace vessik::app
