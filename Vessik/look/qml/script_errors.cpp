#include "script_errors.hpp"

#include <QRegularExpression>
#include <atomic>

namespace vessik::app {

namespace {

// A message handler is a plain function: it finds the watch and the handler before it here. The
// earlier handler outlives the watch, for a message logged while the watch ends.
std::atomic<ScriptErrorWatch*> current{nullptr};
std::atomic<QtMessageHandler> earlier{nullptr};

}  // namespace

bool isScriptError(const QString& message) {
  static const QRegularExpression pattern(
      QStringLiteral("\\b(TypeError|ReferenceError)\\b|Binding loop detected"));
  return message.contains(pattern);
}

ScriptErrorWatch::ScriptErrorWatch(std::function<void(const QString& message)> onError)
    : onError_(std::move(onError)) {
  const QtMessageHandler before = qInstallMessageHandler(&ScriptErrorWatch::handle);
  if (before != &ScriptErrorWatch::handle) earlier = before;
  current = this;
}

ScriptErrorWatch::~ScriptErrorWatch() {
  current = nullptr;
  const QtMessageHandler now = qInstallMessageHandler(earlier.load());
  if (now != &ScriptErrorWatch::handle) qInstallMessageHandler(now);
}

void ScriptErrorWatch::handle(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
  // Written first, so the message itself comes before what the watch makes of it.
  if (const QtMessageHandler next = earlier.load()) next(type, context, message);
  ScriptErrorWatch* watch = current.load();
  if (watch && (type == QtWarningMsg || type == QtCriticalMsg) && isScriptError(message))
    watch->onError_(message);
}

}  // namespace vessik::app
