#pragma once
// The user's choices for the whole process: loaded once from "setup.json", saved on every real
// change (pretty, atomic). GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "Vessik/foundation/store_file.hpp"
#include "Vessik/foundation/vessik_setup.hpp"

namespace vessik::app {

class SetupStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool onboarded READ onboarded WRITE setOnboarded NOTIFY setupChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY setupChanged)
  Q_PROPERTY(QString displayName READ displayName NOTIFY setupChanged)
  Q_PROPERTY(QString tone READ tone WRITE setTone NOTIFY setupChanged)
  Q_PROPERTY(QString brain READ brain WRITE setBrain NOTIFY setupChanged)
  Q_PROPERTY(QStringList cameras READ cameras WRITE setCameras NOTIFY setupChanged)
  Q_PROPERTY(bool libraryNotes READ libraryNotes WRITE setLibraryNotes NOTIFY setupChanged)
  Q_PROPERTY(vessik::app::VessikLook look READ look NOTIFY setupChanged)

 public:
  /// The store over url (storeFolder()/"setup.json" at start-up) with the choices read from it,
  /// or the first-run defaults when it is missing or cannot be read or decoded. Writes nothing.
  static std::unique_ptr<SetupStore> load(const std::filesystem::path& url,
                                          QObject* parent = nullptr);

  const VessikSetup& setup() const { return setup_; }
  /// Stores the value; when it differs from the current one, tells observers and saves.
  void setSetup(const VessikSetup& setup);

  const std::filesystem::path& url() const { return file_.path(); }
  /// Files written successfully by this store (for tools and tests).
  int writes() const { return writes_; }

  bool onboarded() const { return setup_.onboarded; }
  QString name() const { return QString::fromStdString(setup_.name); }
  QString displayName() const { return QString::fromStdString(setup_.displayName()); }
  QString tone() const;
  QString brain() const;
  QStringList cameras() const;
  bool libraryNotes() const { return setup_.libraryNotes; }
  VessikLook look() const { return setup_.look; }

  void setOnboarded(bool value);
  void setName(const QString& value);
  /// Names that are no case are ignored.
  void setTone(const QString& value);
  void setBrain(const QString& value);
  void setCameras(const QStringList& value);
  void setLibraryNotes(bool value);

 signals:
  void setupChanged();

 private:
  SetupStore(StoreFile file, VessikSetup setup, QObject* parent);
  void save();

  StoreFile file_;
  VessikSetup setup_;
  int writes_ = 0;
};

}  // namespace vessik::app
