// Where a window brought to the front goes: the main window's screen, centred on its available
// area, unless it is already there; one already there is kept inside the available area.

#include "Vessik/library/window_placement.hpp"

#include <QTest>

#include "app_test.hpp"

namespace vessik::app {

class WindowPlacementTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void placement() {
    const std::vector<PlacementRect> screens = {{0, 0, 1920, 1050}, {1920, 30, 2560, 1410}};
    const PlacementRect frame{100, 100, 1240, 800};
    const PlacedWindow mainOnSecond{{2000, 100, 1200, 800}, 1, true};
    const PlacedWindow panel{{50, 50, 859, 500}, 1, true};
    const PlacedWindow hidden{{2000, 100, 1200, 800}, 1, false};
    const PlacedWindow screenless{{0, 0, 1200, 800}, std::nullopt, true};
    struct Case {
      const char* name;
      std::optional<int> screen;
      std::vector<PlacedWindow> others;
      std::vector<PlacementRect> screens;
      std::optional<int> primary;
      Placement expected;
      std::optional<PlacementRect> at = std::nullopt;  // the window's frame, when not `frame`
    };
    const std::vector<Case> cases = {
        {"to the main window's screen, centred",
         0,
         {mainOnSecond},
         screens,
         0,
         {1, 1920 + 1280 - 620, 30 + 705 - 400}},
        {"already there: not moved",
         1,
         {mainOnSecond},
         screens,
         0,
         {1, std::nullopt, std::nullopt},
         PlacementRect{2000, 100, 1240, 800}},
        {"a window narrower than 860 is never the main window",
         1,
         {panel},
         screens,
         0,
         {0, 960 - 620, 525 - 400}},
        {"hidden windows do not count", 0, {hidden}, screens, 0, {0, std::nullopt, std::nullopt}},
        // A window manager put it lower than its height allows on a 1000-pixel screen.
        {"already there but its bottom off the area: moved up inside",
         0,
         {},
         {{0, 0, 1920, 1000}},
         0,
         {0, 100, 1000 - 800},
         PlacementRect{100, 215, 1240, 800}},
        {"already there, off the left and top: moved right and down",
         0,
         {},
         {{140, 130, 1920, 1050}},
         0,
         {0, 140, 130}},
        {"larger than the area: its top-left corner at the area's",
         0,
         {},
         {{0, 24, 1024, 700}},
         0,
         {0, 0, 24}},
        {"a main window without a screen: the primary",
         std::nullopt,
         {screenless},
         screens,
         1,
         {1, 1920 + 1280 - 620, 30 + 705 - 400}},
        {"no screen at all: nothing", 0, {mainOnSecond}, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
      const Placement got =
          placeWindow(c.at.value_or(frame), c.screen, c.others, c.screens, c.primary);
      QVERIFY2(got == c.expected, c.name);
    }
  }
};

}  // namespace vessik::app

VESSIK_APP_TEST_MAIN(vessik::app::WindowPlacementTest)
#include "window_placement_test.moc"
