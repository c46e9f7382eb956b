// Answers to the plan's question cards: an option pressed, or a typed reply read by the rules or
// the assistant. Only choose carries an option out.
#include <QPointer>
#include <atomic>

#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_services.hpp"
#include "Vessik/runwords/found_places.hpp"
#include "Vessik/runwords/run_facts.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

// Joins the step begun in sendReply with its end in replyRead, so both must use the same key.
const char* const replyTraceKey = "agent.reply";

// A little after the second copy is set, so the plan it starts is under way before the carry.
constexpr double carryWithSecondDelay = 0.45;

// Ids start at 1 and are shared by every chat in the process. The atomic keeps them distinct even
// when lines are made on several threads.
std::uint64_t nextChatId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

PlanChatLine chatLine(PlanChatLine::Role role, std::string text, bool viaModel = false) {
  return PlanChatLine{nextChatId(), role, std::move(text), viaModel};
}

// The assistant reads the reply on a thread of its own; the reading comes back through relay, so
// only while the model that owns it lives.
void readOffThread(agent::VessikAgent agent, RunModel::ReplyRequest request,
                   std::shared_ptr<GuiRelay> relay, std::function<void(agent::ReplyReading)> done) {
  // The worker owns copies of the agent and the request, so it reads nothing of the model while
  // the GUI thread goes on changing it.
  runCounted(
      relay, {},
      [agent = std::move(agent), request = std::move(request), relay,
       done = std::move(done)]() mutable {
        agent::ReplyReading reading = agent.readReply(
            request.reply, request.question, request.options, request.facts, {request.why});
        relay->post([done = std::move(done), reading = std::move(reading)] { done(reading); });
      });
}

}  // namespace

// Adds the reply to the chat, then either takes a pending suggestion on a plain yes or has the
// text read against the card's options. The reading comes back later in replyRead.
void RunModel::sendReply(const std::string& text) {
  const std::string reply(trimWhitespace(text));
  if (reply.empty()) return;
  const std::optional<PlanApproval> question = currentQuestion(wordsView());
  // A blank reply, or a card with nothing to choose, ends here before the chat is touched.
  if (!question || question->options.empty()) return;
  std::vector<PlanChatLine> chat = state_.planChat;
  chat.push_back(chatLine(PlanChatLine::Role::user, reply));
  set(Field::planChat, &RunState::planChat, std::move(chat));

  // A yes takes the pending suggestion only on the card it was made for: same kind, and the
  // option at that place still the one that was offered.
  if (state_.suggestedOption && agent::ReplyReading::meansYes(reply)) {
    const int index = *state_.suggestedOption;
    // The range test must stay first, since the label is read at that index. A suggestion at 2 on
    // a card that now has 2 options fails here.
    const bool sameCard =
        index >= 0 && index < static_cast<int>(question->options.size()) &&
        state_.suggestedKind == question->id() &&
        state_.suggestedLabel == question->options[static_cast<std::size_t>(index)].label;
    if (sameCard) {
      choose(question->options[static_cast<std::size_t>(index)].action, *question);
      return;
    }
    set(Field::suggestedOption, &RunState::suggestedOption, std::optional<int>{});
    // Kind, label and option are cleared together. The yes itself is not lost: it goes on below
    // and is read like any other reply.
    state_.suggestedKind.reset();
    state_.suggestedLabel.reset();
  }

  set(Field::readingReply, &RunState::readingReply, true);
  if (services_.trace && services_.trace->isOn()) {
    const std::optional<std::string> model =
        services_.assistant ? services_.assistant->brainName() : std::nullopt;
    services_.trace->begin(
        replyTraceKey, model ? DemoWorker::agent : DemoWorker::code,
        model.value_or("Rules") + " reads your reply against the card's options.");
  }
  // The labels are kept as they were when the reply was sent, because the card can change while it
  // is being read.
  std::vector<std::string> labels;
  for (const PlanApproval::Option& option : question->options) labels.push_back(option.label);
  ReplyRequest request{reply, question->question, question->why, labels,
                       agentFacts(AgentTask::plan)};
  // Becomes null when the model is deleted. This matters for replyReader_, which gets the callback
  // directly and not through relay.
  QPointer<RunModel> self(this);
  auto done = [self, kind = question->kind, labels](agent::ReplyReading reading) {
    if (self) self->replyRead(kind, labels, reading);
  };
  // A set replyReader_ takes the place of the thread. Otherwise the assistant's agent reads, or a
  // default one when there is no assistant.
  if (replyReader_)
    replyReader_(std::move(request), std::move(done));
  else
    readOffThread(services_.assistant ? services_.assistant->agent() : agent::VessikAgent(),
                  std::move(request), relay_, std::move(done));
}

