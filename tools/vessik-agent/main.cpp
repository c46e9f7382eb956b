// vessik-agent: a developer tool for exercising the assistant by hand. Not a user feature.
//
//   vessik-agent advise FACTS.json [--task TASK]     the rules' advice as JSON
//   vessik-agent guard FACTS.json TEXT [--task TASK] the guard's verdict and reasons; with a task,
//                                                    TEXT is a model's output object as JSON
//   vessik-agent escalation FACTS.json               the escalation, or null
//   vessik-agent models --server URL                 the local model server's installed models
//   vessik-agent advise FACTS.json --server URL [--model NAME]
//                                                    the advice with the local model server

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assistant/agent_facts.hpp"
#include "assistant/agent_guard.hpp"
#include "assistant/agent_records.hpp"
#include "assistant/escalation.hpp"
#include "assistant/local_server_brain.hpp"
#include "assistant/rules_brain.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/core/open_files.hpp"
#include "engine/core/process_end.hpp"
#include "engine/core/user_locale.hpp"

namespace {

using namespace vessik;
using namespace vessik::agent;
using Args = std::vector<std::string>;

// Returns 2 so that a command can end with `return usage()`; wrong arguments then give another
// exit status than the 1 that runCommand gives for a thrown error.
int usage() {
  std::fprintf(stderr,
               "usage: vessik-agent advise FACTS.json [--task plan|handBack|escalate] "
               "[--server URL [--model NAME]]\n"
               "       vessik-agent models --server URL\n"
               "       vessik-agent guard FACTS.json TEXT [--task plan|handBack|escalate]\n"
               "       vessik-agent escalation FACTS.json\n");
  return 2;
}

// Throws when the file can't be opened; errors from the parse or the conversion pass through as
// well. runCommand catches them, so callers need no check of their own.
AgentFacts readFacts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return agentFactsFromJson(json::parse(buffer.str()));
}

/// Removes "--name VALUE" from args; the value, or fallback.
std::optional<std::string> takeOption(Args& args, const std::string& name) {
  // Stops one short of the end, so a name without a value after it is never matched and stays in
  // args. Just the first match is taken: `advise F --task plan --task plan` leaves three words,
  // and advise's count check refuses them.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      std::string value = args[i + 1];
      // The value is copied before this, because erasing moves the later words down over both
      // places.
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return value;
    }
  }
  return std::nullopt;
}

json::Value strings(const std::vector<std::string>& list) {
  json::Value out = json::Value::array();
  for (const auto& s : list) out.push_back(s);
  return out;
}

void print(const json::Value& value) { std::cout << json::writePretty(value) << "\n"; }

int advise(Args args) {
  auto taskName = takeOption(args, "--task");
  auto server = takeOption(args, "--server");
  auto model = takeOption(args, "--model");
  // With the options taken out, what is left must be the facts path alone. A model without a
  // server is refused, since the name is only handed to the server's brain.
  if (args.size() != 1 || (model && !server)) return usage();
  const AgentFacts facts = readFacts(args[0]);
  // Without --task these three run in this order, each printed under its own raw name.
  std::vector<AgentTask> tasks{AgentTask::plan, AgentTask::handBack, AgentTask::escalate};
  if (taskName) {
    auto task = agentTaskFromRaw(*taskName);
    if (!task) return usage();
    tasks = {*task};
  }
  VessikAgent agent;
  std::string brainName = "rules";
  if (server) {
    auto brain = std::make_shared<OllamaBrain>(*server, model);
    // Failing to settle on a model doesn't end the command: the message goes into the printed
    // brain name, and the agent still gets this brain and is asked for advice.
    try {
      brainName = "local server: " + brain->resolvedModel();
    } catch (const std::exception& e) {
      brainName = std::string("local server (") + e.what() + ")";
    }
    agent = VessikAgent(brain);
  }
  json::Value out = json::Value::object();
  out["brain"] = brainName;
  for (AgentTask task : tasks) {
    const AgentAdvice advice = agent.advise(facts, task);
    json::Value entry = json::Value::object();
    // The brain is named once for the run, but source and rejected belong to each advice, so they
    // are kept per task.
    entry["output"] = toJson(advice.output);
    entry["source"] = std::string(rawValue(advice.source));
    entry["rejected"] = strings(advice.rejected);
    out[std::string(rawValue(task))] = entry;
  }
  print(out);
  return 0;
}

int models(Args args) {
  auto server = takeOption(args, "--server");
  if (!server || !args.empty()) return usage();
  OllamaBrain brain(*server);
  const auto names = brain.installedModels();
  json::Value out = json::Value::object();
  out["models"] = strings(names);
  // Picks from the list just fetched, so both printed values describe the same answer of the
  // server; no pick is printed as null.
  auto picked = OllamaBrain::pickModel(names);
  out["picked"] = picked ? json::Value(*picked) : json::Value(nullptr);
  print(out);
  return 0;
}

// The status is 0 whether the text passes or not. A script has to read "passed" for the verdict; 1
// means that something threw.
int guard(Args args) {
  auto taskName = takeOption(args, "--task");
  if (args.size() != 2) return usage();
  const AgentFacts facts = readFacts(args[0]);
  json::Value out = json::Value::object();
  if (taskName) {
    auto task = agentTaskFromRaw(*taskName);
    if (!task) return usage();
    // With a task, TEXT must parse as JSON, and text that doesn't parse throws instead of giving a
    // verdict.
    auto [checked, reasons] =
        AgentGuard::check(agentOutputFromJson(json::parse(args[1])), facts, *task);
    out["passed"] = reasons.empty();
    out["reasons"] = strings(reasons);
    out["output"] = toJson(checked);
  } else {
    // Here TEXT is taken as plain words, and there is at most one reason. It is put in a list so
    // that "reasons" is an array in both modes; "output" is printed only with a task.
    auto reason = AgentGuard::checkAnswer(args[1], facts);
    out["passed"] = !reason;
    out["reasons"] = reason ? strings({*reason}) : json::Value::array();
  }
  print(out);
  return 0;
}

int escalation(const Args& args) {
  if (args.size() != 1) return usage();
  auto e = Escalation::build(readFacts(args[0]));
  // Having nothing to escalate is a normal answer, so it prints null and still returns 0.
  if (!e) {
    std::cout << "null\n";
    return 0;
  }
  json::Value out = json::Value::object();
  out["kind"] = std::string(rawValue(e->kind));
  out["heading"] = e->heading;
  out["items"] = strings(e->items);
  print(out);
  return 0;
}

int runCommand(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  // Skips the program and command names. The argc check above keeps the range valid: with argc 2
  // both ends are equal and the list is empty.
  Args args(argv + 2, argv + argc);
  try {
    if (command == "advise") return advise(args);
    if (command == "guard") return guard(args);
    if (command == "escalation") return escalation(args);
    if (command == "models") return models(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vessik-agent: %s\n", e.what());
    return 1;
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  vessik::raiseOpenFileLimit();
  vessik::followUserLocale();
  // runCommand has returned by the time leaveProcess is called, so the command's own objects are
  // already destroyed.
  return vessik::leaveProcess(runCommand(argc, argv));
}
