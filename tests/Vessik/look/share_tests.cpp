/*
 * Checks a share card by worked numbers: how counts become planes, what the board shows at a given
 * second, when the card's parts are visible, and how its words, file names and line breaks come
 * out. A script is built from the data once, and scene(t) is then asked for single moments, so the
 * tests need no running clock. The card's timing is asked in the same way, on a time scale that
 * starts 1.5 s before the board's. Text fitting is measured with real font metrics, so those cases
 * check limits rather than exact breaks.
 */
#include <unicode/locid.h>

#include <QFontMetricsF>
#include <QTest>
#include <cmath>

#include "look/fitted_lines.hpp"
#include "look/hub_share_script.hpp"
#include "look_tests.hpp"

namespace vessik::app::test {

namespace {

// The id stands in for both other strings as well, since the tests compare ids and counts alone.
HubDestination destination(const std::string& id, int count, int slot) {
  return HubDestination{id, id, id, count, slot};
}

// Counts the planes in the flight list itself, so the planes map and the flights are checked
// against each other and not just against the expected number.
int flightsTo(const HubShareScript& script, const std::string& id) {
  return static_cast<int>(std::count_if(script.flights.begin(), script.flights.end(),
                                        [&](const auto& f) { return f.first == id; }));
}

}  // namespace

class ShareTests : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void planesAreSharedByCountWithAtLeastOneEach() {
    struct Case {
      int total;
      std::vector<HubDestination> destinations;
      std::map<std::string, int> planes;
    };
    // 150 planes split 6000 to 4000 give 90 and 60. Split 9999 to 1, the shares are 149.985 and
    // 0.015: the first rounds to 150 and the second is raised to 1, so the planes can add up to
    // 151. One file gets one plane, and so does a destination with a count of 0.
    const std::vector<Case> cases = {
        {10000, {destination("a", 6000, 0), destination("b", 4000, 1)}, {{"a", 90}, {"b", 60}}},
        {10000, {destination("a", 9999, 0), destination("b", 1, 1)}, {{"a", 150}, {"b", 1}}},
        {1, {destination("a", 1, 0)}, {{"a", 1}}},
        {0, {destination("a", 0, 0)}, {{"a", 1}}},
    };
    for (const Case& c : cases) {
      const HubShareScript script(HubShareData{"f", c.total, 2, c.destinations});
      QCOMPARE(script.planes, c.planes);
      for (const auto& [id, k] : c.planes) QCOMPARE(flightsTo(script, id), k);
      // Each start leaves room on both sides: nothing takes off before 0.7 s, and the latest
      // start, 3.4 s, is 1.1 s before the 4.5 s at which the board has landed.
      for (const auto& [id, start] : script.flights) {
        QVERIFY(start >= 0.7 && start <= 3.4);
      }
    }
    // Destinations in order, their planes in order: the first flight is a's, the last b's.
    const HubShareScript two(
        HubShareData{"f", 10, 2, {destination("a", 5, 0), destination("b", 5, 1)}});
    QCOMPARE(two.flights.front().first, std::string("a"));
    QCOMPARE(two.flights.back().first, std::string("b"));
  }

  void theBoardFillsAsPlanesLand() {
    const HubShareScript script(
        HubShareData{"Trip", 10000, 2, {destination("a", 6000, 0), destination("b", 4000, 1)}});
    const HubScene start = script.scene(0);
    QCOMPARE(start.seen, 0);
    QVERIFY(!start.landed);
    QCOMPARE(start.destinations[0].count, 0);
    // A scene lists the planes that have not taken off yet too: at 0 s all 90 + 60 are there,
    // though the earliest start is 0.7 s.
    QCOMPARE(start.flights.size(), 150u);
    const HubScene middle = script.scene(2.5);
    QVERIFY(middle.seen > 0 && middle.seen < 10000);
    // The total seen has to be the sum of the destinations' counts in mid-flight as well, or the
    // heading number and the board would disagree while planes land.
    QCOMPARE(middle.seen, middle.destinations[0].count + middle.destinations[1].count);
    const HubScene end = script.scene(4.5);
    QVERIFY(end.landed);
    QCOMPARE(end.seen, 10000);
    QCOMPARE(end.destinations[1].count, 4000);
    QCOMPARE(end.folder, std::string("Trip"));

    // Without destinations: no planes, nothing seen until 4.5 s, then the whole total.
    const HubShareScript empty(HubShareData{"Empty", 7, 0, {}});
    QVERIFY(empty.flights.empty());
    QCOMPARE(empty.scene(4.49).seen, 0);
    QCOMPARE(empty.scene(4.5).seen, 7);
  }

