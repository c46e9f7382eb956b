#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>

#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/onboarding/brain_setup.hpp"
#include "Vessik/settings/settings_model.hpp"
#include "fixture_disks.hpp"

namespace vessik::app::snapshot {

// The real settings model under the settings scene: the stores in a folder of their own holding
// the fixture's setup and history ("$ROOT" in the history is that folder), fixture drives, a
// model set-up held at the fixture's state, a login status, "bellOff", and a volume probe that
// answers before the first frame.
struct SettingsFixture {
  QTemporaryDir dir;
  std::unique_ptr<test::FixtureDisks> disks;
  std::unique_ptr<SetupStore> store;
  std::unique_ptr<RunStore> history;
  std::unique_ptr<VolumeWatcher> volumes;
  std::unique_ptr<BrainSetup> brain;
  std::unique_ptr<settings::SettingsModel> model;
  std::deque<std::function<void()>> looks;
  bool bellOff = false;
};

// Keys: section, setup, history, brain {state, ollamaModel}, volumes [{name, uuid, free, total,
// disk, unplugged}], login (a status), bellOff, trace, probe (an access state), editing (a
// camera key). A bad value sets `error` and returns null.
std::unique_ptr<SettingsFixture> makeSettingsFixture(const QVariantMap& fixture, QString& error);

// Runs the looks asked so far (their answers arrive with the next events).
void answerLooks(SettingsFixture& fixture);

}  // namespace vessik::app::snapshot
