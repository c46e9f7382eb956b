/*
 * Passes the volume watcher's change signal on as cardsChanged, upon which QML reads cards()
 * again. The stores and the shelf are merely kept by reference, so they must outlive the model.
 */
#include "Vessik/app/front_desk_model.hpp"

#include <QVariantMap>

#include "Vessik/devices/volume_watcher.hpp"

namespace vessik::app {

FrontDeskModel::FrontDeskModel(VolumeWatcher& volumes, RunStore& store, SetupStore& setup,
                               CardShelf& shelf, QObject* parent)
    : QObject(parent), volumes_(volumes), store_(store), setup_(setup), shelf_(shelf) {
  // The signal, not onChange: the run model owns the watcher's one change handler.
  connect(&volumes_, &VolumeWatcher::volumesChanged, this, &FrontDeskModel::cardsChanged);
}

// Built anew on each read; with no card plugged in, the list is empty.
QVariantList FrontDeskModel::cards() const {
  QVariantList list;
  for (const MountedVolume& card : volumes_.cards()) {
    list.append(QVariantMap{{"name", QString::fromStdString(card.name)},
                            {"path", QString::fromStdString(card.url.string())}});
  }
  return list;
}

}  // namespace vessik::app
