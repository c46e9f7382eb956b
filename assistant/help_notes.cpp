/*
 * Answers common questions from a fixed table of notes, without a model. Each note pairs keywords
 * with a function that words the answer, from the run's facts where they help. match picks the
 * note with the most keywords in the question. Whether the card can be cleared is kept apart:
 * isDoneQuestion spots such a question and doneAnswer replies from the verdict. match doesn't call
 * either, so the caller has to make that choice first.
 */
#include "assistant/help_notes.hpp"

#include "assistant/agent_words.hpp"
#include "assistant/rules_brain.hpp"
#include "engine/core/text.hpp"

namespace vessik::agent::VessikHelp {

namespace {

// Gives a constant answer the same shape as one that reads the facts. The lambda owns its text, so
// the note doesn't depend on the argument's lifetime.
std::function<std::string(const AgentFacts*)> fixed(std::string text) {
  return [text = std::move(text)](const AgentFacts*) { return text; };
}

}  // namespace

// Built on the first call and kept for the life of the program, so pointers to its notes stay
// valid. Keys must be lower case, because match lowers only the question. The order matters as
// well: on a tied score the earlier note wins. Each text function must cope with null facts.
const std::vector<Note>& notes() {
  static const std::vector<Note> list{
      {{"where", "folder", "filed", "find", "go", "land", "saved"},
       [](const AgentFacts* f) {
         // Stays empty without facts or without copies, and the general wording is used then.
         std::vector<std::string> labels;
         if (f) {
           for (const auto& c : f->copies) labels.push_back(c.label);
         }
         return "New clips go to " +
                (labels.empty() ? std::string("the copies you pick") : AgentWords::list(labels)) +
                ", filed by date. The FILED row in the plan shows the folders, and Show in the "
                "file manager opens them after.";
       }},
      {{"read-only", "read only", "write", "change the card", "touch", "modify"},
       fixed("I only read the card. I never write to it or change anything on it.")},
      {{"helper", "lrv", "thm", "left", "stay", "skipped", "skip", "not copied"},
       [](const AgentFacts* f) {
         // With no facts or a count of zero the general answer below applies, so the user never
         // reads "0 helper files".
         if (f && f->helpers > 0) {
           return (f->helpers == 1 ? std::string("1 helper file stays")
                                   : std::to_string(f->helpers) + " helper files stay") +
                  " on the card: previews and bookkeeping your camera rebuilds. Every clip and "
                  "photo is copied.";
         }
         return std::string(
             "Helper files like previews and camera bookkeeping stay on the card. Every clip and "
             "photo is copied.");
       }},
      {{"already", "duplicate", "again", "twice"},
       [](const AgentFacts* f) {
         if (f && f->alreadySafe > 0) {
           const bool one = f->alreadySafe == 1;
           return (one ? std::string("1 clip is") : std::to_string(f->alreadySafe) + " clips are") +
                  " already on every copy, so I check " + (one ? "it" : "them") +
                  " instead of copying again.";
         }
         return std::string(
             "Clips already on every copy are checked, not copied again. Nothing is overwritten.");
       }},
      {{"autopilot", "automatic", "automatically"},
       fixed("Autopilot carries a camera's cards as soon as they go in, with its saved plan. I "
             "offer it after 3 clean runs in a row.")},
      {{"second copy", "two copies", "2 copies", "backup", "another drive", "one copy"},
       fixed("One checked copy is enough for the stamp. A second copy on another drive protects "
             "you if a drive fails.")},
      {{"gap", "missing clip", "missing number", "skipped number"},
       [](const AgentFacts* f) {
         // Names just the first gap, even when the facts hold several.
         if (f && !f->clipGaps.empty()) {
           const ClipGap& g = f->clipGaps.front();
           return "Clip numbers " + AgentWords::clipRange(g.first, g.last, g.digits) +
                  " aren't on the card. They may have been removed in the camera or be on "
                  "another card.";
         }
         // Also the answer when there are no facts at all, not only when a card was found to have
         // no gaps.
         return std::string("There's no gap in the clip numbers on this card.");
       }},
      {{"slow", "long", "speed", "how much time", "faster", "minutes"},
       fixed("Speed depends on the card reader and the drive. I also read every copy back to "
             "check it, which takes a little longer.")},
      {{"fingerprint", "verify", "check", "checksum", "hash", "corrupt", "match"},
       fixed("I read every copy back and compare its fingerprint with the card's. The stamp only "
             "says your card is safe when every file matches.")},
      {{"offline", "internet", "cloud", "privacy", "upload", "online", "network"},
       fixed("Everything stays on this computer. I work offline and never upload footage.")},
      {{"rename", "name", "call"},
       fixed("Use Rename on the CAMERA row in the plan. I'll use that name for this camera next "
             "time.")},
      {{"eject", "unplug", "unmount"},
       fixed("Eject card unmounts it safely. Do it before you pull the card out.")},
      {{"date", "undated", "time stamp", "timestamp", "wrong year", "clock"},
       fixed("I file clips by the date the camera recorded. Clips with no capture date go by "
             "their file date unless you put them with the rest.")},
      {{"pause", "stop", "cancel"},
       fixed("Pause stops the copy between files. Everything checked so far is safe, the file in "
             "progress starts over, and the card is never changed.")},
  };
  return list;
}

// One phrase anywhere in the question is enough, also inside a longer word: "Can it be formatted?"
// matches "format".
bool isDoneQuestion(const std::string& question) {
  static const char* const phrases[] = {"format",
                                        "delete",
                                        "erase",
                                        "wipe",
                                        "safe",
                                        "clear",
                                        "reuse",
                                        "remove the card",
                                        "pull the card",
                                        "take the card out",
                                        "done with the card"};
  const std::string lower = lowercased(question);
  for (const char* p : phrases) {
    if (lower.find(p) != std::string::npos) return true;
  }
  return false;
}

// Says yes for a ClearCard verdict alone. Missing facts or a missing verdict give "Not yet", and a
// verdict type added later would fall through to "No", which keeps the card.
std::string doneAnswer(const AgentFacts* facts) {
  if (!facts || !facts->verdict) {
    return "Not yet. The stamp at the end decides, once every clip is copied and checked against "
           "the card.";
  }
  const auto& v = facts->verdict->value;
  if (const auto* c = std::get_if<RunVerdict::ClearCard>(&v)) {
    return "Yes. The stamp says Clear to format: every clip checked out on " +
           (c->copies == 1 ? std::string("1 drive") : std::to_string(c->copies) + " drives") +
           ". Format it in your camera, not on this computer.";
  }
  // With verified 1 and required 2 this reads "1 of 2 copies are done."
  if (const auto* p = std::get_if<RunVerdict::Partial>(&v)) {
    return "Not yet. " + std::to_string(p->verified) + " of " + std::to_string(p->required) +
           " copies are done. Keep the card until the other drive has its copy.";
  }
  // RulesBrain::reason may have nothing to say, so a general sentence stands in for it.
  return "No, keep the card. " + RulesBrain::reason(*facts).value_or("Something didn't check out.");
}

std::optional<std::string> match(const std::string& question, const AgentFacts* facts) {
  const std::string lower = lowercased(question);
  const Note* best = nullptr;
  int bestScore = 0;
  for (const Note& note : notes()) {
    int score = 0;
    // A key counts once however often it occurs in the question.
    for (const auto& key : note.keys) score += lower.find(key) != std::string::npos ? 1 : 0;
    // Strictly greater, so the earlier note keeps a tie, and a note with no key in the question
    // can't be chosen.
    if (score > bestScore) {
      bestScore = score;
      best = &note;
    }
  }
  // No key occurred, so the caller has to find an answer elsewhere.
  if (!best) return std::nullopt;
  return best->text(facts);
}

// Words each note for the given facts, in table order. Null facts give the general wordings.
std::vector<std::string> allTexts(const AgentFacts* facts) {
  std::vector<std::string> out;
  for (const Note& note : notes()) out.push_back(note.text(facts));
  return out;
}

}  // namespace vessik::agent::VessikHelp