// Takes the reading on the GUI thread. A sure pick is carried out, an unsure one becomes a
// suggestion waiting for a yes, and an answer or an unclear reading only adds a chat line.
void RunModel::replyRead(PlanApproval::Kind kind, std::vector<std::string> labels,
                         const agent::ReplyReading& reading) {
  set(Field::readingReply, &RunState::readingReply, false);
  // The trace step is closed before the early returns below, so a reading that is dropped does not
  // leave it open.
  if (services_.trace) {
    if (std::holds_alternative<agent::ReplyReading::Pick>(reading.value))
      services_.trace->finish(
          replyTraceKey, DemoWorker::code,
          "Code checks the pick is one of the card's own answers. Nothing else can happen.");
    else if (services_.trace->isOn())
      services_.trace->settle(replyTraceKey);
  }
  // The card is worked out again, as the plan may have moved on. A reading for another kind of
  // card is dropped, though the user's line stays in the chat.
  const std::optional<PlanApproval> question = currentQuestion(wordsView());
  if (!question || question->kind != kind) return;
  std::vector<PlanChatLine> chat = state_.planChat;
  if (const auto* pick = std::get_if<agent::ReplyReading::Pick>(&reading.value)) {
    const int count = static_cast<int>(question->options.size());
    // A pick beyond the labels sent with the reply has nothing the user saw behind it.
    if (pick->index < 0 || pick->index >= count || pick->index >= static_cast<int>(labels.size()))
      return;
    const PlanApproval::Option& option = question->options[static_cast<std::size_t>(pick->index)];
    // Returns without a line from Vessik, since choose writes its own line for the answer.
    if (pick->sure) {
      choose(option.action, *question);
      return;
    }
    set(Field::suggestedOption, &RunState::suggestedOption, std::optional<int>{pick->index});
    // sendReply compares this kind and label with the card on show when the yes comes.
    state_.suggestedKind = question->id();
    state_.suggestedLabel = option.label;
    chat.push_back(chatLine(PlanChatLine::Role::vessik,
                            "Sounds like \u201c" + labels[static_cast<std::size_t>(pick->index)] +
                                "\u201d. Say yes, or press Return, and I'll do that."));
  } else if (const auto* answer = std::get_if<agent::ReplyReading::Answer>(&reading.value)) {
    chat.push_back(chatLine(PlanChatLine::Role::vessik, answer->answer.text,
                            answer->answer.source == agent::AdviceSource::model));
  } else if (const auto* unclear = std::get_if<agent::ReplyReading::Unclear>(&reading.value)) {
    chat.push_back(chatLine(PlanChatLine::Role::vessik, unclear->text));
  }
  set(Field::planChat, &RunState::planChat, std::move(chat));
}

// For a pressed option. A card with 3 options takes 0 to 2; another index, or no card at all, does
// nothing.
void RunModel::choose(int option) {
  const std::optional<PlanApproval> question = currentQuestion(wordsView());
  if (!question || option < 0 || option >= static_cast<int>(question->options.size())) return;
  // The question is a local copy, so the action passed by reference stays valid while choose
  // changes the state.
  choose(question->options[static_cast<std::size_t>(option)].action, *question);
}

