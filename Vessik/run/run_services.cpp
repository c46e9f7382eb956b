/*
 * Connects the program to the Linux desktop through D-Bus, Qt dialogs and xdg-open, and supplies
 * the implementations that the static factories at the end hand out through base-class pointers.
 * Notifications and file manager requests go out on the session bus without waiting, and their
 * outcome arrives later through a pending-call watcher; ejecting uses the system bus and blocks
 * the calling thread. A failed notification is logged, a failed file manager request falls back to
 * xdg-open, and ejecting returns its reason as text. The notes and review classes pass their work
 * on to LibraryNotes and ReviewCheck, lending them helpers they own.
 */
#include "Vessik/run/run_services.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/core/mount_roots.hpp"
#include "engine/devices/media_capture_dates.hpp"
#include "engine/media/local_recogniser.hpp"

namespace vessik::app {

namespace {

// Unmounting flushes what the drive still holds; that may take a while on a slow card.
constexpr int ejectTimeoutMs = 120'000;

/// A file URI as the file manager reads it: blanks and letters beyond ASCII percent-encoded.
QString fileUri(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
}

/// Runs xdg-open on a path; the path is one argument, never read by a shell.
void xdgOpen(const std::filesystem::path& path) {
  // False means only that the process could not be started; an error xdg-open meets later is not
  // seen here.
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path.string())}))
    logLine("could not open " + path.string());
}

/// A UDisks2 object name: letters, digits and "_" stay; every other byte becomes _xx.
QString udisksEscape(const std::string& name) {
  QString out;
  // The bytes are taken as unsigned because std::isalnum is undefined for negative values, which a
  // plain char can hold in UTF-8 names. For example, "dm-0" becomes "dm_2d0", since "-" is byte
  // 0x2d; the width of 2 pads small values with a zero.
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '_')
      out += QChar(c);
    else
      out += QStringLiteral("_%1").arg(c, 2, 16, QChar('0'));
  }
  return out;
}

/// A Notify call. The server may read the body as markup (an <img> it fetches, an <a> it
/// opens), and bodies carry names off cards and drives: the body goes escaped. The summary is
/// plain text to every server.
QDBusMessage notifyCall(const std::string& title, const std::string& body, uint replaces,
                        const QVariantMap& hints) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // The order and types must match the Notify signature: application name, id to replace, icon,
  // summary, body, actions, hints, timeout. The id has to be an unsigned integer, and a timeout of
  // -1 leaves the duration to the server.
  call << QStringLiteral("Vessik") << replaces << QString() << QString::fromStdString(title)
       << QString::fromStdString(body).toHtmlEscaped() << QStringList() << hints << -1;
  return call;
}

class SessionDesktop : public Desktop {
 public:
  void notify(const std::string& title, const std::string& body) override {
    // A replaced id of 0 asks for a new notification each time, so these never overwrite one
    // another or those sent by post().
    const QDBusMessage call = notifyCall(title, body, 0u, QVariantMap());
    send(call, [title] { logLine("could not post the notification \"" + title + "\""); });
  }

