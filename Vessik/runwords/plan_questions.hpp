#pragma once
// The questions asked before a carry, one card at a time, in a fixed order: the camera's name,
// a suggested name, a copy drive under a new name, an unset camera clock, files without a capture
// date, a copy without room; then the go question, or the stopped card of a blocked run.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Vessik/runwords/run_view.hpp"

namespace vessik::app {

struct PlanApproval {
  /// The raw value is the case name; one question of each kind at most.
  enum class Kind { name, cameraName, relink, clock, undated, space, stopped, go };

  struct Relink {
    int copy = 0;
    MountedVolume drive;
    bool operator==(const Relink& other) const {
      return copy == other.copy && drive.url == other.drive.url;
    }
  };
  struct RelinkOther {
    MountedVolume drive;
    bool operator==(const RelinkOther& other) const { return drive.url == other.drive.url; }
  };
  struct CarryWithSecond {
    CopyTarget target;
    bool operator==(const CarryWithSecond&) const = default;
  };
  struct UseInstead {
    int copy = 0;
    CopyTarget target;
    bool operator==(const UseInstead&) const = default;
  };
  struct ChooseFolder {
    int copy = 0;
    bool operator==(const ChooseFolder&) const = default;
  };
  struct RenameCamera {
    std::string name;
    bool operator==(const RenameCamera&) const = default;
  };
  /// The actions without a payload.
  enum class Simple {
    nameYes,
    nameDifferent,
    clockWithRest,
    clockToday,
    clockKeep,
    undatedWithRest,
    undatedFileDates,
    carry,
    dropSecondCopy,
    backToPlan,
    keepCameraName,
    copyHereAnyway,
    readPhoneAgain,
  };
  using Action = std::variant<Relink, RelinkOther, CarryWithSecond, UseInstead, ChooseFolder,
                              RenameCamera, Simple>;

  struct Option {
    std::string label;
    Action action;
    bool operator==(const Option&) const = default;
  };

  Kind kind = Kind::go;
  std::string question;
  std::string why;
  std::vector<std::string> items;
  std::vector<Option> options;

  /// The kind's raw value: two questions of one kind are the same card.
  std::string id() const;
  bool operator==(const PlanApproval&) const = default;
};

std::string_view rawValue(PlanApproval::Kind kind);
std::optional<PlanApproval::Kind> planApprovalKindNamed(std::string_view text);
/// The action's case name ("carry", "useInstead", ...).
std::string_view actionName(const PlanApproval::Action& action);

/// Every question still open in the plan stage with a report, in the order they are asked.
std::vector<PlanApproval> openQuestions(const RunView& view);
/// The one card shown now: in the plan stage the first open question, else the go question; in
/// the blocked stage the room question of a space problem, else the stopped card. None without
/// a report and in other stages.
std::optional<PlanApproval> currentQuestion(const RunView& view);
/// The places a second copy could go: every copy choice but the first copy's own folder.
std::vector<CopyTarget> secondCopyChoices(const RunView& view);

}  // namespace vessik::app
