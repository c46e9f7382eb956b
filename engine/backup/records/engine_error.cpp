/*
 * Builds the engine's errors and gives each its user sentence and its code. A named factory hands
 * the case and its payloads to the private constructor, which composes the sentence once and
 * stores it, so message() and what() only return stored text. The code is worked out from the case
 * on each call, so replacing the sentence through withMessage leaves it unchanged. A new case
 * needs a factory and a branch in both switches.
 */
#include "engine/backup/records/engine_error.hpp"

#include <utility>

namespace vessik {

namespace {

// Receives every payload, though a case quotes only its own: sameFolder with copy 3 and other 1
// gives "Copy 3 is the same folder as copy 1.", and the zero byte counts stay out of the text.
std::string sentence(EngineError::Case kind, const std::string& name, int copy, std::int64_t needed,
                     std::int64_t free, int other) {
  // Plain decimal numbers: no grouping, a minus sign only for a negative value.
  const std::string c = std::to_string(copy);
  const std::string n = std::to_string(needed);
  const std::string f = std::to_string(free);
  switch (kind) {
    case EngineError::Case::sourceMissing:
      return "The card or phone is not readable at " + name + ".";
    case EngineError::Case::destinationOnCard:
      return "Copy " + c + " is on the card itself.";
    case EngineError::Case::notWritable:
      return "Copy " + c + " is not writable.";
    case EngineError::Case::notEnoughSpace:
      return "Copy " + c + " needs " + n + " bytes and has " + f + " free.";
    case EngineError::Case::internalDiskFloor:
      return "Copy " + c + " would leave this computer too full: needs " + n + " bytes, " + f +
             " free.";
    case EngineError::Case::noDestinations:
      return "Pick at least one copy.";
    case EngineError::Case::stopped:
      return "Stopped.";
    case EngineError::Case::simulatedCrash:
      return "Simulated crash.";
    case EngineError::Case::sameFolder:
      return "Copy " + c + " is the same folder as copy " + std::to_string(other) + ".";
    case EngineError::Case::copyInsideCopy:
      return "Copy " + c + " is inside copy " + std::to_string(other) + ".";
  }
  // Reached only by a value outside the enumerators; with no default label, a compiler can warn
  // when a case is left out above.
  return {};
}

}  // namespace

// The sentence is built from the members because name has already been moved into name_. That
// relies on message_ being declared last in the class, since members are initialised in
// declaration order.
EngineError::EngineError(Case kind, std::string name, int copy, std::int64_t needed,
                         std::int64_t free, int other)
    : case_(kind),
      name_(std::move(name)),
      copy_(copy),
      needed_(needed),
      free_(free),
      other_(other),
      message_(sentence(case_, name_, copy_, needed_, free_, other_)) {}

// Here and below, payloads the case does not carry are passed as 0 or empty, so they never make
// two errors of one case unequal.
EngineError EngineError::sourceMissing(std::string name) {
  return EngineError(Case::sourceMissing, std::move(name), 0, 0, 0);
}
EngineError EngineError::destinationOnCard(int copy) {
  return EngineError(Case::destinationOnCard, {}, copy, 0, 0);
}
EngineError EngineError::notWritable(int copy) {
  return EngineError(Case::notWritable, {}, copy, 0, 0);
}
EngineError EngineError::notEnoughSpace(int copy, std::int64_t needed, std::int64_t free) {
  return EngineError(Case::notEnoughSpace, {}, copy, needed, free);
}
EngineError EngineError::internalDiskFloor(int copy, std::int64_t needed, std::int64_t free) {
  return EngineError(Case::internalDiskFloor, {}, copy, needed, free);
}
EngineError EngineError::noDestinations() { return EngineError(Case::noDestinations, {}, 0, 0, 0); }
EngineError EngineError::stopped() { return EngineError(Case::stopped, {}, 0, 0, 0); }
EngineError EngineError::simulatedCrash() { return EngineError(Case::simulatedCrash, {}, 0, 0, 0); }
EngineError EngineError::sameFolder(int copy, int other) {
  return EngineError(Case::sameFolder, {}, copy, 0, 0, other);
}
EngineError EngineError::copyInsideCopy(int copy, int other) {
  return EngineError(Case::copyInsideCopy, {}, copy, 0, 0, other);
}

std::string EngineError::code() const {
  switch (case_) {
    case Case::sourceMissing:
      return "sourceMissing";
    case Case::destinationOnCard:
      return "destinationOnCard";
    case Case::notWritable:
      return "notWritable";
    case Case::notEnoughSpace:
      return "notEnoughSpace";
    case Case::internalDiskFloor:
      return "internalDiskFloor";
    case Case::noDestinations:
      return "noDestinations";
    case Case::stopped:
      return "stopped";
    case Case::simulatedCrash:
      return "simulatedCrash";
    case Case::sameFolder:
      return "sameFolder";
    case Case::copyInsideCopy:
      return "copyInsideCopy";
  }
  return {};
}

}  // namespace vessik
