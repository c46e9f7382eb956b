// The verdict line, a card's own volume name and paths grouped by folder.
#include "Vessik/run/verdict_line.hpp"

#include <unicode/locid.h>

#include <QTest>

#include "Vessik/foundation/folder_layout.hpp"

using namespace vessik;
using namespace vessik::app;

// Pins the exact text and grouping that the run's wording functions return for fixed inputs. The
// tests share no members and need no setup, so none depends on another having run. The month test
// alone changes something outside itself, ICU's process-wide default locale, and puts it back
// before comparing.
class VerdictLineTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void verdictLines() {
    QCOMPARE(verdictLine(RunVerdict::clearCard(1)), std::string("clear, 1 copy verified"));
    QCOMPARE(verdictLine(RunVerdict::clearCard(2)), std::string("clear, 2 copies verified"));
    // Only 1 takes the singular; 0 reads like 2.
    QCOMPARE(verdictLine(RunVerdict::clearCard(0)), std::string("clear, 0 copies verified"));
    QCOMPARE(verdictLine(RunVerdict::partial(1, 2)),
             std::string("partial, 1 of 2 copies verified"));
    QCOMPARE(verdictLine(RunVerdict::notSafe({})), std::string("not safe to format"));
  }

  void volumeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");  // "-" for none
    QTest::newRow("blank") << "   \n"
                           << "GoPro"
                           << "-";
    QTest::newRow("no name") << "NO NAME"
                             << "GoPro"
                             << "-";
    QTest::newRow("noname") << "NoName"
                            << "GoPro"
                            << "-";
    QTest::newRow("untitled") << " Untitled "
                              << "GoPro"
                              << "-";
    QTest::newRow("title but for case") << "gopro"
                                        << "GoPro"
                                        << "-";
    // Only the ends are trimmed: the space inside the name stays.
    QTest::newRow("trimmed") << "  Trip Card "
                             << "GoPro"
                             << "Trip Card";
  }
  void volumeNames() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    auto got = distinctVolumeName(name.toStdString(), title.toStdString());
    QCOMPARE(QString::fromStdString(got.value_or("-")), shown);
  }

  void groupsByFolder() {
    QVERIFY(groupByFolder({}).empty());
    // The key is the path up to its last slash, and the values keep the full path in input order.
    // A file directly in 2024 gets its own group, apart from 2024/08, and one without a folder
    // goes under the empty key.
    auto groups = groupByFolder({"2024/08/a.mp4", "top.mp4", "2024/08/b.mp4", "2024/c.mp4"});
    QCOMPARE(groups.size(), std::size_t{3});
    QCOMPARE(groups["2024/08"], (std::vector<std::string>{"2024/08/a.mp4", "2024/08/b.mp4"}));
    QCOMPARE(groups[""], (std::vector<std::string>{"top.mp4"}));
    QCOMPARE(groups["2024"], (std::vector<std::string>{"2024/c.mp4"}));
  }

  void monthExamples() {
    QCOMPARE(monthExample(MonthStyle::english), std::string("August"));
    QCOMPARE(monthExample(MonthStyle::numbers), std::string("08"));
    // French writes month names in lower case; the example starts with a capital.
    const icu::Locale before = icu::Locale::getDefault();
    // ICU calls do nothing when handed a failed status, so it has to start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("fr_FR"), status);
    const std::string french = monthExample(MonthStyle::local);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // later tests in French.
    icu::Locale::setDefault(before, status);
    QCOMPARE(french, std::string("Ao\u00fbt"));
  }
};

QTEST_GUILESS_MAIN(VerdictLineTest)
#include "verdict_line_test.moc"
