#pragma once
// Small facts for the assistant tests.

#include <string>
#include <vector>

#include "assistant/agent_facts.hpp"

namespace vessik::agent::test {

inline AgentFacts::Copy copyOf(std::int64_t number, std::string label, bool pluggedIn = true) {
  return AgentFacts::Copy{number, std::move(label), pluggedIn, std::nullopt};
}

/// A planned Sony card: 12 new clips of 40, two plugged-in copies, no dates.
inline AgentFacts planFacts() {
  AgentFacts f;
  f.cameraName = "Sony A7 IV";
  f.cameraMake = "Sony";
  f.media = 40;
  f.wouldCopy = 12;
  f.alreadySafe = 28;
  f.helpers = 5;
  f.bytes = 4'200'000'000;
  f.copies = {copyOf(1, "Drive A"), copyOf(2, "Drive B")};
  return f;
}

/// The same card after a clear run on both copies.
inline AgentFacts clearFacts() {
  AgentFacts f = planFacts();
  f.verdict = RunVerdict::clearCard(2);
  return f;
}

inline Date utc(int year, int month, int day) {
  // Days from civil (Howard Hinnant's algorithm), enough for test dates.
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return Date{(era * 146097.0 + doe - 719468) * 86400.0};
}

}  // namespace vessik::agent::test
