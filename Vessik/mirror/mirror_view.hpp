#pragma once
// What the mirror sheet reads and calls, by name, over any source of a mirror's state: the real
// MirrorModel, or a stand-in holding a state made by hand (tests and snapshots). Every value is
// worked out from the state by the mirror's words; the drives' free space and capacity are asked
// only when a drive or the stage changes, never while drawing (a failing drive can block).

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <filesystem>
#include <optional>
#include <vector>

#include "Vessik/foundation/vessik_look.hpp"
#include "Vessik/mirrorwords/mirror_state.hpp"

namespace vessik::app {

class MirrorView : public QObject {
  Q_OBJECT
  // The state.
  Q_PROPERTY(QString stage READ stageText NOTIFY changed)
  Q_PROPERTY(QVariant first READ firstValue NOTIFY changed)
  Q_PROPERTY(QVariant second READ secondValue NOTIFY changed)
  Q_PROPERTY(bool reading READ isReading NOTIFY changed)
  Q_PROPERTY(bool thorough READ thoroughValue WRITE setThoroughValue NOTIFY changed)
  Q_PROPERTY(bool shown READ shownValue WRITE setShownValue NOTIFY changed)
  Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed)
  Q_PROPERTY(bool inStep READ inStep NOTIFY changed)
  Q_PROPERTY(bool copying READ isCopying NOTIFY changed)
  Q_PROPERTY(bool summaryClean READ summaryClean NOTIFY changed)
  Q_PROPERTY(QString problem READ problemText NOTIFY changed)
  Q_PROPERTY(QString direction READ directionText WRITE setDirectionText NOTIFY changed)
  Q_PROPERTY(QVariant explanation READ explanationValue NOTIFY changed)
  Q_PROPERTY(vessik::app::VessikLook look READ lookValue CONSTANT)
  Q_PROPERTY(QString waitingFor READ waitingForText NOTIFY changed)
  Q_PROPERTY(bool stopping READ stoppingValue NOTIFY changed)
  // Derived values.
  Q_PROPERTY(bool canCompare READ canCompareValue NOTIFY changed)
  Q_PROPERTY(QVariantList driveChoices READ driveChoicesValue NOTIFY changed)
  Q_PROPERTY(double progress READ progressValue NOTIFY changed)
  Q_PROPERTY(QString deskLine READ deskLineText NOTIFY changed)
  Q_PROPERTY(QString readingHeading READ readingHeading NOTIFY changed)
  Q_PROPERTY(QString readingLine READ readingLineText NOTIFY changed)
  Q_PROPERTY(QString readCountLine READ readCountLineText NOTIFY changed)
  Q_PROPERTY(QString copyingHeading READ copyingHeadingText NOTIFY changed)
  Q_PROPERTY(QString copyingLine READ copyingLineText NOTIFY changed)
  /// done ÷ total while copying; -1 when the total is below 1 (an indeterminate train).
  Q_PROPERTY(double copyFraction READ copyFraction NOTIFY changed)
  Q_PROPERTY(QString readyLine READ readyLineText NOTIFY changed)
  Q_PROPERTY(bool hasRoom READ hasRoomValue NOTIFY changed)
  Q_PROPERTY(QString resultLine READ resultLineText NOTIFY changed)
  /// [{value, label}] in order; empty when only one drive lacks files.
  Q_PROPERTY(QVariantList directionChoices READ directionChoicesValue NOTIFY changed)
  Q_PROPERTY(QString leftAloneLine READ leftAloneLineText NOTIFY changed)
  /// {secondary: {title, action, enabled}, primary: the same or null}.
  Q_PROPERTY(QVariantMap buttons READ buttonsValue NOTIFY changed)
  /// {inStep, right: {count, gold, label}, left: {…}} while a plan has gaps.
  Q_PROPERTY(QVariantMap arrows READ arrowsValue NOTIFY changed)
  /// Grows with every change, for views whose values come from calls.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  explicit MirrorView(QObject* parent = nullptr);

