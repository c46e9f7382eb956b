#pragma once
// How the app's tests read the exit of a tool they ran (vessik-app-tool, vessik-snapshot): a tool
// that dies is a failure wherever it happens, whatever the test goes on to look at.

#include <QProcess>
#include <QTest>
#include <optional>

namespace vessik::app::test {

/// The exit status of a tool process the caller has waited for. A process that has not finished,
/// or that died of a signal, records a failure and gives -1: no tool command may die. With
/// `expected`, another status records a failure too (for helpers whose caller does not look).
inline int statusOf(const QProcess& tool, std::optional<int> expected = std::nullopt) {
  const QString name = tool.program() + " " + tool.arguments().join(' ');
  if (tool.state() != QProcess::NotRunning) {
    QTest::qVerify(false, "finished", qPrintable(name + ": did not finish"), __FILE__, __LINE__);
    return -1;
  }
  if (tool.exitStatus() == QProcess::CrashExit) {
    QTest::qVerify(false, "exitStatus() == NormalExit", qPrintable(name + ": died"), __FILE__,
                   __LINE__);
    return -1;
  }
  if (expected && tool.exitCode() != *expected) {
    QTest::qVerify(false, "exitCode() == expected",
                   qPrintable(name + ": exit status " + QString::number(tool.exitCode())), __FILE__,
                   __LINE__);
  }
  return tool.exitCode();
}

}  // namespace vessik::app::test
