// The claim ticket: its data from a run's facts, what its painters draw, and its PNG files.

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <limits>

#include "Vessik/look/drawn_texts.hpp"
#include "Vessik/run/ticket_share_data.hpp"
#include "Vessik/sharing/ticket_paper.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "app_test.hpp"
#include "look/fonts.hpp"
#include "support/program_path.hpp"
#include "tests/Vessik/test_batch.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// The byte count is the same for every summary and appears on the ticket as "1.5 MB", in decimal
// units. Fields not set here keep their defaults.
RunSummary summaryOf(RunVerdict verdict, int media, int copied) {
  RunSummary s;
  s.verdict = std::move(verdict);
  s.media = media;
  s.copied = copied;
  s.bytes = 1'500'000;
  return s;
}

// A finished, clear run with two copies and all 12 clips copied, which does earn a ticket. The
// tests start from it and change only what they are about.
TicketFacts clearRun() {
  TicketFacts f;
  f.stage = Stage::done;
  f.summary = summaryOf(RunVerdict::clearCard(2), 12, 12);
  f.runs = 7;
  f.camera = "Sony A7 IV";
  f.mediaNouns = {"clip", "clips"};
  f.now = Date{1'700'000'000};
  return f;
}

// Returns the texts in the order they are painted. `drawn` is never handed to the painter, so it
// must exist before paint() runs. The image only gives the painter something to draw on; its
// pixels are not looked at.
QStringList textsOf(const ClaimTicketPaper& paper) {
  DrawnTexts drawn;
  QImage image(600, 700, QImage::Format_RGB32);
  QPainter painter(&image);
  paper.paint(painter);
  return drawn.texts();
}

}  // namespace

class TicketTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { registerFonts(vessik::build_tree::besideProgram(VESSIK_FONTS_DIR)); }

  void onlyAClearFinishedRunHasATicket_data() {
    // The number picks the one change made to the clear run, and 0 makes none.
    QTest::addColumn<int>("which");
    QTest::newRow("clear") << 0;
    QTest::newRow("partial") << 1;
    QTest::newRow("not safe") << 2;
    QTest::newRow("not done yet") << 3;
    QTest::newRow("no summary") << 4;
  }
  // Each change from 1 to 4 breaks a single condition, so every one of them must be enough to
  // refuse the ticket. The last removes the summary altogether, which ticketShareDataOf has to
  // survive.
  void onlyAClearFinishedRunHasATicket() {
    QFETCH(int, which);
    TicketFacts f = clearRun();
    if (which == 1) f.summary->verdict = RunVerdict::partial(1, 2);
    if (which == 2) f.summary->verdict = RunVerdict::notSafe({});
    if (which == 3) f.stage = Stage::recount;
    if (which == 4) f.summary.reset();
    QCOMPARE(ticketShareDataOf(f).has_value(), which == 0);
  }

  // The count and its label follow the media on the card, while the rings follow what was copied:
  // 40 media with 0 copied still read "clips carried" but get one ring instead of two. Only a
  // count of 1 takes the singular; 0 takes the plural.
  void theTicketTakesTheRunsFacts_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("media");
    QTest::addColumn<int>("copied");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("copiesText");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("rings");
    QTest::newRow("two drives, many copied") << 2 << 12 << 12 << false << "2 drives"
                                             << "clips carried" << 2;
    QTest::newRow("one drive, one file") << 1 << 1 << 1 << false << "1 drive"
                                         << "clip carried" << 2;
    QTest::newRow("everything already there") << 3 << 40 << 0 << false << "3 drives"
                                              << "clips carried" << 1;
    QTest::newRow("an iPhone") << 2 << 5 << 5 << true << "2 drives"
                               << "clips carried" << 2;
    QTest::newRow("an empty card") << 1 << 0 << 0 << false << "1 drive"
                                   << "clips carried" << 1;
  }
  void theTicketTakesTheRunsFacts() {
    QFETCH(int, copies);
    QFETCH(int, media);
    QFETCH(int, copied);
    QFETCH(bool, phone);
    QFETCH(QString, copiesText);
    QFETCH(QString, label);
    QFETCH(int, rings);
    TicketFacts f = clearRun();
    // Replaces the whole summary of the clear run, so the copies, media and copied numbers all
    // come from the row.
    f.summary = summaryOf(RunVerdict::clearCard(copies), media, copied);
    // A phone name is all that turns the ticket into a phone's; the camera name stays and is still
    // expected below.
    if (phone) f.phoneName = "Jo's iPhone";
    // Compared below as part of the whole look, so the ticket has to carry the look over from the
    // facts.
    f.look.outfit = VessikOutfit::plum;
    const std::optional<TicketShareData> data = ticketShareDataOf(f);
    QVERIFY(data);
    QCOMPARE(data->number, 7);
    QCOMPARE(data->camera, "Sony A7 IV");
    QCOMPARE(data->count, media);
    QCOMPARE(QString::fromStdString(data->countLabel), label);
    QCOMPARE(QString::fromStdString(data->copies), copiesText);
    QCOMPARE(data->size, "1.5 MB");
    QCOMPARE(data->date, f.now);
    QCOMPARE(data->look, f.look);
    QCOMPARE(data->rings, rings);
    QCOMPARE(data->phone, phone);
  }

  // The lists are in painting order. The two rows differ in three places: the label before
  // "untouched" and the two lines of the stamp at the end.
  void thePaperReadsAsItsSource_data() {
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("card") << false
                          << QStringList{"VESSIK · CLAIM TICKET",
                                         "NO. 0001",
                                         "Sony A7 IV",
                                         "12",
                                         "clips carried",
                                         "Copies",
                                         "2 drives",
                                         "Size",
                                         "1.5 MB",
                                         "Mismatches",
                                         "0",
                                         "Card",
                                         "untouched",
                                         "Date",
                                         "Nov 14, 2023",
                                         "CLEAR TO FORMAT",
                                         "IN YOUR CAMERA"};
    QTest::newRow("iPhone") << true
                            << QStringList{"VESSIK · CLAIM TICKET",
                                           "NO. 0001",
                                           "Sony A7 IV",
                                           "12",
                                           "clips carried",
                                           "Copies",
                                           "2 drives",
                                           "Size",
                                           "1.5 MB",
                                           "Mismatches",
                                           "0",
                                           "iPhone",
                                           "untouched",
                                           "Date",
                                           "Nov 14, 2023",
                                           "BACKED UP",
                                           "LIVE PHOTOS PAIRED"};
  }
  void thePaperReadsAsItsSource() {
    QFETCH(bool, phone);
    QFETCH(QStringList, expected);
    TicketFacts f = clearRun();
    f.runs = 1;
    if (phone) f.phoneName = "Jo's iPhone";
    // The second value given to the paper is how far the stamp has come: at 1 its two lines are
    // drawn, at 0 they are not.
    QCOMPARE(textsOf({*ticketShareDataOf(f), 1}), expected);
    // No stamp before it lands.
    const QStringList unstamped = textsOf({*ticketShareDataOf(f), 0});
    // Dropping the last two of the 17 texts leaves 15, ending with the date, so everything but the
    // stamp must be there from the start.
    QCOMPARE(unstamped, expected.mid(0, expected.size() - 2));
  }

  // Four digits are a minimum: 1 is padded to 0001, while 123456 keeps all its digits and gets no
  // separators. The largest int shows that nothing overflows on the way.
  void theNumberHasFourDigitsAndNoGrouping_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << 1 << "NO. 0001";
    QTest::newRow("four") << 1234 << "NO. 1234";
    QTest::newRow("more") << 123456 << "NO. 123456";
    QTest::newRow("largest") << std::numeric_limits<int>::max() << "NO. 2147483647";
  }
  void theNumberHasFourDigitsAndNoGrouping() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(ticketNumberText(number), text);
    // The file name uses the same digits as the paper. mid(4) drops "NO. ", so "NO. 0001" gives
    // "Vessik-ticket-0001-square.png".
    QCOMPARE(TicketShareCard::fileName(number, TicketFormat::square),
             "Vessik-ticket-" + text.mid(4) + "-square.png");
  }

  // Three names too long for the line, in scripts that are shaped differently. For the
  // right-to-left name the end means the end of the string, which is shown on the left.
  void aLongCameraNameStaysOnOneLineCutAtItsEnd_data() {
    QTest::addColumn<QString>("camera");
    QTest::newRow("latin") << QString("Canon EOS R5 Mark II with the long lens and a second body");
    QTest::newRow("emoji") << QString("🎥🎥🎥 Jo's camera 📷📷📷 with a very long name indeed");
    QTest::newRow("right to left") << QString("מצלמה של יוסי עם שם ארוך מאוד מאוד מאוד מאוד");
  }
  void aLongCameraNameStaysOnOneLineCutAtItsEnd() {
    QFETCH(QString, camera);
    TicketShareData data;
    data.camera = camera.toStdString();
    // The camera is the third text painted, after the heading and the number, hence index 2. A new
    // text painted before it would shift this index.
    const QString drawn = textsOf({data, 1}).at(2);
    // The last character must be the ellipsis. With it taken off, the rest has to be the beginning
    // of the name, which rules out a cut in the middle or at the front.
    QVERIFY(drawn.endsWith(QChar(0x2026)));
    QVERIFY(camera.startsWith(drawn.chopped(1)));
    QFont font;
    // The size and weight have to agree with the paper's camera line, or the width measured below
    // says nothing about what was drawn.
    font.setPixelSize(26);
    font.setWeight(QFont::DemiBold);
    QVERIFY(QFontMetricsF(font).horizontalAdvance(drawn) <= 380.5);
  }

  // The largest count and a size in exabytes give the layout long texts to cope with, and both
  // pictures must still come out at their exact pixel size.
  void thePicturesAreWrittenAtTwiceTheirSize() {
    test::TestFolders folders;
    test::LogCatcher log;
    TicketShareData data;
    data.number = 1;
    data.count = std::numeric_limits<int>::max();
    data.size = "9.2 EB";
    const fs::path folder = folders.path("cache/Vessik/Tickets");
    // Each tuple holds a format, the file name expected for number 1 and the size in pixels. At
    // twice the size, 1080 by 1920 stands for a 540 by 960 drawing and 1440 by 1440 for 720 by
    // 720.
    for (auto [format, name, size] :
         {std::tuple{TicketFormat::story, "Vessik-ticket-0001-story.png", QSize(1080, 1920)},
          std::tuple{TicketFormat::square, "Vessik-ticket-0001-square.png", QSize(1440, 1440)}}) {
      {
        std::ofstream old(folder / name);  // an earlier picture of that number is replaced
      }
      const std::optional<fs::path> written = TicketShareCard::writePNG(data, format, folder);
      QCOMPARE(written, std::optional(folder / name));
      // Reads the format and size back from the stored file, so a wrong encoding or scale shows
      // even when the name is right.
      QImageReader reader(QString::fromStdString(written->string()));
      QCOMPARE(reader.format(), QByteArray("png"));
      QCOMPARE(reader.size(), size);
    }
    QCOMPARE(log.lines.size(), 0u);
    // One file for each format; a temporary file left behind would be a third.
    QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  }

  // A plain file takes the name the folder needs, so creating the folder fails. This works for
  // root too, whom folder permissions would not stop.
  void aFolderThatCannotBeMadeLogsOncePerPicture() {
    test::TestFolders folders;
    test::LogCatcher log;
    const fs::path cache = folders.path("cache");
    fs::create_directories(cache);
    { std::ofstream obstacle(cache / "Vessik"); }
    // Set before ticketSharing() is called, so the cache path leads to the blocked folder whether
    // it is read there or at each write.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    const auto sharing = ticketSharing();
    TicketShareData data;
    QVERIFY(!sharing->writeTicket(data, TicketFormat::story));
    QVERIFY(!sharing->writeTicket(data, TicketFormat::square));
    // Two failed pictures give two lines: the second failure is neither swallowed nor reported
    // twice.
    QCOMPARE(log.lines.size(), 2u);
    for (const std::string& line : log.lines)
      QVERIFY2(line.starts_with("could not write the ticket image: "), line.c_str());
    // The test's folders go away when it returns, so the variable must not go on pointing into
    // them.
    qunsetenv("XDG_CACHE_HOME");
  }
};

// The config and data folders are redirected before the application is created. The cache folder
// is not set here; the test that needs one sets it itself.
VESSIK_TEST_MAIN(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  QGuiApplication app(argc, argv);
  TicketTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ticket_test.moc"
