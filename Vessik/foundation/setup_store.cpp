/*
 * Holds the setup in memory and hands its serialized form to a StoreWriter, which writes it on
 * another thread. Property setters copy setup_, change one field and go through setSetup, so equal
 * values cause no signal and no write. They use the default Save::now and therefore wait for the
 * file; only a caller that passes Save::soon returns earlier.
 */
#include "Vessik/foundation/setup_store.hpp"

#include <memory>

#include "Vessik/foundation/gui_thread.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

std::unique_ptr<SetupStore> SetupStore::load(const std::filesystem::path& url, QObject* parent) {
  StoreFile file(url);
  VessikSetup setup;
  if (auto bytes = file.read()) {
    try {
      setup = vessikSetupFromJson(json::parse(*bytes));
    } catch (const std::exception&) {
      // Falls back to the defaults and has the undecodable file moved aside before the first
      // write.
      setup = VessikSetup{};
      file.markUnusable();
    }
  }
  return std::unique_ptr<SetupStore>(new SetupStore(std::move(file), std::move(setup), parent));
}

SetupStore::SetupStore(StoreFile file, VessikSetup setup, QObject* parent)
    : QObject(parent), url_(file.path()), setup_(std::move(setup)) {
  // The file (and whether it must be moved aside first) belongs to the writer's thread from now.
  auto shared = std::make_shared<StoreFile>(std::move(file));
  // The callback shares one StoreFile among all its copies, so the unusable flag that the first
  // successful write clears stays cleared for later ones.
  writer_ = std::make_unique<StoreWriter>(
      [shared](const std::string& bytes) { shared->write(bytes); }, "setup");
}

SetupStore::~SetupStore() = default;

void SetupStore::setSetup(const VessikSetup& setup, Save when) {
  assertGuiThread();
  if (setup == setup_) return;
  setup_ = setup;
  Q_EMIT setupChanged();
  // Serialized here on the GUI thread, so the writer's thread works on its own bytes and does not
  // read setup_.
  writer_->post(json::writePretty(toJson(setup_)));
  if (when == Save::now) writer_->flush();
}

void SetupStore::flush() { writer_->flush(); }

int SetupStore::writes() const {
  // Waits first, so that a save still pending is in the count.
  writer_->flush();
  return writer_->writes();
}

QString SetupStore::tone() const { return QString::fromUtf8(rawValue(setup_.tone)); }
QString SetupStore::brain() const { return QString::fromUtf8(rawValue(setup_.brain)); }

QStringList SetupStore::cameras() const {
  QStringList out;
  for (const auto& id : setup_.cameras) out << QString::fromStdString(id);
  return out;
}

void SetupStore::setOnboarded(bool value) {
  VessikSetup next = setup_;
  next.onboarded = value;
  setSetup(next);
}

void SetupStore::setName(const QString& value) {
  VessikSetup next = setup_;
  next.name = value.toStdString();
  setSetup(next);
}

void SetupStore::setTone(const QString& value) {
  auto tone = toneNamed(value.toStdString());
  if (!tone) return;
  VessikSetup next = setup_;
  next.tone = *tone;
  setSetup(next);
}

void SetupStore::setBrain(const QString& value) {
  auto brain = brainNamed(value.toStdString());
  if (!brain) return;
  VessikSetup next = setup_;
  next.brain = *brain;
  setSetup(next);
}

void SetupStore::setCameras(const QStringList& value) {
  VessikSetup next = setup_;
  next.cameras.clear();
  for (const auto& id : value) next.cameras.push_back(id.toStdString());
  setSetup(next);
}

void SetupStore::setLibraryNotes(bool value) {
  VessikSetup next = setup_;
  next.libraryNotes = value;
  setSetup(next);
}

}  // namespace vessik::app
