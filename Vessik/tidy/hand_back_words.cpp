/*
 * Words the result of a finished tidy: result rows, a confirmation, headlines, a receipt, and
 * suggestions for splitting folders further. The texts draw on the summary of what happened and
 * the plan behind it, so both must belong to the same run; receiptText, for one, looks the plan's
 * moves up in the summary's failures. splitSuggestions works out the folders and splitBlock lays
 * out such a list. Dates go through ICU in the current zone, with an ISO 8601 stamp as the
 * fallback.
 */
#include "Vessik/tidy/hand_back_words.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "engine/core/locale_text.hpp"
#include "engine/core/text.hpp"
#include "engine/tidy/scan_views.hpp"

namespace vessik::app {
namespace {

std::string tidyGrouped(std::int64_t value) { return groupedInteger(value); }

/// The formatter set to the current zone, as the user's clock reads.
void inCurrentZone(icu::DateFormat& format) {
  const std::string zone = currentZoneId();
  // An empty id leaves the formatter on the zone it already has. adoptTimeZone takes ownership of
  // the new zone, so it must not be deleted here.
  if (!zone.empty())
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
}

std::string formatted(icu::DateFormat& format, Date date) {
  icu::UnicodeString text;
  format.format(date.secondsSince1970 * 1000.0, text);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

std::vector<ResultRow> resultRows(const TidySummary& summary,
                                  std::optional<TidyOptions::Undated> undated) {
  std::vector<ResultRow> rows;
  const bool inPlace = summary.mode == TidyMode::inPlace;
  // Numbered and undated files are part of placed and get rows of their own, so they come off
  // here: 100 placed with 5 numbered and 10 undated leaves 85. This assumes no file is counted in
  // both. The row is added even at zero.
  rows.push_back({"ok", inPlace ? "Moved" : "Copied and checked", std::nullopt,
                  summary.placed - summary.numbered - summary.undated});
  if (summary.numbered >= 1)
    rows.push_back({"info", "Numbered", "Same name as a different file", summary.numbered});
  // The option changes the label alone; without one, the row reads "In Undated".
  if (summary.undated >= 1)
    rows.push_back({"info",
                    undated == TidyOptions::Undated::fileDate ? "Filed by file date" : "In Undated",
                    std::nullopt, summary.undated});
  if (summary.alreadyThere >= 1)
    rows.push_back({"info", "Already in place", std::nullopt, summary.alreadyThere});
  const auto duplicates = static_cast<int>(
      std::count_if(summary.skipped.begin(), summary.skipped.end(),
                    [](const TidySkip& s) { return s.reason == TidySkipReason::duplicate; }));
  // What isn't a duplicate shares one row: 7 skipped with 3 duplicates leaves 4.
  const int others = static_cast<int>(summary.skipped.size()) - duplicates;
  if (duplicates > 0)
    rows.push_back({"info", "Duplicates, left where they are", std::nullopt, duplicates});
  if (others > 0)
    rows.push_back({"info", "Skipped", "Helpers, empty files, iCloud placeholders", others});
  // Shows one reason, that of the first entry, beside the count of all failures.
  if (!summary.failed.empty())
    rows.push_back({"warn", "Couldn't be placed", summary.failed.begin()->second,
                    static_cast<int>(summary.failed.size())});
  if (!summary.removedFolders.empty())
    rows.push_back({"info", "Empty folders removed", "Undo puts them back",
                    static_cast<int>(summary.removedFolders.size())});
  return rows;
}

Confirmation confirmation(const TidySummary& summary, const TidyScan* scan) {
  if (!summary.failed.empty())
    return {false, tidyGrouped(static_cast<std::int64_t>(summary.failed.size())) +
                       " files couldn't be placed. They're where they were."};
  const std::string mode =
      summary.mode == TidyMode::copy ? "Every file copied and checked." : "Every move logged.";
  // The scan's total is preferred; without a scan the summary's own count stands in.
  const int all = scan ? scan->totalCount() : summary.fileCount();
  return {true, mode + " All " + tidyGrouped(all) + " files are accounted for."};
}

std::string handBackHeadline(const TidySummary& summary, const TidyPlan& plan) {
  return tidyGrouped(summary.placed) + " files are in " + tidyGrouped(plan.foldersAfter) +
         " folders.";
}

std::string undoneHeadline(int undone) {
  return tidyGrouped(undone) + " files are back where they were.";
}

std::string receiptCaption(Date now) {
  const icu::Locale locale = icu::Locale::getDefault();
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
  std::string day = iso8601(now).substr(0, 10);
  if (format) {
    inCurrentZone(*format);
    day = formatted(*format, now);
  }
  std::string out;
  // Uppercased by ICU in the user's locale, which handles letters outside ASCII and rules such as
  // the Turkish dotted i.
  icu::UnicodeString::fromUTF8("Tidied · " + day).toUpper(locale).toUTF8String(out);
  return out;
}

std::string receiptText(const TidySummary& summary, const TidyPlan& plan, Date now,
                        const std::string& locale) {
  const icu::Locale where =
      locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  // Stays in the receipt if either ICU step below fails.
  std::string stamp = iso8601(now);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(where, status));
  if (U_SUCCESS(status)) {
    // In this skeleton j stands for the hour in the locale's own 12 or 24 hour clock.
    const icu::UnicodeString pattern = generator->getBestPattern("yMdjmm", status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_SUCCESS(status)) {
      inCurrentZone(format);
      stamp = formatted(format, now);
    }
  }

  std::string out;
  // Puts the line break before the text, so the first line is assigned instead of added. An empty
  // line gives a blank row between sections.
  auto add = [&out](const std::string& line) {
    out += '\n';
    out += line;
  };
  out = "Vessik tidied " + plan.source.string();
  add("Into " + plan.target.string());
  add(stamp);
  add("");
  add("Placed: " + std::to_string(summary.placed) +
      "  Already there: " + std::to_string(summary.alreadyThere) +
      "  Skipped: " + std::to_string(summary.skipped.size()) +
      "  Couldn't be placed: " + std::to_string(summary.failed.size()));
  add("");
  // Failed moves are left out here and listed below with their reasons. The lookup relies on
  // failed being keyed by the same text as the move's from.
  for (const TidyMove& move : plan.moves)
    if (!summary.failed.contains(move.from)) add(move.from + "  ->  " + move.to);
  if (!summary.skipped.empty()) {
    add("");
    add("Skipped:");
    for (const TidySkip& skip : summary.skipped)
      add(skip.rel + "  (" + toString(skip.reason) + (skip.of ? ", same as " + *skip.of : "") +
          ")");
  }
  if (!summary.failed.empty()) {
    add("");
    add("Couldn't be placed:");
    // Sorts pointers to avoid copying the entries; they point into summary.failed and last as long
    // as it does.
    std::vector<const std::pair<const std::string, std::string>*> failed;
    for (const auto& entry : summary.failed) failed.push_back(&entry);
    std::stable_sort(failed.begin(), failed.end(),
                     [](const auto* a, const auto* b) { return plainLess(a->first, b->first); });
    for (const auto* entry : failed) add(entry->first + "  (" + entry->second + ")");
  }
  return out;
}

std::string receiptFileName(const std::string& sourceName) {
  return "Tidied " + sourceName + ".txt";
}

std::vector<SplittableFolder> splitSuggestions(const TidyScan* scan, const TidyPlan& plan,
                                               std::string_view timeZone) {
  if (!scan) return {};
  // The groups are taken as the plan leaves them, not as the scan found them.
  return splittableFolders(Tidy::folderGroupsAfterPlan(*scan, plan), timeZone);
}

SplitBlock splitBlock(const std::vector<SplittableFolder>& suggestions) {
  SplitBlock block;
  const bool any = !suggestions.empty();
  block.caption = any ? "Could split further" : "Refine";
  // Caps the rows at four, and the min keeps the range inside a shorter list: 6 suggestions give 4
  // rows, 2 give 2.
  block.rows.assign(suggestions.begin(),
                    suggestions.begin() +
                        static_cast<std::ptrdiff_t>(std::min<std::size_t>(suggestions.size(), 4)));
  block.button = any ? "Refine another folder…" : "Split a folder into subfolders…";
  return block;
}

std::string splitRowDetail(const SplittableFolder& folder) {
  return tidyGrouped(folder.files) + " files over " + tidyGrouped(folder.days) + " days";
}

}  // namespace vessik::app
