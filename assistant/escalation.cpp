/*
 * Picks the one thing in a run's facts that most needs the user and lists what it concerns.
 * Escalation::build tests the cases in order of urgency and returns at the first that applies, so
 * a clip gap shows up only when nothing above it did. Labels and clip ranges are worded by
 * RulesBrain and AgentWords.
 */
#include "assistant/escalation.hpp"

#include "assistant/agent_words.hpp"
#include "assistant/rules_brain.hpp"

namespace vessik::agent {

std::string_view rawValue(Escalation::Kind kind) {
  switch (kind) {
    case Escalation::Kind::mismatch:
      return "mismatch";
    case Escalation::Kind::driveLost:
      return "driveLost";
    case Escalation::Kind::cardChanged:
      return "cardChanged";
    case Escalation::Kind::nothingVerified:
      return "nothingVerified";
    case Escalation::Kind::copyWaiting:
      return "copyWaiting";
    case Escalation::Kind::undatedFiles:
      return "undatedFiles";
    case Escalation::Kind::clipGap:
      return "clipGap";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new kind lacks a case.
  return "mismatch";
}

// "/a/b/" gives "b". The size test leaves a lone "/" in place, and its name is then empty.
std::string fileNameOf(std::string_view path) {
  // A trailing slash belongs to no name.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<Escalation> Escalation::build(const AgentFacts& facts) {
  using K = Escalation::Kind;
  if (facts.verdict) {
    const auto& v = facts.verdict->value;
    if (std::holds_alternative<RunVerdict::Partial>(v)) {
      // Lists the copies that aren't plugged in, so items stays empty when all of them are.
      Escalation e{K::copyWaiting, "Drives", {}};
      for (const auto& c : facts.copies) {
        if (!c.pluggedIn) e.items.push_back(c.label);
      }
      return e;
    }
    if (const auto* notSafe = std::get_if<RunVerdict::NotSafe>(&v)) {
      const auto& r = notSafe->reason.value;
      if (const auto* m = std::get_if<NotSafeReason::Mismatch>(&r)) {
        Escalation e{K::mismatch, "Files", {}};
        for (const auto& f : m->files) {
          e.items.push_back(fileNameOf(f.sourcePath) + " on " +
                            RulesBrain::copyLabel(f.copy, facts));
        }
        return e;
      }
      if (const auto* lost = std::get_if<NotSafeReason::DriveLost>(&r)) {
        Escalation e{K::driveLost, "Drives", {}};
        for (int n : lost->copies) e.items.push_back(RulesBrain::copyLabel(n, facts));
        return e;
      }
      if (std::holds_alternative<NotSafeReason::CardChanged>(r)) {
        return Escalation{K::cardChanged, "Files", {}};
      }
      // Takes whatever reason is left, so a reason type added later lands here unless it gets a
      // branch above.
      Escalation e{K::nothingVerified, "Drives", {}};
      for (const auto& c : facts.copies) e.items.push_back(c.label);
      return e;
    }
  } else if (!facts.undated.empty()) {
    Escalation e{K::undatedFiles, "Files", {}};
    for (const auto& p : facts.undated) e.items.push_back(fileNameOf(p));
    return e;
  }
  // Reached without a verdict when no file is undated, or with a verdict that is neither partial
  // nor not safe. Undated files are no longer considered in that second case.
  if (facts.clipGaps.empty()) return std::nullopt;
  Escalation e{K::clipGap, "Missing clips", {}};
  for (const auto& g : facts.clipGaps) {
    e.items.push_back(AgentWords::clipRange(g.first, g.last, g.digits));
  }
  return e;
}

}  // namespace vessik::agent
