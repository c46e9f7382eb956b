// The pill's state, read from the run and the words the model makes from its other services.
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/run_values.hpp"
#include "Vessik/runwords/plan_questions.hpp"

namespace vessik::app {

// Works out the pill's state from the run state and a few words that come from elsewhere in the
// model. Those words are kept with the revision_ they were made at, so repeated reads within one
// revision make them once. Whatever they depend on must therefore move revision_ on, or the old
// words are returned. checkNotch() compares the result with what was last told and signals only a
// difference.
const NotchFacts& RunModel::notchFacts() const {
  if (notchFacts_ && notchFacts_->revision == revision_) return notchFacts_->facts;
  NotchFacts facts;
  const Stage stage = state_.stage;
  // Only the stages that show these words pay for them.
  if (notchReadsQuestion(stage)) {
    facts.cameraName = cameraProfile().name;
    if (std::optional<PlanApproval> question = currentQuestion(wordsView()))
      facts.currentQuestion = question->kind;
  }
  if (notchReadsDeskTitle(stage)) facts.deskTitle = deskTitle();
  notchFacts_ = NotchFactsMade{revision_, std::move(facts)};
  return notchFacts_->facts;
}

std::optional<NotchState> RunModel::notchState() const {
  return app::notchState(state_, notchFacts());
}

std::optional<NotchState> RunModel::visibleNotchState() const {
  return app::visibleNotchState(state_, notchFacts());
}

QVariant RunModel::notchStateValue() const { return notchVariant(notchState()); }

QVariant RunModel::visibleNotchStateValue() const { return notchVariant(visibleNotchState()); }

QVariant RunModel::notchClosedStepValue() const {
  return state_.notchClosedStep ? QVariant(QString::fromStdString(*state_.notchClosedStep))
                                : QVariant();
}

// Any value that isn't a string, such as undefined or null from QML, clears the closed step.
void RunModel::setNotchClosedStepValue(const QVariant& step) {
  std::optional<std::string> value;
  if (step.typeId() == QMetaType::QString) value = step.toString().toStdString();
  set(Field::notchClosedStep, &RunState::notchClosedStep, std::move(value));
}

// The pill is hidden only while the closed step's key equals the current one, so moving to another
// step shows it again. Both values are compared because closing a step changes the visible state
// and leaves the full one as it was.
void RunModel::checkNotch() {
  std::optional<NotchState> notch = notchState();
  std::optional<NotchState> visible = notch;
  if (notch && state_.notchClosedStep && *state_.notchClosedStep == notch->kind.stepKey())
    visible.reset();
  if (notch == toldNotch_ && visible == toldVisibleNotch_) return;
  toldNotch_ = std::move(notch);
  toldVisibleNotch_ = std::move(visible);
  Q_EMIT notchChanged();
}

}  // namespace vessik::app
