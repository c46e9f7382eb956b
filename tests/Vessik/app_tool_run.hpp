#pragma once
// Runs vessik-app-tool (VESSIK_APP_TOOL) for the app's tool tests and reads its JSON lines.

#include <QProcess>
#include <QStringList>
#include <vector>

#include "engine/core/json.hpp"
#include "support/program_path.hpp"
#include "tool_status.hpp"

namespace vessik::app::test {

/// What one run of the tool printed; status -1 when it did not finish in time or was killed by a
/// signal (crashed, and the failure recorded: no command of the tool may die).
struct ToolRun {
  int status = -1;
  bool crashed = false;
  std::vector<json::Value> lines;
};

inline ToolRun runAppTool(const QStringList& args, int timeoutMs = 60'000) {
  QProcess tool;
  tool.start(vessik::build_tree::besideProgram(VESSIK_APP_TOOL), args);
  ToolRun run;
  if (!tool.waitForFinished(timeoutMs)) return run;
  run.crashed = tool.exitStatus() == QProcess::CrashExit;
  run.status = statusOf(tool);
  for (const QByteArray& line : tool.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) run.lines.push_back(json::parse(line.toStdString()));
  return run;
}

/// runAppTool for a command that must succeed: another status records a failure.
inline ToolRun runAppToolOk(const QStringList& args, int timeoutMs = 60'000) {
  ToolRun run = runAppTool(args, timeoutMs);
  if (run.status != 0) {
    QTest::qVerify(false, "status == 0",
                   qPrintable("vessik-app-tool " + args.join(' ') + ": exit status " +
                              QString::number(run.status)),
                   __FILE__, __LINE__);
  }
  return run;
}

/// The values of key in the lines that carry it, in order.
inline std::vector<json::Value> linesWith(const ToolRun& run, const char* key) {
  std::vector<json::Value> out;
  for (const json::Value& line : run.lines)
    if (line.contains(key)) out.push_back(line[key]);
  return out;
}

}  // namespace vessik::app::test
