// The model download's stream: 100,000 progress lines over 4 layers from a loopback server, read
// by one download attempt (lines split, decoded and summed) beside the same bytes read raw; the
// memory the attempt adds; how long a check waits on a server that never answers; and how late a
// 16 ms GUI heartbeat comes while a download streams through the set-up model. Not a CTest test.
//   app_bench_pull_stream [LINES]

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Vessik/onboarding/brain_setup.hpp"
#include "assistant/brain_setup_core.hpp"
#include "assistant/loopback_stream.hpp"
#include "tests/assistant/fake_model_server.hpp"

using namespace vessik;
using namespace vessik::app;
using agent::test::FakeModelServer;
using Steady = std::chrono::steady_clock;
namespace bs = agent::brain_setup;

namespace {

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return 0;
}

/// Resets the peak resident size, so the next peak is what follows.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

FakeModelServer::Reply progressStream(long lines) {
  FakeModelServer::Reply reply;
  std::string chunk;
  for (long i = 0; i < lines; ++i) {
    const int layer = static_cast<int>(i % 4);
    chunk += "{\"status\":\"pulling sha256:layer" + std::to_string(layer) +
             "\",\"digest\":\"sha256:layer" + std::to_string(layer) +
             "\",\"total\":500000000,\"completed\":" + std::to_string(i * 1000) + "}\n";
    if (chunk.size() > 60'000) reply.chunks.push_back(std::move(chunk)), chunk.clear();
  }
  chunk += "{\"status\":\"success\"}\n";
  reply.chunks.push_back(std::move(chunk));
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const long lines = argc > 1 ? std::atol(argv[1]) : 100'000;
  FakeModelServer server;
  server.reply("/api/pull", progressStream(lines));
  const auto url = *agent::HttpUrl::parse(server.url());

  // Raw: the transport alone.
  std::size_t bytes = 0;
  auto start = Steady::now();
  agent::streamLoopbackHttp(bs::pullRequest(url),
                            {[](int) {}, [&](std::string_view b) { bytes += b.size(); }});
  const double raw = secondsSince(start);

  // One attempt: lines, decoding, sums.
  long updates = 0;
  resetPeak();
  const long before = statusKiB("VmRSS:");
  start = Steady::now();
  bs::pullModel(url, [&](std::int64_t, std::int64_t) { ++updates; });
  const double pulled = secondsSince(start);
  const long growth = statusKiB("VmHWM:") - before;
  std::printf(
      "%ld lines, %.1f MB: raw %.3f s, one attempt %.3f s (%ld progress updates), "
      "peak memory growth %.1f MB (aims: under 1 s, under 5 MB)\n",
      lines, bytes / 1e6, raw, pulled, updates, growth / 1024.0);

  // A check against a server that never answers.
  server.reply("/api/tags", {.hang = true});
  start = Steady::now();
  const bool answered = bs::installedModels(url).has_value();
  std::printf("check against a hanging server: %s after %.2f s (aim: 2.0-2.3 s)\n",
              answered ? "answered" : "gave up", secondsSince(start));
  server.release();

  // The GUI thread while a download streams through the model.
  BrainSetupServices services;
  services.server = server.url();
  BrainSetup brain(services);
  double worstLateMs = 0;
  auto last = Steady::now();
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    const double late = std::chrono::duration<double, std::milli>(now - last).count() - 16;
    if (late > worstLateMs) worstLateMs = late;
    last = now;
  });
  int changes = 0;
  QObject::connect(&brain, &BrainSetup::stateChanged, [&] {
    ++changes;
    if (brain.stateValue().kind == BrainSetup::State::Kind::ollamaReady) app.quit();
  });
  start = Steady::now();
  last = start;
  heartbeat.start(16);
  brain.startDownload();
  app.exec();
  std::printf(
      "download through the model: %.3f s, %d state changes, 16 ms heartbeat at most "
      "%.1f ms late (aim: 20 ms)\n",
      secondsSince(start), changes, worstLateMs);
  return 0;
}
