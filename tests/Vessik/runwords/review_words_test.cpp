// A review flag's title, the saved worth-a-look list and its file name.
#include "Vessik/runwords/review_words.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace vessik;
using namespace vessik::app;
using Reason = ReviewFlag::Reason;

namespace {

/// The default ICU locale for one test.
class InLocale {
 public:
  // The member initialiser copies the current default before the body replaces it, so the
  // destructor has the locale to go back to.
  explicit InLocale(const char* name) : before_(icu::Locale::getDefault()) {
    // ICU calls do nothing when the status passed in already holds a failure, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  // ICU's default locale belongs to the whole process. Restoring it here also covers a test that
  // leaves early, and nested scopes unwind in the right order.
  ~InLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before_, status);
  }

 private:
  icu::Locale before_;
};

}  // namespace

// The detail plays a different part by reason. For an empty file it picks one of three titles, for
// a short clip or a near duplicate it becomes part of the title ("0.8 s" gives "Only 0.8 s long"),
// and for black or blurry files the title leaves it out.
TEST(ReviewFlagTitle, ByReasonAndDetail) {
  const struct {
    Reason reason;
    const char* detail;
    const char* title;
  } cases[] = {
      {Reason::empty, "0 bytes", "Empty file"},
      {Reason::empty, "on the card, not copied", "Empty on the card, so not copied"},
      {Reason::empty, "cannot be read", "Can't be read on the copy"},
      {Reason::tooShort, "0.8 s", "Only 0.8 s long"},
      {Reason::black, "brightness 0.02", "Black all the way through"},
      {Reason::blurry, "sharpness 12.5", "Out of focus"},
      {Reason::nearDuplicate, "IMG_0001.JPG", "Same shot as IMG_0001.JPG"},
  };
  for (const auto& c : cases) EXPECT_EQ(reviewFlagTitle(c.reason, c.detail), c.title) << c.detail;
}

// Black and blurry flags get their measurement in brackets here, because their titles drop it. The
// short clip already has "0.8 s" in its title, and the details of the empty files have done their
// work by choosing the title.
TEST(ReviewListText, HeadingCountsAndTwoLinesPerFlag) {
  // Set before the text is built, since the grouping in "1,234" comes from the locale.
  InLocale english("en_US");
  ReviewListFacts facts;
  facts.cameraName = "Sony A7 IV";
  facts.source = "CARD";
  facts.when = "May 3, 2024, 10:15 PM";
  facts.copies = {"Photos A", "Photos B", "Spare"};
  facts.checked = 1234;
  facts.flags = {
      {"/media/card/DCIM/100/EMPTY.JPG", Reason::empty, "on the card, not copied"},
      {"/media/a/2024/C0001.MP4", Reason::tooShort, "0.8 s"},
      {"/media/a/2024/DARK.JPG", Reason::black, "brightness 0.02"},
      {"/media/a/2024/SOFT.JPG", Reason::blurry, "sharpness 12.5"},
      {"/media/a/2024/LOST.JPG", Reason::empty, "cannot be read"},
  };
  EXPECT_EQ(reviewListText(facts),
            "Vessik \u00B7 Worth a look\n"
            "Sony A7 IV \u00B7 from CARD \u00B7 May 3, 2024, 10:15 PM\n"
            "Copied to Photos A, Photos B and Spare\n"
            "\n"
            "Vessik looked at 1,234 new files. 5 may not be keepers.\n"
            "Every file was copied and checked. Nothing was moved or deleted.\n"
            "\n"
            "1. EMPTY.JPG: Empty on the card, so not copied\n"
            "   /media/card/DCIM/100/EMPTY.JPG\n"
            "2. C0001.MP4: Only 0.8 s long\n"
            "   /media/a/2024/C0001.MP4\n"
            "3. DARK.JPG: Black all the way through (brightness 0.02)\n"
            "   /media/a/2024/DARK.JPG\n"
            "4. SOFT.JPG: Out of focus (sharpness 12.5)\n"
            "   /media/a/2024/SOFT.JPG\n"
            "5. LOST.JPG: Can't be read on the copy\n"
            "   /media/a/2024/LOST.JPG\n");
}

// An empty source drops the "from" part and an empty copies list drops the whole "Copied to" line.
// A count of 1 takes "file", a count of 0 flags is still written, and the blank line that would
// lead into the list stays.
TEST(ReviewListText, WithoutSourceCopiesOrFlagsEndsAfterThePromise) {
  ReviewListFacts facts;
  facts.cameraName = "Camera";
  facts.when = "now";
  facts.checked = 1;
  EXPECT_EQ(reviewListText(facts),
            "Vessik \u00B7 Worth a look\n"
            "Camera \u00B7 now\n"
            "\n"
            "Vessik looked at 1 new file. 0 may not be keepers.\n"
            "Every file was copied and checked. Nothing was moved or deleted.\n"
            "\n");
}

TEST(ReviewListFileName, UtcDayAndOneFileName) {
  // 23:30 on May 3 in New York is already May 4 in UTC.
  const Date lateEvening = *parseIso8601("2024-05-04T03:30:00Z");
  EXPECT_EQ(reviewListFileName("Sony A7 IV", lateEvening),
            "Worth a look - Sony A7 IV - 2024-05-04.txt");
  // The slash becomes a hyphen. Left in, it would make "Worth a look - AC" a folder and the rest a
  // file inside it.
  EXPECT_EQ(reviewListFileName("AC/DC cam", lateEvening),
            "Worth a look - AC-DC cam - 2024-05-04.txt");
}

// Each sentence is built inside its own locale scope and compared after both scopes have closed,
// so the strings must carry the number already formatted.
TEST(ReviewStartSentence, WritesTheLimitInTheLocale) {
  std::string german, english;
  {
    InLocale locale("de_DE");
    german = reviewStartSentence();
  }
  {
    InLocale locale("en_US");
    english = reviewStartSentence();
  }
  EXPECT_EQ(english,
            "Code checks each new file for an empty file, a clip under 1.5 s, black frames, blur, "
            "and the same shot twice.");
  // Looks for the decimal comma alone and leaves the rest of the sentence unchecked.
  EXPECT_NE(german.find("under 1,5 s"), std::string::npos) << german;
}
