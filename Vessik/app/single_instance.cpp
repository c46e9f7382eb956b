#include "Vessik/app/single_instance.hpp"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "Vessik/foundation/app_id.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {
namespace {

constexpr QByteArrayView forwardRequest = "forward\n";

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::runtimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute() && QFileInfo(runtime).isDir())
    return runtime;
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath(const QString& folder) { return folder + "/" + QString(appId); }

SingleInstance::Start SingleInstance::claim() {
  if (folder_.isEmpty()) {
    logLine("no runtime folder; starting without looking for a running Vessik");
    return Start::unchecked;
  }
  const QString socket = socketPath(folder_);
  lock_ = std::make_unique<QLockFile>(socket + ".lock");
  // Only a holder that is gone makes a lock stale, however long the app has been running.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    // Without a socket a later start cannot bring this one forward; the lock still keeps it out.
    listen();
    return Start::first;
  }
  if (lock_->error() != QLockFile::LockFailedError) {
    logf("cannot lock {}.lock; starting without looking for a running Vessik",
         socket.toStdString());
    lock_.reset();
    return Start::unchecked;
  }
  qint64 pid = 0;
  QString host, name;
  lock_->getLockInfo(&pid, &host, &name);
  lock_.reset();
  // The holder listens right after it takes the lock; a moment's wait covers a start in between.
  QDeadlineTimer giveUp(5000);
  while (true) {
    QLocalSocket to;
    to.connectToServer(socket);
    if (to.waitForConnected(500) &&
        to.write(forwardRequest.data(), forwardRequest.size()) == forwardRequest.size() &&
        to.waitForBytesWritten(500)) {
      to.disconnectFromServer();
      logf("Vessik is already running (process {}); it was asked to come forward", pid);
      return Start::forwarded;
    }
    if (giveUp.hasExpired()) break;
    QThread::msleep(50);
  }
  logf("Vessik is already running (process {}) but does not answer at {}", pid,
       socket.toStdString());
  return Start::unanswered;
}

void SingleInstance::listen() {
  const QString socket = socketPath(folder_);
  // The lock is ours, so a socket file there was left by a process that is gone.
  QLocalServer::removeServer(socket);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socket)) {
    logf("cannot listen at {} ({}); a later start cannot bring this one forward",
         socket.toStdString(), server_->errorString().toStdString());
    server_.reset();
    return;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      read(socket);
    }
  });
}

void SingleInstance::read(QLocalSocket* socket) {
  // A request is one short line; the connection ends once it is read, whatever it said.
  if (socket->bytesAvailable() < forwardRequest.size()) return;
  const QByteArray request = socket->read(forwardRequest.size());
  socket->disconnectFromServer();
  if (request == forwardRequest) Q_EMIT forwardWanted();
}

}  // namespace vessik::app
