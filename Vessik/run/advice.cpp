// The assistant's advice, its name for a new camera and its answers to the user's questions. The
// assistant works off the GUI thread; what it says comes back by a queued call and is kept only
// while it still belongs to the newest question of its kind.
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/run/run_model.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"

namespace vessik::app {

namespace {

/// What the trace says the assistant writes, and the name in log lines.
struct AdviceKind {
  const char* subject;
  const char* logName;
};

AdviceKind kindOf(AgentTask task) {
  switch (task) {
    case AgentTask::plan:
      return {"Vessik's read of the plan and a shoot name", "plan"};
    case AgentTask::handBack:
      return {"the receipt", "handBack"};
    case AgentTask::escalate:
      return {"why Vessik stops and asks", "escalate"};
  }
  return {"", ""};
}

// The begin in askAdvice and the finish in fetchAdvice must name the same trace entry, so both
// build the key here; the plan task gives "agent.plan".
std::string traceKey(AgentTask task) { return std::string("agent.") + kindOf(task).logName; }

WordsSource wordsSource(agent::AdviceSource source) {
  return source == agent::AdviceSource::model ? WordsSource::model : WordsSource::rules;
}

}  // namespace

agent::VessikAgent RunModel::chosenAgent() const {
  return services_.assistant ? services_.assistant->agent() : agent::VessikAgent();
}

// Null means no model will write. Callers use this both to word the trace and to decide later
// whether there is a model's entry to finish.
std::optional<std::string> RunModel::modelName(const agent::VessikAgent& agent) const {
  if (!agent.hasBrain() || !services_.assistant) return std::nullopt;
  return services_.assistant->brainName();
}

// Asks once per set of facts: a repeated call with equal facts returns early, so callers may call
// this after any change. The facts stored in askedFacts also mark the newest question, and they
// must be stored before fetchAdvice runs, because applyAdvice drops advice whose facts differ from
// them.
void RunModel::askAdvice(AgentTask task) {
  const auto facts = agentFacts(task);
  if (!facts) return;
  if (auto asked = state_.askedFacts.find(task);
      asked != state_.askedFacts.end() && asked->second == *facts)
    return;
  // Returns before the facts are recorded, so the same facts can still be asked once the rules do
  // have a tip.
  if (task == AgentTask::escalate && !rulesTip()) return;
  state_.askedFacts[task] = *facts;
  if (auto running = adviceTasks_.find(task); running != adviceTasks_.end())
    running->second->request_stop();

  // After the stamp and for an iPhone only the rules speak.
  const bool rulesOnly = state_.stage == Stage::done || state_.phoneName.has_value();
  const agent::VessikAgent agent = rulesOnly ? agent::VessikAgent() : chosenAgent();
  const std::optional<std::string> model = modelName(agent);
  if (DemoTrace* trace = services_.trace; trace && trace->isOn()) {
    if (model)
      trace->begin(traceKey(task), DemoWorker::agent,
                   *model + " writes " + kindOf(task).subject + " from facts code gathered.");
    else if (task == AgentTask::handBack)
      trace->step(DemoWorker::code, std::string("After the stamp, rules write ") +
                                        kindOf(task).subject +
                                        ": it says exactly what the engine did.");
  }
  fetchAdvice(*facts, task, agent, model);
}

// Delivers advice up to twice for one question: first the rules' words, applied directly in this
// call, then the chosen agent's, applied from the queued call. Both go through applyAdvice, so the
// second simply overwrites the first.
void RunModel::fetchAdvice(const AgentFacts& facts, AgentTask task, const agent::VessikAgent& agent,
                           const std::optional<std::string>& model) {
  auto stop = std::make_shared<std::stop_source>();
  adviceTasks_[task] = stop;
  // The rules' words show at once; the model's replace them when they come and pass the guard.
  applyAdvice(agent::VessikAgent().advise(facts, task), task, facts);
  // The worker uses only its captured copies. The model's own members are touched inside the
  // posted function, which keeps state_ and services_ off the worker thread.
  background_([this, relay = relay_, stop, facts, task, agent, model] {
    agent::AgentAdvice advice = agent.advise(facts, task, stop->get_token());
    relay->post([this, stop, advice = std::move(advice), facts, task, model] {
      // A stop can arrive after advise has returned but before this queued call runs, so it is
      // checked again here. A replaced question then writes no log line, trace entry or advice.
      if (stop->stop_requested()) return;
      if (!advice.rejected.empty())
        logLine(agent::rejectionLogLine(kindOf(task).logName, advice.rejected));
      if (model && services_.trace) {
        const auto [worker, text] =
            DemoTrace::guardMoment(wordsSource(advice.source), advice.rejected);
        services_.trace->finish(traceKey(task), worker, text);
      }
      applyAdvice(advice, task, facts);
    });
  });
}

void RunModel::applyAdvice(const AgentAdvice& advice, AgentTask task, const AgentFacts& facts) {
  const auto asked = state_.askedFacts.find(task);
  // If facts A were asked and then facts B, advice for A finds B stored here and is dropped. After
  // clearAdvice there is no entry at all, which drops it too.
  if (asked == state_.askedFacts.end() || asked->second != facts) return;
  const std::optional<AgentAdvice> value = advice;
  switch (task) {
    case AgentTask::plan:
      set(Field::planAdvice, &RunState::planAdvice, value);
      break;
    case AgentTask::handBack:
      set(Field::handBackAdvice, &RunState::handBackAdvice, value);
      break;
    case AgentTask::escalate:
      set(Field::escalationAdvice, &RunState::escalationAdvice, value);
      break;
  }
}

void RunModel::clearAdvice() {
  for (auto& [task, stop] : adviceTasks_) stop->request_stop();
  adviceTasks_.clear();
  // Without this, askAdvice would take the same facts as already asked and leave the fields
  // cleared below empty.
  state_.askedFacts.clear();
  set(Field::planAdvice, &RunState::planAdvice, std::optional<AgentAdvice>{});
  set(Field::handBackAdvice, &RunState::handBackAdvice, std::optional<AgentAdvice>{});
  set(Field::escalationAdvice, &RunState::escalationAdvice, std::optional<AgentAdvice>{});
}

void RunModel::askCameraName() {
  const auto& camera = state_.camera;
  if (!camera || !camera->model) return;
  const agent::VessikAgent agent = chosenAgent();
  // The name and card are copied now and compared when the suggestion comes back. If the user
  // types another name meanwhile, state_.cameraName no longer equals askedName and the suggestion
  // is not shown.
  const std::string askedName = state_.cameraName;
  const std::optional<MountedVolume> card = state_.card;
  const CardCamera detected = *camera;
  auto stop = std::make_shared<std::stop_source>();
  if (cameraNameTask_) cameraNameTask_->request_stop();
  cameraNameTask_ = stop;
  background_([this, relay = relay_, stop, agent, detected, card, askedName] {
    const auto name = agent.cameraName(detected.make, detected.model.value_or(""),
                                       detected.preset.make, stop->get_token());
    relay->post([this, hasBrain = agent.hasBrain(), name, card, askedName] {
      // The trace entry is finished ahead of the checks below, so it gets its outcome even when
      // the suggestion is not used.
      if (hasBrain && services_.trace) {
        if (name)
          services_.trace->finish("agent.name", DemoWorker::agent,
                                  "Suggested " + *name +
                                      "; the guard checked brand and model numbers. You "
                                      "confirm it.");
        else
          services_.trace->finish("agent.name", DemoWorker::code,
                                  "No better name passed the guard. Code keeps " + askedName + ".");
      }
      if (!name) return;
      // Only while the question is still open about the same card and the same name.
      if (!state_.card || !card || !(*state_.card == *card) || state_.cameraNameAnswered ||
          state_.cameraName != askedName)
        return;
      set(Field::cameraNameSuggestion, &RunState::cameraNameSuggestion,
          std::optional<std::string>{name});
    });
  });
}

// Blank input returns before anything changes, so the previous question and answer stay. Otherwise
// the old answer is cleared and answering stays true until the queued call delivers the new one.
void RunModel::ask(const std::string& rawQuestion) {
  const std::string question(trimWhitespace(rawQuestion));
  if (question.empty()) return;
  set(Field::asked, &RunState::asked, std::optional<std::string>{question});
  set(Field::answer, &RunState::answer, std::optional<AgentAnswer>{});
  set(Field::answering, &RunState::answering, true);
  setTipsHidden(false);

  // Missing facts do not end the call as they do in askAdvice; the empty optional is handed on to
  // the agent.
  const auto facts =
      agentFacts(state_.stage == Stage::done ? AgentTask::handBack : AgentTask::plan);
  // Here the chosen agent is used at every stage, while askAdvice keeps to the rules after the
  // stamp.
  const agent::VessikAgent agent = chosenAgent();
  const std::optional<std::string> model = modelName(agent);
  if (DemoTrace* trace = services_.trace; trace && trace->isOn()) {
    if (model)
      trace->begin("agent.answer", DemoWorker::agent,
                   *model + " answers your question from this run's facts.");
    else
      trace->begin("agent.answer", DemoWorker::code,
                   "Rules answer your question from this run's facts.");
  }

  if (answerTask_) answerTask_->request_stop();
  auto stop = std::make_shared<std::stop_source>();
  answerTask_ = stop;
  background_([this, relay = relay_, stop, agent, question, facts, model] {
    AgentAnswer answer = agent.ask(question, facts, {}, stop->get_token());
    relay->post([this, stop, answer = std::move(answer), model] {
      // Returns without clearing answering, because by then that flag may belong to a newer
      // question.
      if (stop->stop_requested()) return;
      if (services_.trace) {
        if (model) {
          const auto [worker, text] =
              DemoTrace::guardMoment(wordsSource(answer.source), answer.rejected);
          services_.trace->finish("agent.answer", worker, text);
        } else if (services_.trace->isOn()) {
          services_.trace->settle("agent.answer");
        }
      }
      if (!answer.rejected.empty()) logLine(agent::rejectionLogLine("answer", answer.rejected));
      set(Field::answer, &RunState::answer, std::optional<AgentAnswer>{answer});
      set(Field::answering, &RunState::answering, false);
    });
  });
}

// Only stops the work. The question, answer and answering fields keep their values, since the
// stopped answer's queued call returns before it sets them.
void RunModel::cancelAnswer() {
  if (answerTask_) answerTask_->request_stop();
  answerTask_.reset();
}

}  // namespace vessik::app
