/*
 * Tests the building blocks of the look: colours, type styles, flow layout, motions, fonts,
 * symbols, pictures cut into pieces, and the bubble's rules. Much of it calls the library directly
 * and compares with tables, where a function ending in _data fills the rows that the test of the
 * same name fetches. The rest starts the snapshot program through checkedSnapshot and reads its
 * exit code, its printed lines or its picture. The helpers ahead of the class turn colours, pieces
 * and printed probes into values that can be compared.
 */
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "../snapshot_run.hpp"
#include "look/bubble_paper.hpp"
#include "look/bubble_rules.hpp"
#include "look/flow.hpp"
#include "look/fonts.hpp"
#include "look/motions.hpp"
#include "look/palette.hpp"
#include "look/rounded_box_pieces.hpp"
#include "look/soft_shadow.hpp"
#include "look/symbols.hpp"
#include "look/type_styles.hpp"
#include "look_tests.hpp"
#include "support/program_path.hpp"

// QTest columns can hold these types only once they are declared to Qt's meta-type system, and the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::vector<vessik::app::FlowSize>)
Q_DECLARE_METATYPE(std::vector<vessik::app::FlowPoint>)
Q_DECLARE_METATYPE(vessik::app::SoftShadowLook)

namespace vessik::app::test {

// The list is a local static, built on the first call. Code that runs before main in another file
// thus finds it ready, which a plain global vector could not promise, since the order in which
// files build their globals is not fixed.
std::vector<TestFactory>& lookTestClasses() {
  static std::vector<TestFactory> classes;
  return classes;
}

namespace {

// Channels are padded to two digits, so 11, 11, 12 gives #0B0B0C and not #BBC. Alpha is left out;
// tests that care about it compare it on its own.
QString hexOf(const Rgba& c) {
  return QString("#%1%2%3")
      .arg(c.r, 2, 16, QChar('0'))
      .arg(c.g, 2, 16, QChar('0'))
      .arg(c.b, 2, 16, QChar('0'))
      .toUpper();
}

// Every scene drawn here is checked for layout faults too.
SnapshotRun checkedSnapshot(const QStringList& args) {
  // The flag is added after the caller's arguments, so the tests below pass just their own
  // options.
  return runSnapshot(args + QStringList{"--check-layout"});
}

// The whole picture the pieces make, each piece checked to be a copy or one line repeated.
QImage joined(const std::vector<PicturePiece>& pieces, QSize size) {
  // QImage compares the format as well as the pixels, so this must be the format the whole
  // pictures are painted in.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (const PicturePiece& piece : pieces) {
    // A picture one pixel wide on a wider target stands for a column to be repeated: 1 by 20 on a
    // target of 50 by 20 fills all 50 columns from x 0. The same goes for a picture one pixel
    // high.
    const bool repeatsColumn = piece.image.width() == 1 && piece.target.width() > 1;
    const bool repeatsRow = piece.image.height() == 1 && piece.target.height() > 1;
    // A piece that would need real scaling, or that reaches outside the picture, gives a null
    // image. That can't equal the painted whole, so the caller's comparison fails.
    if ((piece.image.width() != piece.target.width() && !repeatsColumn) ||
        (piece.image.height() != piece.target.height() && !repeatsRow) ||
        !image.rect().contains(piece.target))
      return {};
    // Pixels are set, not blended, so a see-through piece lands with its own values, and a gap
    // between pieces stays transparent and shows up in the comparison.
    for (int y = 0; y < piece.target.height(); ++y)
      for (int x = 0; x < piece.target.width(); ++x)
        image.setPixel(piece.target.x() + x, piece.target.y() + y,
                       piece.image.pixel(repeatsColumn ? 0 : x, repeatsRow ? 0 : y));
  }
  return image;
}

// "X,Y #RRGGBB" lines of a snapshot run, as colours by point.
QColor probed(const QString& out, const QString& point) {
  // The space after the point keeps 4,22 from matching a line for 4,220. A point that wasn't
  // printed gives an invalid colour, which reads as black, so an expected colour must be more than
  // the tolerance away from black to be told apart from a missing line.
  for (const QString& line : out.split('\n')) {
    if (line.startsWith(point + " ")) return QColor(line.section(' ', 1, 1));
  }
  return QColor();
}

// Compares channel by channel and ignores alpha. A difference of exactly the tolerance still
// passes.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class KitTests : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A positive percentage moves the channel toward 255 and a negative one toward 0. 31 lighter by
  // 18 is 31 + 0.18 × 224 = 71.3, so 71; 31 darker by 35 is 31 × 0.65 = 20.15, so 20.
  void shiftChannelTable_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("shifted");
    QTest::newRow("0 darker") << 0 << -35.0 << 0;
    QTest::newRow("255 lighter") << 255 << 18.0 << 255;
    QTest::newRow("31 lighter") << 31 << 18.0 << 71;
    QTest::newRow("31 darker") << 31 << -35.0 << 20;
    QTest::newRow("no shift") << 128 << 0.0 << 128;
    QTest::newRow("half rounds away from zero") << 3 << -50.0 << 2;  // 1.5
    QTest::newRow("past 255 clamps") << 200 << 150.0 << 255;
    QTest::newRow("below 0 clamps") << 200 << -150.0 << 0;
  }
  void shiftChannelTable() {
    QFETCH(int, channel);
    QFETCH(double, percent);
    QFETCH(int, shifted);
    QCOMPARE(shiftChannel(channel, percent), shifted);
  }

  // The two shades follow from the base by the shifts of +18 and -35 tested above. For forest's
  // green channel, 0x5A or 90: lighter is 90 + 0.18 × 165 = 119.7, so 120 or 0x78; darker is 58.5,
  // which rounds up to 59 or 0x3B. Changing a base colour means working out both shades again.
  void outfitsTable_data() {
    QTest::addColumn<QString>("outfit");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("lighter");
    QTest::addColumn<QString>("darker");
    QTest::newRow("forest") << "forest"
                            << "#1F5A3A"
                            << "#47785D"
                            << "#143B26";
    QTest::newRow("navy") << "navy"
                          << "#1F3A6B"
                          << "#475D86"
                          << "#142646";
    QTest::newRow("burgundy") << "burgundy"
                              << "#6E2340"
                              << "#884B62"
                              << "#48172A";
    QTest::newRow("charcoal") << "charcoal"
                              << "#3A3B42"
                              << "#5D5E64"
                              << "#26262B";
    QTest::newRow("sky") << "sky"
                         << "#3D7FB8"
                         << "#6096C5"
                         << "#285378";
    QTest::newRow("plum") << "plum"
                          << "#5A3A78"
                          << "#785D90"
                          << "#3B264E";
  }
  void outfitsTable() {
    QFETCH(QString, outfit);
    QFETCH(QString, base);
    QFETCH(QString, lighter);
    QFETCH(QString, darker);
    // The index is checked before use, since an unknown outfit has none and the dereference below
    // needs one.
    const auto index = outfitIndex(outfit.toStdString());
    QVERIFY(index.has_value());
    const OutfitColors& colors = outfitColors(*index);
    QCOMPARE(hexOf(colors.color), base);
    QCOMPARE(hexOf(colors.lighter), lighter);
    QCOMPARE(hexOf(colors.darker), darker);
    QCOMPARE(colors.lighter.alpha, 1.0);
  }

  void dynamicColorsResolveByAppearance_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<QString>("light");
    QTest::addColumn<double>("darkAlpha");
    QTest::addColumn<double>("lightAlpha");
    // The alphas are declared double on purpose: QTest checks the type of each streamed value
    // against its column, and a bare 1 streamed as an int would not match.
    const struct {
      const char* name;
      const char* dark;
      const char* light;
      double da, la;
    } rows[] = {
        {"canvas", "#0B0B0C", "#F4F2EE", 1, 1},
        {"surface", "#151517", "#FFFFFF", 1, 1},
        {"surfaceRaised", "#1F1F22", "#EAE7E1", 1, 1},
        {"surfaceHover", "#29292D", "#DEDAD2", 1, 1},
        {"hairline", "#FFFFFF", "#141413", 0.08, 0.10},
        {"lineStrong", "#FFFFFF", "#141413", 0.18, 0.22},
        {"ink", "#F3F1EC", "#141413", 1, 1},
        {"inkDim", "#A3A09A", "#5F5D57", 1, 1},
        {"brassInk", "#D6B06A", "#806A40", 1, 1},
        {"okGreen", "#3DD68C", "#1A7747", 1, 1},
        {"warnAmber", "#FF9A4D", "#B8560F", 1, 1},
        {"badRed", "#FF6B6B", "#C23030", 1, 1},
        {"stampScrim", "#0B0B0C", "#FFFFFF", 0.86, 0.90},
        {"codeCyan", "#22D3EE", "#0E7490", 1, 1},
        {"agentMagenta", "#F042F5", "#A21CAF", 1, 1},
    };
    // The values must be streamed in the order the columns were added: name, dark, light, then the
    // two alphas.
    for (const auto& r : rows) {
      QTest::newRow(r.name) << r.name << r.dark << r.light << r.da << r.la;
    }
  }
  void dynamicColorsResolveByAppearance() {
    QFETCH(QString, name);
    QFETCH(QString, dark);
    QFETCH(QString, light);
    QFETCH(double, darkAlpha);
    QFETCH(double, lightAlpha);
    const auto color = dynamicColorNamed(name.toStdString());
    QVERIFY(color.has_value());
    // The hex form carries no alpha, so hairline and lineStrong look the same here in either
    // appearance; the alpha comparisons below tell them apart.
    QCOMPARE(hexOf(resolve(*color, Appearance::dark)), dark);
    QCOMPARE(hexOf(resolve(*color, Appearance::light)), light);
    QCOMPARE(resolve(*color, Appearance::dark).alpha, darkAlpha);
    QCOMPARE(resolve(*color, Appearance::light).alpha, lightAlpha);
    // Anything that is not "dark" is light.
    QCOMPARE(resolve(*color, appearanceFromName("sepia")), resolve(*color, Appearance::light));
  }

  // The counts guard against an entry that is added or dropped unnoticed: whoever changes a table
  // has to change its number here. The sampled entries show that names and positions still lead to
  // the right values.
  void tablesAreComplete() {
    QCOMPARE(dynamicColors().size(), 15u);
    QCOMPARE(fixedColors().size(), 17u);
    QCOMPARE(mascotColors().size(), 14u);
    QCOMPARE(hexOf(*fixedColorNamed("brassBright")), QString("#E2BE7B"));
    QCOMPARE(fixedColorNamed("figureShadow")->alpha, 0.3);
    QCOMPARE(hexOf(photoTilesB()[3]), QString("#3A5650"));
    QCOMPARE(typeStyles().size(), 24u);
    // The headings are in radians: the first is -90 degrees and the last, at index 11, is -157
    // degrees. The small tolerance leaves room for rounding in the conversion.
    QVERIFY(std::abs(hubHeadings()[0] + M_PI / 2) < 1e-12);
    QVERIFY(std::abs(hubHeadings()[11] - (-157 * M_PI / 180)) < 1e-12);
  }

  void aliasesEqualTheirBases() {
    const std::pair<const char*, const char*> aliases[] = {
        {"lead", "bodyLarge"},  {"rowTitle", "bodyStrong"},   {"buttonLabel", "bodyStrong"},
        {"ghostLabel", "body"}, {"ghostLabelSmall", "small"}, {"buttonLabelSmall", "smallStrong"}};
    for (const auto& [alias, base] : aliases) {
      auto a = *typeStyleNamed(alias);
      auto b = *typeStyleNamed(base);
      QCOMPARE(typeStyleBase(alias), std::string_view(base));
      // The name is the one field meant to differ, so it is made equal before the whole styles are
      // compared.
      a.name = b.name;
      QVERIFY2(a == b, alias);
    }
    auto heading = *typeStyleNamed("heading");
    const auto title = *typeStyleNamed("title");
    // Heading looks exactly like title but is its own base, so it is a style in its own right and
    // not one of the aliases above.
    QCOMPARE(typeStyleBase("heading"), std::string_view("heading"));
    heading.name = title.name;
    QVERIFY(heading == title);
    QCOMPARE(fontFor(*typeStyleNamed("monoTag")).pixelSize(), 10);
  }

  void flowRowsAndSizes() {
    const std::vector<FlowSize> three = {{40, 20}, {40, 20}, {40, 20}};
    // Two items and the gap take 40 + 8 + 40 = 88. A third would need 136, more than 100, so it
    // starts a second row.
    const auto rows = flowRows(three, 8, 100);
    QCOMPARE(rows.size(), 2u);
    QCOMPARE(rows[0].items, (std::vector<int>{0, 1}));
    QCOMPARE(rows[0].width, 88.0);
    QCOMPARE(rows[1].items, (std::vector<int>{2}));
    // The width is the one proposed, 100, and not the 88 that the widest row uses. The height is
    // two rows and one gap, 20 + 8 + 20 = 48.
    QCOMPARE(flowSizeThatFits(three, 8, 100.0), (FlowSize{100, 48}));
    // Without a width nothing wraps, so the size is the single row: three times 40 and two gaps of
    // 8.
    QCOMPARE(flowSizeThatFits(three, 8, std::nullopt), (FlowSize{136, 20}));
    // Exactly reaching the width still fits.
    QCOMPARE(flowRows(three, 8, 88).front().items.size(), 2u);
    // The limit is sharp: a tenth of a point less than 88 already sends the second item to the
    // next row.
    QCOMPARE(flowRows(three, 8, 87.9).front().items.size(), 1u);
    // No items: one empty row; the proposal (or 0) by 0.
    QCOMPARE(flowRows({}, 8, 100).size(), 1u);
    QCOMPARE(flowSizeThatFits({}, 8, 50.0), (FlowSize{50, 0}));
    QCOMPARE(flowSizeThatFits({}, 8, std::nullopt), (FlowSize{0, 0}));
    // Heights: the tallest in a row.
    QCOMPARE(flowSizeThatFits({{10, 20}, {10, 30}}, 4, std::nullopt), (FlowSize{24, 30}));
    // An infinite proposal is kept as given.
    QVERIFY(std::isinf(flowSizeThatFits(three, 8, INFINITY).width));
  }

  // The points are the items' top-left corners inside bounds that start at 0,10. Centred, the
  // first row has 100 - 88 = 12 to spare and starts at 6, its second item at 6 + 40 + 8 = 54. The
  // single item below starts at (100 - 40) / 2 = 30 and at 10 + 20 + 8 = 38 down.
  void flowPlacing_data() {
    QTest::addColumn<bool>("leading");
    QTest::addColumn<std::vector<FlowSize>>("items");
    QTest::addColumn<double>("width");
    QTest::addColumn<std::vector<FlowPoint>>("points");
    const std::vector<FlowSize> three = {{40, 20}, {40, 20}, {40, 20}};
    QTest::newRow("centred rows") << false << three << 100.0
                                  << std::vector<FlowPoint>{{6, 10}, {54, 10}, {30, 38}};
    QTest::newRow("leading rows") << true << three << 100.0
                                  << std::vector<FlowPoint>{{0, 10}, {48, 10}, {0, 38}};
    // An item wider than the bounds gets a row of its own and sticks out equally on both sides:
    // (100 - 140) / 2 = -20.
    QTest::newRow("wider than bounds, centred")
        << false << std::vector<FlowSize>{{140, 20}} << 100.0 << std::vector<FlowPoint>{{-20, 10}};
    QTest::newRow("shorter item sits at the top")
        << true << std::vector<FlowSize>{{10, 20}, {10, 30}} << 100.0
        << std::vector<FlowPoint>{{0, 10}, {18, 10}};
  }
  void flowPlacing() {
    QFETCH(bool, leading);
    QFETCH(std::vector<FlowSize>, items);
    QFETCH(double, width);
    QFETCH(std::vector<FlowPoint>, points);
    QCOMPARE(flowPlace(items, 8, leading, 0, 10, width), points);
  }

  // motionProgress maps elapsed seconds to a share of the way, 0 at the start and 1 at the target.
  // An eased motion ends exactly at its duration; an instant one is already there at time 0.
  void easingCurvesHitTheirEnds() {
    const Motion hover = *motionNamed("hoverEase");
    QCOMPARE(hover.duration, 0.2);
    QCOMPARE(motionProgress(hover, 0), 0.0);
    QCOMPARE(motionProgress(hover, 0.2), 1.0);
    const double mid = motionProgress(hover, 0.1);
    QVERIFY(mid > 0.5 && mid < 1);  // ease-out: past halfway at half time
    QCOMPARE(motionProgress(*motionNamed("instant"), 0), 1.0);
    // A spring overshoots, then settles on its target.
    const Motion spring = *motionNamed("stampSpring");
    double peak = 0;
    // The peak is found by sampling the first second in steps of 10 ms, so the test needs no
    // knowledge of when the spring swings past its target.
    for (double t = 0; t < 1; t += 0.01) peak = std::max(peak, motionProgress(spring, t));
    QVERIFY(peak > 1.0);
    QVERIFY(std::abs(motionProgress(spring, 5) - 1) < 1e-6);
  }

  void fontsRegisterFromFontsOrRoot() {
    // The folder mimics an installed one: the files go into Fonts, except the last. Registering
    // without a logged line thus shows that both places are searched.
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath("Fonts")));
    const QStringList files = fontFileNames();
    for (int i = 0; i < files.size(); ++i) {
      // The last file only at the root.
      const QString target =
          i == files.size() - 1 ? root.filePath(files[i]) : root.filePath("Fonts/" + files[i]);
      QVERIFY(QFile::copy(
          QString(vessik::build_tree::besideProgram(VESSIK_FONTS_DIR)) + "/" + files[i], target));
    }
    QStringList logged;
    registerFonts(root.path(), [&](const QString& line) { logged.append(line); });
    QVERIFY2(logged.isEmpty(), qPrintable(logged.join('\n')));
    for (const char* name :
         {"InstrumentSerif-Regular", "InstrumentSerif-Italic", "JetBrainsMono-Regular",
          "JetBrainsMono-SemiBold", "JetBrainsMono-ExtraBold"}) {
      QVERIFY2(fontResolves(name), name);
    }
    // A font that wasn't registered must not resolve. Otherwise the checks above could be met by a
    // substitute the system picks for an unknown name.
    QVERIFY(!fontResolves("Helvetica-Bold"));
  }

  // With no folder to look in, the files are missing one after another, and each gives its own
  // line in the order of the file list. Registering carries on after a fault instead of stopping
  // at the first.
  void fontFaultsOnlyLog() {
    QStringList logged;
    registerFonts(QString(), [&](const QString& line) { logged.append(line); });
    QCOMPARE(logged.size(), 5);
    QCOMPARE(logged.first(), QString("VessikFonts: missing font file InstrumentSerif-Regular.ttf"));

    QTemporaryDir root;
    QFile notAFont(root.filePath("JetBrainsMono-SemiBold.ttf"));
    QVERIFY(notAFont.open(QIODevice::WriteOnly));
    notAFont.write("not a font");
    // Closing writes the bytes out, so that registerFonts meets a file with the wrong contents and
    // not an empty one.
    notAFont.close();
    logged.clear();
    registerFonts(root.path(), [&](const QString& line) { logged.append(line); });
    QCOMPARE(logged.size(), 5);
    // The damaged file is the fourth in the list, hence index 3. The other four aren't in this
    // folder, which makes five lines again: four missing and one that could not be registered.
    QVERIFY(logged[3].startsWith("VessikFonts: could not register JetBrainsMono-SemiBold.ttf: "));
    QCOMPARE(logged.filter("missing font file").size(), 4);
  }

  void symbolsDrawKnownNamesOnly() {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    for (const QString& name : symbolNames()) {
      // The picture is cleared for each symbol, or the ink of the one before would count for the
      // next. The painter is ended before the pixels are read, so that the drawing is complete.
      image.fill(Qt::transparent);
      QPainter painter(&image);
      QVERIFY(drawSymbol(painter, name, image.rect(), 24, QFont::Bold, Qt::black));
      painter.end();
      bool inked = false;
      // One pixel that isn't fully transparent is enough, and the condition in both loops ends the
      // scan there.
      for (int y = 0; y < 40 && !inked; ++y) {
        for (int x = 0; x < 40 && !inked; ++x) inked = qAlpha(image.pixel(x, y)) > 0;
      }
      QVERIFY2(inked, qPrintable(name));
    }
    for (const char* used :
         {"checkmark", "xmark", "exclamationmark", "externaldrive", "lock.fill", "chevron.up",
          "exclamationmark.triangle.fill", "sparkles", "gearshape.2", "arrow.up.circle.fill"}) {
      QVERIFY2(symbolKnown(used), used);
    }
    // The mirror sheet draws these.
    for (const char* used :
         {"exclamationmark.triangle", "checkmark.circle", "arrow.down.circle", "arrow.right",
          "arrow.left", "arrow.left.arrow.right", "shippingbox", "bell", "folder"}) {
      QVERIFY2(symbolKnown(used), used);
    }
    // The run window's check-in column draws these beside its fact lines.
    for (const char* used : {"camera", "camera.on.rectangle", "film", "tray", "iphone",
                             "photo.on.rectangle", "checkmark.seal", "livephoto"}) {
      QVERIFY2(symbolKnown(used), used);
    }
    // The Hand back column's menus and flags and the plan column draw these.
    for (const char* used :
         {"eject", "ticket", "person.crop.square", "arrow.counterclockwise", "doc", "timer",
          "moon.fill", "camera.metering.unknown", "square.on.square", "square.and.arrow.up",
          "ellipsis", "arrow.up.right", "info.circle", "questionmark.circle", "tag", "mappin",
          "desktopcomputer", "checkmark.circle", "exclamationmark.triangle"}) {
      QVERIFY2(symbolKnown(used), used);
    }
    // An unknown name must do both: answer false and leave the picture untouched, which the middle
    // pixel stands for.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QVERIFY(!drawSymbol(painter, "no.such.symbol", image.rect(), 24, QFont::Bold, Qt::black));
    painter.end();
    QCOMPARE(image.pixel(20, 20), qRgba(0, 0, 0, 0));
  }

  // The rows fix how many pieces a box is cut into. Nine fits a grid of three by three, three a
  // cut in one direction, and one the whole picture. Small boxes and ratios such as 1.25 are not
  // cut at all. Half points and double pixels are included because a cut has to fall on whole
  // pixels.
  void roundedBoxPiecesMakeTheWholeBox_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("border");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<int>("pieces");
    const QColor surface(250, 248, 243), glass(30, 40, 50, 90);
    QTest::newRow("column") << QSizeF(300, 700) << 1.0 << 1.0 << surface << 9;
    QTest::newRow("half points") << QSizeF(301.5, 640.5) << 1.0 << 1.0 << surface << 9;
    QTest::newRow("twice the pixels") << QSizeF(250.5, 120) << 2.0 << 1.5 << surface << 9;
    QTest::newRow("see-through, thick border") << QSizeF(300, 150) << 1.0 << 3.0 << glass << 9;
    QTest::newRow("wide strip") << QSizeF(1200, 40) << 1.0 << 1.0 << surface << 3;
    QTest::newRow("small: whole") << QSizeF(28, 28) << 1.0 << 1.0 << surface << 1;
    QTest::newRow("a stamp: whole") << QSizeF(280, 100) << 1.0 << 1.0 << surface << 1;
    QTest::newRow("odd ratio: whole") << QSizeF(300, 200) << 1.25 << 1.0 << surface << 1;
  }
  // Put together, the pieces are the very pixels of the box painted whole.
  void roundedBoxPiecesMakeTheWholeBox() {
    QFETCH(QSizeF, size);
    QFETCH(double, ratio);
    QFETCH(double, border);
    QFETCH(QColor, fill);
    QFETCH(int, pieces);
    const RoundedBoxLook look{fill, 16, QColor(200, 160, 60, 120), border, 0, 0};
    const QImage whole = roundedBoxImage(size, ratio, look);
    const std::vector<PicturePiece> made = roundedBoxPieces(size, ratio, look);
    // The count is checked apart from the pixels, because a box returned whole would pass the
    // pixel comparison without having been cut.
    QCOMPARE(static_cast<int>(made.size()), pieces);
    QCOMPARE(joined(made, whole.size()), whole);
    // A dashed border depends on the whole length: one piece.
    RoundedBoxLook dashed = look;
    dashed.dashOn = 4;
    dashed.dashOff = 3;
    QCOMPARE(roundedBoxPieces(size, ratio, dashed).size(), std::size_t(1));
  }

  // The third number of a look is the vertical offset, negative in the upward row. The piece count
  // follows size and ratio as well as look: the strip gives three pieces at 190.5 high, and nine
  // at 291 high with twice the pixels. The round row stays whole because its corner of 300 leaves
  // no straight edge in a box of 400.
  void softShadowPiecesMakeTheWholeShadow_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<SoftShadowLook>("look");
    QTest::addColumn<bool>("antialiased");
    QTest::addColumn<int>("pieces");
    // The kit's shadows: a toast's, a strip's, a menu's, a segment's.
    const SoftShadowLook toast{0.3, 15, 10, 8}, strip{0.35, 20, 18, 4}, menu{0.3, 14, 6, 10},
        segment{0.25, 1, 1, 7};
    QTest::newRow("toast") << QSizeF(420, 260) << 1.0 << toast << false << 9;
    QTest::newRow("strip, half points") << QSizeF(1121.5, 190.5) << 1.0 << strip << false << 3;
    QTest::newRow("strip, twice the pixels") << QSizeF(700, 291) << 2.0 << strip << false << 9;
    QTest::newRow("menu, antialiased, twice") << QSizeF(300.5, 420) << 2.0 << menu << true << 9;
    QTest::newRow("segment") << QSizeF(140, 60) << 1.0 << segment << false << 9;
    QTest::newRow("upward") << QSizeF(400, 300) << 1.0 << SoftShadowLook{0.5, 7, -4, 30} << false
                            << 9;
    QTest::newRow("small: whole") << QSizeF(80, 80) << 1.0 << menu << false << 1;
    QTest::newRow("round: whole") << QSizeF(400, 400) << 1.0 << SoftShadowLook{0.5, 7, 4, 300}
                                  << false << 1;
    QTest::newRow("odd ratio: whole") << QSizeF(420, 300) << 1.5 << toast << false << 1;
  }
  // Put together, the pieces are the very pixels of the shadow painted whole, whatever the size:
  // shadows alike draw from one shared picture.
  void softShadowPiecesMakeTheWholeShadow() {
    QFETCH(QSizeF, size);
    QFETCH(double, ratio);
    QFETCH(SoftShadowLook, look);
    QFETCH(bool, antialiased);
    QFETCH(int, pieces);
    const QImage whole = softShadowImage(size, ratio, look, antialiased);
    const std::vector<PicturePiece> made = softShadowPieces(size, ratio, look, antialiased);
    QCOMPARE(static_cast<int>(made.size()), pieces);
    QCOMPARE(joined(made, whole.size()), whole);
    // Made again from the shared picture, and at a size that shares it.
    QCOMPARE(joined(softShadowPieces(size, ratio, look, antialiased), whole.size()), whole);
    // Just the height changes, by 37, so this would catch a shared picture that still carries the
    // first size. The number of pieces isn't compared here, since a taller shadow may be cut
    // differently.
    const QSizeF taller = size + QSizeF(0, 37);
    QCOMPARE(joined(softShadowPieces(taller, ratio, look, antialiased),
                    softShadowImage(taller, ratio, look, antialiased).size()),
             softShadowImage(taller, ratio, look, antialiased));
  }

  // The low bubble is cut in three across. Fifteen fits the same three across with five down, the
  // tail needing rows of its own between the straight parts of the edge. At 301 high the middle
  // falls on 150.5, at 300 on 150.
  void bubblePaperPiecesMakeTheWholePaper_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("leading");
    QTest::addColumn<int>("pieces");
    // Heights odd and even: the tail sits on the middle, whole or half a point.
    QTest::newRow("tip") << QSizeF(372, 300) << 1.0 << true << 15;
    QTest::newRow("answer, trailing") << QSizeF(372, 301) << 1.0 << false << 15;
    QTest::newRow("half points") << QSizeF(372.5, 320.5) << 1.0 << true << 15;
    QTest::newRow("twice the pixels") << QSizeF(300, 255) << 2.0 << false << 15;
    QTest::newRow("one line: across only") << QSizeF(372, 94) << 1.0 << true << 3;
    QTest::newRow("odd ratio: whole") << QSizeF(372, 300) << 1.25 << true << 1;
  }
  void bubblePaperPiecesMakeTheWholePaper() {
    QFETCH(QSizeF, size);
    QFETCH(double, ratio);
    QFETCH(bool, leading);
    QFETCH(int, pieces);
    const QColor paper(0xF1, 0xE9, 0xD8);
    const QImage whole = bubblePaperImage(size, ratio, leading, paper);
    const std::vector<PicturePiece> made = bubblePaperPieces(size, ratio, leading, paper);
    QCOMPARE(static_cast<int>(made.size()), pieces);
    QCOMPARE(joined(made, whole.size()), whole);
  }

  // Every scene renders in both appearances.
  void everySceneRenders() {
    // The pictures go into a folder that is removed when the test ends. No fixture is passed, so
    // the scenes draw with their default fields: 19 scenes in two appearances make 38 runs of the
    // program.
    QTemporaryDir dir;
    for (const char* scene : {"kit", "swatch", "buttons", "badge", "segmented", "flow",
                              "escalation", "icloud", "tile", "slot", "shelf-card", "card", "phone",
                              "stamp", "ticket", "train", "bubble", "share-carry", "sort-card"}) {
      for (const char* appearance : {"light", "dark"}) {
        const QString out = dir.filePath(QString("%1-%2.png").arg(scene, appearance));
        const SnapshotRun run =
            checkedSnapshot({"--scene", scene, "--appearance", appearance, "--out", out});
        // The exit code is checked ahead of the output, so that a failure shows the program's own
        // message.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.out.startsWith("size "));
        QVERIFY(!QImage(out).isNull());
      }
    }
  }

  // Each row names a scene, its fields as JSON, an appearance, a point in the picture and the
  // colour expected there. Points are chosen inside flat areas, away from text and edges, where
  // smoothing would mix colours. The pressed button is worked out from its parts: red is 0.85 ×
  // 214 + 0.15 × 244 = 218.5.
  void snapshotProbes_data() {
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("expected");
    QTest::newRow("primary fill") << "buttons"
                                  << R"({"style":"primary"})"
                                  << "light"
                                  << "4,22"
                                  << "#D6B06A";
    QTest::newRow("primary hover") << "buttons"
                                   << R"({"style":"primary","hover":true})"
                                   << "dark"
                                   << "4,22"
                                   << "#E2BE7B";
    // Pressed: 0.85 of brass over the light canvas.
    QTest::newRow("primary pressed") << "buttons"
                                     << R"({"style":"primary","pressed":true})"
                                     << "light"
                                     << "4,22"
                                     << QColor::fromRgbF(0.85 * 0xD6 / 255. + 0.15 * 0xF4 / 255.,
                                                         0.85 * 0xB0 / 255. + 0.15 * 0xF2 / 255.,
                                                         0.85 * 0x6A / 255. + 0.15 * 0xEE / 255.)
                                            .name()
                                            .toUpper();
    QTest::newRow("ghost dark") << "buttons"
                                << R"({"style":"ghost"})"
                                << "dark"
                                << "4,22"
                                << "#1F1F22";
    QTest::newRow("ghost hover light") << "buttons"
                                       << R"({"style":"ghost","hover":true})"
                                       << "light"
                                       << "4,22"
                                       << "#DEDAD2";
    // Even while hovered, the quiet style must leave the dark canvas visible at this point.
    QTest::newRow("quiet has no fill") << "buttons"
                                       << R"({"style":"quiet","hover":true})"
                                       << "dark"
                                       << "1,2"
                                       << "#0B0B0C";
    QTest::newRow("warn disc") << "badge"
                               << R"({"status":"warn","text":"Partial"})"
                               << "dark"
                               << "9,2"
                               << "#FF9A4D";
    QTest::newRow("bad disc") << "badge"
                              << R"({"status":"bad","text":"No"})"
                              << "light"
                              << "9,2"
                              << "#C23030";
    QTest::newRow("segmented track") << "segmented"
                                     << R"({"options":["A","B"]})"
                                     << "dark"
                                     << "1,19"
                                     << "#1F1F22";
    QTest::newRow("selected segment raised") << "segmented"
                                             << R"({"options":["A","B"],"selection":"A"})"
                                             << "light"
                                             << "6,19"
                                             << "#FFFFFF";
    // Z is not among the options, so the point that was white in the row above shows the bare
    // track.
    QTest::newRow("selection outside raises none") << "segmented"
                                                   << R"({"options":["A","B"],"selection":"Z"})"
                                                   << "light"
                                                   << "6,19"
                                                   << "#EAE7E1";
    QTest::newRow("outfit swatch") << "swatch"
                                   << R"({"color":"sky.darker"})"
                                   << "dark"
                                   << "20,20"
                                   << "#285378";
    QTest::newRow("fixed colour stays") << "swatch"
                                        << R"({"color":"paper"})"
                                        << "dark"
                                        << "20,20"
                                        << "#F1E9D8";
    // In a width of 100 the first row takes 88 and leaves 6 on either side, so x 6 is the first
    // filled pixel.
    QTest::newRow("flow centred row starts at 6")
        << "flow"
        << R"({"spacing":8,"width":100,"items":[[40,20],[40,20],[40,20]]})"
        << "light"
        << "6,0"
        << "#D6B06A";
    // The second row starts at 30 across and at 20 + 8 = 28 down, so x 29 on that line must still
    // be canvas. Together with the row above this pins the layout to the pixel.
    QTest::newRow("flow second row starts at 30")
        << "flow"
        << R"({"spacing":8,"width":100,"items":[[40,20],[40,20],[40,20]]})"
        << "light"
        << "29,28"
        << "#F4F2EE";
    // The tile's rail runs 8..228 across, 92..96 down in its scene.
    QTest::newRow("tile rail half filled") << "tile"
                                           << R"({"tone":"live","progress":0.5})"
                                           << "light"
                                           << "40,94"
                                           << "#D6B06A";
    // Half of the rail's 220 is 110, so the fill ends at 118: x 40 lies in it and x 200 beyond it.
    QTest::newRow("tile rail half empty") << "tile"
                                          << R"({"tone":"live","progress":0.5})"
                                          << "light"
                                          << "200,94"
                                          << "#EAE7E1";
    // A progress of 2 counts as full. The point at 220 lies close to the rail's end at 228.
    QTest::newRow("tile rail full past one") << "tile"
                                             << R"({"tone":"ok","progress":2})"
                                             << "dark"
                                             << "220,94"
                                             << "#3DD68C";
    // JSON has no way to write NaN as a number, so the fixture passes it as a string. It must
    // leave the rail empty.
    QTest::newRow("tile rail empty without progress") << "tile"
                                                      << R"({"tone":"bad","progress":"nan"})"
                                                      << "dark"
                                                      << "40,94"
                                                      << "#1F1F22";
    QTest::newRow("card cut corner is open") << "card"
                                             << "{}"
                                             << "light"
                                             << "195,5"
                                             << "#F4F2EE";
    // A pin: brass at 0.85 over the card body; between pins the body.
    QTest::newRow("card pin") << "card"
                              << "{}"
                              << "dark"
                              << "27,28"
                              << "#BA9A5E";
    // This body colour is also the one under the pin in the row above, so it is the same in both
    // appearances: 0.85 × 214 + 0.15 × 26 = 185.8, the BA of #BA9A5E.
    QTest::newRow("card between pins") << "card"
                                       << "{}"
                                       << "light"
                                       << "35,28"
                                       << "#1A1A1D";
    // The bubble's tail: paper standing out of the middle of its leading edge, or of its
    // trailing edge, where the other side shows the canvas; paper in either appearance.
    QTest::newRow("bubble tail leading") << "bubble"
                                         << "{}"
                                         << "dark"
                                         << "20,65"
                                         << "#F1E9D8";
    QTest::newRow("bubble no tail trailing") << "bubble"
                                             << "{}"
                                             << "dark"
                                             << "352,65"
                                             << "#0B0B0C";
    QTest::newRow("bubble tail trailing") << "bubble"
                                          << R"({"tailOnLeading":false})"
                                          << "light"
                                          << "352,65"
                                          << "#F1E9D8";
    // The expected colour is one step darker than the dark canvas of the trailing row. With a
    // tolerance of 3 either of the two passes, while paper doesn't.
    QTest::newRow("bubble no tail leading") << "bubble"
                                            << R"({"tailOnLeading":false})"
                                            << "dark"
                                            << "20,65"
                                            << "#0A0A0B";
    QTest::newRow("phone first tile") << "phone"
                                      << R"({"screen":"grid"})"
                                      << "light"
                                      << "30,72"
                                      << "#3D5B4B";
    // The colours repeat after eight tiles. The first tile is probed in light and the ninth in
    // dark, so this also shows that the tiles don't follow the appearance.
    QTest::newRow("phone ninth tile repeats the first") << "phone"
                                                        << R"({"screen":"grid"})"
                                                        << "dark"
                                                        << "90,133"
                                                        << "#3D5B4B";
  }
  void snapshotProbes() {
    QFETCH(QString, scene);
    QFETCH(QString, fixture);
    QFETCH(QString, appearance);
    QFETCH(QString, point);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const SnapshotRun run =
        checkedSnapshot({"--scene", scene, "--fixture", fixture, "--appearance", appearance,
                         "--out", dir.filePath("p.png"), "--probe", point});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The program prints the probed point with its colour, and the comparison allows 3 per channel
    // for rounding in the drawing.
    const QColor got = probed(run.out, point);
    QVERIFY2(near(got, QColor(expected)),
             qPrintable(QString("%1 is %2, not %3").arg(point, got.name(), expected)));
  }

  void snapshotSizesAndAccessibility() {
    QTemporaryDir dir;
    const QString out = dir.filePath("s.png");
    // Returns the first printed line, such as size 136x20. Taking the part after the x leaves the
    // height, which is what the text scenes compare, since their width depends on the font. The
    // runs share one picture file, and each overwrites the last.
    auto sizeOf = [&](const QString& scene, const QString& fixture) {
      const SnapshotRun run =
          checkedSnapshot({"--scene", scene, "--fixture", fixture, "--out", out});
      return run.out.section('\n', 0, 0);
    };
    QCOMPARE(sizeOf("buttons", R"({"style":"primary","small":true,"text":"A"})").section('x', 1),
             QString("34"));
    QCOMPARE(sizeOf("buttons", R"({"style":"ghost","text":"A"})").section('x', 1), QString("44"));
    // No width is given, so the three items stay in one row, the same 136 by 20 that
    // flowSizeThatFits gives above.
    QCOMPARE(sizeOf("flow", R"({"spacing":8,"items":[[40,20],[40,20],[40,20]]})"),
             QString("size 136x20"));
    QCOMPARE(sizeOf("flow", R"({"spacing":8,"items":[]})"), QString("size 0x0"));
    QCOMPARE(sizeOf("escalation", R"({"items":[]})").section('x', 1), QString("0"));
    QCOMPARE(sizeOf("segmented", R"({"options":["A"],"compact":true})").section('x', 1),
             QString("38"));
    // Huge items do not crash.
    QVERIFY(sizeOf("flow", R"({"items":[["inf",1e300],[1e9,"nan"]]})").startsWith("size "));

    const SnapshotRun badge =
        checkedSnapshot({"--scene", "badge", "--fixture", R"({"status":"warn","text":"Partial"})",
                         "--out", out, "--accessible"});
    QCOMPARE(badge.out.split('\n').filter("a11y:"), QStringList{"a11y: Partial"});
    // Of seven items the first five are read out and the rest are counted, hence 2 more. The
    // heading introduces the list after the sentence.
    const SnapshotRun note = checkedSnapshot(
        {"--scene", "escalation", "--fixture",
         R"({"sentence":"S.","heading":"Files","items":["a","b","c","d","e","f","g"]})", "--out",
         out, "--accessible"});
    QCOMPARE(note.out.split('\n').filter("a11y:"),
             QStringList{"a11y: S. Files: a, b, c, d, e, and 2 more"});
    // Without items the sentence stands alone, with no heading, colon or count after it.
    const SnapshotRun empty =
        checkedSnapshot({"--scene", "escalation", "--fixture",
                         R"({"sentence":"Only this.","items":[]})", "--out", out, "--accessible"});
    QCOMPARE(empty.out.split('\n').filter("a11y:"), QStringList{"a11y: Only this."});
  }

  // The reason names the scene, and for a bad field also its key, so a fixture can be corrected
  // from the message. An unknown key and a value of the wrong type are refused, not ignored.
  void snapshotRefusesBadInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("scene") << QStringList{"--scene", "nope"} << "unknown scene nope";
    QTest::newRow("key") << QStringList{"--scene", "badge", "--fixture", R"({"colour":1})"}
                         << "scene badge has no key colour";
    QTest::newRow("type") << QStringList{"--scene", "badge", "--fixture", R"({"text":1})"}
                          << "key text of scene badge takes a string";
  }
  void snapshotRefusesBadInput() {
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const SnapshotRun run = checkedSnapshot(args + QStringList{"--out", dir.filePath("x.png")});
    // Exit code 2 marks refused input. The output path is valid in these runs, so the refusal
    // can't come from there.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("vessik-snapshot: " + reason), qPrintable(run.err));
  }

  // The bubble's line, glow, escalation and close label over the run's fields.
  void bubbleRules_data() {
    QTest::addColumn<int>("row");
    // A row carries just an index, because the cases themselves are built inside the test. The 9
    // must equal the number of entries in cases: a smaller number skips the last ones, a larger
    // one reads past the end of the array.
    for (int i = 0; i < 9; ++i) QTest::addRow("%d", i) << i;
  }
  void bubbleRules() {
    QFETCH(int, row);
    using W = BubbleWorker;
    using S = BubbleSource;
    struct Case {
      BubbleFields fields;
      std::string line;
      W worker;
      bool escalating;
      std::string close;
    };
    const std::string escalation = "Two files differ.";
    // Each case starts from no fields and sets only what it names.
    const auto with = [](const auto& set) {
      // The fields are new for each case, so nothing set for one can leak into another.
      BubbleFields f;
      set(f);
      return f;
    };
    // The rows show what wins. While an answer is being made, the thinking line beats an answer
    // text already there. A finished answer beats the tip, and so does an escalation line when
    // rulesTip is set. The worker is the agent when the source behind the shown line is the model,
    // or while the agent's trace is answering; otherwise it is code.
    const Case cases[] = {
        {BubbleFields{}, "", W::code, false, "Hide tips"},
        {with([&](BubbleFields& f) { f.tip = "Eject when done."; }), "Eject when done.", W::code,
         false, "Hide tips"},
        {with([&](BubbleFields& f) {
           f.rulesTip = true;
           f.escalationLine = escalation;
           f.tip = "t";
         }),
         escalation, W::code, true, "Hide tips"},
        {with([&](BubbleFields& f) {
           f.escalationAdviceSource = S::model;
           f.rulesTip = true;
           f.escalationLine = escalation;
         }),
         escalation, W::agent, true, "Hide tips"},
        // An escalation line without a rules tip is not shown.
        {with([&](BubbleFields& f) {
           f.escalationLine = escalation;
           f.tip = "t";
         }),
         "t", W::code, false, "Hide tips"},
        // Asked: the line still shows, but the bubble no longer escalates.
        {with([&](BubbleFields& f) {
           f.asked = "Why?";
           f.rulesTip = true;
           f.escalationLine = escalation;
         }),
         escalation, W::code, false, "Close the answer"},
        {with([&](BubbleFields& f) {
           f.asked = "Why?";
           f.answering = true;
           f.traceAgentAnswering = true;
         }),
         "Let me think.", W::agent, false, "Close the answer"},
        {with([&](BubbleFields& f) {
           f.asked = "Why?";
           f.answerText = "Because.";
           f.answerSource = S::model;
           f.tip = "t";
         }),
         "Because.", W::agent, false, "Close the answer"},
        {with([&](BubbleFields& f) {
           f.asked = "Why?";
           f.answerText = "Because.";
           f.answering = true;
         }),
         "Let me think.", W::code, false, "Close the answer"},
    };
    const Case& c = cases[row];
    QCOMPARE(QString::fromStdString(bubbleLine(c.fields)), QString::fromStdString(c.line));
    // Enums are compared as ints and strings as QString, so that a mismatch is printed with both
    // values.
    QCOMPARE(static_cast<int>(bubbleGlowWorker(c.fields)), static_cast<int>(c.worker));
    QCOMPARE(bubbleIsEscalating(c.fields), c.escalating);
    QCOMPARE(QString::fromStdString(bubbleCloseLabel(c.fields)), QString::fromStdString(c.close));
  }
};

namespace {
// This object is built before main. No other code here creates KitTests, so without it the class
// would compile but not be put forward to run.
const RegisterTests<KitTests> registered;
}

}  // namespace vessik::app::test

#include "kit_tests.moc"
