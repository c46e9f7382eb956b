#pragma once
// What the pill at the top of the screen and the tray menu's run line show: a kind, two lines and
// a small trailing text, read from the run's state. Pure; computed afresh on every read.

#include <optional>
#include <string>
#include <string_view>

#include "Vessik/runwords/plan_questions.hpp"
#include "Vessik/runwords/run_state.hpp"
#include "Vessik/runwords/verdict_kind.hpp"

namespace vessik::app {

/// The verdict a finished run's stamp shows, card or phone wording.
struct StampVerdict {
  using Kind = VerdictKind;
  Kind kind = Kind::notSafe;
  int copies = 0;  // clearCard and clearPhone only

  /// Copies count only for the clear cases.
  bool operator==(const StampVerdict& other) const;
  /// "CLEAR TO FORMAT", "BACKED UP", "1 OF 2 COPIES", "NOT SAFE YET".
  std::string stampText() const;
  /// The case name ("clearCard", ...).
  std::string_view caseName() const;
  bool isClear() const { return kind == Kind::clearCard || kind == Kind::clearPhone; }
};

struct NotchState {
  enum class Case { carrying, stamp, hello, needsYou, waiting };
  /// The case with its payload: the fraction done for carrying, the verdict for stamp.
  struct Kind {
    Case which = Case::hello;
    double fraction = 0;
    StampVerdict verdict = {};

    static Kind carrying(double fraction) { return {Case::carrying, fraction, {}}; }
    static Kind stamp(StampVerdict verdict) { return {Case::stamp, 0, verdict}; }
    static Kind of(Case which) { return {which, 0, {}}; }
    /// Same case, and for carrying the same fraction, for stamp the same verdict.
    bool operator==(const Kind& other) const;
    /// "carrying", "stamp-" and the stamp text, "hello", "needsYou", "waiting".
    std::string stepKey() const;
    /// The case name.
    std::string_view caseName() const;
  };

  Kind kind;
  std::string title;
  std::string detail;
  std::optional<std::string> trailing;  // the waiting state's "1 of 2" only

  bool operator==(const NotchState&) const = default;
};

/// What the notch reads beyond the run's state, from the model's other words. Only what the
/// stage asks for needs to be filled: the desk title for done and blocked, the question for
/// check-in and plan.
struct NotchFacts {
  std::string cameraName;                             // the camera profile's name
  std::string deskTitle;                              // the desk's title now
  std::optional<PlanApproval::Kind> currentQuestion;  // the kind of the question shown
};

/// None while nothing is checked in, after an eject, when idle, and when done without a summary.
std::optional<NotchState> notchState(const RunState& state, const NotchFacts& facts);
/// notchState, unless the user closed the pill at its step key.
std::optional<NotchState> visibleNotchState(const RunState& state, const NotchFacts& facts);

/// Whether the stage's notch reads the desk title, or the current question.
bool notchReadsDeskTitle(Stage stage);
bool notchReadsQuestion(Stage stage);

}  // namespace vessik::app
