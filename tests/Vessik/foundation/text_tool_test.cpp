// vessik-app-tool text: each word helper as one JSON value, under the caller's locale.
#include <QProcess>
#include <QProcessEnvironment>

#include "../tool_status.hpp"
#include "app_test.hpp"
#include "engine/core/json.hpp"
#include "support/program_path.hpp"

using namespace vessik;

// Starts the real tool once per case with the "text" command and compares what it prints, so
// argument parsing, locale handling, JSON output and exit status are tested together. Most cases
// are rows of a data table run under a fixed C.UTF-8 locale. The remaining tests vary the locale
// through the child's environment or pass bad arguments and look at the exit status.
class TextToolTest : public QObject {
  Q_OBJECT

  // allLocale: LC_ALL's value (null: unset).
  static QString run(const QStringList& args, const QString& lang = "C.UTF-8", int* exit = nullptr,
                     const QString& allLocale = QString()) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", lang);
    // Both variables take precedence over LANG, so values inherited from the developer's shell
    // would defeat the locale a test asks for.
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    // Null and empty differ here: a default QString leaves LC_ALL unset, while "" sets it to an
    // empty value.
    if (!allLocale.isNull()) env.insert("LC_ALL", allLocale);
    tool.setProcessEnvironment(env);
    tool.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL), QStringList{"text"} + args);
    // The word matches no expected output, so a hung tool fails the comparison. The caller's exit
    // value is left unchanged on this path.
    if (!tool.waitForFinished(30000)) return "timeout";
    // A caller that does not ask for the status expects 0.
    const int status =
        vessik::app::test::statusOf(tool, exit ? std::nullopt : std::optional<int>(0));
    if (exit) *exit = status;
    return QString::fromUtf8(tool.readAllStandardOutput().trimmed());
  }

 private Q_SLOTS:
  void functions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    // Units are decimal: 999500 / 1000 = 999.5, which rounds to 1000 but stays in KB instead of
    // moving up to 1 MB.
    QTest::newRow("bytes") << QStringList{"byteText", "999500"} << "\"1000 KB\"";
    // The largest signed 64-bit number, about 9223.37 times 10^15, so it must neither overflow nor
    // run out of units.
    QTest::newRow("bytes max") << QStringList{"byteText", "9223372036854775807"} << "\"9223 PB\"";
    // A negative duration is raised to one second.
    QTest::newRow("duration") << QStringList{"durationText", "-4"} << "\"1s\"";
    QTest::newRow("list") << QStringList{"listPhrase", "A", "B", "C"} << "\"A, B and C\"";
    QTest::newRow("empty list") << QStringList{"listPhrase"} << "\"\"";
    QTest::newRow("clips") << QStringList{"clipRangeText", "12345", "12350", "4"}
                           << "\"12345 to 12350\"";
    // One second before midnight UTC: converting to a time zone ahead of UTC would show Jan 6.
    QTest::newRow("date") << QStringList{"shortDateText", "2024-01-05T23:59:59Z"}
                          << "\"Jan 5, 2024\"";
    // 83.6 rounds to 84, and 150 seconds, or 2.5 minutes, is shown as 3.
    QTest::newRow("speed") << QStringList{"speedText", "83.6", "150"}
                           << "\"84 MB/s checked \u00b7 3 min left\"";
    // A speed that is not a finite number prints as 0, here and in the infinity row, while the
    // time left is still shown.
    QTest::newRow("speed nan") << QStringList{"speedText", "nan", "5"}
                               << "\"0 MB/s checked \u00b7 5s left\"";
    QTest::newRow("speed inf") << QStringList{"speedText", "inf", "5"}
                               << "\"0 MB/s checked \u00b7 5s left\"";
    QTest::newRow("folder") << QStringList{"folderTitle", "2024/2024-08-15"}
                            << "\"2024-08-15, 2024\"";
    QTest::newRow("verdict") << QStringList{"verdictLine",
                                            R"({"partial":{"verified":1,"required":2}})"}
                             << "\"partial, 1 of 2 copies verified\"";
    // This label does not tell one card from another, so the answer is JSON null, not an empty
    // string.
    QTest::newRow("volume none") << QStringList{"distinctVolumeName", "NO NAME", "GoPro"} << "null";
    QTest::newRow("volume") << QStringList{"distinctVolumeName", " Trip ", "GoPro"} << "\"Trip\"";
    // Nothing in an emoji-only name can be used for a prefix, and the result is an empty string,
    // not an error.
    QTest::newRow("prefix emoji") << QStringList{"prefixFromName", "\U0001F4F7\U0001F3A5"}
                                  << "\"\"";
    QTest::newRow("prefix") << QStringList{"prefixFromName", "Hero 12 Black"} << "\"HERO12\"";
    QTest::newRow("from pattern") << QStringList{"fromPattern", "{yyyy}/{yyyy}-{mm}"}
                                  << R"({"layout":"month","monthStyle":"numbers"})";
    // An empty pattern gives the same answer as the numeric month pattern above.
    QTest::newRow("empty pattern")
        << QStringList{"fromPattern", ""} << R"({"layout":"month","monthStyle":"numbers"})";
    QTest::newRow("day pattern") << QStringList{"fromPattern", "{yyyy}/{yyyy}-{mm}-{dd}"}
                                 << R"({"layout":"day","monthStyle":"english"})";
    QTest::newRow("month example") << QStringList{"monthExample", "numbers"} << "\"08\"";
    QTest::newRow("pattern") << QStringList{"pattern", "asShot", "numbers"}
                             << "\"{yyyy}/{yyyy}-{mm}/{cardFolder}\"";
  }
  // Qt Test runs this once per row of functions_data. No exit pointer is passed, so run also
  // expects status 0 for each row.
  void functions() {
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QCOMPARE(run(args), out);
  }

  void honoursTheLocale() {
    QCOMPARE(run({"byteText", "1500000"}, "de_DE.UTF-8"), QString("\"1,5 MB\""));
    QCOMPARE(run({"monthExample", "local"}, "fr_FR.UTF-8"), QString("\"Ao\u00fbt\""));
    // An empty LC_ALL counts as unset, as the C library and Qt take it.
    QCOMPARE(run({"monthExample", "local"}, "fr_FR.UTF-8", nullptr, ""), QString("\"Ao\u00fbt\""));
    QCOMPARE(run({"byteText", "1500000"}, "de_DE.UTF-8", nullptr, ""), QString("\"1,5 MB\""));
    // LC_ALL wins over LANG: the month comes out in French although LANG is C.UTF-8.
    QCOMPARE(run({"monthExample", "local"}, "C.UTF-8", nullptr, "fr_FR.UTF-8"),
             QString("\"Ao\u00fbt\""));
  }

  void badArgumentsAreRefused() {
    // Passing the pointer tells run not to expect status 0, so a refusal can be examined here.
    int exit = 0;
    QVERIFY(run({"byteText", "12x"}, "C.UTF-8", &exit).contains("\"error\""));
    QCOMPARE(exit, 1);
    // Too large for 64 bits: it has to be refused, not cut down to the maximum.
    QVERIFY(run({"byteText", "99999999999999999999"}, "C.UTF-8", &exit).contains("\"error\""));
    // An unknown word exits with 2, which sets it apart from a known word with a bad argument,
    // which exits with 1.
    run({"noSuchWord"}, "C.UTF-8", &exit);
    QCOMPARE(exit, 2);
  }
};

VESSIK_APP_TEST_MAIN(TextToolTest)
#include "text_tool_test.moc"
