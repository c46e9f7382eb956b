// The desk's lines and the end-of-run words, read from the state and the words around them.
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/desk_lines.hpp"
#include "Vessik/runwords/plan_lines.hpp"
#include "Vessik/runwords/plan_questions.hpp"
#include "engine/devices/phone_source.hpp"

namespace vessik::app {

namespace {

// Collects what the wording functions need beyond the run state itself. A fact left unset means
// there is nothing to tell, such as no next card or no open question.
DeskFacts deskFacts(const RunModel& model) {
  DeskFacts facts;
  facts.cameraName = model.cameraProfile().name;
  if (std::optional<DeskCard> next = model.nextCard()) facts.nextCard = next->title;
  // Only the plan stage reads the questions (the stopped card reads these lines in turn).
  if (model.state().stage == Stage::plan) {
    const RunView view = model.wordsView();
    facts.planSummary = planSummary(view);
    const std::vector<PlanApproval> open = openQuestions(view);
    if (!open.empty()) facts.firstQuestion = open.front().question;
    // An approval of kind go leaves currentQuestion unset, while firstQuestion above takes the
    // first open one whatever its kind.
    if (std::optional<PlanApproval> current = currentQuestion(view);
        current && current->kind != PlanApproval::Kind::go)
      facts.currentQuestion = current->question;
  }
  // The cast gives null both for an unset phone and for a source of another type; phonePairs then
  // keeps its default.
  if (auto phone = std::dynamic_pointer_cast<PhoneSource>(model.state().phone))
    facts.phonePairs = phone->pairCount();
  return facts;
}

}  // namespace

// The app:: prefix is needed: inside the member, a bare deskTitle would find the member itself,
// which hides the free function.
std::string RunModel::deskTitle() const { return app::deskTitle(state_, deskFacts(*this)); }

std::string RunModel::deskDetail() const { return app::deskDetail(state_, deskFacts(*this)); }

std::optional<std::string> RunModel::tip() const { return deskTip(state_, deskFacts(*this)); }

QString RunModel::tipText() const {
  const std::optional<std::string> text = tip();
  return text ? QString::fromStdString(*text) : QString();
}

std::pair<std::string, std::string> RunModel::problemWords() const {
  return state_.phoneName ? phoneProblemWords(state_) : app::problemWords(state_);
}

// A set phoneName picks the phone wording, which gets all the facts; the card wording gets the
// camera name and next card alone.
std::pair<std::string, std::string> RunModel::handBackWords() const {
  const DeskFacts facts = deskFacts(*this);
  return state_.phoneName ? phoneHandBackWords(state_, facts)
                          : app::handBackWords(state_, {facts.cameraName, facts.nextCard});
}

}  // namespace vessik::app
