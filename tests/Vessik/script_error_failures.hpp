#pragma once
// Shared by every app test program that shows a view: a script error (a TypeError, a
// ReferenceError or a binding loop) that any view logs fails the test that is running, and the
// program with it, even when it comes after the test's own checks (a callback queued by a view
// that the test has already torn down).

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QTest>
#include <QThread>
#include <optional>

#include "qml/script_errors.hpp"

namespace vessik::app::test {

namespace detail {

inline void failOnScriptError(const QString& message) {
  // Test failures are recorded on the GUI thread only; a view logs nowhere else.
  if (!QCoreApplication::instance() ||
      QThread::currentThread() != QCoreApplication::instance()->thread())
    return;
  QTest::qFail(qPrintable("a view logged a script error: " + message), __FILE__, __LINE__);
}

}  // namespace detail

/// Qt Test programs: call from initTestCase, once the test log has started, so the watch stands in
/// front of it for the rest of the program.
inline void failOnScriptErrors() {
  static std::optional<ScriptErrorWatch> watch;
  watch.reset();
  watch.emplace(&detail::failOnScriptError);
}

/// Qt Quick Test programs: call from qmlEngineAvailable. The test log starts after that, so the
/// engine's own warnings are watched instead of the process's messages.
inline void failOnScriptErrors(QQmlEngine& engine) {
  QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& errors) {
    for (const QQmlError& error : errors)
      if (isScriptError(error.toString())) detail::failOnScriptError(error.toString());
  });
}

}  // namespace vessik::app::test
