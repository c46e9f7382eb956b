/*
 * Checks the figure, the bell and the stage by reading single pixels back, and the look's text
 * forms by exact comparison. In-process cases paint onto a cleared image and pass it to
 * checkProbes, which compares each listed point with an expected palette colour or with full
 * transparency. Scene and text cases go through runTool instead and judge the tool's printed
 * output and exit code. Probe points are tied to the drawn geometry, so moving a shape in a
 * painter means moving its points here too.
 */
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cmath>

#include "../snapshot_run.hpp"
#include "Vessik/foundation/vessik_look.hpp"
#include "engine/core/json.hpp"
#include "look/bell_icon.hpp"
#include "look/figure_painter.hpp"
#include "look/palette.hpp"
#include "look_tests.hpp"

namespace vessik::app::test {
namespace {

// The lookup's result is dereferenced directly, so name must be one that fixedColorNamed knows.
QColor mascotColor(const char* name) { return fixedColorNamed(name)->toQColor(); }
// Only the sign of shade counts: 1 picks the lighter tone, -1 the darker one and 0 the outfit's
// own colour.
QColor outfitShade(VessikOutfit outfit, int shade) {
  const OutfitColors& c = outfitColors(static_cast<int>(outfit));
  return (shade > 0 ? c.lighter : shade < 0 ? c.darker : c.color).toQColor();
}

// The figure at 120 wide, so view-box points are pixels, on a transparent image.
QImage drawn(const VessikLook& look, bool asleep = false, double arm = 0) {
  QImage image(120, 160, QImage::Format_ARGB32);
  // A new QImage holds uninitialised memory. The fill is what lets a probe expect alpha 0 where
  // nothing is painted.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  FigurePose pose;
  pose.asleep = asleep;
  pose.armAngle = arm;
  paintFigure(painter, look, pose, 120);
  return image;
}

// Alpha above 250 rules out half-covered edge pixels, whose colour would depend on antialiasing.
// The tolerance applies to each channel separately and absorbs blending rounding: an expected red
// of 100 accepts 97 to 103.
bool nearPixel(QRgb pixel, const QColor& expected, int tolerance = 3) {
  const QColor got = QColor::fromRgba(pixel);
  return got.alpha() > 250 && std::abs(got.red() - expected.red()) <= tolerance &&
         std::abs(got.green() - expected.green()) <= tolerance &&
         std::abs(got.blue() - expected.blue()) <= tolerance;
}

// HexArgb puts alpha first, as #AARRGGBB, so a failure message also shows when a pixel is only
// partly covered.
QString describe(QRgb pixel) { return QColor::fromRgba(pixel).name(QColor::HexArgb); }

// Positions are whole pixels of the image under test, so a caller that scales the drawing must
// scale its points as well.
struct Probe {
  int x, y;
  QColor color;  // invalid: nothing drawn there
};

// A failed check returns from this helper only, skipping its remaining probes. The calling test is
// marked as failed but carries on with its next statement, so what tells one call from another in
// the log.
void checkProbes(const QImage& image, std::initializer_list<Probe> probes, const char* what) {
  for (const Probe& p : probes) {
    const QRgb pixel = image.pixel(p.x, p.y);
    // Clear means alpha exactly 0: even a faint edge reaching the point fails, which keeps these
    // probes strict about a shape's outline.
    if (!p.color.isValid()) {
      QVERIFY2(qAlpha(pixel) == 0, qPrintable(QString("%1 (%2,%3) is %4, not clear")
                                                  .arg(what)
                                                  .arg(p.x)
                                                  .arg(p.y)
                                                  .arg(describe(pixel))));
    } else {
      QVERIFY2(nearPixel(pixel, p.color), qPrintable(QString("%1 (%2,%3) is %4, not %5")
                                                         .arg(what)
                                                         .arg(p.x)
                                                         .arg(p.y)
                                                         .arg(describe(pixel), p.color.name())));
    }
  }
}

// Passing exitCode changes the contract: any status is then accepted here, and the caller must
// check it. Without it the run goes through runSnapshotOk.
QString runTool(const QStringList& args, int* exitCode = nullptr) {
  const QStringList checked = args + QStringList{"--check-layout"};
  // A caller that does not ask for the status expects 0.
  const SnapshotRun run = exitCode ? runSnapshot(checked) : runSnapshotOk(checked);
  if (exitCode) *exitCode = run.exitCode;
  return run.out;
}

}  // namespace

class MascotTests : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Rows that decode give the encoded text in the fixed order hat, face, hair, outfit, whatever
  // order the input had. The failing rows show that a look has no defaults for a missing part and
  // that a part must be a string holding the exact id, not a title or another letter case.
  void lookJson_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");  // empty: the decode fails
    QTest::newRow("round trip")
        << R"({"hat":"ballCap","face":"grin","hair":"buzz","outfit":"sky"})"
        << R"({"hat":"ballCap","face":"grin","hair":"buzz","outfit":"sky"})";
    QTest::newRow("keys in any order")
        << R"({"outfit":"plum","hair":"curly","face":"wink","hat":"none"})"
        << R"({"hat":"none","face":"wink","hair":"curly","outfit":"plum"})";
    QTest::newRow("extra key ignored")
        << R"({"hat":"bellhop","face":"mustache","hair":"sidePart","outfit":"forest","extra":1})"
        << R"({"hat":"bellhop","face":"mustache","hair":"sidePart","outfit":"forest"})";
    QTest::newRow("no outfit") << R"({"hat":"none","face":"shades","hair":"curly"})"
                               << "";
    QTest::newRow("title") << R"({"hat":"Ball cap","face":"grin","hair":"buzz","outfit":"sky"})"
                           << "";
    QTest::newRow("letter case")
        << R"({"hat":"ballcap","face":"grin","hair":"buzz","outfit":"sky"})"
        << "";
    QTest::newRow("number part") << R"({"hat":1,"face":"grin","hair":"buzz","outfit":"sky"})"
                                 << "";
    QTest::newRow("number") << "4"
                            << "";
    QTest::newRow("null") << "null"
                          << "";
    QTest::newRow("array") << R"(["ballCap"])"
                           << "";
  }
  // Handles both kinds of row: a normal return needs a non-empty expectation and an exception
  // needs an empty one. A throw from the parser counts the same as one from the decoder.
  void lookJson() {
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    try {
      const VessikLook look = vessikLookFromJson(json::parse(text.toStdString()));
      QVERIFY2(!encoded.isEmpty(), "decoded what should fail");
      QCOMPARE(QString::fromStdString(toJson(look).dump()), encoded);
    } catch (const std::exception&) {
      QVERIFY2(encoded.isEmpty(), "failed to decode");
    }
  }

  // title gives the words shown to people and id the spelling used in JSON. hatNamed looks up by
  // id with exact case, so "ballcap" finds nothing while "ballCap" does.
  void titlesAndIds() {
    QCOMPARE(title(VessikTone::facts), std::string_view("Just the facts"));
    QCOMPARE(id(VessikTone::facts), std::string_view("facts"));
    QCOMPARE(title(VessikOutfit::charcoal), std::string_view("Charcoal"));
    QCOMPARE(id(VessikOutfit::charcoal), std::string_view("charcoal"));
    QCOMPARE(title(VessikHat::ballCap), std::string_view("Ball cap"));
    QCOMPARE(title(VessikFace::grin), std::string_view("Big grin"));
    QCOMPARE(title(VessikHair::sidePart), std::string_view("Side part"));
    QCOMPARE(allCases<VessikHat>().size(), 4u);
    QVERIFY(!hatNamed("ballcap").has_value());
    QCOMPARE(*hatNamed("ballCap"), VessikHat::ballCap);
    // The two looks differ in the outfit alone, so the comparison has to include that part.
    VessikLook a, b;
    b.outfit = VessikOutfit::navy;
    QVERIFY(a != b);
  }

  // Each part near uniform and the parts independent: chi-square over 60,000 draws.
  void randomLooksAreUniform() {
    // With a fixed seed the counts repeat from run to run, so the limits below cannot fail by bad
    // luck now and then.
    std::mt19937_64 engine(42);
    constexpr int draws = 60000;
    std::array<int, 4> hats{}, faces{}, hair{};
    std::array<int, 6> outfits{};
    // Counts each hat and face pair. Separate counts could all be even while the face still
    // followed the hat; this joint table would show it.
    std::array<int, 16> hatFace{};
    for (int i = 0; i < draws; ++i) {
      const VessikLook look = randomLook(engine);
      ++hats[static_cast<int>(look.hat)];
      ++faces[static_cast<int>(look.face)];
      ++hair[static_cast<int>(look.hair)];
      ++outfits[static_cast<int>(look.outfit)];
      // Row by hat, column by face: hat 2 with face 3 lands in cell 2 * 4 + 3 = 11.
      ++hatFace[static_cast<int>(look.hat) * 4 + static_cast<int>(look.face)];
    }
    // Sums the squared distance from the even share, divided by that share. With 4 cells the share
    // is 15,000, so a count of 15,300 adds 300 * 300 / 15,000 = 6. The degrees of freedom are the
    // number of cells less one.
    auto chi = [](const auto& counts) {
      const double expected = static_cast<double>(draws) / counts.size();
      double sum = 0;
      for (int c : counts) sum += (c - expected) * (c - expected) / expected;
      return sum;
    };
    // 99.9 % points of chi-square: 3 degrees 16.27, 5 degrees 20.52, 15 degrees 37.70.
    QVERIFY(chi(hats) < 16.27);
    QVERIFY(chi(faces) < 16.27);
    QVERIFY(chi(hair) < 16.27);
    QVERIFY(chi(outfits) < 20.52);
    QVERIFY(chi(hatFace) < 37.70);
    // The same seed draws the same looks, in the order hat, face, hair, outfit.
    std::mt19937_64 one(7), two(7);
    QCOMPARE(randomLook(one), randomLook(two));
    std::mt19937_64 three(7);
    VessikLook manual;
    // Each call advances the engine, so these draws stay in separate statements in this order;
    // swapping two would build a different look from the same seed.
    manual.hat = allHats[uniformIndex(three, 4)];
    manual.face = allFaces[uniformIndex(three, 4)];
    manual.hair = allHair[uniformIndex(three, 4)];
    manual.outfit = allOutfits[uniformIndex(three, 6)];
    // Needs a fresh engine, because three has already moved on by the draws above.
    std::mt19937_64 four(7);
    QCOMPARE(randomLook(four), manual);
  }

  // Hat cloth takes its three tones from the outfit while the brass stays fixed. Navy is not the
  // default outfit, so a hat painted in the default's colours would fail.
  void hats() {
    VessikLook look;
    look.outfit = VessikOutfit::navy;
    const QColor brass = mascotColor("figureBrass");
    look.hat = VessikHat::bellhop;
    checkProbes(drawn(look),
                {{45, 28, outfitShade(look.outfit, 0)},
                 {45, 33, brass},
                 {50, 19, outfitShade(look.outfit, 1)},
                 {50, 42, outfitShade(look.outfit, -1)},
                 {60, 27, brass}},
                "bellhop");
    look.hat = VessikHat::beanie;
    checkProbes(drawn(look),
                {{60, 28, outfitShade(look.outfit, 0)},
                 {45, 40, outfitShade(look.outfit, -1)},
                 {60, 13, brass}},
                "beanie");
    look.hat = VessikHat::ballCap;
    checkProbes(drawn(look),
                {{48, 30, outfitShade(look.outfit, 0)},
                 {92, 43, outfitShade(look.outfit, -1)},
                 {60, 34, brass},
                 {60, 22, brass}},
                "ball cap");
    // The point (92,43), which the ball cap's brim covers, must be clear again, as must the space
    // above the head.
    look.hat = VessikHat::none;
    checkProbes(drawn(look), {{60, 20, QColor()}, {92, 43, QColor()}}, "no hat");
  }

  void faces() {
    VessikLook look;
    look.hat = VessikHat::none;
    const QColor dark = mascotColor("featureDark");
    const QColor skin = mascotColor("skin");
    look.face = VessikFace::mustache;
    checkProbes(
        drawn(look),
        {{52, 54, dark}, {68, 54, dark}, {56, 63, mascotColor("hairBrown")}, {60, 70, dark}},
        "mustache");
    // The white point lies three pixels above the red one, so the teeth must be painted over the
    // mouth and not hidden by it.
    look.face = VessikFace::grin;
    checkProbes(drawn(look),
                {{52, 54, dark}, {60, 67, mascotColor("mouthRed")}, {60, 64, Qt::white}}, "grin");
    // Only one eye closes: (52,54) stays dark, while on the other side (68,55) shows skin just
    // below a dark line at (68,53).
    look.face = VessikFace::wink;
    checkProbes(drawn(look), {{52, 54, dark}, {68, 55, skin}, {68, 53, dark}}, "wink");
    look.face = VessikFace::shades;
    checkProbes(drawn(look),
                {{51, 56, mascotColor("shadesBlack")},
                 {69, 56, mascotColor("shadesBlack")},
                 {60, 70, dark}},
                "shades");
    // Cheeks: blush at half opacity over skin.
    const QColor blush = mascotColor("blush");
    // Averages the two colours channel by channel. Integer division drops at most half a step,
    // well within nearPixel's tolerance.
    const QColor cheek((blush.red() + skin.red()) / 2, (blush.green() + skin.green()) / 2,
                       (blush.blue() + skin.blue()) / 2);
    checkProbes(drawn(look), {{46, 61, cheek}}, "cheek");
  }

  // Uses the same mouth point (60,70) that is dark on an awake face with a mustache or shades;
  // here it must show skin. The default look has the mustache, so the first case sets no face.
  void asleep() {
    VessikLook look;
    look.hat = VessikHat::none;
    const QColor skin = mascotColor("skin");
    // Closed eyes, mustache kept, no mouth.
    checkProbes(drawn(look, true),
                {{52, 53, skin}, {56, 63, mascotColor("hairBrown")}, {60, 70, skin}},
                "asleep with mustache");
    look.face = VessikFace::shades;
    checkProbes(drawn(look, true), {{51, 53, skin}, {60, 70, skin}}, "asleep with shades");
  }

  void hair() {
    VessikLook look;
    // A hat would hide the points probed here: the ball cap, for one, puts brass on (60,34).
    look.hat = VessikHat::none;
    const QColor brown = mascotColor("hairBrown");
    const QColor skin = mascotColor("skin");
    look.hair = VessikHair::sidePart;
    checkProbes(drawn(look), {{60, 34, brown}}, "side part");
    // The crown point alone would not tell curly from swoop, as both are brown at (60,31). The
    // second point is out at the side of the head.
    look.hair = VessikHair::curly;
    checkProbes(drawn(look), {{60, 31, brown}, {37, 44, brown}}, "curly");
    look.hair = VessikHair::swoop;
    checkProbes(drawn(look), {{60, 31, brown}}, "swoop");
    look.hair = VessikHair::buzz;
    // Buzz is the hair colour at 55 % over skin, so the expected value is mixed the same way:
    // brown 100 over skin 200 gives 55 + 90 = 145.
    const QColor faded(std::lround(0.55 * brown.red() + 0.45 * skin.red()),
                       std::lround(0.55 * brown.green() + 0.45 * skin.green()),
                       std::lround(0.55 * brown.blue() + 0.45 * skin.blue()));
    checkProbes(drawn(look), {{60, 34, faded}}, "buzz");
  }

  void outfitsAndSalute() {
    // Only the first probe follows the outfit. The other three must keep their fixed colours
    // through every outfit.
    for (VessikOutfit outfit : allOutfits) {
      VessikLook look;
      look.outfit = outfit;
      checkProbes(drawn(look),
                  {{50, 120, outfitShade(outfit, 0)},
                   {50, 135, mascotColor("deepGreen")},
                   {60, 80, mascotColor("offWhite")},
                   {88, 120, mascotColor("skin")}},
                  "outfit");
    }
    // With the arm raised, (88,120) changes from skin to jacket colour and skin appears at
    // (93,45). The hand at (31,119) proves that the other arm stayed put.
    VessikLook look;
    // The salute turns only the right arm: the hand leaves the hip for the brim.
    checkProbes(drawn(look, false, kSaluteAngle),
                {{88, 120, outfitShade(look.outfit, 0)},
                 {93, 45, mascotColor("skin")},
                 {31, 119, mascotColor("skin")}},
                "saluting");
  }

  void sizesAndNothingForBadWidths() {
    QImage image(240, 320, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before any pixel is read.
      QPainter painter(&image);
      paintFigure(painter, VessikLook{}, FigurePose{}, 240);
    }
    // Twice the size: the jacket point doubles.
    QVERIFY(nearPixel(image.pixel(100, 240), outfitShade(VessikOutfit::forest, 0)));
    // The list type is spelled out because NAN and INFINITY are floats, and a list mixing them
    // with doubles deduces no type. The probed point is jacket at the valid width above, so
    // finding it clear means the bad width drew nothing there.
    for (double width : std::initializer_list<double>{0.0, -5.0, NAN, INFINITY}) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      paintFigure(painter, VessikLook{}, FigurePose{}, width);
      painter.end();
      QCOMPARE(image.pixel(100, 240), qRgba(0, 0, 0, 0));
    }
    // The label names the hat and outfit only while the figure is awake; asleep it is one fixed
    // sentence for any look, plum or not.
    VessikLook plum;
    plum.hat = VessikHat::none;
    plum.outfit = VessikOutfit::plum;
    QCOMPARE(figureAccessibleLabel(VessikLook{}, false),
             QString("Vessik the bellhop, bellhop cap, forest outfit"));
    QCOMPARE(figureAccessibleLabel(plum, false),
             QString("Vessik the bellhop, no hat, plum outfit"));
    QCOMPARE(figureAccessibleLabel(plum, true), QString("Vessik dozing at the front desk"));
  }

  void snapshotTextModes() {
    int code = 0;
    // Relative commands come out absolute: h8 from x 56 becomes a line to x 64 at the same height.
    QCOMPARE(runTool({"--parse-path", "M56 34h8"}, &code), QString("M 56 34\nL 64 34\n"));
    // The frame is twice the 120 by 160 view box, so every coordinate doubles: 60 becomes 120 and
    // 1.5 becomes 3.
    QCOMPARE(runTool({"--parse-path", "M60 80Q0 0 1.5 2z", "--frame", "240x320"}),
             QString("M 120 160\nQ 0 0 3 4\nZ\n"));
    QCOMPARE(runTool({"--look", R"({"outfit":"sky","hat":"ballCap","face":"grin","hair":"buzz"})"}),
             QString(R"({"hat":"ballCap","face":"grin","hair":"buzz","outfit":"sky"})"
                     "\n"));
    // The two failures have different statuses: a look that does not decode prints an error and
    // exits with 1, while an unknown motion name exits with 2.
    const QString failed = runTool({"--look", R"({"hat":"ballCap"})"}, &code);
    QCOMPARE(code, 1);
    QVERIFY(failed.startsWith("error: "));
    QCOMPARE(runTool({"--motion", "jump", "--at", "0.225"}),
             QString("y=-30\nangle=-4\nscaleY=1\n"));
    QCOMPARE(runTool({"--motion", "walk", "--at", "0"}), QString("value=0\n"));
    runTool({"--motion", "spin", "--at", "0"}, &code);
    QCOMPARE(code, 2);
  }

  // Runs each hat with each outfit in both appearances, 48 figures in all, plus one stage per
  // appearance. All write to the same temporary path, so only the printed size and the status are
  // checked.
  void figureAndStageScenes() {
    QTemporaryDir dir;
    const QString out = dir.filePath("s.png");
    for (const char* appearance : {"light", "dark"}) {
      for (VessikHat hat : allHats) {
        for (VessikOutfit outfit : allOutfits) {
          VessikLook look;
          look.hat = hat;
          look.outfit = outfit;
          // Face and hair ride along on the loop indices, so every one is drawn without more runs.
          // The remainder is needed because there are six outfits and four faces: outfit 5 takes
          // face 1.
          look.face = allFaces[static_cast<int>(outfit) % 4];
          look.hair = allHair[static_cast<int>(hat)];
          const QString fixture =
              QString(R"({"look":%1})").arg(QString::fromStdString(toJson(look).dump()));
          int code = -1;
          QVERIFY(runTool({"--scene", "figure", "--fixture", fixture, "--appearance", appearance,
                           "--out", out},
                          &code)
                      .startsWith("size 120x160"));
          QCOMPARE(code, 0);
        }
      }
      int code = -1;
      QVERIFY(runTool({"--scene", "stage", "--appearance", appearance, "--out", out}, &code)
                  .startsWith("size 400x560"));
      QCOMPARE(code, 0);
    }
  }

  // The bell's three shapes by where they fall in the design box, at its own size and stretched.
  void bellIcon() {
    const QColor dome("#D6B06A"), base("#8C6E3A");
    struct Case {
      QSize size;
      int sx, sy;  // design points to pixels
    };
    // The middle case stretches the width alone, which would expose a painter that used one scale
    // for both directions.
    for (const Case& c : {Case{{48, 42}, 1, 1}, Case{{96, 42}, 2, 1}, Case{{96, 84}, 2, 2}}) {
      QImage image(c.size, QImage::Format_ARGB32);
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        paintBellIcon(painter, c.size, dome, base);
      }
      // Scales a design point and then cuts it to a whole pixel: x 3.5 reads pixel 3 at the bell's
      // own size and pixel 7 at double width.
      const auto at = [&](double x, double y, QColor colour) {
        return Probe{static_cast<int>(x * c.sx), static_cast<int>(y * c.sy), colour};
      };
      // The clear points matter as much as the coloured ones: (24,12) is the gap between the top
      // button and the dome, and (24,41.5) lies under the base.
      checkProbes(
          image,
          {at(24, 6, dome), at(24, 12, {}), at(24, 19, dome), at(9, 31, dome), at(3, 20, {}),
           at(45, 20, {}), at(24, 37, base), at(3.5, 37, base), at(24, 41.5, {})},
          qPrintable(QString("bell at %1x%2").arg(c.size.width()).arg(c.size.height())));
    }
    QImage image(48, 42, QImage::Format_ARGB32);
    // Zero, negative and not-a-number sizes must each leave the image untouched. The point (24,25)
    // is inside the dome at the normal size.
    for (QSizeF bad : {QSizeF(0, 42), QSizeF(48, -1), QSizeF(NAN, 42)}) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      paintBellIcon(painter, bad, dome, base);
      painter.end();
      QCOMPARE(image.pixel(24, 25), qRgba(0, 0, 0, 0));
    }
    // The kit's item paints through the same shapes.
    QTemporaryDir dir;
    // At 96 by 84 the design doubles, so the probes are design points (24,25) in the dome, (24,37)
    // in the base and (24,12) in the gap, where the scene's background shows. The dome colour
    // differs from the one above, which shows that the fixture reaches the item.
    const QString out = runTool({"--scene", "bell-icon", "--fixture",
                                 R"({"dome":"#17140F","base":"#8C6E3A","width":96,"height":84})",
                                 "--out", dir.filePath("b.png"), "--probe", "48,50", "--probe",
                                 "48,74", "--probe", "48,24"});
    QVERIFY2(out.contains("size 96x84") && out.contains("48,50 #17140F") &&
                 out.contains("48,74 #8C6E3A") && out.contains("48,24 #F4F2EE"),
             qPrintable(out));
  }

  void stageScene() {
    QTemporaryDir dir;
    const QString out = dir.filePath("s.png");
    // Every run asks for the same points and the accessible texts, so the cases differ only in
    // their fixture.
    auto run = [&](const QString& fixture, QStringList extra = {}) {
      return runTool(QStringList{"--scene", "stage", "--fixture", fixture, "--out", out, "--probe",
                                 "30,500", "--probe", "316,345", "--probe", "100,519",
                                 "--accessible"} +
                     extra);
    };
    // An empty nameplate adds nothing to the desk's spoken text. The brass point is there without
    // the bell option, but nothing offers to ring it.
    const QString desk = run(R"({"showDesk":true,"arrivals":"3 arrivals","nameplate":""})");
    QVERIFY2(desk.contains("30,500 #FFFFFF"), qPrintable(desk));
    QVERIFY2(desk.contains("316,345 #D6B06A"), qPrintable(desk));
    QVERIFY(desk.contains("a11y: FRONT DESK, 3 arrivals"));
    QVERIFY(!desk.contains("Ring the bell"));
    // The bell option has no effect without the desk: both points show the background and no ring
    // action is announced.
    const QString bare = run(R"({"showDesk":false,"bell":true})");
    QVERIFY2(bare.contains("30,500 #F4F2EE"), qPrintable(bare));
    QVERIFY(bare.contains("316,345 #F4F2EE"));
    QVERIFY(!bare.contains("FRONT DESK"));
    QVERIFY(!bare.contains("Ring the bell"));
    // With desk and bell together the action appears, and the nameplate is spoken in capitals.
    const QString bell = run(R"({"showDesk":true,"bell":true,"nameplate":"jo"})");
    QVERIFY(bell.contains("a11y: Ring the bell"));
    QVERIFY(bell.contains("a11y: FRONT DESK, JO"));
    QVERIFY(bell.contains("a11y: Vessik the bellhop, bellhop cap, forest outfit"));
  }
};

namespace {
// Constructed before main runs, this only stores a factory. The test object itself is made later,
// once the application object exists.
const RegisterTests<MascotTests> registered;
}

}  // namespace vessik::app::test

#include "mascot_tests.moc"
