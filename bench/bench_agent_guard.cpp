// The guard on a 280-character answer against a run's facts, and the full check of a hand-back
// output with three suggestions.

#include <benchmark/benchmark.h>

#include "assistant/agent_guard.hpp"

using namespace vessik;
using namespace vessik::agent;

namespace {

// The figures agree with one another and with the texts checked below: 120 to copy plus 292
// already safe make the 412 media files, and the 84,000,000,000 bytes are the 84 GB the answer
// names.
AgentFacts facts() {
  AgentFacts f;
  f.cameraName = "Sony A7 IV";
  f.cameraMake = "Sony";
  f.media = 412;
  f.wouldCopy = 120;
  f.alreadySafe = 292;
  f.bytes = 84'000'000'000;
  f.copies = {{1, "Archive 2", true, std::nullopt}, {2, "Travel SSD", true, std::nullopt}};
  f.clipGaps = {ClipGap{42, 44, 4}};
  f.verdict = RunVerdict::clearCard(2);
  f.failed = {};
  return f;
}

std::string answer280() {
  std::string text =
      "Carried 120 Sony clips, 84 GB, to Archive 2 and Travel SSD. 292 were already safe, so I "
      "checked them instead of copying again. Clips 0042 to 0044 aren't on the card; look for "
      "them in the camera. Both drives were checked. Show in Finder opens the new folders for "
      "you whenever you like.";
  // The text runs a little over 280 characters, so this cuts it to 279 and the full stop added
  // next makes exactly 280. A text shorter than that would be padded with null characters instead.
  text.resize(279);
  return text + ".";
}

void BM_GuardAnswer280(benchmark::State& state) {
  const AgentFacts f = facts();
  const std::string text = answer280();
  for (auto _ : state) benchmark::DoNotOptimize(AgentGuard::checkAnswer(text, f));
}
BENCHMARK(BM_GuardAnswer280)->Unit(benchmark::kMicrosecond);

void BM_GuardHandBackOutput(benchmark::State& state) {
  const AgentFacts f = facts();
  AgentOutput out;
  out.receiptSummary = "Carried 120 clips, 84 GB. 292 already safe. Checked on 2 drives.";
  // The first label names the same gap as the facts, clips 42 to 44.
  out.suggestions = {{AgentTool::checkGap, "Check gap 0042 to 0044"},
                     {AgentTool::showInFinder, "Show in Finder"}};
  for (auto _ : state) benchmark::DoNotOptimize(AgentGuard::check(out, f, AgentTask::handBack));
}
BENCHMARK(BM_GuardHandBackOutput)->Unit(benchmark::kMicrosecond);

void BM_GuardMegabyte(benchmark::State& state) {
  const AgentFacts f = facts();
  // 1,048,576 letters with no space or full stop: one unbroken run, to show how the check's cost
  // grows with length.
  const std::string text(1 << 20, 'A');
  for (auto _ : state) benchmark::DoNotOptimize(AgentGuard::checkAnswer(text, f));
}
BENCHMARK(BM_GuardMegabyte)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
