#pragma once
// The user's choices for the whole process: loaded once from "setup.json", saved on every real
// change (pretty, atomic). GUI thread only. A change made while typing is saved off the GUI
// thread; the store waits for that save before it goes, and leaving the program waits for it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "Vessik/foundation/store_file.hpp"
#include "Vessik/foundation/store_writer.hpp"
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

  ~SetupStore() override;

  /// now: the file is written (or the failure logged) before setSetup returns. soon: for a value
  /// that changes with each keystroke; the write runs off the GUI thread, and values that arrive
  /// meanwhile are written as one, the newest.
  enum class Save { now, soon };

  const VessikSetup& setup() const { return setup_; }
  /// Stores the value; when it differs from the current one, tells observers and saves.
  void setSetup(const VessikSetup& setup, Save when = Save::now);
  /// Returns once every stored value is written or its failure logged.
  void flush();

  const std::filesystem::path& url() const { return url_; }
  /// Files written successfully by this store (for tools and tests), once pending saves are done.
  int writes() const;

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

 Q_SIGNALS:
  void setupChanged();

 private:
  SetupStore(StoreFile file, VessikSetup setup, QObject* parent);

  std::filesystem::path url_;
  VessikSetup setup_;
  std::unique_ptr<StoreWriter> writer_;
};

}  // namespace vessik::app
