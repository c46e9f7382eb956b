/*
 * Checks the texts and controls of the settings panes by calling the functions that derive them
 * from plain states, without building any window. Tables of cases pair an input state with the
 * exact text, control or row expected, so a change of wording or of precedence shows as one
 * failing case. The brain tests belong together: for one setup state, brainCards gives the
 * choices, onThisComputerLine the local model's text and brainSetupRow the step still to take.
 */
#include <gtest/gtest.h>

#include "Vessik/settingswords/brain_pane_lines.hpp"
#include "Vessik/settingswords/camera_lines.hpp"
#include "Vessik/settingswords/general_lines.hpp"
#include "Vessik/settingswords/privacy_lines.hpp"
#include "Vessik/settingswords/sidebar_lines.hpp"

using namespace vessik;
using namespace vessik::app;
using namespace vessik::app::settings;
using State = agent::brain_setup::State;
using Kind = State::Kind;

namespace {

TEST(SidebarLines, RunsLineAndCarriedAmount) {
  EXPECT_EQ(runsLine(VessikTone::calm, 0), "Calm · No runs yet");
  EXPECT_EQ(runsLine(VessikTone::hype, 1), "Hype · 1 run");
  EXPECT_EQ(runsLine(VessikTone::facts, 12), "Just the facts · 12 runs");
  EXPECT_EQ(runCountText(1234), "1234 runs");  // no grouping
  // Zero and negative amounts give no text at all rather than "0 GB".
  EXPECT_EQ(carriedAmount(0), std::nullopt);
  EXPECT_EQ(carriedAmount(-1), std::nullopt);
  EXPECT_EQ(carriedAmount(1'500'000'000), "1.5 GB");
}

TEST(GeneralLines, LoginTextFollowsFailureThenStatus) {
  const std::string front =
      "Vessik is at the front desk when your computer starts, ready for the first card.";
  const std::string failed =
      "The system didn't make the change. Try again, or set it in System Settings › General › "
      "Login Items.";
  struct Case {
    LoginStatus status;
    bool failed;
    std::string text;
  };
  // A failed change outranks the status: requiresApproval reads as waiting for approval, but as
  // failed once the flag is set. Without a failure the other three statuses share one text, so
  // notFound isn't explained to the user here.
  const Case cases[] = {
      {LoginStatus::notRegistered, false, front},
      {LoginStatus::enabled, false, front},
      {LoginStatus::notFound, false, front},
      {LoginStatus::requiresApproval, false,
       "Waiting for your OK in System Settings › General › Login Items."},
      {LoginStatus::requiresApproval, true, failed},
      {LoginStatus::notRegistered, true, failed},
  };
  for (const Case& c : cases) EXPECT_EQ(loginText(c.status, c.failed), c.text) << c.failed;
}

// Comparing the titles as one list checks the number and order of the cards before a test indexes
// into them.
std::vector<std::string> titles(const std::vector<BrainCard>& cards) {
  std::vector<std::string> out;
  for (const BrainCard& card : cards) out.push_back(card.title);
  return out;
}

TEST(BrainPaneLines, CardsByStateModelAndChoice) {
  // Stored apple while a download is needed: the one local card, selected but dimmed and deaf.
  auto cards = brainCards(State::of(Kind::needsDownload), std::nullopt, BrainChoice::apple);
  ASSERT_EQ(titles(cards), (std::vector<std::string>{"On this computer", "Simple rules"}));
  EXPECT_TRUE(cards[0].selected);
  EXPECT_FALSE(cards[0].enabled);
  // No value means that picking this card stores nothing, which keeps a model that isn't there yet
  // from becoming the choice.
  EXPECT_EQ(cards[0].stores, std::nullopt);
  EXPECT_EQ(cards[0].detail, "Llama 3.2 in Ollama. Not downloaded yet.");
  EXPECT_FALSE(cards[1].selected);

  // Both models: two cards in place of one; the server's model names the second.
  cards = brainCards(State::of(Kind::appleReady), "llama3.2:3b", BrainChoice::ollama);
  ASSERT_EQ(titles(cards), (std::vector<std::string>{"Apple's model", "Ollama", "Simple rules"}));
  // The name passed in replaces the built-in "Llama 3.2 in Ollama" text. Without a name, as in the
  // last case of this test, that text stays.
  EXPECT_EQ(cards[1].detail, "llama3.2:3b on this computer. Offline.");
  EXPECT_TRUE(cards[1].selected);
  EXPECT_FALSE(cards[0].selected);
  EXPECT_EQ(cards[0].stores, BrainChoice::apple);

  // A ready state makes the local card store what it stands for.
  cards = brainCards(State::of(Kind::appleReady), std::nullopt, BrainChoice::rules);
  // What a card stores doesn't depend on the current choice: rules is chosen here, so the local
  // card is unselected, yet it still stands for apple.
  EXPECT_EQ(cards[0].detail, "Apple's built-in model. Offline.");
  EXPECT_EQ(cards[0].stores, BrainChoice::apple);
  EXPECT_FALSE(cards[0].selected);
  EXPECT_TRUE(cards[1].selected);
  cards = brainCards(State::of(Kind::ollamaReady), std::nullopt, BrainChoice::ollama);
  EXPECT_EQ(cards[0].detail, "Llama 3.2 in Ollama. Offline.");
  // The same single card now stores ollama, because the state and not the earlier choice says
  // which local model it means.
  EXPECT_EQ(cards[0].stores, BrainChoice::ollama);
}

TEST(BrainPaneLines, OnThisComputerLineByState) {
  EXPECT_EQ(onThisComputerLine(State::of(Kind::checking), {}),
            "Looking for a model on this computer.");
  EXPECT_EQ(onThisComputerLine(State::of(Kind::ollamaReady), "mistral"),
            "mistral in Ollama. Offline.");
  // A download being retried still counts as not downloaded, and its progress of 1 of 2 stays out
  // of this line; brainSetupRow tells about the retry.
  EXPECT_EQ(onThisComputerLine(State::retrying(1, 2), {}),
            "Llama 3.2 in Ollama. Not downloaded yet.");
  EXPECT_EQ(onThisComputerLine(State::missing(true), {}), "Needs a model. Set it up below.");
}

TEST(BrainPaneLines, SetupRowByState) {
  struct Case {
    State state;
    std::optional<BrainSetupRow> row;
  };
  // Checking and the two ready states need no step, so they have no row. The flag of missing tells
  // whether Ollama is installed: false offers to get it, true to open it. A download with a total
  // of 0 has no amounts to show yet and reads as starting. Known amounts keep one decimal, so
  // 2'000'000'000 reads 2.0, and a retry shows its message in place of its 5 of 10.
  const Case cases[] = {
      {State::of(Kind::checking), std::nullopt},
      {State::of(Kind::appleReady), std::nullopt},
      {State::of(Kind::ollamaReady), std::nullopt},
      {State::missing(false),
       BrainSetupRow{"About 2 GB. Runs in Ollama, a free app.", SetupControl::getOllama}},
      {State::missing(true),
       BrainSetupRow{"Ollama is installed but not running.", SetupControl::openOllama}},
      {State::of(Kind::needsDownload),
       BrainSetupRow{"About 2 GB. Works offline after this.", SetupControl::download}},
      {State::downloading(0, 0), BrainSetupRow{"Starting the download.", SetupControl::spinner}},
      {State::downloading(1'200'000'000, 2'000'000'000),
       BrainSetupRow{"1.2 of 2.0 GB.", SetupControl::spinner}},
      {State::retrying(5, 10),
       BrainSetupRow{"Connection dropped. Picking up where it left off.", SetupControl::spinner}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(brainSetupRow(c.state), c.row) << agent::brain_setup::kindName(c.state.kind);
}

TEST(PrivacyLines, LineControlAndFootnoteByAccess) {
  struct Case {
    AccessState cards;
    bool checking;
    const char* line;
    PrivacyControl control;
  };
  // The checking flag changes the line only while access is unknown; the allowed case passes true
  // and still reads as allowed. privacyControl takes no such flag, so the control stays allow
  // during a check.
  const Case cases[] = {
      {AccessState::unknown, true, "Checking.", PrivacyControl::allow},
      {AccessState::unknown, false, "The system asks once. Vessik needs it to read cards.",
       PrivacyControl::allow},
      {AccessState::allowed, true, "Vessik can read your cards and write to your drives.",
       PrivacyControl::allowed},
      {AccessState::denied, false, "Turned off in System Settings, so Vessik can't read cards.",
       PrivacyControl::openSettings},
      {AccessState::onFirstCard, false,
       "Nothing's plugged in. The system asks when your first card goes in.",
       PrivacyControl::checkAgain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(privacyLine(c.cards, c.checking), c.line);
    EXPECT_EQ(privacyControl(c.cards), c.control) << c.line;
  }
  EXPECT_EQ(privacyFootnote(AccessState::denied), "Back in Vessik? I'll check again.");
  EXPECT_EQ(privacyFootnote(AccessState::onFirstCard),
            "Cards stay read-only. Vessik only writes to your drives.");
}

TEST(CameraLines, LabelsOfPatternsModesPresetsAndPrefixes) {
  struct Case {
    const char* pattern;
    const char* label;
  };
  // Both spellings of the month give one label. A pattern that isn't recognised, the empty one
  // included, falls back to "By month", so the cell is not left blank.
  const Case patterns[] = {
      {"{yyyy}/{yyyy}-{mm}-{month}", "By month"},
      {"{yyyy}/{yyyy}-{mm}-{monthLocal}", "By month"},
      {"{yyyy}/{yyyy}-{mm}-{dd}", "By day"},
      {"{yyyy}/{yyyy}-{mm}-{dd} {tag}", "Day + tag"},
      {"{yyyy}/{camera}/{yyyy}-{mm}", "By camera"},
      {"{yyyy}/{yyyy}-{mm}/{cardFolder}", "Keep as shot"},
      {"{yyyy}/{place}", "By place"},
      {"{whatever}/x", "By month"},
      {"", "By month"},
  };
  for (const Case& c : patterns) EXPECT_EQ(patternLabel(c.pattern), c.label) << c.pattern;
  EXPECT_EQ(modeLabel(RunMode::askFirst), "Ask first");
  EXPECT_EQ(modeLabel(RunMode::autopilot), "Autopilot");
  // An unknown preset id gets a general word instead of an empty name or an error.
  EXPECT_EQ(presetMake("no-such-preset"), "Camera");
  EXPECT_EQ(presetMake("gopro"), "GoPro");

  EXPECT_EQ(prefixCell(""), "Original names");
  EXPECT_EQ(prefixCell("GOPRO_"), "GOPRO_");
  // The table cell shows the prefix as stored, while the edit field leaves out the underscore that
  // ends it.
  EXPECT_EQ(prefixFieldText("GOPRO_"), "GOPRO");
  EXPECT_EQ(prefixFieldText("A__"), "A_");  // only one trailing underscore goes
  EXPECT_EQ(prefixFieldText(""), "");
}

TEST(CameraLines, AutopilotIsOfferedAfterThreeCleanRunsOrWhenOn) {
  // Three clean runs are the threshold for offering autopilot. A camera already on autopilot keeps
  // the option even at 0 runs, so its current mode can still be shown as chosen. The tooltip
  // explains the threshold only while the option is unavailable.
  EXPECT_FALSE(autopilotAvailable(RunMode::askFirst, 2));
  EXPECT_TRUE(autopilotAvailable(RunMode::askFirst, 3));
  EXPECT_TRUE(autopilotAvailable(RunMode::autopilot, 0));
  EXPECT_EQ(autopilotTooltip(false), "Autopilot is offered after 3 clean runs in a row.");
  EXPECT_EQ(autopilotTooltip(true), "");
}

}  // namespace
