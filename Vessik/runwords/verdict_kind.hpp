#pragma once
// How a run ended, as one of six cases, with the stamp's word and the case's name. No Qt.

#include <string_view>

namespace vessik::app {

enum class VerdictKind { clearCard, clearPhone, partial, notSafe, partialPhone, notSafePhone };

/// "CLEAR TO FORMAT", "BACKED UP", "1 OF 2 COPIES", "NOT SAFE YET".
std::string_view verdictWord(VerdictKind kind);
/// The case's name: "clearCard", "clearPhone", "partial", ...
std::string_view verdictCaseName(VerdictKind kind);
/// The case from its name; false for any other text.
bool verdictKindNamed(std::string_view name, VerdictKind& kind);

}  // namespace vessik::app
