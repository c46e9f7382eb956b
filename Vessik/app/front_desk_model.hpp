#pragma once
// The front desk's model. Stands in until the front desk is built: it keeps the watcher, the
// stores and the shelf and lists the plugged cards for the desk's stand-in view.

#include <QObject>
#include <QVariantList>

namespace vessik::app {

class CardShelf;
class RunStore;
class SetupStore;
class VolumeWatcher;

class FrontDeskModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)

 public:
  FrontDeskModel(VolumeWatcher& volumes, RunStore& store, SetupStore& setup, CardShelf& shelf,
                 QObject* parent = nullptr);

  VolumeWatcher& volumes() const { return volumes_; }
  RunStore& store() const { return store_; }
  SetupStore& setup() const { return setup_; }
  CardShelf& shelf() const { return shelf_; }

  /// The plugged cards in listing order, each {name, path}.
  QVariantList cards() const;

 signals:
  void cardsChanged();

 private:
  VolumeWatcher& volumes_;
  RunStore& store_;
  SetupStore& setup_;
  CardShelf& shelf_;
};

}  // namespace vessik::app
