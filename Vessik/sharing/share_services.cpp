#include "share_services.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include "Vessik/run/run_services.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

QString pathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// A read-only descriptor of the file for the portal; invalid when it cannot be opened.
QDBusUnixFileDescriptor descriptorOf(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  QDBusUnixFileDescriptor out(fd);  // a duplicate
  ::close(fd);
  return out;
}

// Sends without waiting; a refused call leaves one log line.
void sendToPortal(const QDBusMessage& call, const QString& what) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return logLine("the desktop portal is not there to " + what.toStdString());
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [what](QDBusPendingCallWatcher* done) {
                     if (done->isError())
                       logLine("the desktop portal could not " + what.toStdString() + ": " +
                               done->error().message().toStdString());
                     done->deleteLater();
                   });
}

class SessionShareServices : public ShareServices {
 public:
  explicit SessionShareServices(std::shared_ptr<Desktop> desktop) : desktop_(std::move(desktop)) {}

  void copy(const std::vector<std::filesystem::path>& files) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || files.empty()) return;
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray copied = "copy";
    for (const auto& file : files) {
      const QUrl url = QUrl::fromLocalFile(pathText(file));
      urls << url;
      copied += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    if (files.size() == 1 &&
        QMimeDatabase().mimeTypeForFile(pathText(files.front())).name().startsWith("image/")) {
      const QImage image(pathText(files.front()));
      if (!image.isNull()) data->setImageData(image);
    }
    clipboard->setMimeData(data);
  }

  void reveal(const std::vector<std::filesystem::path>& files) override {
    if (desktop_ && !files.empty()) desktop_->reveal(files);
  }

  bool portalAnswers() override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(portalService)) return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(portalService);
  }

  void openWith(const std::filesystem::path& file) override {
    const QDBusUnixFileDescriptor fd = descriptorOf(file);
    if (!fd.isValid()) return logLine("could not open " + file.filename().string());
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.portal.OpenURI"),
        QStringLiteral("OpenFile"));
    call << QString() << QVariant::fromValue(fd) << QVariantMap{{"ask", true}};
    sendToPortal(call, "open " + pathText(file.filename()));
  }

  void email(const std::vector<std::filesystem::path>& files) override {
    QList<QDBusUnixFileDescriptor> fds;
    for (const auto& file : files) {
      const QDBusUnixFileDescriptor fd = descriptorOf(file);
      if (!fd.isValid()) return logLine("could not open " + file.filename().string());
      fds << fd;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.portal.Email"),
        QStringLiteral("ComposeEmail"));
    call << QString() << QVariantMap{{"attachment_fds", QVariant::fromValue(fds)}};
    sendToPortal(call, "write the mail");
  }

 private:
  std::shared_ptr<Desktop> desktop_;
};

}  // namespace

std::shared_ptr<ShareServices> ShareServices::ofThisComputer(std::shared_ptr<Desktop> desktop) {
  return std::make_shared<SessionShareServices>(std::move(desktop));
}

}  // namespace vessik::app
