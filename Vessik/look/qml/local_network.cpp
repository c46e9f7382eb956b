#include "local_network.hpp"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>

#include "engine/core/log.hpp"

namespace vessik::app {

namespace {

/// A reply that failed before it started: no bytes, finished, ContentAccessDenied.
class RefusedReply : public QNetworkReply {
 public:
  RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
               QObject* parent)
      : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly);
    setError(ContentAccessDenied, QStringLiteral("The window reaches no network."));
    setFinished(true);
    // Queued: the caller connects to the reply after it is returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
          Q_EMIT errorOccurred(error());
          Q_EMIT finished();
        },
        Qt::QueuedConnection);
  }

  void abort() override {}
  qint64 bytesAvailable() const override { return 0; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
};

}  // namespace

bool isLocalUrl(const QUrl& url) {
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("qrc")) return true;
  return scheme == QLatin1String("file") && url.host().isEmpty();
}

QNetworkReply* LocalOnlyNetwork::createRequest(Operation operation, const QNetworkRequest& request,
                                               QIODevice* data) {
  const QUrl url = request.url();
  if (isLocalUrl(url)) return QNetworkAccessManager::createRequest(operation, request, data);
  // The host only: the rest of the address came from a name and may be long.
  logLine("the window asked for " + url.scheme().toStdString() + "://" +
          url.host(QUrl::FullyEncoded).toStdString() + " and was refused");
  return new RefusedReply(operation, request, this);
}

QNetworkAccessManager* LocalOnlyNetworkFactory::create(QObject* parent) {
  return new LocalOnlyNetwork(parent);
}

void keepToLocalFiles(QQmlEngine& engine) {
  // The engine does not own its factory; this one holds nothing, so one serves every engine.
  static LocalOnlyNetworkFactory factory;
  engine.setNetworkAccessManagerFactory(&factory);
}

}  // namespace vessik::app
