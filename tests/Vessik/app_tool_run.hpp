#pragma once
// Runs vessik-app-tool (VESSIK_APP_TOOL) for the app's tool tests and reads its JSON lines.

#include <QProcess>
#include <QStringList>
#include <vector>

#include "engine/core/json.hpp"

namespace vessik::app::test {

/// What one run of the tool printed; status -1 when it did not finish in time.
struct ToolRun {
  int status = -1;
  bool crashed = false;
  std::vector<json::Value> lines;
};

inline ToolRun runAppTool(const QStringList& args, int timeoutMs = 60'000) {
  QProcess tool;
  tool.start(VESSIK_APP_TOOL, args);
  ToolRun run;
  if (!tool.waitForFinished(timeoutMs)) return run;
  run.status = tool.exitCode();
  run.crashed = tool.exitStatus() == QProcess::CrashExit;
  for (const QByteArray& line : tool.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) run.lines.push_back(json::parse(line.toStdString()));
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
