#include "share_picker_coordinator.hpp"

#include <QFileInfo>
#include <mutex>

#include "Vessik/run/run_services.hpp"
#include "look/symbols.hpp"
#include "share_save.hpp"
#include "share_services.hpp"

namespace vessik::app {
namespace {

std::mutex servicesMutex;
std::shared_ptr<ShareServices> processServices;

std::shared_ptr<ShareServices> currentServices() {
  std::lock_guard lock(servicesMutex);
  if (!processServices) processServices = ShareServices::ofThisComputer(Desktop::ofThisComputer());
  return processServices;
}

QVariantMap entry(const QString& title, const QString& symbol, const QString& action,
                  int index = -1) {
  return {{"title", title},
          {"symbol", symbolKnown(symbol) ? symbol : QString()},
          {"action", action},
          {"index", index}};
}

std::filesystem::path pathOf(const QString& text) { return text.toStdString(); }

}  // namespace

SharePickerCoordinator::SharePickerCoordinator(QObject* parent)
    : SharePickerCoordinator(currentServices(), parent) {}

SharePickerCoordinator::SharePickerCoordinator(std::shared_ptr<ShareServices> services,
                                               QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

void SharePickerCoordinator::useServices(std::shared_ptr<ShareServices> services) {
  std::lock_guard lock(servicesMutex);
  processServices = std::move(services);
}

void SharePickerCoordinator::begin(int request) {
  if (shown_ == request) return;
  shown_ = request;
  Q_EMIT shownChanged();
}

bool SharePickerCoordinator::update(int request, const QVariantList& saves) {
  if (saves != saves_) {
    saves_ = saves;
    Q_EMIT savesChanged();
  }
  if (request == shown_) return false;
  shown_ = request;
  Q_EMIT shownChanged();
  return true;
}

std::vector<std::filesystem::path> SharePickerCoordinator::filesOf(const QVariantList& items) {
  std::vector<std::filesystem::path> files;
  for (const QVariant& item : items) {
    if (item.metaType().id() == QMetaType::QUrl) {
      const QUrl url = item.toUrl();
      if (url.isLocalFile()) files.push_back(pathOf(url.toLocalFile()));
      continue;
    }
    const QString text = item.toString();
    if (text.startsWith("file:")) {
      const QUrl url(text);
      if (url.isLocalFile()) files.push_back(pathOf(url.toLocalFile()));
    } else if (text.startsWith('/')) {
      files.push_back(pathOf(text));
    }
  }
  return files;
}

QVariantList SharePickerCoordinator::entries(const QVariantList& items) {
  QVariantList out;
  for (int i = 0; i < saves_.size(); ++i) {
    const QVariantMap save = saves_.at(i).toMap();
    out << entry(save.value("title").toString(), save.value("symbol").toString(), "save", i);
  }
  const auto files = filesOf(items);
  if (files.empty()) return out;
  out << entry("Copy", "doc.on.doc", "copy")
      << entry("Show in the file manager", "folder", "reveal");
  if (services_ && services_->portalAnswers()) {
    if (files.size() == 1)
      out << entry(QString::fromUtf8("Open With…"), "arrow.up.forward.app", "openWith");
    out << entry(QString::fromUtf8("Email…"), "envelope", "email");
  }
  return out;
}

void SharePickerCoordinator::choose(const QVariantMap& chosen, const QVariantList& items) {
  const QString action = chosen.value("action").toString();
  const auto files = filesOf(items);
  if (action == "save") {
    const int index = chosen.value("index").toInt();
    if (index < 0 || index >= saves_.size()) return;
    const QVariantMap save = saves_.at(index).toMap();
    const QString file = save.value("file").toString();
    const auto source = filesOf({file});
    if (source.empty()) return;
    pendingSave_ = save;
    const QString name = QString::fromStdString(source.front().filename().string());
    const QString folder =
        sharedFolderPath(save.value("folder").toString() == "movies" ? SharedFolder::movies
                                                                     : SharedFolder::pictures);
    const QString filter = saveFilterFor(name);
    Q_EMIT saveAsked(name, folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder),
                     filter.isEmpty() ? QStringList() : QStringList{filter});
    return;
  }
  if (!services_ || files.empty()) return;
  if (action == "copy") services_->copy(files);
  if (action == "reveal") services_->reveal(files);
  if (action == "openWith") services_->openWith(files.front());
  if (action == "email") services_->email(files);
}

void SharePickerCoordinator::saveChosen(const QUrl& target) {
  if (!pendingSave_) return;
  const QVariantMap save = *std::exchange(pendingSave_, std::nullopt);
  const auto source = filesOf({save.value("file")});
  const auto chosen = filesOf({QVariant(target)});
  if (source.empty() || chosen.empty()) return Q_EMIT saveFinished({}, false);
  const std::optional<std::filesystem::path> saved = saveShareFile(source.front(), chosen.front());
  if (!saved) return Q_EMIT saveFinished({}, false);
  if (services_) services_->reveal({*saved});
  Q_EMIT saveFinished(QString::fromStdString(saved->string()), services_ != nullptr);
}

void SharePickerCoordinator::saveCancelled() { pendingSave_.reset(); }

}  // namespace vessik::app
