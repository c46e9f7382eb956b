#pragma once
// What the hand-back screen says of a finished tidy and what its receipt file holds, as plain
// functions of the summary, the plan and the scan. Counts on screen use the current locale's
// grouping; the receipt's are plain digits. Pure; none fails.

#include <optional>
#include <string>
#include <vector>

#include "Vessik/tidy/tidy_refine.hpp"
#include "Vessik/tidy/tidy_state.hpp"
#include "engine/core/dates.hpp"

namespace vessik::app {

/// One row of the results table; tone is "ok", "info" or "warn".
struct ResultRow {
  std::string tone;
  std::string title;
  std::optional<std::string> detail;
  int count = 0;
  bool operator==(const ResultRow&) const = default;
};
/// The rows that apply, in their fixed order; undated is the Tidier's answer for undated files.
std::vector<ResultRow> resultRows(const TidySummary& summary,
                                  std::optional<TidyOptions::Undated> undated);

/// The line under the headline: ok (every file accounted for) or a warning with the failures.
struct Confirmation {
  bool ok = true;
  std::string text;
  bool operator==(const Confirmation&) const = default;
};
/// Counts every file of scan when there is one, else the summary's own count.
Confirmation confirmation(const TidySummary& summary, const TidyScan* scan);

/// "1,204 files are in 12 folders."
std::string handBackHeadline(const TidySummary& summary, const TidyPlan& plan);
/// "40 files are back where they were."
std::string undoneHeadline(int undone);
/// "TIDIED · MAY 3, 2024": the day of now in the current locale's medium date style and zone.
std::string receiptCaption(Date now);

/// The receipt file's text: lines joined by "\n", no final line feed; the date line in locale's
/// numeric date and short time (an ICU locale id; empty: the current locale) in the current zone.
std::string receiptText(const TidySummary& summary, const TidyPlan& plan, Date now,
                        const std::string& locale = {});
/// "Tidied <sourceName>.txt"
std::string receiptFileName(const std::string& sourceName);

/// The folders of the tidied tree still worth splitting, most files first: the scan as the plan
/// left it, in timeZone (empty: the current zone). None without a scan.
std::vector<SplittableFolder> splitSuggestions(const TidyScan* scan, const TidyPlan& plan,
                                               std::string_view timeZone);

/// The block under the receipt card: its caption, the first four suggestions and the button.
struct SplitBlock {
  std::string caption;
  std::vector<SplittableFolder> rows;
  std::string button;
  bool operator==(const SplitBlock&) const = default;
};
SplitBlock splitBlock(const std::vector<SplittableFolder>& suggestions);
/// "412 files over 9 days"
std::string splitRowDetail(const SplittableFolder& folder);

}  // namespace vessik::app
