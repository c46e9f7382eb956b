// The mouse layer's rules as one table of event sequences: clicks, double and triple clicks, the
// press's modifiers, the drag distance, and hover only in an active window.

#include "Vessik/library/clip_mouse_machine.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vessik::app {
namespace {

// The test's own modifier bit. The machine has to hand back with the click what it was given at
// the press.
constexpr std::uint32_t shift = 1;

// Steps: "down X Y T [shift]", "up", "move X Y", "enter", "leave", "deactivate", "activate".
// Outputs: "click", "click shift", "double", "hover true|false", "drag X Y".
std::vector<std::string> run(const std::vector<std::string>& steps) {
  // One machine for the whole sequence, so earlier steps count, and a new one for each run, so
  // cases do not affect each other.
  ClipMouseMachine machine;
  std::vector<std::string> out;
  for (const std::string& step : steps) {
    std::istringstream in(step);
    std::string verb;
    in >> verb;
    // Many steps give no output, such as a press that may still become a drag, and those add
    // nothing to the list.
    std::optional<ClipMouseMachine::Output> answer;
    if (verb == "down") {
      double x = 0, y = 0, t = 0;
      // Stays empty when the step has no fourth word, which means no modifier.
      std::string mod;
      in >> x >> y >> t >> mod;
      answer = machine.press({x, y}, mod == "shift" ? shift : 0, t);
    } else if (verb == "up") {
      answer = machine.release();
    } else if (verb == "move") {
      double x = 0, y = 0;
      in >> x >> y;
      answer = machine.move({x, y});
    } else if (verb == "enter") {
      answer = machine.enter();
    } else if (verb == "leave") {
      answer = machine.leave();
    } else {
      // Both window verbs come here, and whatever is not "activate" makes the window inactive.
      answer = machine.setActive(verb == "activate");
    }
    if (!answer) continue;
    using Kind = ClipMouseMachine::Output::Kind;
    switch (answer->kind) {
      case Kind::click:
        // These modifiers come from the press. The "up" step passes none, so a click with shift
        // proves that they were kept.
        out.push_back(answer->modifiers & shift ? "click shift" : "click");
        break;
      case Kind::doubleClick:
        out.push_back("double");
        break;
      case Kind::hover:
        out.push_back(answer->inside ? "hover true" : "hover false");
        break;
      case Kind::drag: {
        std::ostringstream text;
        // The anchor is where the button went down, not where the drag was noticed. With a press
        // at 10 10 and a move to 12.4 13.2 the distance is the root of 2.4² + 3.2², exactly 4, and
        // the output is "drag 10 10".
        text << "drag " << answer->anchor.x << " " << answer->anchor.y;
        out.push_back(text.str());
        break;
      }
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> expected;
};

TEST(ClipMouseMachine, EventSequences) {
  // The cases sit close to the limits. Presses 200 apart in time and 1 point apart make a
  // double-click, while 401 in time or 6 points in space make two clicks. A move of 3.9 points is
  // still a click, and one of 4 is a drag.
  const std::vector<Case> cases = {
      {"a click", {"down 10 10 0", "up"}, {"click"}},
      {"a double-click clicks on the first release, doubles on the second press",
       {"down 10 10 0", "up", "down 11 10 200", "up"},
       {"click", "double"}},
      {"a triple-click's third press is a click again",
       {"down 10 10 0", "up", "down 10 10 100", "up", "down 10 10 200", "up"},
       {"click", "double", "click"}},
      {"presses too far apart in time are two clicks",
       {"down 10 10 0", "up", "down 10 10 401", "up"},
       {"click", "click"}},
      {"presses too far apart in space are two clicks",
       {"down 10 10 0", "up", "down 16 10 100", "up"},
       {"click", "click"}},
      {"shift held at the press counts even when let go before the release",
       {"down 10 10 0 shift", "up"},
       {"click shift"}},
      {"3.9 points of movement still click", {"down 10 10 0", "move 13.9 10", "up"}, {"click"}},
      {"4 points start a drag from the press and swallow the click",
       {"down 10 10 0", "move 12.4 13.2", "move 30 30", "up"},
       {"drag 10 10"}},
      {"moving with no press does nothing", {"move 50 50", "up"}, {}},
      {"after a drag the next press is a first click",
       {"down 10 10 0", "move 20 20", "up", "down 10 10 100", "up"},
       {"drag 10 10", "click"}},
      {"hover in and out", {"enter", "leave"}, {"hover true", "hover false"}},
      {"no hover while the window is inactive; activating inside starts it",
       {"deactivate", "enter", "leave", "enter", "activate", "deactivate"},
       {"hover true", "hover false"}},
      {"a first click on an inactive window counts", {"deactivate", "down 5 5 0", "up"}, {"click"}},
  };
  // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.expected) << c.name;
}

}  // namespace
}  // namespace vessik::app
