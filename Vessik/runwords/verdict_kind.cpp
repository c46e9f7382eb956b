/*
 * Maps each verdict to its stamp word and to a case name that can be turned back into the verdict.
 */
#include "verdict_kind.hpp"

#include <array>

namespace vessik::app {
namespace {

// Kept in the order of VerdictKind's enumerators, because values are cast to and from indexes
// here: partialPhone is 4, so its name stands fifth.
constexpr std::array<std::string_view, 6> caseNames = {"clearCard", "clearPhone",   "partial",
                                                       "notSafe",   "partialPhone", "notSafePhone"};

}  // namespace

std::string_view verdictWord(VerdictKind kind) {
  switch (kind) {
    case VerdictKind::clearCard:
      return "CLEAR TO FORMAT";
    case VerdictKind::clearPhone:
      return "BACKED UP";
    case VerdictKind::partial:
    case VerdictKind::partialPhone:
      return "1 OF 2 COPIES";
    case VerdictKind::notSafe:
    case VerdictKind::notSafePhone:
      return "NOT SAFE YET";
  }
  return {};
}

std::string_view verdictCaseName(VerdictKind kind) { return caseNames[static_cast<int>(kind)]; }

// The match is exact, case included; kind keeps its old value when no name matches.
bool verdictKindNamed(std::string_view name, VerdictKind& kind) {
  for (size_t i = 0; i < caseNames.size(); ++i) {
    if (caseNames[i] == name) {
      kind = static_cast<VerdictKind>(i);
      return true;
    }
  }
  return false;
}

}  // namespace vessik::app
