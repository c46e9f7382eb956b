/*
 * Builds the subtitle from two independent parts, the time first and the labels second, and puts
 * the separator in only when both are there. ICU picks the time's layout for the default locale,
 * and formatDate fills it in.
 */
#include "Vessik/library/tile_subtitle.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include <memory>

namespace vessik::app {

namespace {

std::string shortClockTime(Date date) {
  const icu::Locale locale = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  // An ICU failure here or below gives an empty time, so the subtitle falls back to the labels
  // alone.
  if (U_FAILURE(status)) return {};
  // "j": the locale's own hour cycle (12 or 24 hours, with its day-period marks).
  const icu::UnicodeString pattern = generator->getBestPattern("jmm", status);
  if (U_FAILURE(status)) return {};
  std::string text;
  pattern.toUTF8String(text);
  return formatDate(date, text, {}, locale.getName());
}

}  // namespace

std::string tileSubtitle(const FileNote* note) {
  if (!note) return {};
  std::string out;
  if (note->taken) out = shortClockTime(*note->taken);
  if (!note->labels.empty()) {
    std::string labels = "~ " + note->labels[0].name;
    if (note->labels.size() > 1) labels += ", " + note->labels[1].name;
    if (!out.empty()) out += " · ";
    out += labels;
  }
  return out;
}

}  // namespace vessik::app
