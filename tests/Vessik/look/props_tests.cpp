// The desk props' painters: what the card and the phone draw, shared by the QML items and the
// share clip.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "look/card_object_painter.hpp"
#include "look/drawn_texts.hpp"
#include "look/palette.hpp"
#include "look/phone_object_painter.hpp"
#include "look_tests.hpp"

namespace vessik::app::test {

// The painters are judged by the words they draw, which DrawnTexts collects, and by pixels where a
// screen has no words.
class PropsTests : public QObject {
  Q_OBJECT

  static QImage phone(PhoneScreen screen, QStringList* texts = nullptr) {
    // The recorder is never handed to the painter; it collects whatever is drawn while it exists,
    // so it must be created before painting starts.
    DrawnTexts drawn;
    QImage image(120, 236, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintPhoneObject(painter, screen, Appearance::dark);
    painter.end();
    if (texts) *texts = drawn.texts();
    return image;
  }

 private Q_SLOTS:
  void theCardUpperCasesItsModelAndDetailsButNotItsName() {
    DrawnTexts drawn;
    // Left unfilled because only the recorded words are read, never the pixels.
    QImage image(200, 260, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paintCardObject(painter, {"summer", "extreme pro", "64 gb · 812 files"});
    QCOMPARE(drawn.texts(), (QStringList{"summer", "EXTREME PRO", "64 GB · 812 FILES"}));
  }

  // The first text has 46 characters, too many for full size but within the shrunk limit. The
  // second has 85 and must be cut even then.
  void theCardsDetailsShrinkOntoTwoLinesBeforeTheyAreCut_data() {
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("whole");
    // Two lines at full size hold about 40 characters; at 70 % about 56.
    QTest::newRow("fits when shrunk") << "64 gb · 812 files · 3 clips · shot 12 may 2024" << true;
    QTest::newRow("cut when too long even shrunk")
        << "64 gb · 812 files · 3 clips · shot 12 may 2024 in lisbon, porto and faro on the coast"
        << false;
  }
  void theCardsDetailsShrinkOntoTwoLinesBeforeTheyAreCut() {
    QFETCH(QString, details);
    QFETCH(bool, whole);
    DrawnTexts drawn;
    QImage image(200, 260, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paintCardObject(painter, {"summer", "extreme pro", details});
    // The name and the model come first, so skipping two entries leaves only the details' lines.
    const QStringList lines = drawn.texts().mid(2);
    QCOMPARE(lines.size(), 2);
    // Wrapping drops the space at the break, so joining with one restores the original text. The
    // character checked next is the ellipsis, which must appear exactly when the text was cut.
    const QString shown = lines.join(' ');
    QCOMPARE(shown.contains(QChar(0x2026)), !whole);
    if (whole) QCOMPARE(shown, details.toUpper());
  }

  void eachPhoneScreenDrawsItsOwnWords_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("trust") << "trust"
                           << QStringList{"Trust this computer?",
                                          "Your photos will be readable from it.", "Don't",
                                          "Trust"};
    QTest::newRow("grid") << "grid" << QStringList{};
    QTest::newRow("locked") << "locked" << QStringList{"Locked"};
    QTest::newRow("done") << "done" << QStringList{};
    QTest::newRow("unknown") << "other" << QStringList{};
  }
  void eachPhoneScreenDrawsItsOwnWords() {
    QFETCH(QString, screen);
    QFETCH(QStringList, texts);
    const auto named = phoneScreenNamed(screen.toStdString());
    // An unknown name must give no screen rather than a default one, and such a row ends here with
    // nothing to draw.
    QCOMPARE(named.has_value(), screen != "other");
    if (!named) return;
    QStringList drawn;
    phone(*named, &drawn);
    QCOMPARE(drawn, texts);
  }

  void thePhotoGridRepeatsThePaletteAfterEightTiles() {
    const QImage image = phone(PhoneScreen::grid);
    // Three columns of four rows, 3 apart, centred in the screen's content.
    const double tile = (120 - 12 - 20 - 6) / 3.0;
    // The tile comes to 82 / 3, about 27.3, and the row with its two gaps is 88 wide, so left is
    // 60 - 44 = 16. Vertically there are three gaps, which puts top at about 58.8.
    const double left = 60 - (3 * tile + 6) / 2;
    const double top = 118 - (4 * tile + 9) / 2;
    // Reads the middle of tile i, away from its edges. Tile 4 is column 1, row 1, near (60,102).
    auto colourOf = [&](int i) {
      return image.pixelColor(static_cast<int>(left + (i % 3) * (tile + 3) + tile / 2),
                              static_cast<int>(top + (i / 3) * (tile + 3) + tile / 2));
    };
    // Twelve tiles share eight colours, so tiles 8 to 11 must match tiles 0 to 3. The first four
    // come from one palette, and tile 4 starts the second.
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(colourOf(i), photoTilesA()[static_cast<std::size_t>(i)].toQColor());
      QCOMPARE(colourOf(i + 8), colourOf(i));
    }
    QCOMPARE(colourOf(4), photoTilesB()[0].toQColor());
  }
};

namespace {
const RegisterTests<PropsTests> registered;
}

}  // namespace vessik::app::test

#include "props_tests.moc"
