// The board's drawing: labels, the hub's name and status, weights, which planes fly, where the
// texts go, pixels of drawn frames, and the view that asks for frames only while planes fly.

#include "look/hub_scene.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/sorting/hub_board.hpp"
#include "fake_folder_sorter.hpp"
#include "hub_canvas.hpp"
#include "qml/appearance.hpp"
#include "qml/clock.hpp"
#include "tests/Vessik/test_batch.hpp"

namespace vessik::app {

namespace {

// Checks the drawing of the sorting board at three depths: the static helpers of HubScene that cut
// labels and place things, frames painted into an image and read back pixel by pixel, and
// HubCanvas, which turns a board and clock ticks into repaints. Scenes are filled by hand with
// destinations and flights, and time is a plain number passed in, so a plane's position can be
// worked out exactly. The view tests instead drive process-wide clock and reduced-motion
// singletons, so they set the values they depend on themselves.
HubDestination destination(std::string id, std::string name, int count, int slot,
                           std::string code = "ABC") {
  return HubDestination{std::move(id), std::move(code), std::move(name), count, slot};
}

// The image is filled with the page colour before the scene paints, so a pixel the scene leaves
// alone reads as "canvas". The default size puts the hub's centre at (540, 170), which the pixel
// tests count from.
QImage drawn(const HubScene& scene, double now, bool animate, Appearance appearance,
             QSize size = {1080, 340}) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(resolve(*dynamicColorNamed("canvas"), appearance).toQColor());
  QPainter painter(&image);
  scene.draw(painter, QSizeF(size), now, animate, appearance);
  return image;
}

// Each channel may differ by up to 12 of 255, which absorbs blending at edges; alpha is not
// compared.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
         std::abs(a.blue() - b.blue()) <= 12;
}

// The lookup is dereferenced directly, so the name has to be one the palette knows.
QColor dynamicColour(std::string_view name, Appearance appearance) {
  return resolve(*dynamicColorNamed(name), appearance).toQColor();
}

/// Ten points a character, whatever the font: line splits without glyph metrics.
double tenPerCharacter(const std::string& text) {
  // Counts UTF-16 units after decoding, not bytes, so an accented letter doesn't widen a label.
  return 10.0 * QString::fromStdString(text).size();
}

}  // namespace

class HubSceneTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The rule depends on the id: "more" puts its code before the word, a trip drops what follows
  // the comma unless the name leads with its dates, and a month keeps its comma. With middle dots
  // only the part after the last one stays.
  void labelsCutTripsMiddleDotsAndLongNames() {
    // 10 + 1 + 10 + 1 + 6 = 28 characters is the longest label left whole. One more and it becomes
    // 27 characters plus the ellipsis, 28 again. Length is counted in visible characters: an emoji
    // with its variation selector is one, so the row of 30 keeps 27.
    const std::string long28 = "Abcdefghij Abcdefghij Abcdef";  // 28 characters
    const std::string long29 = long28 + "g";
    struct Case {
      HubDestination d;
      std::string label;
    } cases[] = {
        {destination("more", "more rows", 30, 6, "+3"), "+3 more"},
        {destination("trip-1", "Lisbon, Portugal", 1, 0), "Lisbon"},
        {destination("trip-1", "Mar 3 to Mar 9, Lisbon", 1, 0), "Mar 3 to Mar 9, Lisbon"},
        {destination("month-1", "Odds, Ends", 1, 0), "Odds, Ends"},
        {destination("kind-1", "Clips · Drone", 1, 0), "Drone"},
        {destination("kind-1", "A · B · Last one", 1, 0), "Last one"},
        {destination("kind-1", long28, 1, 0), long28},
        {destination("kind-1", long29, 1, 0), "Abcdefghij Abcdefghij Abcde…"},
        // Blanks at the cut go before the ellipsis.
        {destination("kind-1", "Abcdefghij Abcdefghij Abcd  efghij", 1, 0),
         "Abcdefghij Abcdefghij Abcd…"},
        {destination("kind-1", std::string(200, 'x'), 1, 0), std::string(27, 'x') + "…"},
        {destination("kind-1", "", 1, 0), ""},
        {destination("trip-1",
                     "🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️"
                     "🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️"
                     "🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️",
                     1, 0),
         "🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖"
         "️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️🏖️"
         "🏖️🏖️…"},
        {destination("trip-1", "مراكش, المغرب", 1, 0), "مراكش"},
    };
    for (const Case& c : cases)
      QCOMPARE(QString::fromStdString(HubScene::label(c.d)), QString::fromStdString(c.label));
  }

  // The hub has room for 12 characters. A longer name keeps 11 and the ellipsis, and the Japanese
  // name shows that characters are counted, not UTF-8 bytes. An empty name falls back to "HUB".
  void hubNameAndStatus() {
    QCOMPARE(HubScene::hubName(""), std::string("HUB"));
    QCOMPARE(HubScene::hubName("Twelve chars"), std::string("Twelve chars"));
    QCOMPARE(HubScene::hubName("Twenty characters!!"), std::string("Twenty char…"));
    QCOMPARE(HubScene::hubName("日本の旅行写真フォルダ二千二十五"),
             std::string("日本の旅行写真フォルダ…"));
    HubScene scene;
    scene.seen = 3;
    scene.total = 9;
    QCOMPARE(scene.status(), std::string("3 / 9"));
    // Landing wins over the counts: the status changes although only 3 of 9 were seen.
    scene.landed = true;
    QCOMPARE(scene.status(), std::string("SORTED"));
  }

  // The weight is the square root of the count's share of the largest: 25 of 100 is 0.25, whose
  // root is 0.5. A disc sized by it grows in area, not in width, with its files.
  void theLargestDestinationWeighsOneAndAreasGrowWithCounts() {
    HubScene scene;
    scene.destinations = {destination("a", "A", 100, 0), destination("b", "B", 25, 1),
                          destination("c", "C", 0, 2)};
    QCOMPARE(scene.weight(scene.destinations[0]), 1.0);
    QCOMPARE(scene.weight(scene.destinations[1]), 0.5);
    // A destination with no files still weighs something, so it doesn't shrink to nothing.
    QVERIFY(scene.weight(scene.destinations[2]) > 0);
    // Below two files the largest counts as one.
    scene.destinations = {destination("a", "A", 1, 0)};
    QCOMPARE(scene.weight(scene.destinations[0]), 1.0);
  }

  // With now at 100, a start of 99.45 is 0.55 seconds ago and half-way, so a flight lasts 1.1
  // seconds. A start of 98.8 is 1.2 seconds ago and past the end. Both ends are excluded, and a
  // start that is not a finite number gives no plane rather than a broken position.
  void aPlaneFliesOnlyInItsFlightTimeToADestinationOnTheBoard() {
    HubScene scene;
    scene.destinations = {destination("a", "A", 5, 2)};
    const QSizeF size(1080, 340);
    struct Case {
      std::string to;
      double start;
      bool flies;
    } cases[] = {
        {"a", 100.0, false},  // f = 0
        {"a", 100.5, false},  // not yet left
        {"a", 99.45, true},   // half-way
        {"a", 98.8, false},   // landed
        {"a", 90.0, false},         {"gone", 99.45, false},
        {"a", std::nan(""), false}, {"a", -INFINITY, false},
    };
    for (const Case& c : cases) {
      // The list is replaced for each case, so the result is exactly one plane or none.
      scene.flights = {{c.to, c.start}};
      QCOMPARE(scene.planes(size, 100).size(), std::size_t(c.flies ? 1 : 0));
    }
    // Half-way the plane is at the lane's middle, 1.3 × 1.2 its size, heading outwards.
    scene.flights = {{"a", 100 - 0.55}};
    const auto planes = scene.planes(size, 100);
    const QPointF c(540, 170);
    const QPointF p = HubScene::position(size, 2);
    // The lane is a curve from the hub's centre to the disc, bent by a control point; 0.5 is its
    // middle parameter. Slot 2 lies to the right of the hub, which is why the heading's cosine
    // must be positive below.
    const QPointF mid = HubScene::lanePoint(c, HubScene::laneControl(c, p), p, 0.5);
    QVERIFY(std::abs(planes[0].at.x() - mid.x()) < 1e-6);
    QVERIFY(std::abs(planes[0].scale - 1.56) < 1e-9);
    QVERIFY(std::cos(planes[0].heading) > 0);
    // The flight stays listed here; losing its destination alone is enough to stop the drawing.
    scene.destinations.clear();
    QVERIFY(scene.planes(size, 100).empty());
  }

  void labelsSitBesideAboveOrBelowTheirDiscAndLongOnesSplit() {
    HubScene scene;
    // Equal counts make all four discs weigh 1, so the single offset of 24 worked out below serves
    // each of them. The slots 0 to 3 stand for above, below, right and left.
    scene.destinations = {destination("up", "Up", 10, 0), destination("down", "Down", 10, 1),
                          destination("right", "Right side", 10, 2),
                          destination("left", "Left side", 10, 3)};
    const QSizeF size(1080, 340);
    const auto places = scene.labelPlaces(size, tenPerCharacter);
    const double o = 7 + 10 + 7;  // weight 1
    QCOMPARE(places[0].anchor, HubAnchor::centre);
    // Above the disc the first line starts 24 + 30 = 54 higher, which leaves room for the count 15
    // under it. Below the disc 24 + 8 = 32 is enough, since the count then runs away from the
    // disc.
    QCOMPARE(places[0].firstLine, places[0].disc.y() - (o + 30));
    QCOMPARE(places[1].anchor, HubAnchor::centre);
    QCOMPARE(places[1].firstLine, places[1].disc.y() + o + 8);
    QCOMPARE(places[2].anchor, HubAnchor::leading);
    QCOMPARE(places[2].x, places[2].disc.x() + o);
    QCOMPARE(places[3].anchor, HubAnchor::trailing);
    QCOMPARE(places[3].x, places[3].disc.x() - o);
    for (const HubLabelPlace& place : places) {
      QCOMPARE(place.lines.size(), std::size_t(1));
      QCOMPARE(place.countY, place.firstLine + 15);
    }

    // On a narrow board the side labels no longer fit: two lines 18 apart, the count 15 below.
    const auto narrow = scene.labelPlaces(QSizeF(200, 340), tenPerCharacter);
    // "Right side" measures 100 points here, and half of a board 200 wide is also 100. Beside a
    // disc right of the centre, with the offset taken off, it can't fit on one line.
    QCOMPARE(narrow[2].lines, (std::vector<std::string>{"Right", "side"}));
    QCOMPARE(narrow[2].countY, narrow[2].firstLine + 18 + 15);

    const auto split = [](const std::string& label) {
      // 30 points hold three characters, so these labels are all too wide and go through the
      // splitting. At most two lines come back, and the break keeps the wider line short: "One
      // two" and "three" are 70 and 50 points, where breaking after "One" would give 30 and 90.
      return HubScene::splitLabel(label, 30, tenPerCharacter);
    };
    QCOMPARE(split("One two three"), (std::vector<std::string>{"One two", "three"}));
    QCOMPARE(split("One two three four"), (std::vector<std::string>{"One two", "three four"}));
    QCOMPARE(split("  One   two  "), (std::vector<std::string>{"One", "two"}));
    // Without a blank there is nowhere to break, so the word stays in one piece although it is
    // wider than the limit.
    QCOMPARE(split("Unbreakablename"), (std::vector<std::string>{"Unbreakablename"}));
    QCOMPARE(split("Fits"), (std::vector<std::string>{"Fits"}));
  }

  void framesShowTheHubRunwaysDiscsAndPlanesInBothAppearances() {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
      HubScene empty;
      const QImage blank = drawn(empty, 100, true, appearance);
      const QPoint c(540, 170);
      // The hub's fill below its texts, a runway beyond the hub, the page where a disc would be.
      QVERIFY(near(blank.pixelColor(c + QPoint(0, 30)), dynamicColour("surface", appearance)));
      // Image y grows downwards, so a negative angle points up and to the right: 50 points along
      // it is about (44, -23) from the centre.
      const double a = -28 * std::numbers::pi / 180;
      const QPoint runway =
          c + QPoint(static_cast<int>(50 * std::cos(a)), static_cast<int>(50 * std::sin(a)));
      QVERIFY(near(blank.pixelColor(runway), dynamicColour("surfaceHover", appearance)));
      // The same point is read twice: as bare page without a destination, and as the disc's ink
      // once slot 2 is taken.
      const QPointF right = HubScene::position(QSizeF(1080, 340), 2);
      QVERIFY(near(blank.pixelColor(right.toPoint()), dynamicColour("canvas", appearance)));

      HubScene scene;
      scene.destinations = {destination("a", "A", 5, 2)};
      scene.flights = {{"a", 100 - 0.55}};
      const QImage frame = drawn(scene, 100, true, appearance);
      QVERIFY(near(frame.pixelColor(right.toPoint()), dynamicColour("ink", appearance)));
      // Asks for the planes at the time the frame was drawn with, so the pixel lies on the plane.
      // Brass is a fixed colour, the same in both appearances.
      const QPoint plane = scene.planes(QSizeF(1080, 340), 100)[0].at.toPoint();
      QVERIFY(near(frame.pixelColor(plane), fixedColorNamed("brass")->toQColor()));
      // Reduced motion: no plane.
      const QImage still = drawn(scene, 100, false, appearance);
      QVERIFY(!near(still.pixelColor(plane), fixedColorNamed("brass")->toQColor()));
    }
  }

  // A listed flight, not the mere passing of time, makes the view repaint: the first five ticks
  // move the clock and yield no frame.
  void theViewAsksForFramesOnlyWhilePlanesAreListed() {
    ClockSingleton* clock = ClockSingleton::instance();
    clock->setNow(100);
    FakeHubBoard board;
    board.setFixture({{"destinations", QVariantList{QVariantMap{{"id", "a"}, {"slot", 2}}}}});
    HubCanvas view;
    view.setBoard(&board);
    for (int i = 0; i < 5; ++i) clock->advance(0.016);
    QVERIFY(!view.animating());
    QCOMPARE(view.frames(), 0);

    board.setFixture(
        {{"destinations", QVariantList{QVariantMap{{"id", "a"}, {"slot", 2}}}},
         {"flights", QVariantList{QVariantMap{{"destination", "a"}, {"start", 100}}}}});
    // The change of board alone starts the animation, before another tick. After that each tick
    // counts as one frame.
    QVERIFY(view.animating());
    for (int i = 0; i < 5; ++i) clock->advance(0.016);
    QCOMPARE(view.frames(), 5);
    // Old planes stay listed until a regroup drops them; then the frames stop.
    board.setFixture({{"destinations", QVariantList{QVariantMap{{"id", "a"}, {"slot", 2}}}}});
    clock->advance(0.016);
    QVERIFY(!view.animating());
    QCOMPARE(view.frames(), 5);
  }

  void theViewReadsTheRealBoardAndTellsItAboutReducedMotion() {
    ManualClock manual;
    HubBoard board(&manual);
    // Switched on before the board is attached, so attaching has to hand over the current setting;
    // the switch back below shows that later changes are passed on too. It is left off for the
    // rest of the test.
    ReduceMotionSingleton::instance()->setOn(true);
    HubCanvas view;
    view.setBoard(&board);
    QVERIFY(board.reduceMotion);
    ReduceMotionSingleton::instance()->setOn(false);
    QVERIFY(!board.reduceMotion);

    view.setCaption("Looking inside Trip");
    // With no destinations the label still has the full stop and blank after the caption.
    QCOMPARE(view.accessibleLabel(), QString("Looking inside Trip. "));
    board.begin();
    FileNote note("a.jpg", FileNote::Kind::photo, 1000, Date{1'741'000'000});
    note.taken = note.modified;
    // Arriving only hands in the note; the destinations and flights are read after the regroup.
    // One new file is enough to put a plane in the air.
    board.arrive(note);
    board.regroup();
    QCOMPARE(view.scene().destinations.size(), board.destinations().size());
    QVERIFY(view.animating());
    QCOMPARE(view.scene().seen, 1);
    // The expected text is built from the board's own groups, so the test doesn't depend on how
    // the note is named or grouped.
    QStringList parts;
    for (const HubDestination& d : board.destinations())
      parts << QString::fromStdString(d.name) + ", " + QString::number(d.count);
    QCOMPARE(view.accessibleLabel(), "Looking inside Trip. " + parts.join("; "));
    // Starting over drops the plane still listed from the first round, so the view comes to rest.
    board.begin();
    QVERIFY(!view.animating());
  }
};

}  // namespace vessik::app

// Drawing text needs Qt's font system, which requires a QGuiApplication to exist even when
// painting into an image.
VESSIK_TEST_MAIN(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  vessik::app::HubSceneTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "hub_scene_test.moc"
