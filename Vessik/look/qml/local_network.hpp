#pragma once
// The windows' network: local files and the program's resources, nothing else. A name off a
// drive may be markup, and a view that reads it so would fetch what its <img> names.

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QUrl>

class QQmlEngine;

namespace vessik::app {

/// True for a file on this computer (a file URL without a host) and a Qt resource.
bool isLocalUrl(const QUrl& url);

/// Answers a request for anything else with ContentAccessDenied, before any connection is
/// made, and logs one line naming the host.
class LocalOnlyNetwork : public QNetworkAccessManager {
 public:
  using QNetworkAccessManager::QNetworkAccessManager;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* data) override;
};

/// Makes LocalOnlyNetwork managers; stateless, so any thread of the engine may call it.
class LocalOnlyNetworkFactory : public QQmlNetworkAccessManagerFactory {
 public:
  QNetworkAccessManager* create(QObject* parent) override;
};

/// Gives the engine LocalOnlyNetwork managers: images, fonts, imports and requests of its views
/// reach no host. Call before the engine loads anything.
void keepToLocalFiles(QQmlEngine& engine);

}  // namespace vessik::app
