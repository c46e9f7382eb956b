#pragma once
// The share menu's coordinator: which request the menu last opened for, the current save items,
// the menu's entries, and what each entry does. The menu and the save dialog are QML's
// (SharePicker.qml); the dialog is asked for through saveAsked and answers through saveChosen or
// saveCancelled, so tests and tools can answer for it.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vessik::app {

class ShareServices;

class SharePickerCoordinator : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int shown READ shown NOTIFY shownChanged)
  Q_PROPERTY(QVariantList saves READ saves NOTIFY savesChanged)

 public:
  /// Uses the process's share services (useServices), else this computer's.
  explicit SharePickerCoordinator(QObject* parent = nullptr);
  SharePickerCoordinator(std::shared_ptr<ShareServices> services, QObject* parent = nullptr);

  /// The services every coordinator made from now on uses (the app sets them at start-up).
  static void useServices(std::shared_ptr<ShareServices> services);

  int shown() const { return shown_; }
  QVariantList saves() const { return saves_; }

  /// The request current when the picker is placed: it opens nothing.
  Q_INVOKABLE void begin(int request);
  /// Keeps `saves`; true when `request` is new (the menu is then due on the next turn).
  Q_INVOKABLE bool update(int request, const QVariantList& saves);
  /// The menu's entries for the shared files, saves first: [{title, symbol, action, index}].
  /// `symbol` is empty when the kit has no such symbol. Asks the bus whether the portal answers.
  Q_INVOKABLE QVariantList entries(const QVariantList& items);
  /// Runs an entry of entries(items).
  Q_INVOKABLE void choose(const QVariantMap& entry, const QVariantList& items);

  /// The save dialog's answer: copies the save's file there and reveals the copy.
  Q_INVOKABLE void saveChosen(const QUrl& target);
  Q_INVOKABLE void saveCancelled();

  /// Files from the items QML holds: paths, file URLs (other things are skipped).
  static std::vector<std::filesystem::path> filesOf(const QVariantList& items);

 Q_SIGNALS:
  void shownChanged();
  void savesChanged();
  /// The save dialog is due: the name preset, the folder to start in (a file URL, or empty)
  /// and its filters (none, or one).
  void saveAsked(const QString& name, const QUrl& folder, const QStringList& filters);
  /// A save ended: the copy's path (empty: none) and whether it was revealed.
  void saveFinished(const QString& saved, bool revealed);

 private:
  std::shared_ptr<ShareServices> services_;
  int shown_ = 0;
  QVariantList saves_;
  std::optional<QVariantMap> pendingSave_;
};

}  // namespace vessik::app
