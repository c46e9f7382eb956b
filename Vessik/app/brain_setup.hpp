#pragma once
// The assistant's model set-up as start-up makes it: checking, no local model name and no
// download. Stands in until onboarding and settings are built; it starts no check of its own.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

namespace vessik::app {

class BrainSetup : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString state READ state CONSTANT)

 public:
  enum class State { checking };

  explicit BrainSetup(QObject* parent = nullptr) : QObject(parent) {}

  State stateValue() const { return State::checking; }
  QString state() const { return QStringLiteral("checking"); }
  const std::optional<std::string>& ollamaModel() const { return ollamaModel_; }
  bool pulling() const { return false; }

 private:
  std::optional<std::string> ollamaModel_;
};

}  // namespace vessik::app
