#pragma once
// How a run ended, as the stamps tell it: a word, a sub-line, a symbol and a tone per case.
// No Qt.

#include <string>
#include <string_view>

#include "Vessik/runwords/verdict_kind.hpp"

namespace vessik::app {

struct Verdict {
  using Kind = VerdictKind;
  enum class Tone { good, caution, failure };
  Kind kind = Kind::clearCard;
  int copies = 0;  // clearCard and clearPhone only

  bool operator==(const Verdict& other) const;

  std::string word() const;
  std::string subLine() const;
  std::string_view symbol() const;
  Tone tone() const;
  // Clear verdicts tap the haptic performer when their stamp lands.
  bool isClear() const { return kind == Kind::clearCard || kind == Kind::clearPhone; }
};

// "1 COPY", else the count and " COPIES" (also for 0).
std::string copiesText(int copies);
// The paper ink of a tone: #1A7747, #A94F0E, #C23030.
std::string_view paperInk(Verdict::Tone tone);

}  // namespace vessik::app
