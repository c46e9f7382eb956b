#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/onboarding/onboarding_model.hpp"

namespace vessik::app::snapshot {

// The real flow under the onboarding scene: a store in a folder of its own holding the fixture's
// setup, a model set-up held at the fixture's state, a manual clock, a silent bell, openers that
// print "opened: <address>", and notification looks that answer the fixture's state.
struct OnboardingFixture {
  QTemporaryDir dir;
  ManualClock clock;
  std::unique_ptr<SetupStore> store;
  std::unique_ptr<BrainSetup> brain;
  std::unique_ptr<OnboardingModel> model;
};

// Keys: step, setup (as "setup.json" holds it), brain {state, ollamaModel}, volumeAccess,
// notifications, toast, focusedRow, rung. A bad value sets `error` and returns null.
std::unique_ptr<OnboardingFixture> makeOnboardingFixture(const QVariantMap& fixture,
                                                         QString& error);

}  // namespace vessik::app::snapshot
