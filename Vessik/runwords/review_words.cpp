/*
 * Turns the flags of the after-run review into text: a title for each flag, a numbered list, a
 * file name for that list, and the sentence shown when the checks start. The list takes its titles
 * from reviewFlagTitle, so a flag's wording is decided in one place. These functions only build
 * strings; saving the list is left to the caller.
 */
#include "Vessik/runwords/review_words.hpp"

#include <unicode/numfmt.h>

#include <algorithm>
#include <memory>

#include "Vessik/runwords/text_helpers.hpp"
#include "assistant/escalation.hpp"

namespace vessik::app {

// The role of detail depends on the reason. For an empty file it is a marker compared exactly, for
// a short clip or a duplicate it becomes part of the title, and for black or blurry it is not used
// here.
std::string reviewFlagTitle(ReviewFlag::Reason reason, const std::string& detail) {
  switch (reason) {
    case ReviewFlag::Reason::empty:
      // A copy the review could not read was copied and verified: the copy is in trouble now.
      if (detail == ReviewCheck::unreadableDetail) return "Can't be read on the copy";
      return detail == "0 bytes" ? "Empty file" : "Empty on the card, so not copied";
    case ReviewFlag::Reason::tooShort:
      return "Only " + detail + " long";
    case ReviewFlag::Reason::black:
      return "Black all the way through";
    case ReviewFlag::Reason::blurry:
      return "Out of focus";
    case ReviewFlag::Reason::nearDuplicate:
      return "Same shot as " + detail;
  }
  // Reached only by a value outside the enum.
  return {};
}

std::string reviewListText(const ReviewListFacts& facts) {
  std::vector<std::string> lines;
  lines.push_back("Vessik \u00B7 Worth a look");
  lines.push_back(facts.cameraName + (facts.source ? " \u00B7 from " + *facts.source : "") +
                  " \u00B7 " + facts.when);
  if (!facts.copies.empty()) lines.push_back("Copied to " + listPhrase(facts.copies));
  lines.push_back("");
  lines.push_back("Vessik looked at " + countNoun(facts.checked, "new file") + ". " +
                  std::to_string(facts.flags.size()) + " may not be keepers.");
  lines.push_back("Every file was copied and checked. Nothing was moved or deleted.");
  lines.push_back("");
  int number = 0;
  for (const ReviewFlag& flag : facts.flags) {
    std::string line = std::to_string(++number) + ". " + agent::fileNameOf(flag.path) + ": " +
                       reviewFlagTitle(flag.reason, flag.detail);
    // The titles for these two reasons leave the detail out, so the list adds it in brackets.
    if (flag.reason == ReviewFlag::Reason::black || flag.reason == ReviewFlag::Reason::blurry)
      line += " (" + flag.detail + ")";
    lines.push_back(std::move(line));
    lines.push_back("   " + flag.path);
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string reviewListFileName(const std::string& cameraName, Date today) {
  std::string name = cameraName;
  std::replace(name.begin(), name.end(), '/', '-');
  // The day is the UTC one, so a list made at 23:30 in a zone five hours behind UTC carries the
  // next day's date.
  return "Worth a look - " + name + " - " + formatDate(today, "yyyy-MM-dd", "UTC") + ".txt";
}

std::string reviewStartSentence() {
  // Used when ICU gives no number format. It is a literal, so a change to shortClipSeconds has to
  // be made here as well.
  std::string seconds = "1.5";
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(status));
  if (U_SUCCESS(status) && format) {
    icu::UnicodeString text;
    format->format(ReviewCheck::shortClipSeconds, text);
    // toUTF8String appends, so without the clear the fallback would stay in front of the formatted
    // number. A German locale writes 1.5 as "1,5".
    seconds.clear();
    text.toUTF8String(seconds);
  }
  return "Code checks each new file for an empty file, a clip under " + seconds +
         " s, black frames, blur, and the same shot twice.";
}

}  // namespace vessik::app