  virtual const MirrorState& state() const = 0;
  virtual std::vector<CopyTarget> driveChoices() const = 0;
  virtual void setFirst(std::optional<CopyTarget> target) = 0;
  virtual void setSecond(std::optional<CopyTarget> target) = 0;
  virtual void setThorough(bool thorough) = 0;
  virtual void setDirection(MirrorDirection direction) = 0;
  virtual void setShown(bool shown) = 0;
  Q_INVOKABLE virtual void compare() = 0;
  Q_INVOKABLE virtual void copy() = 0;
  Q_INVOKABLE virtual void stop() = 0;
  Q_INVOKABLE virtual void reset() = 0;

  /// Drive side (1 or 2) becomes choice index of driveChoices, then reset.
  Q_INVOKABLE void pick(int side, int index);
  /// One drive card: {label, chosen, url, freeLine ("not plugged in" for a drive that is not
  /// here), gauge (-1: none), gaugeWarns, and with a
  /// plan: totals, title, received, lacks, lackingLine, roomLine, roomFits, folders [{name,
  /// count, tip}], folderButton, clashLine}. allFolders: 0 for none, else the side whose list
  /// shows in full.
  Q_INVOKABLE QVariantMap card(int side, int allFolders) const;
  /// What allFolders becomes when side's folder-list button is pressed.
  Q_INVOKABLE int pressFolders(int side, int allFolders) const;

 Q_SIGNALS:
  void changed();

 protected:
  /// Free bytes and capacity of the volume holding folder; none when they cannot be read.
  virtual std::optional<std::int64_t> queryFree(const std::filesystem::path& folder) const = 0;
  virtual std::optional<std::int64_t> queryTotal(const std::filesystem::path& folder) const = 0;
  virtual Date now() const = 0;
  virtual VessikLook lookValue() const = 0;
  /// Whether side 1 or 2, when chosen, is here: its drive mounted (a folder always is).
  virtual bool sidePresent(int /*side*/) const { return true; }
  /// Subclasses call it after every change of the state: asks the volumes again when a drive or
  /// the stage changed, drops what was worked out of an older plan (planChanged), and notifies.
  void stateChanged(bool planChanged);
  /// Subclasses call it when the mounted volumes changed: both drives are asked again.
  void volumesMoved();

 private:
  struct Volume {
    std::optional<std::filesystem::path> url;
    std::optional<std::int64_t> free, total;
  };
  std::optional<std::int64_t> cachedFree(const std::filesystem::path& folder) const;
  const std::vector<MissingFolder>& foldersOf(int side) const;

  QString stageText() const;
  QVariant firstValue() const;
  QVariant secondValue() const;
  bool isReading() const { return state().reading.has_value(); }
  bool thoroughValue() const { return state().thorough; }
  void setThoroughValue(bool thorough) { setThorough(thorough); }
  bool shownValue() const { return state().shown; }
  void setShownValue(bool shown) { setShown(shown); }
  bool hasPlan() const { return state().plan.has_value(); }
  bool inStep() const { return state().plan && state().plan->isInStep(); }
  bool isCopying() const { return state().copying.has_value(); }
  bool summaryClean() const { return state().summary && state().summary->isClean(); }
  QString problemText() const;
  QString directionText() const;
  void setDirectionText(const QString& direction);
  QVariant explanationValue() const;
  QString waitingForText() const;
  bool stoppingValue() const { return state().stopping; }
  bool canCompareValue() const;
  QVariantList driveChoicesValue() const;
  double progressValue() const;
  QString deskLineText() const;
  QString readingHeading() const;
  QString readingLineText() const;
  QString readCountLineText() const;
  QString copyingHeadingText() const;
  QString copyingLineText() const;
  double copyFraction() const;
  QString readyLineText() const;
  bool hasRoomValue() const;
  QString resultLineText() const;
  QVariantList directionChoicesValue() const;
  QString leftAloneLineText() const;
  QVariantMap buttonsValue() const;
  QVariantMap arrowsValue() const;
  int revision() const { return revision_; }

  Volume volumes_[2];
  MirrorStage volumesStage_ = MirrorStage::pick;
  bool volumesAsked_ = false;
  mutable std::optional<std::vector<MissingFolder>> folders_[2];
  int revision_ = 0;
};

}  // namespace vessik::app
