// The line under a tile's name: capture time in the locale's short form, then up to two labels.

#include "Vessik/library/tile_subtitle.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vessik::app {
namespace {

// A photo note in which only the capture time and the labels vary. Every label gets the same
// score, so their order is the order given.
FileNote noteWith(std::optional<Date> taken, std::vector<std::string> labels) {
  FileNote note("day/a.jpg", FileNote::Kind::photo, 1, Date{0});
  note.taken = taken;
  for (auto& name : labels) note.labels.push_back({std::move(name), 0.9});
  return note;
}

TEST(TileSubtitle, TimeAndLabels) {
  // No time zone is set here, and the expected texts show this moment's UTC hour.
  const Date afternoon{1714745700};  // 2024-05-03 14:15 UTC
  struct Case {
    const char* locale;
    std::optional<FileNote> note;
    std::string expected;
  };
  // U+202F is the narrow no-break space that ICU puts before PM. The last case has three labels,
  // and "dog" is dropped.
  const std::vector<Case> cases = {
      {"en_US", std::nullopt, ""},
      {"en_US", noteWith(std::nullopt, {}), ""},
      {"en_US", noteWith(afternoon, {}), "2:15\u202fPM"},
      {"en_GB", noteWith(afternoon, {}), "14:15"},
      {"en_US", noteWith(std::nullopt, {"beach"}), "~ beach"},
      {"en_US", noteWith(afternoon, {"beach", "sky", "dog"}), "2:15\u202fPM · ~ beach, sky"},
  };
  // ICU's default locale belongs to the whole process, so it is put back after the loop.
  const icu::Locale before = icu::Locale::getDefault();
  for (const Case& c : cases) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(c.locale), status);
    // A missing note is passed as a null pointer and gives an empty line.
    EXPECT_EQ(tileSubtitle(c.note ? &*c.note : nullptr), c.expected)
        << c.locale << " " << c.expected;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace vessik::app