  void post(const Notification& note) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      logLine("could not post the notification \"" + note.title + "\"");
      return;
    }
    // The server numbers notifications; a second one with the same id replaces the first.
    const uint replaces = ids_->count(note.id) ? ids_->at(note.id) : 0u;
    QVariantMap hints;
    // Exactly one of the two hints is set, so a silent note asks for silence explicitly instead of
    // leaving the sound to the server's default.
    if (note.sound)
      hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
      hints.insert(QStringLiteral("suppress-sound"), true);
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(notifyCall(note.title, note.body, replaces, hints)));
    // The lambda holds its own copy of the note and a share of the id map, so the reply can be
    // handled even after this object is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [ids = ids_, note](QDBusPendingCallWatcher* done) {
                       // The typed reply also counts as an error when the answer is not a single
                       // unsigned integer, so only a real id reaches the map.
                       QDBusPendingReply<uint> reply = *done;
                       if (reply.isError())
                         logLine("could not post the notification \"" + note.title + "\"");
                       else
                         (*ids)[note.id] = reply.value();
                       done->deleteLater();
                     });
  }

  void reveal(const std::vector<std::filesystem::path>& items) override {
    if (items.empty()) return;
    QStringList uris;
    for (const auto& item : items) uris << fileUri(item);
    // The fallback can only open a folder, not select items in it, so it shows the parent of the
    // first item even when the items lie in several folders.
    const std::filesystem::path fallback = items.front().parent_path();
    send(fileManagerCall(QStringLiteral("ShowItems"), uris), [fallback] { xdgOpen(fallback); });
  }

  void open(const std::filesystem::path& item) override {
    std::error_code error;
    // The error_code overload does not throw; a path that is missing or cannot be read counts as
    // no directory and goes to xdg-open.
    if (!std::filesystem::is_directory(item, error)) return xdgOpen(item);
    send(fileManagerCall(QStringLiteral("ShowFolders"), {fileUri(item)}),
         [item] { xdgOpen(item); });
  }

  // An empty result means the unmount succeeded; a string is the reason it did not. The steps run
  // in order: find the mounted source, resolve it to a device, unmount, then try to power off or
  // eject the drive. With all four calls running to their limits this blocks for 120 + 5 + 10 + 10
  // = 145 seconds.
  std::optional<std::string> eject(const std::filesystem::path& root) override {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return "the system bus is not there";
    std::optional<std::string> source;
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    // The loop runs on after a match so that the last entry wins: mounts can be stacked on one
    // folder, and the later one covers the earlier.
    for (const MountInfoEntry& entry : MountRoots::parseMountInfoEntries(text.str()))
      if (entry.mountPoint == root.lexically_normal()) source = entry.source;
    if (!source) return "nothing is mounted at " + root.string();
    std::error_code error;
    // Resolving links matters because a source may be an alias, such as /dev/mapper/card pointing
    // to /dev/dm-0, while the object name is built from the device's own name. Sources that are no
    // path, such as "tmpfs", normally fail to resolve and are refused.
    const std::filesystem::path device = std::filesystem::canonical(*source, error);
    if (error || device.parent_path() != "/dev") return "not a local drive: " + *source;
    const QString object = QStringLiteral("/org/freedesktop/UDisks2/block_devices/") +
                           udisksEscape(device.filename().string());
    const QString service = QStringLiteral("org.freedesktop.UDisks2");

    QDBusMessage unmount = QDBusMessage::createMethodCall(
        service, object, QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
        QStringLiteral("Unmount"));
    // UDisks2 methods take a map of options as their last argument; it must be sent even when
    // empty, or the signature does not match.
    unmount << QVariantMap();
    QDBusMessage reply = bus.call(unmount, QDBus::Block, ejectTimeoutMs);
    // This is the last point that reports failure; whatever goes wrong further down still returns
    // success, as the unmount is done.
    if (reply.type() == QDBusMessage::ErrorMessage) return reply.errorMessage().toStdString();

    // Powering the reader off is a courtesy: the card is safe once unmounted.
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.UDisks2.Block") << QStringLiteral("Drive");
    reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return std::nullopt;
    // Properties.Get wraps its value in a variant, so it is unpacked twice. A value of another
    // type gives an empty path, which the next check catches.
    const auto drive = qvariant_cast<QDBusObjectPath>(
        qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant());
    // UDisks2 uses the path "/" for a block device that belongs to no drive, so there is nothing
    // to power off.
    if (drive.path().isEmpty() || drive.path() == QStringLiteral("/")) return std::nullopt;
    QDBusMessage powerOff = QDBusMessage::createMethodCall(
        service, drive.path(), QStringLiteral("org.freedesktop.UDisks2.Drive"),
        QStringLiteral("PowerOff"));
    powerOff << QVariantMap();
    if (bus.call(powerOff, QDBus::Block, 10'000).type() == QDBusMessage::ErrorMessage) {
      // A reader that cannot be powered off may still take an eject (a card reader's media).
      QDBusMessage eject = QDBusMessage::createMethodCall(
          service, drive.path(), QStringLiteral("org.freedesktop.UDisks2.Drive"),
          QStringLiteral("Eject"));
      eject << QVariantMap();
      // The answer is not looked at, but the call still waits, so the attempt has ended or timed
      // out before the caller hears of success.
      bus.call(eject, QDBus::Block, 10'000);
    }
    return std::nullopt;
  }

  bool appActive() const override {
    // The cast gives null both when no application exists and when it is a plain QCoreApplication;
    // either way the answer is false.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app != nullptr && QGuiApplication::applicationState() == Qt::ApplicationActive;
  }

  std::optional<std::filesystem::path> chooseFolder(const std::string& prompt) override {
    // The dialog needs a widgets application; without one there is no one to ask.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The prompt becomes the text of the accept button, not the window title.
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
    // exec() runs its own event loop until the dialog closes, so other events, such as D-Bus
    // replies, can be handled before this returns. Cancelling gives an empty result, the same as
    // having no widgets application.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
  }

  std::optional<std::filesystem::path> askFolder(const FolderQuestion& question) override {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    QFileDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(question.message));
    if (question.start) dialog.setDirectory(QString::fromStdString(question.start->string()));
    // An empty name asks for an existing folder; a name such as "Trip" is offered as a new one. In
    // that case the returned path may not exist yet, and nothing here creates it.
    if (question.name.empty()) {
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
      // A folder that does not exist yet is named like a file to save.
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.selectFile(QString::fromStdString(question.name));
    }
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(question.accept));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
  }

 private:
  // Notification ids of the server, by the caller's id; shared with replies still on their way.
  std::shared_ptr<std::map<std::string, uint>> ids_ =
      std::make_shared<std::map<std::string, uint>>();

  static QDBusMessage fileManagerCall(const QString& method, const QStringList& uris) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    // The second argument is the startup id, which both ShowItems and ShowFolders expect; it is
    // left empty.
    call << uris << QString();
    return call;
  }

  /// Sends without waiting; runs onError when the call fails or no one answers.
  static void send(const QDBusMessage& call, std::function<void()> onError) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return onError();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [onError = std::move(onError)](QDBusPendingCallWatcher* done) {
                       if (done->isError()) onError();
                       // The watcher has no parent and must free itself; deleteLater() is used
                       // because it is still emitting the signal at this point.
                       done->deleteLater();
                     });
  }
};

