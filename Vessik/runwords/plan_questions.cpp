/*
 * Decides what the user is asked before copying and builds each question with its reason, file
 * names and options. openQuestions collects everything still undecided in the order it should be
 * asked, and currentQuestion shows just one: the first open question, the stop card of a blocked
 * run, or the go question once nothing is open. Both work from the state on each call, so an
 * answer that changes the state brings up the next question by itself. The other functions give
 * kinds and actions their text names and list the places a second copy could go.
 */
#include "Vessik/runwords/plan_questions.hpp"

#include <tuple>

#include "Vessik/runwords/go_question.hpp"
#include "Vessik/runwords/plan_column.hpp"
#include "Vessik/runwords/room_question.hpp"
#include "Vessik/runwords/run_facts.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "Vessik/runwords/text_helpers.hpp"

namespace vessik::app {

namespace {

// Order and duplicates are kept, so two files of the same name from different folders show up as
// two equal lines.
std::vector<std::string> fileNames(const std::vector<std::string>& files) {
  std::vector<std::string> names;
  for (const std::string& file : files) names.push_back(lastPathComponent(file));
  return names;
}

// Asks about files carrying the date a camera starts from when its clock isn't set. The first
// option is the one the reason recommends, so the two have to be changed together.
PlanApproval clockQuestion(const RunState& state, const ClockConflict& conflict) {
  const std::size_t n = conflict.files.size();
  const std::string pronoun = n == 1 ? "it" : "them";
  const std::string date = shortDateText(conflict.date);
  PlanApproval question;
  question.kind = PlanApproval::Kind::clock;
  question.question = capitalizedFirst(countText(state, static_cast<long long>(n))) +
                      (n == 1 ? " is" : " are") + " dated " + date +
                      ", the date cameras start from when their clock isn't set.";
  question.items = fileNames(conflict.files);
  // A batch folder means the card has other clips to file these with, which gives three options.
  // Without one there is no rest to join, so that option is left out and today's date takes first
  // place.
  if (conflict.batchFolder) {
    const std::string batch = folderTitle(*conflict.batchFolder);
    question.why = "I recommend filing " + pronoun + " with the card's other clips from " + batch +
                   ": they were on the same card. Keep the date only if it's right.";
    question.options = {{"Put " + pronoun + " with " + batch, PlanApproval::Simple::clockWithRest},
                        {"Use today's date", PlanApproval::Simple::clockToday},
                        {"Keep " + date, PlanApproval::Simple::clockKeep}};
  } else {
    question.why =
        "Every clip on the card has this date, so I recommend today's: the card was "
        "most likely shot recently.";
    question.options = {{"Use today's date", PlanApproval::Simple::clockToday},
                        {"Keep " + date, PlanApproval::Simple::clockKeep}};
  }
  return question;
}

// The batch folder is a plain value here, unlike in a clock conflict, so filing with the rest can
// be offered every time. The flag for a single file switches verb, pronoun and option titles
// together.
PlanApproval undatedQuestion(const RunState& state, const DateConflict& conflict) {
  const std::size_t n = conflict.files.size();
  const bool one = n == 1;
  const std::string batch = folderTitle(conflict.batchFolder);
  PlanApproval question;
  question.kind = PlanApproval::Kind::undated;
  question.question = capitalizedFirst(countText(state, static_cast<long long>(n))) +
                      (one ? " has" : " have") + " no capture date, so " +
                      (one ? "its file date" : "their file dates") + " would file " +
                      (one ? "it" : "them") + " apart from the rest.";
  question.why = "I recommend " + batch + ", with the rest of the card.";
  question.items = fileNames(conflict.files);
  question.options = {
      {std::string("Put ") + (one ? "it" : "them") + " with " + batch,
       PlanApproval::Simple::undatedWithRest},
      {one ? "Use the file date" : "Use the file dates", PlanApproval::Simple::undatedFileDates}};
  return question;
}

}  // namespace

// These strings serve as question ids and are what planApprovalKindNamed compares with, so
// changing one changes both.
std::string_view rawValue(PlanApproval::Kind kind) {
  switch (kind) {
    case PlanApproval::Kind::name:
      return "name";
    case PlanApproval::Kind::cameraName:
      return "cameraName";
    case PlanApproval::Kind::relink:
      return "relink";
    case PlanApproval::Kind::clock:
      return "clock";
    case PlanApproval::Kind::undated:
      return "undated";
    case PlanApproval::Kind::space:
      return "space";
    case PlanApproval::Kind::stopped:
      return "stopped";
    case PlanApproval::Kind::go:
      return "go";
  }
  // Reached only by a value outside the enum; it keeps the function from ending without a result.
  return "go";
}

// Searches through rawValue, so each name is spelled in one place and a kind turned to text comes
// back as itself. The list of kinds is written by hand: a new kind missing from it would have a
// name but never be found by it. The match is exact, and unknown text gives none.
std::optional<PlanApproval::Kind> planApprovalKindNamed(std::string_view text) {
  for (auto kind :
       {PlanApproval::Kind::name, PlanApproval::Kind::cameraName, PlanApproval::Kind::relink,
        PlanApproval::Kind::clock, PlanApproval::Kind::undated, PlanApproval::Kind::space,
        PlanApproval::Kind::stopped, PlanApproval::Kind::go})
    if (rawValue(kind) == text) return kind;
  return std::nullopt;
}

// Built from the kind alone, so a question keeps its id when its wording or files change, and two
// questions of one kind would share it.
std::string PlanApproval::id() const { return std::string(rawValue(kind)); }

std::string_view actionName(const PlanApproval::Action& action) {
  // One overload for each kind of action; std::visit won't compile if an alternative has none.
  // What an action carries is ignored, so relinking to any drive gives the same name.
  struct Names {
    std::string_view operator()(const PlanApproval::Relink&) const { return "relink"; }
    std::string_view operator()(const PlanApproval::RelinkOther&) const { return "relinkOther"; }
    std::string_view operator()(const PlanApproval::CarryWithSecond&) const {
      return "carryWithSecond";
    }
    std::string_view operator()(const PlanApproval::UseInstead&) const { return "useInstead"; }
    std::string_view operator()(const PlanApproval::ChooseFolder&) const { return "chooseFolder"; }
    std::string_view operator()(const PlanApproval::RenameCamera&) const { return "renameCamera"; }
    std::string_view operator()(PlanApproval::Simple simple) const {
      switch (simple) {
        case PlanApproval::Simple::nameYes:
          return "nameYes";
        case PlanApproval::Simple::nameDifferent:
          return "nameDifferent";
        case PlanApproval::Simple::clockWithRest:
          return "clockWithRest";
        case PlanApproval::Simple::clockToday:
          return "clockToday";
        case PlanApproval::Simple::clockKeep:
          return "clockKeep";
        case PlanApproval::Simple::undatedWithRest:
          return "undatedWithRest";
        case PlanApproval::Simple::undatedFileDates:
          return "undatedFileDates";
        case PlanApproval::Simple::carry:
          return "carry";
        case PlanApproval::Simple::dropSecondCopy:
          return "dropSecondCopy";
        case PlanApproval::Simple::backToPlan:
          return "backToPlan";
        case PlanApproval::Simple::keepCameraName:
          return "keepCameraName";
        case PlanApproval::Simple::copyHereAnyway:
          return "copyHereAnyway";
        case PlanApproval::Simple::readPhoneAgain:
          return "readPhoneAgain";
      }
      return "carry";
    }
  };
  return std::visit(Names{}, action);
}

// Each question has its own test, so several can be open at once, and the order of the blocks is
// the order they are asked in. With both a name question and a clock conflict, currentQuestion
// shows the name first and the clock once the name is settled. Outside the plan stage, or without
// a report, the list is empty.
std::vector<PlanApproval> openQuestions(const RunView& view) {
  const RunState& state = view.state;
  std::vector<PlanApproval> questions;
  if (state.stage != Stage::plan || !state.report) return questions;

  if (state.nameQuestion) {
    const std::string& name = *state.nameQuestion;
    questions.push_back(
        {PlanApproval::Kind::name,
         "Is this " + name + "?",
         "I've named a camera like this before. If it's the same one, its clips keep that name.",
         {},
         {{"Yes, it's " + name, PlanApproval::Simple::nameYes},
          {"It's a different one", PlanApproval::Simple::nameDifferent}}});
  }
  // Needs the camera, since the reason quotes its model and make, and stays away once answered.
  if (state.cameraNameSuggestion && !state.cameraNameAnswered && state.camera) {
    const std::string& suggestion = *state.cameraNameSuggestion;
    // Without a model in the files the suggestion itself fills the sentence.
    const std::string model = state.camera->model.value_or(suggestion);
    questions.push_back({PlanApproval::Kind::cameraName,
                         "Is this a " + suggestion + "?",
                         "Its files say " + model + ", " + state.camera->preset.make +
                             "'s model code. I'd call it " + suggestion +
                             ". You can rename it any time under NAMES.",
                         {},
                         {{"Yes, call it " + suggestion, PlanApproval::RenameCamera{suggestion}},
                          {"Keep " + state.cameraName, PlanApproval::Simple::keepCameraName}}});
  }
  // The yes option carries both the copy number and the drive found, so the answer applies to the
  // drive named in the question. The other option carries only the drive.
  if (view.driveQuestion) {
    const DriveQuestion& relink = *view.driveQuestion;
    const std::string copy = std::to_string(relink.copy);
    questions.push_back({PlanApproval::Kind::relink,
                         "Is " + relink.drive.name + " your " + relink.old + "?",
                         "It looks like your Copy " + copy +
                             " drive, renamed or reformatted. Its files stay where they are.",
                         {},
                         {{"Yes, use " + relink.drive.name + " as Copy " + copy,
                           PlanApproval::Relink{relink.copy, relink.drive}},
                          {"Choose another drive", PlanApproval::RelinkOther{relink.drive}}}});
  }
  if (auto clock = clockConflictOf(state)) questions.push_back(clockQuestion(state, *clock));
  if (auto undated = dateConflictOf(state)) questions.push_back(undatedQuestion(state, *undated));
  // Comes last, so questions about names, drives and dates are put before the one about room.
  if (auto space = roomQuestion(view, *state.report)) questions.push_back(std::move(*space));
  return questions;
}

// None outside the plan and blocked stages, and none without a report, even for a blocked run.
std::optional<PlanApproval> currentQuestion(const RunView& view) {
  const RunState& state = view.state;
  if (state.stage != Stage::plan && state.stage != Stage::blocked) return std::nullopt;
  if (!state.report) return std::nullopt;
  if (state.stage == Stage::blocked) {
    // A run stopped for lack of room gets the room question, which offers more than a way back. If
    // roomQuestion has nothing to ask, control goes on to the general stop card.
    if (state.blockedError && (state.blockedError->code == "notEnoughSpace" ||
                               state.blockedError->code == "internalDiskFloor"))
      if (auto space = roomQuestion(view, *state.report)) return space;
    PlanApproval stopped;
    stopped.kind = PlanApproval::Kind::stopped;
    // The view supplies the words as a pair, unpacked into question and reason; without a supplier
    // both stay empty and the card still has its one option.
    if (view.stoppedWords) std::tie(stopped.question, stopped.why) = view.stoppedWords();
    // With neither card nor phone there is no plan to return to, so the title names the desk. The
    // action is backToPlan in both cases.
    const bool source = state.card || state.phone;
    stopped.options.push_back(
        {source ? "Back to the plan" : "Back to the desk", PlanApproval::Simple::backToPlan});
    return stopped;
  }
  auto open = openQuestions(view);
  // Moving the first element out is fine because the list is local and ends here.
  if (!open.empty()) return std::move(open.front());
  return goQuestion(view, *state.report);
}

// Only the first copy's folder is left out, so the folder a second copy already uses stays among
// the choices. Without a first copy the list is empty, even when the view has places to offer.
std::vector<CopyTarget> secondCopyChoices(const RunView& view) {
  std::vector<CopyTarget> choices;
  if (view.state.targets.empty()) return choices;
  // The first copy's place by its drive: another drive mounted at its folder is a place of its own.
  const CopyTarget& first = view.state.targets.front();
  for (const CopyTarget& place : view.copyChoices)
    if (!sameFolder(place, first)) choices.push_back(place);
  return choices;
}

}  // namespace vessik::app
