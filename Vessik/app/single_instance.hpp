#pragma once
// One app per user session: the first start holds a lock beside a local socket in the user's
// runtime folder and listens there; a later start finds the lock held, asks the running app
// through the socket to come forward, and leaves. A lock left by a process that is gone (killed,
// crashed) is taken over, and its socket replaced. GUI thread only; needs the application object.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalSocket;

namespace vessik::app {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Start {
    first,       // this process holds the lock (and listens, unless that failed: logged)
    forwarded,   // another one runs and was asked to come forward
    unanswered,  // another one holds the lock but its socket does not take the request
    unchecked,   // the folder cannot hold the lock: nothing was decided (logged)
  };

  /// folder: where the lock and the socket live, runtimeFolder() unless a test gives its own.
  explicit SingleInstance(QString folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  /// Decides once, before any store is read. Logs a line unless the answer is `first`.
  Start claim();

  /// $XDG_RUNTIME_DIR when it names a folder, else Qt's private per-user fallback.
  static QString runtimeFolder();
  /// The socket's path in folder, named after the app's id.
  static QString socketPath(const QString& folder);

 Q_SIGNALS:
  /// A later start asked this app to come forward.
  void forwardWanted();

 private:
  void listen();
  void read(QLocalSocket* socket);

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace vessik::app
