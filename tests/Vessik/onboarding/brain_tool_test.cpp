// `vessik-app-tool brain` against the fake local server, on virtual time.

#include <QTest>

#include "app_test.hpp"
#include "app_tool_run.hpp"
#include "engine/core/json.hpp"
#include "tests/assistant/fake_model_server.hpp"

using namespace vessik;
using agent::test::FakeModelServer;

namespace vessik::app::test {

namespace {

// Puts the subcommand in front, so callers list only what follows it, and an empty list still runs
// "brain" with no command.
ToolRun runTool(const QStringList& args) { return runAppTool(QStringList{"brain"} + args); }

}  // namespace

class BrainToolTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void downloadRetriesOnItsClockUntilReady() {
    FakeModelServer server;
    // An empty model list makes the check end in needsDownload, which gives the download step
    // something to do.
    server.reply("/api/tags", {200, FakeModelServer::tags({})});
    // Used up by the first pull; the second gets the standing reply below, whose last line has no
    // newline and must still be read.
    server.replyOnce("/api/pull", {500, "{}"});
    server.reply("/api/pull", {.chunks = {"{\"digest\":\"a\",\"total\":400,\"completed\":50}\n",
                                          "{\"status\":\"success\"}"}});
    const auto result = runTool({"--server", QString::fromStdString(server.url()), "--no-app",
                                 "--virtual-time", "check", "download", "until", "ollamaReady"});
    QCOMPARE(result.status, 0);
    QVERIFY(result.lines.size() >= 6);
    QCOMPARE(QString::fromStdString(json::writeLine(result.lines.front())),
             R"({"ollamaModel":null,"pulling":false,"state":"checking","t":0.0})");
    // Collects waits and states in the order they were printed. One output line may hold either or
    // both, so the two tests are independent.
    QStringList seen;
    for (const auto& line : result.lines) {
      if (line.contains("wait")) seen << QString::fromStdString("wait " + line["wait"].dump());
      if (line.contains("state")) seen << QString::fromStdString(line["state"].dump());
    }
    // A state may appear twice in a row because a line is also printed when only pulling changes,
    // as happens when the download starts and when it ends.
    const QStringList expected{
        "\"checking\"",
        "\"needsDownload\"",
        R"({"downloading":{"completed":0,"total":0}})",
        R"({"downloading":{"completed":0,"total":0}})",  // pulling now
        R"({"retrying":{"completed":0,"total":0}})",
        "wait 2.0",
        R"({"downloading":{"completed":50,"total":400}})",
        "\"ollamaReady\"",
        "\"ollamaReady\"",  // pulling ends
    };
    QCOMPARE(seen, expected);
    // The only virtual time that passes is the 2-second wait after the failed pull, so the last
    // line is stamped exactly 2.0.
    QCOMPARE(result.lines.back()["t"].get<double>(), 2.0);
    QVERIFY(result.lines.back()["pulling"] == json::Value(false));
  }

  void badArgumentsAreRefused() {
    // In turn: no command, a state name that isn't known, a negative wait, a server address that
    // isn't one, and an unknown command. Each must end with status 2.
    for (const QStringList& args :
         {QStringList{}, QStringList{"until", "ready"}, QStringList{"wait", "-1"},
          QStringList{"--server", "nonsense", "check"}, QStringList{"fly"}}) {
      QCOMPARE(runTool(args).status, 2);
    }
  }
};

}  // namespace vessik::app::test

VESSIK_APP_TEST_MAIN(vessik::app::test::BrainToolTest)
#include "brain_tool_test.moc"
