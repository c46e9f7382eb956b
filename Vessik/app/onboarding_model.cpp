/*
 * Keeps references to the store and the assistant's set-up, and finishes onboarding by one store
 * call.
 */
#include "Vessik/app/onboarding_model.hpp"

#include "Vessik/foundation/setup_store.hpp"

namespace vessik::app {

OnboardingModel::OnboardingModel(SetupStore& store, BrainSetup& brain, QObject* parent)
    : QObject(parent), store_(store), brain_(brain) {}

void OnboardingModel::finish() { store_.setOnboarded(true); }

}  // namespace vessik::app
