#pragma once
// The mirror of two drives as the front desk holds it. Stands in until the mirror screens are
// built: a mirror in the pick stage with an empty desk line and no progress.

#include <QObject>
#include <QString>

namespace vessik::app {

class MirrorModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(int stage READ stageIndex NOTIFY stageChanged)
  Q_PROPERTY(QString deskLine READ deskLineText NOTIFY deskLineChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

 public:
  /// comparing and copying mean work is running.
  enum class Stage { pick, comparing, compared, copying, done };
  Q_ENUM(Stage)

  explicit MirrorModel(QObject* parent = nullptr) : QObject(parent) {}

  Stage stage() const { return stage_; }
  int stageIndex() const { return static_cast<int>(stage_); }
  const std::string& deskLine() const { return deskLine_; }
  QString deskLineText() const { return QString::fromStdString(deskLine_); }
  /// 0 to 1; 0 when nothing is known.
  double progress() const { return progress_; }
  bool shown() const { return shown_; }
  /// Whether the mirror sheet is presented; an equal value notifies nobody.
  void setShown(bool shown);

 signals:
  void stageChanged();
  void deskLineChanged();
  void progressChanged();
  void shownChanged();

 private:
  Stage stage_ = Stage::pick;
  std::string deskLine_;
  double progress_ = 0;
  bool shown_ = false;
};

}  // namespace vessik::app
