/*
 * Writes the assistant's words from AgentFacts with fixed sentences and no model. advise hands
 * over to output, which fills only the fields of the given task: the line and tag of a plan, the
 * receipt and suggestions after a run, or the explanation of an escalation. reason words a verdict
 * and also serves the escalations without a text of their own. copyLabel gives label and reason
 * the same name for a copy.
 */
#include "assistant/rules_brain.hpp"

#include <algorithm>

#include "assistant/agent_words.hpp"
#include "assistant/escalation.hpp"

namespace vessik::agent {

namespace {

std::vector<std::string> pluggedInLabels(const AgentFacts& facts) {
  std::vector<std::string> labels;
  for (const auto& c : facts.copies) {
    if (c.pluggedIn) labels.push_back(c.label);
  }
  return labels;
}

// Joins up to three parts with commas: what would be copied, the days it was taken, and the size
// with its destinations.
std::string planLine(const AgentFacts& f) {
  const auto plugged = pluggedInLabels(f);
  // With nothing to copy, the count comes from media, the plugged-in copies are named as the
  // holders, and general words are used when none is plugged in.
  if (f.wouldCopy == 0) {
    return "Nothing new. All " + AgentWords::count(f.media, f.footage) + " are already on " +
           (plugged.empty() ? std::string("your copies") : AgentWords::list(plugged)) + ".";
  }
  std::vector<std::string> parts;
  parts.push_back(std::to_string(f.wouldCopy) + " " + f.cameraMake + " " + f.footage +
                  (f.wouldCopy == 1 ? "" : "s"));
  if (f.firstCapture && f.lastCapture) {
    // The days are compared as written, so two captures at different hours of one day give a
    // single day, not a range.
    std::string first = AgentWords::day(*f.firstCapture);
    std::string last = AgentWords::day(*f.lastCapture);
    parts.push_back(first == last ? first : first + " to " + last);
  }
  std::string size = AgentWords::size(f.bytes);
  if (!plugged.empty()) size += " to " + AgentWords::list(plugged);
  parts.push_back(size);
  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
  return line + ".";
}

// The place is preferred and the camera's name used when there is none. Without a first capture
// there is no month to write, so there is no tag.
std::optional<std::string> planTag(const AgentFacts& f) {
  if (!f.firstCapture) return std::nullopt;
  return f.place.value_or(f.cameraName) + ", " + AgentWords::month(*f.firstCapture);
}

std::optional<std::string> receipt(const AgentFacts& f) {
  if (!f.verdict) return std::nullopt;
  std::string text;
  // wouldCopy is read here as the number carried. With 100 planned and 40 carried the text begins
  // "Carried 40 of 100"; with 0 carried the size is left out. When planned is unset or was
  // reached, the plain form below is used.
  if (f.planned && f.wouldCopy < *f.planned) {
    // A run that stopped short says what did not come; the size only of what did.
    text = "Carried " + std::to_string(f.wouldCopy) + " of " +
           AgentWords::count(*f.planned, f.footage) +
           (f.wouldCopy > 0 ? ", " + AgentWords::size(f.bytes) : std::string()) + ".";
  } else {
    text = f.wouldCopy < 1 ? std::string("Nothing new to carry.")
                           : "Carried " + AgentWords::count(f.wouldCopy, f.footage) + ", " +
                                 AgentWords::size(f.bytes) + ".";
  }
  if (f.alreadySafe > 0) text += " " + std::to_string(f.alreadySafe) + " already safe.";
  // The number of drives comes from a different field in each verdict. For any other verdict n
  // stays 0 and no sentence about checking is added.
  std::int64_t n = 0;
  if (const auto* c = std::get_if<RunVerdict::ClearCard>(&f.verdict->value)) n = c->copies;
  if (const auto* p = std::get_if<RunVerdict::Partial>(&f.verdict->value)) n = p->verified;
  if (n == 1) text += " Checked on 1 drive.";
  if (n > 1) text += " Checked on " + std::to_string(n) + " drives.";
  return text;
}

std::vector<AgentSuggestion> handBackSuggestions(const AgentFacts& f) {
  std::vector<AgentTool> tools;
  for (AgentTool t : availableTools(f)) {
    if (t != AgentTool::showInFinder) tools.push_back(t);
  }
  // Lower priority values come first, and the stable sort keeps the order of availableTools among
  // equals. The cut to three has to follow the sort, or a more pressing tool could be lost.
  std::stable_sort(tools.begin(), tools.end(),
                   [](AgentTool a, AgentTool b) { return priority(a) < priority(b); });
  if (tools.size() > 3) tools.resize(3);
  std::vector<AgentSuggestion> out;
  for (AgentTool t : tools) out.push_back({t, RulesBrain::label(t, f)});
  return out;
}

std::optional<std::string> escalationExplanation(const AgentFacts& f) {
  auto escalation = Escalation::build(f);
  if (!escalation) return std::nullopt;
  switch (escalation->kind) {
    case Escalation::Kind::clipGap: {
      // front() needs an element, so without a gap there is no explanation. Only the first gap is
      // worded, even when there are more.
      if (f.clipGaps.empty()) return std::nullopt;
      const ClipGap& g = f.clipGaps.front();
      std::string r = AgentWords::clipRange(g.first, g.last, g.digits);
      // A gap of one clip has the same first and last number and needs the singular sentence.
      if (g.first == g.last) {
        return "Clip " + r +
               " isn't on the card. Look for it in the camera before you reuse the "
               "card.";
      }
      return "Clips " + r +
             " aren't on the card. Look for them in the camera before you reuse "
             "the card.";
    }
    case Escalation::Kind::undatedFiles:
      if (f.undated.size() == 1) {
        return std::string(
            "1 clip has no capture date, so its file date would file it apart from the rest. Put "
            "it with the rest?");
      }
      return std::to_string(f.undated.size()) +
             " clips have no capture date, so their file dates would file them apart from the "
             "rest. Put them with the rest?";
    default:
      // The other kinds are explained by the verdict, so the result is empty when reason has
      // nothing to say.
      return RulesBrain::reason(f);
  }
}

}  // namespace

AgentOutput RulesBrain::advise(const AgentFacts& facts, AgentTask task, std::stop_token) {
  return output(facts, task);
}

AgentOutput RulesBrain::output(const AgentFacts& facts, AgentTask task) {
  AgentOutput out;
  switch (task) {
    case AgentTask::plan:
      out.whyLine = planLine(facts);
      out.tag = planTag(facts);
      break;
    case AgentTask::handBack:
      out.receiptSummary = receipt(facts);
      // Suggestions wait for a verdict, as the receipt does; before that both stay empty.
      if (facts.verdict) out.suggestions = handBackSuggestions(facts);
      break;
    case AgentTask::escalate:
      out.explanation = escalationExplanation(facts);
      break;
  }
  return out;
}

std::string RulesBrain::label(AgentTool tool, const AgentFacts& f) {
  switch (tool) {
    case AgentTool::retryFailed:
      // footage holds the singular noun, so the plural is made by adding "s".
      return "Copy the failed " + f.footage + "s again";
    case AgentTool::fillCopy:
      // The drift holds the count and both copies, so without it only a general label can be
      // given. With 3 files missing it reads "Copy 3 missing files to" one copy "from" the other.
      if (!f.drift) return "Copy the missing files";
      return "Copy " + std::to_string(f.drift->missing) + " missing " +
             (f.drift->missing == 1 ? "file" : "files") + " to " + copyLabel(f.drift->to, f) +
             " from " + copyLabel(f.drift->from, f);
    case AgentTool::catchUpWhenPluggedIn:
      return "Finish the copy when its drive is back";
    case AgentTool::checkGap:
      if (f.clipGaps.empty()) return "Check the gap";
      return "Check gap " + AgentWords::clipRange(f.clipGaps.front().first, f.clipGaps.front().last,
                                                  f.clipGaps.front().digits);
    case AgentTool::turnOnAutopilot:
      return "Turn on Autopilot for " + f.cameraName;
    case AgentTool::addSecondCopy:
      return "Add a second copy";
    case AgentTool::showInFinder:
      return "Show in the file manager";
  }
  // Reached only by a value that no case above handles.
  return "";
}

std::string RulesBrain::copyLabel(std::int64_t number, const AgentFacts& facts) {
  for (const auto& c : facts.copies) {
    if (c.number == number) return c.label;
  }
  // A number that no copy in the facts holds still gets a name: 3 becomes "Copy 3".
  return "Copy " + std::to_string(number);
}

// Says why the originals should be kept, and gives none when there is no verdict or the card may
// be cleared. Each branch returns, so the first cause that fits decides the sentence.
std::optional<std::string> RulesBrain::reason(const AgentFacts& f) {
  if (!f.verdict) return std::nullopt;
  const std::string keep = f.phone ? "Keep them on your iPhone" : "Keep the card";
  const auto& v = f.verdict->value;
  if (std::holds_alternative<RunVerdict::ClearCard>(v)) return std::nullopt;
  if (std::holds_alternative<RunVerdict::Partial>(v)) {
    // A partial result has two explanations. If any copy is not plugged in, those copies are
    // named; if all are plugged in, the sentence says that both share one drive and count once.
    std::vector<std::string> away;
    for (const auto& c : f.copies) {
      if (!c.pluggedIn) away.push_back(c.label);
    }
    if (!away.empty()) {
      return AgentWords::list(away) + " wasn't plugged in. " + keep +
             "; I'll finish that copy when it's back.";
    }
    return "Both copies are on one drive, so they count once. " + keep +
           " until a second drive has it.";
  }
  // The other two verdicts have returned by now. std::get throws for any other alternative, so a
  // new kind of verdict needs its own branch above this line.
  const auto& r = std::get<RunVerdict::NotSafe>(v).reason.value;
  if (const auto* m = std::get_if<NotSafeReason::Mismatch>(&r)) {
    // The list of files can be empty, and this general sentence covers that case before front() is
    // called.
    if (m->files.empty()) {
      return "A clip didn't match on a copy after 3 tries. " + keep + " and copy it again.";
    }
    const FailedFile& first = m->files.front();
    // Tested before the mismatch sentence: when the source itself couldn't be read, the fault lies
    // with the card or phone and no copy is named.
    if (first.sourceError) {
      return fileNameOf(first.sourcePath) + " could not be read from " +
             (f.phone ? "your iPhone" : "the card") + ". " + keep + " and copy it again.";
    }
    return fileNameOf(first.sourcePath) + " didn't match on " + copyLabel(first.copy, f) +
           " after 3 tries. " + keep + " and copy it again.";
  }
  if (const auto* lost = std::get_if<NotSafeReason::DriveLost>(&r)) {
    // A refusal comes before a lost drive because it gives a more exact cause. Only the first is
    // worded: "full" and "notWritable" have their own sentences, and any other cause quotes the
    // error text.
    if (!lost->refused.empty()) {
      const CopyRefusal& first = lost->refused.front();
      const std::string label = copyLabel(first.copy, f);
      if (first.cause == "full") return label + " is full. " + keep + " and copy it again.";
      if (first.cause == "notWritable") {
        return label + " is not writable. " + keep + " and copy it again.";
      }
      return label + " wouldn't take a file (" + first.error + "). " + keep + " and copy it again.";
    }
    std::vector<std::string> labels;
    for (int n : lost->copies) labels.push_back(copyLabel(n, f));
    return AgentWords::list(labels) +
           " went missing mid-run. Plug it back in and copy again; nothing was lost.";
  }
  if (std::holds_alternative<NotSafeReason::CardChanged>(r)) {
    if (f.phone)
      return std::string(
          "Your iPhone changed while I worked. Import it again so every photo is checked.");
    return std::string(
        "The card changed while I worked. Keep it and run it again so every file is checked.");
  }
  // Covers the reasons not handled above.
  return "No copy finished. " + keep + " and try again.";
}

}  // namespace vessik::agent