// Clears any suggestion, notes the answer in the chat and then carries out the one action that the
// variant holds. Pressed options, sure picks and a yes all end here.
void RunModel::choose(const PlanApproval::Action& action, const PlanApproval& question) {
  // The label is found by comparing actions and is used only for the chat line. It stays empty if
  // no option has this action.
  std::string label;
  for (const PlanApproval::Option& option : question.options)
    if (option.action == action) {
      label = option.label;
      break;
    }
  set(Field::suggestedOption, &RunState::suggestedOption, std::optional<int>{});
  state_.suggestedKind.reset();
  state_.suggestedLabel.reset();
  // The go card leaves no answer line. On a clock or undated card the label "Today" is noted as
  // "Dates: Today", on others as "Answered: Today".
  if (question.kind != PlanApproval::Kind::go) {
    const bool dates =
        question.kind == PlanApproval::Kind::clock || question.kind == PlanApproval::Kind::undated;
    std::vector<PlanChatLine> chat = state_.planChat;
    chat.push_back(chatLine(PlanChatLine::Role::done, (dates ? "Dates: " : "Answered: ") + label));
    set(Field::planChat, &RunState::planChat, std::move(chat));
  }
  // Read before the actions below, which may change the stage. It decides whether a changed target
  // or setting also needs tryAgain.
  const bool blocked = state_.stage == Stage::blocked;

  if (const auto* relink = std::get_if<PlanApproval::Relink>(&action)) {
    useDrive(relink->copy, relink->drive);
  } else if (const auto* relinkOther = std::get_if<PlanApproval::RelinkOther>(&action)) {
    declineDrive(relinkOther->drive, true);
    set(Field::openPlanRow, &RunState::openPlanRow, std::optional<PlanRow>{PlanRow::to});
  } else if (const auto* second = std::get_if<PlanApproval::CarryWithSecond>(&action)) {
    // The second target is in place before the count becomes 2, and the carry waits for the delay
    // instead of starting at once.
    setTarget(2, second->target);
    setCopyCount(2);
    carryLater(carryWithSecondDelay);
  } else if (const auto* instead = std::get_if<PlanApproval::UseInstead>(&action)) {
    startEditingCopies();
    setTarget(instead->copy, instead->target);
    if (blocked) tryAgain();
  } else if (const auto* folder = std::get_if<PlanApproval::ChooseFolder>(&action)) {
    startEditingCopies();
    chooseFolder(folder->copy);
    if (blocked) tryAgain();
  } else if (const auto* rename = std::get_if<PlanApproval::RenameCamera>(&action)) {
    set(Field::cameraNameAnswered, &RunState::cameraNameAnswered, true);
    setCameraName(rename->name);
  } else if (const auto* simple = std::get_if<PlanApproval::Simple>(&action)) {
    using Simple = PlanApproval::Simple;
    switch (*simple) {
      case Simple::nameYes:
        set(Field::nameQuestion, &RunState::nameQuestion, std::optional<std::string>{});
        startPlan(true);
        break;
      case Simple::nameDifferent:
        applyCameraChoice();
        break;
      case Simple::clockWithRest:
        fileClockFilesWithBatch();
        break;
      case Simple::clockToday:
        fileClockFilesToday();
        break;
      case Simple::clockKeep:
        set(Field::keepsClockDates, &RunState::keepsClockDates, true);
        break;
      case Simple::undatedWithRest:
        // The conflict is worked out afresh. If there is none any more, no date is set and no plan
        // is started.
        if (auto conflict = dateConflictOf(state_)) {
          set(Field::fallbackDate, &RunState::fallbackDate,
              std::optional<Date>{conflict->batchDate});
          startPlan(true);
        }
        break;
      case Simple::undatedFileDates:
        set(Field::useFileDates, &RunState::useFileDates, true);
        break;
      case Simple::carry:
        carry();
        break;
      case Simple::dropSecondCopy:
        // From a blocked run, going down to one copy is followed by a new try. Otherwise only the
        // count is set here.
        setCopyCount(1);
        if (blocked) tryAgain();
        break;
      case Simple::backToPlan:
        tryAgain();
        break;
      case Simple::keepCameraName:
        set(Field::cameraNameAnswered, &RunState::cameraNameAnswered, true);
        break;
      // The permission is set before the retry or the new plan, so that either one starts with it
      // in force.
      case Simple::copyHereAnyway:
        set(Field::allowLowSpaceOnThisMac, &RunState::allowLowSpaceOnThisMac, true);
        if (blocked)
          tryAgain();
        else
          startPlan(true);
        break;
      case Simple::readPhoneAgain:
        readPhoneAgain();
        break;
    }
  }
}

void RunModel::renamePlace(const QString& found, const QString& name) {
  if (!services_.store) return;
  RunHistory history = services_.store->history();
  // The names are moved out, changed and put back before the history is stored, so what is written
  // is whole. The plan starts after that, with the new name already saved.
  history.placeNames =
      renamedPlaces(std::move(history.placeNames), found.toStdString(), name.toStdString());
  services_.store->setHistory(history);
  startPlan(false);
}

}  // namespace vessik::app
