/*
 * Runs the built agent program through a shell and checks what its caller sees: the exit status
 * and the JSON on standard output. The fixture writes one facts file describing a partly finished
 * run, and the tests pass its quoted path to the subcommands. The model test sets its canned
 * replies on a fake server before it starts the tool.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "engine/core/json.hpp"
#include "support/program_path.hpp"
#include "tests/assistant/facts_fixture.hpp"
#include "tests/assistant/fake_model_server.hpp"
#include "tests/support/test_support.hpp"

namespace vessik::agent {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = 0;
  std::string out;
};

// `arguments` reaches the shell as it stands, so callers must quote paths and texts themselves.
// Standard error is dropped, which leaves `out` as pure JSON for the parser. The file is read
// before `dir` goes out of scope.
Result runAgentTool(const std::string& arguments) {
  vessik::test::TempDir dir;
  const fs::path out = dir / "out";
  std::string command =
      vessik::test::shellQuote(vessik::build_tree::besideProgram(VESSIK_AGENT_TOOL)) + " " +
      arguments + " >" + vessik::test::shellQuote(out.string()) + " 2>/dev/null";
  // std::system gives an encoded wait status, not the exit code. WEXITSTATUS means something only
  // once WIFEXITED holds, hence the -1 otherwise.
  int raw = std::system(command.c_str());
  // No command of the tool may die, whatever the test goes on to look at.
  EXPECT_TRUE(WIFEXITED(raw)) << "vessik-agent " << arguments << ": died";
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, vessik::test::readFile(out)};
}

class AgentTool : public ::testing::Test {
 protected:
  void SetUp() override {
    AgentFacts f = test::planFacts();
    // One of two copies is done and the second drive is unplugged. This is what the tests below
    // see as "Checked on 1 drive", the catch-up suggestion and the "Drive B" escalation.
    f.verdict = RunVerdict::partial(1, 2);
    f.copies[1].pluggedIn = false;
    vessik::test::writeFile(factsPath, json::writePretty(toJson(f)));
  }
  vessik::test::TempDir dir;
  // Built from `dir`, so it must stay declared after it: members are initialised in declaration
  // order.
  fs::path factsPath = dir / "facts.json";
  std::string facts() const { return vessik::test::shellQuote(factsPath.string()); }
};

TEST_F(AgentTool, AdvisePrintsTheRulesAdvicePerTask) {
  auto r = runAgentTool("advise " + facts());
  ASSERT_EQ(r.status, 0);
  auto v = json::parse(r.out);
  EXPECT_EQ(v["handBack"]["source"], "rules");
  EXPECT_EQ(v["handBack"]["output"]["receiptSummary"],
            "Carried 12 clips, 4.2 GB. 28 already safe. Checked on 1 drive.");
  EXPECT_EQ(v["handBack"]["output"]["suggestions"][0]["tool"], "catchUpWhenPluggedIn");
  EXPECT_EQ(v["escalate"]["output"]["explanation"],
            "Drive B wasn't plugged in. Keep the card; I'll finish that copy when it's back.");
  EXPECT_TRUE(v["plan"]["output"].contains("whyLine"));
}

TEST_F(AgentTool, GuardPrintsVerdictAndReasonsInOrder) {
  const Result passed = runAgentTool("guard " + facts() + " 'Carried 12 clips.'");
  ASSERT_EQ(passed.status, 0);
  auto ok = json::parse(passed.out);
  EXPECT_EQ(ok["passed"], true);
  // This text has a small first letter and a wrong number, yet the capital is the one reason
  // expected.
  const Result refused = runAgentTool("guard " + facts() + " 'carried 13 clips.'");
  ASSERT_EQ(refused.status, 0);  // a refused text is an answer, not a failure
  auto bad = json::parse(refused.out);
  EXPECT_EQ(bad["passed"], false);
  EXPECT_EQ(bad["reasons"], json::parse(R"(["doesn't start with a capital"])"));
  // The single quotes keep the JSON's double quotes from the shell. With a task given, each reason
  // names its field, and a why line is refused because handBack doesn't ask for one.
  auto output = runAgentTool(
      "guard " + facts() +
      R"( '{"whyLine":"Hi.","receiptSummary":"Carried 13 clips.","suggestions":[]}' --task handBack)");
  ASSERT_EQ(output.status, 0);
  EXPECT_EQ(json::parse(output.out)["reasons"], json::parse(R"(["why line: not asked for",
                            "receipt summary: number 13 isn't in the facts"])"));
}

TEST_F(AgentTool, EscalationAndBadInput) {
  const Result escalation = runAgentTool("escalation " + facts());
  ASSERT_EQ(escalation.status, 0);
  auto v = json::parse(escalation.out);
  EXPECT_EQ(v["kind"], "copyWaiting");
  EXPECT_EQ(v["items"], json::parse(R"(["Drive B"])"));
  vessik::test::writeFile(dir / "bad.json", R"({"cameraName":"x"})");
  EXPECT_EQ(runAgentTool("advise " + vessik::test::shellQuote((dir / "bad.json").string())).status,
            1);
  // An unknown command gives 2, while facts that can't be used give 1.
  EXPECT_EQ(runAgentTool("nonsense").status, 2);
}

TEST_F(AgentTool, LocalModelServer) {
  test::FakeModelServer server;
  server.reply("/api/tags", {200, test::FakeModelServer::tags({"mistral", "tiny"})});
  const Result listed = runAgentTool("models --server " + server.url());
  ASSERT_EQ(listed.status, 0);
  auto models = json::parse(listed.out);
  EXPECT_EQ(models["models"], json::parse(R"(["mistral","tiny"])"));
  EXPECT_EQ(models["picked"], "mistral");

  // The model's 13 clips contradict the facts, so its answer is rejected and the rules' advice
  // stands in. The command still succeeds and `brain` still names the model.
  server.reply("/api/chat",
               {200, test::FakeModelServer::chat(R"({"receiptSummary":"Carried 13 clips."})")});
  auto r = runAgentTool("advise " + facts() + " --task handBack --server " + server.url() +
                        " --model tiny");
  ASSERT_EQ(r.status, 0);
  auto v = json::parse(r.out);
  EXPECT_EQ(v["brain"], "local server: tiny");
  EXPECT_EQ(v["handBack"]["source"], "rules");
  EXPECT_EQ(v["handBack"]["rejected"],
            json::parse(R"(["receipt summary: number 13 isn't in the facts"])"));
  EXPECT_EQ(runAgentTool("models --server http://192.168.0.1:11434").status, 1);
}

}  // namespace
}  // namespace vessik::agent
