#pragma once
// The first-run flow over the user's choices and the assistant's set-up. Stands in until
// onboarding is built: one step, whose button finishes set-up through the store.

#include <QObject>
#include <QString>

namespace vessik::app {

class BrainSetup;
class SetupStore;

class OnboardingModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString step READ step CONSTANT)

 public:
  /// Keeps both (they outlive the model) and starts at the first step.
  OnboardingModel(SetupStore& store, BrainSetup& brain, QObject* parent = nullptr);

  SetupStore& store() const { return store_; }
  BrainSetup& brain() const { return brain_; }
  QString step() const { return QStringLiteral("welcome"); }

  /// Marks the user onboarded through the store (which saves "setup.json").
  Q_INVOKABLE void finish();

 private:
  SetupStore& store_;
  BrainSetup& brain_;
};

}  // namespace vessik::app
