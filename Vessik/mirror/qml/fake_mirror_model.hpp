#pragma once
// A mirror model that holds a state made by hand, for tests and snapshots: it does no work, and
// records each operation and each write as a line ("call: compare()", "set: direction =
// \"toFirst\"").

#include <QQmlEngine>
#include <QStringList>
#include <map>

#include "Vessik/mirror/mirror_view.hpp"

namespace vessik::app {

class FakeMirrorModel : public MirrorView {
  Q_OBJECT
  QML_ELEMENT
  /// The state by the model's names: stage, first, second ({label, url}), reading, thorough,
  /// shown, plan and summary (as `vessik-engine mirror-plan` and `mirror` print them), copying
  /// ({done, total}), problem, direction, explanation ({text, source, rejected}), waitingFor,
  /// stopping, look; volumes ({path: {free, total}}) answer the volume queries; driveChoices
  /// (a list of {label, url}; first and second when absent). A value that does not decode is
  /// left out, with a log line.
  Q_PROPERTY(QVariantMap fixture READ fixture WRITE setFixture NOTIFY changed)
  Q_PROPERTY(QStringList calls READ calls NOTIFY called)

 public:
  explicit FakeMirrorModel(QObject* parent = nullptr);

  QVariantMap fixture() const { return fixture_; }
  void setFixture(const QVariantMap& fixture);
  QStringList calls() const { return calls_; }
  void setState(MirrorState state);

  const MirrorState& state() const override { return state_; }
  std::vector<CopyTarget> driveChoices() const override;
  void setFirst(std::optional<CopyTarget> target) override;
  void setSecond(std::optional<CopyTarget> target) override;
  void setThorough(bool thorough) override;
  void setDirection(MirrorDirection direction) override;
  void setShown(bool shown) override;
  void compare() override { record("call: compare()"); }
  void copy() override { record("call: copy()"); }
  void stop() override { record("call: stop()"); }
  void reset() override { record("call: reset()"); }
  /// Records a line of the caller's (a scene's close action).
  Q_INVOKABLE void note(const QString& line) { record(line); }

 Q_SIGNALS:
  void called(const QString& line);

 protected:
  std::optional<std::int64_t> queryFree(const std::filesystem::path& folder) const override;
  std::optional<std::int64_t> queryTotal(const std::filesystem::path& folder) const override;
  Date now() const override { return Date{state_.started.secondsSince1970 + 30}; }
  VessikLook lookValue() const override { return look_; }

 private:
  void record(const QString& line);

  QVariantMap fixture_;
  MirrorState state_;
  std::vector<CopyTarget> choices_;
  std::map<std::string, std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>>
      volumes_;
  VessikLook look_;
  QStringList calls_;
};

}  // namespace vessik::app