  void theCardsScenesFollowOneAnother() {
    struct Case {
      double t;
      double opening;
      double board;
      double heading;
      double closing;
    };
    // The moments sit on both sides of each change: the opening is still full at exactly 1.5 and
    // gone by 1.9, the board is full up to 6.49 and gone by 6.85, where the heading stays.
    // QCOMPARE on doubles is relative, so an expected 0 accepts nothing but 0: a fade has to reach
    // its end value, not come close.
    for (const Case& c : std::vector<Case>{{1.0, 1, 0, 0, 0},
                                           {1.5, 1, 0, 0, 0},
                                           {1.9, 0, 1, 1, 0},
                                           {6.0, 0, 1, 1, 0},
                                           {6.49, 0, 1, 1, 0},
                                           {6.85, 0, 0, 1, 1}}) {
      const auto timing = HubShareCardTiming::at(c.t);
      QCOMPARE(timing.opening, c.opening);
      QCOMPARE(timing.board, c.board);
      QCOMPARE(timing.heading, c.heading);
      QCOMPARE(timing.closing, c.closing);
    }
    // The board's time starts at 1.5 s of the card, so 6.49 reads as 4.99, which is past the 4.5 s
    // the script needs to land.
    QCOMPARE(HubShareCardTiming::at(6.49).boardTime, 6.49 - 1.5);
  }

  void wordsAndFileNames() {
    // ICU's default locale belongs to the whole process. It is pinned so that the comma in 1,204
    // does not depend on the computer, and put back for the tests that run after this one.
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const auto words = [](int total, int collections) {
      const HubShareData data{"Lisbon", total, collections, {}};
      return std::pair{hubShareOpening(data), hubShareClosing(data)};
    };
    QCOMPARE(words(1, 1).first, std::string("1 item in my Lisbon."));
    QCOMPARE(words(1, 1).second, std::string("1 collection and context created"));
    // The opening groups its digits and the closing does not, and both choose singular or plural
    // by their own number.
    QCOMPARE(words(1204, 1204).first, std::string("1,204 items in my Lisbon."));
    QCOMPARE(words(1204, 1204).second, std::string("1204 collections and context created"));
    icu::Locale::setDefault(before, status);

    QCOMPARE(hubShareBaseName("a/b:c\\d e"), std::string("Vessik-sorted-a-b-c-d e"));
    // 300 bytes of two-byte characters: cut on a character's start, every file name fits.
    std::string long_;
    for (int i = 0; i < 150; ++i) long_ += "é";
    const std::string base = hubShareBaseName(long_);
    // The longest ending is 11 bytes, so the base may take 244 of the 255 a file name can have.
    QVERIFY((base + "-frames.mov").size() <= 255);
    QVERIFY(base.size() > 200);
    // The prefix is plain ASCII and each é takes two bytes, so an odd remainder would mean a
    // character cut in half.
    QCOMPARE((base.size() - std::string("Vessik-sorted-").size()) % 2, 0u);
  }

  void cardTextShrinksToFitThenBreaksAnywhere() {
    // Pixel sizes are whole numbers, so a fractional size is rounded here; that is also why the
    // results can be compared with 52 and 26 exactly.
    const auto fontAt = [](double size) {
      QFont font;
      font.setPixelSize(static_cast<int>(std::lround(size)));
      return font;
    };
    const QString sentence = "Sorted by what's in it, on this computer.";
    struct Case {
      const char* name;
      QString text;
      double width;
      // With 0 the number of lines is not checked, as for the 60 letters that have to break inside
      // the word.
      std::size_t maxLines;
      bool atFull;
      bool atFloor;
      std::size_t lines;  // 0: any number
      bool ellipsis;
    };
    const std::vector<Case> cases = {
        {"fits at once", "Hi", 400, 2, true, false, 1, false},
        {"shrinks into two lines", sentence, 300, 2, false, false, 0, false},
        {"too many lines at the floor", sentence + " " + sentence + " " + sentence, 200, 2, false,
         true, 2, true},
        {"a word wider than the line", QString(60, 'w'), 200, 0, false, true, 0, false},
    };
    for (const Case& c : cases) {
      const FittedLines fitted = fitLines(c.text, c.width, 52, 26, c.maxLines, fontAt);
      const QFontMetricsF metrics(fitted.font);
      QVERIFY2(!fitted.lines.empty(), c.name);
      // Both flags are compared as equalities, so a case with neither set has to end at a size
      // other than 52 and 26.
      QVERIFY2((fitted.font.pixelSize() == 52) == c.atFull, c.name);
      QVERIFY2((fitted.font.pixelSize() == 26) == c.atFloor, c.name);
      if (c.maxLines > 0) QVERIFY2(fitted.lines.size() <= c.maxLines, c.name);
      if (c.lines > 0) QCOMPARE(fitted.lines.size(), c.lines);
      // Measured with the font the fit returned, not the one it began with; half a pixel is
      // allowed for rounding.
      for (const QString& line : fitted.lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= c.width + 0.5, c.name);
      QCOMPARE(fitted.lines.back().endsWith("…"), c.ellipsis);
      QCOMPARE(fitted.height(), fitted.lineHeight * static_cast<double>(fitted.lines.size()));
    }
  }
};

namespace {
const RegisterTests<ShareTests> registered;
}  // namespace

}  // namespace vessik::app::test

#include "share_tests.moc"
