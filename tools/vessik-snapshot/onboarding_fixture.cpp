/*
 * Builds a working onboarding flow from a fixture map, in the order its parts depend on each
 * other: a store on a file in the fixture's temporary folder, a model set-up on the fixture's
 * clock, then the flow that refers to both. Values are parsed before the flow exists, so a bad one
 * returns null with `error` set and frees the half-built fixture. One show call at the end puts
 * the flow at the parsed position.
 */
#include "onboarding_fixture.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>

#include "engine/core/json.hpp"
#include "step_words.hpp"

namespace vessik::app::snapshot {
namespace {

// What the flow asks to open is printed, never opened.
void printOpened(const QString& address) {
  std::printf("opened: %s\n", address.toUtf8().constData());
}

// QJsonDocument takes a list or map at its top, so a bare value travels in a list of one: "x" is
// written as ["x"] and read back at index 0.
json::Value toJsonValue(const QVariant& value) {
  const QByteArray text =
      QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
  return json::parse(text.toStdString())[0];
}

}  // namespace

std::unique_ptr<OnboardingFixture> makeOnboardingFixture(const QVariantMap& fixture,
                                                         QString& error) {
  auto f = std::make_unique<OnboardingFixture>();
  const std::filesystem::path file = f->dir.filePath("setup.json").toStdString();
  f->store = SetupStore::load(file);
  if (fixture.contains("setup")) {
    try {
      f->store->setSetup(vessikSetupFromJson(toJsonValue(fixture.value("setup"))));
    } catch (const std::exception& failure) {
      error = QString("key setup: ") + failure.what();
      return nullptr;
    }
  }
  BrainSetupServices brainServices;
  brainServices.clock = &f->clock;
  f->brain = std::make_unique<BrainSetup>(std::move(brainServices));
  if (fixture.contains("brain")) {
    const QVariantMap brain = fixture.value("brain").toMap();
    // With no state key the default State stands. A state that fails to parse empties the
    // optional, which carries the failure out of the try block to the check below.
    std::optional<BrainSetup::State> state = BrainSetup::State{};
    if (brain.contains("state")) {
      try {
        state = agent::brain_setup::stateFromJson(toJsonValue(brain.value("state")));
      } catch (const std::exception&) {
        state.reset();
      }
    }
    if (!state) {
      error = "key brain: no such state";
      return nullptr;
    }
    std::optional<std::string> model;
    if (brain.value("ollamaModel").typeId() == QMetaType::QString)
      model = brain.value("ollamaModel").toString().toStdString();
    f->brain->hold(*state, model);
  }

  OnboardingModel::Shown shown;
  // An absent key succeeds and leaves the default in `into`. The calls below are chained with ||,
  // so the first bad value stops the rest and `error` names it.
  auto named = [&](const char* key, auto parse, auto& into) {
    if (!fixture.contains(key)) return true;
    const auto value = parse(fixture.value(key).toString().toStdString());
    if (!value) {
      error = QString("key %1: no such case %2").arg(key, fixture.value(key).toString());
      return false;
    }
    into = *value;
    return true;
  };
  if (!named("step", stepNamed, shown.step) ||
      !named("volumeAccess", accessNamed, shown.volumeAccess) ||
      !named("notifications", accessNamed, shown.notifications) ||
      !named("focusedRow", suitRowNamed, shown.focusedRow))
    return nullptr;
  shown.rung = fixture.value("rung").toBool();
  shown.toast = fixture.value("toast").toString();

  OnboardingServices services;
  services.clock = &f->clock;
  // Captured by value, since the callback is kept by the services and may run after `shown` is
  // gone.
  const AccessState looked = shown.notifications;
  services.notificationStatus = [looked](std::function<void(AccessState)> done) { done(looked); };
  services.requestNotifications = [](std::function<void(AccessState)> done) {
    done(AccessState::denied);
  };
  services.openSettings = printOpened;
  StepWords::opener() = printOpened;
  f->model = std::make_unique<OnboardingModel>(*f->store, *f->brain, services);
  f->model->show(shown);
  return f;
}

}  // namespace vessik::app::snapshot
