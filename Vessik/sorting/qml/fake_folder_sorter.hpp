#pragma once
// A folder sorter and hub board that hold a state made by hand, for tests and snapshots: they do
// no work, show what their fixture says under the real sorter's property names, and record each
// operation as a line ("call: stop()", "call: rename(\"trip-1\", \"Porto\")").

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "Vessik/sortwords/sort_state.hpp"
#include "engine/collections/shoot_collections.hpp"

namespace vessik::app {

class FakeHubBoard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// {destinations [{id, code, name, count, slot}], flights [{destination, start}], seen,
  /// landed}; a flight's start is on the kit's clock (seconds since 2001).
  Q_PROPERTY(QVariantMap fixture READ fixture WRITE setFixture NOTIFY changed)
  Q_PROPERTY(QVariantList destinations READ destinations NOTIFY changed)
  Q_PROPERTY(QVariantList flights READ flights NOTIFY changed)
  Q_PROPERTY(int seen READ seen NOTIFY changed)
  Q_PROPERTY(bool landed READ landed NOTIFY changed)
  Q_PROPERTY(bool reduceMotion MEMBER reduceMotion_ NOTIFY reduceMotionChanged)

 public:
  explicit FakeHubBoard(QObject* parent = nullptr) : QObject(parent) {}
  QVariantMap fixture() const { return fixture_; }
  void setFixture(const QVariantMap& fixture);
  QVariantList destinations() const { return destinations_; }
  QVariantList flights() const { return flights_; }
  int seen() const { return fixture_.value("seen").toInt(); }
  bool landed() const { return fixture_.value("landed").toBool(); }

 Q_SIGNALS:
  void changed();
  void reduceMotionChanged();

 private:
  QVariantMap fixture_;
  QVariantList destinations_;
  QVariantList flights_;
  bool reduceMotion_ = false;
};

class FakeFolderSorter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// The sorter's fields by name: state (the enum form: "finding", {"looking":{"done","total"}},
  /// …), folder (a path), plan (one folder's entry as "collections.json" holds it), question
  /// ({id, name, files, months, years}), partial ([looked, total]), problem, stopping, total,
  /// inCloud. A value that does not decode is left out, with a log line.
  Q_PROPERTY(QVariantMap fixture READ fixture WRITE setFixture NOTIFY changed)
  Q_PROPERTY(QObject* hub READ hub WRITE setHub NOTIFY changed)
  Q_PROPERTY(QStringList calls READ calls NOTIFY called)
  // The real sorter's surface.
  Q_PROPERTY(QVariantMap state READ stateMap NOTIFY changed)
  Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
  Q_PROPERTY(QString folderName READ folderName NOTIFY changed)
  Q_PROPERTY(int total READ total NOTIFY changed)
  Q_PROPERTY(int inCloud READ inCloud NOTIFY changed)
  Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed)
  Q_PROPERTY(QVariantList planRows READ planRows NOTIFY changed)
  Q_PROPERTY(int planFiles READ planFiles NOTIFY changed)
  Q_PROPERTY(QVariant question READ question NOTIFY changed)
  Q_PROPERTY(QVariant partial READ partial NOTIFY changed)
  Q_PROPERTY(QString problem READ problem NOTIFY changed)
  Q_PROPERTY(bool stopping READ stopping NOTIFY changed)
  Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)

 public:
  explicit FakeFolderSorter(QObject* parent = nullptr);

  QVariantMap fixture() const { return fixture_; }
  void setFixture(const QVariantMap& fixture);
  QObject* hub() const { return hub_; }
  void setHub(QObject* hub);
  QStringList calls() const { return calls_; }

  QVariantMap stateMap() const;
  QString stateName() const;
  QString folderName() const;
  int total() const { return total_; }
  int inCloud() const { return inCloud_; }
  bool hasPlan() const { return plan_.has_value(); }
  QVariantList planRows() const;
  int planFiles() const;
  QVariant question() const;
  QVariant partial() const;
  QString problem() const { return problem_; }
  bool stopping() const { return stopping_; }
  QString statusLine() const;

  Q_INVOKABLE void stop() { record("call: stop()"); }
  Q_INVOKABLE void save() { record("call: save()"); }
  Q_INVOKABLE void renameCollection(const QString& id, const QString& name);
  /// "month", "year" or "none".
  Q_INVOKABLE void answer(const QString& period);
  /// Records a line of the caller's (a scene's close action).
  Q_INVOKABLE void note(const QString& line) { record(line); }

 Q_SIGNALS:
  void changed();
  void called(const QString& line);

 private:
  void record(const QString& line);

  QVariantMap fixture_;
  QObject* hub_ = nullptr;
  QStringList calls_;
  SortState state_;
  std::string folder_;
  int total_ = 0;
  int inCloud_ = 0;
  std::optional<ShootCollections> plan_;
  std::optional<SplitQuestion> question_;
  std::optional<std::pair<int, int>> partial_;
  QString problem_;
  bool stopping_ = false;
};

}  // namespace vessik::app
