#pragma once
// What counts as a script error in what the views log, and a watch over the process's messages
// that hands each one on. The view tests and vessik-snapshot fail on them: a TypeError or a
// ReferenceError is a binding or handler that read something that was not there, and a binding
// loop is a value that depends on itself; either can leave a view showing a stale or empty value.

#include <QString>
#include <QtGlobal>
#include <functional>

namespace vessik::app {

/// True for a message that reports a TypeError, a ReferenceError or a binding loop.
bool isScriptError(const QString& message);

/// While it lives, every message still goes to the handler that was installed before it, and each
/// warning that is a script error is then handed to `onError`, on the thread that logged it. One
/// watch at a time. When it ends it puts the earlier handler back, unless another one has been
/// installed since.
class ScriptErrorWatch {
 public:
  explicit ScriptErrorWatch(std::function<void(const QString& message)> onError);
  ~ScriptErrorWatch();
  ScriptErrorWatch(const ScriptErrorWatch&) = delete;
  ScriptErrorWatch& operator=(const ScriptErrorWatch&) = delete;

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  std::function<void(const QString&)> onError_;
};

}  // namespace vessik::app