class LocalNotesDescriber : public NotesDescriber {
 public:
  LibraryNotes::Outcome describe(const Request& request) const override {
    LibraryNotes::BuildOptions options;
    options.paths = request.paths;
    // The options hold plain pointers to members of this object, so it has to stay alive while
    // build() runs.
    options.dates = &dates_;
    options.recogniser = &recogniser_;
    options.known = request.known;
    options.cameraNames = request.cameraNames;
    options.saveEvery = 40;
    options.progress = request.progress;
    options.notesFolder = request.notesFolder;
    options.control = request.control;
    options.onNote = request.onNote;
    return LibraryNotes::build(request.root, options);
  }

 private:
  // Kept as members so that every describe() call on this object uses the same two helpers instead
  // of making new ones.
  MediaCaptureDates dates_;
  media::LocalRecogniser recogniser_;
};

class LocalReviewChecks : public ReviewChecks {
 public:
  // Uses the recogniser owned by this object, while emptyFiles() needs none; control is passed on
  // as it came.
  std::vector<ReviewFlag> check(const std::vector<std::filesystem::path>& files,
                                const RunControl* control) const override {
    return ReviewCheck::check(files, recogniser_, control);
  }
  std::vector<ReviewFlag> emptyFiles(const std::filesystem::path& card) const override {
    return ReviewCheck::emptyFiles(card);
  }

 private:
  media::LocalRecogniser recogniser_;
};

class NoSharing : public Sharing {
 public:
  std::optional<std::filesystem::path> writeTicket(const TicketShareData&, TicketFormat) override {
    tell();
    return std::nullopt;
  }
  // The callback, if there is one, runs with an empty result before this returns, so a caller must
  // not count on holding the job by then. The returned job is always null.
  std::unique_ptr<ShareVideoJob> startVideo(const TicketShareData&, VideoDone done) override {
    tell();
    if (done) done(std::nullopt);
    return nullptr;
  }

 private:
  void tell() {
    // exchange() hands back the old value, so only the first caller sees false and logs, even when
    // several threads ask at once.
    if (!told_.exchange(true)) logLine("share pictures and videos are not made on this system yet");
  }
  std::atomic<bool> told_{false};
};

}  // namespace

// Each call makes a new object with its own id map, so a later post() replaces an earlier
// notification only when both go through the same instance.
std::shared_ptr<Desktop> Desktop::ofThisComputer() { return std::make_shared<SessionDesktop>(); }

// A desktop that shows nothing and contacts no bus for the methods overridden here; the remaining
// ones keep the behaviour of the base class.
std::shared_ptr<Desktop> Desktop::quiet() {
  class Quiet : public Desktop {
   public:
    void notify(const std::string&, const std::string&) override {}
    void reveal(const std::vector<std::filesystem::path>&) override {}
    void open(const std::filesystem::path&) override {}
    // An empty result reads as success, so callers go on as if the drive had been ejected.
    std::optional<std::string> eject(const std::filesystem::path&) override { return std::nullopt; }
    bool appActive() const override { return true; }
  };
  return std::make_shared<Quiet>();
}

std::shared_ptr<NotesDescriber> NotesDescriber::ofThisComputer() {
  return std::make_shared<LocalNotesDescriber>();
}

std::shared_ptr<ReviewChecks> ReviewChecks::ofThisComputer() {
  return std::make_shared<LocalReviewChecks>();
}

// The object remembers whether it has logged its message, so each new instance may log it once
// more.
std::shared_ptr<Sharing> Sharing::ofThisComputer() { return std::make_shared<NoSharing>(); }

}  // namespace vessik::app
