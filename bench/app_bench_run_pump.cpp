// The event pump under load: a producer thread pushes progress events at 10,000 a second for
// SECONDS (default 10) while a 5 ms heartbeat timer runs on the GUI thread. Prints the heartbeat's
// worst lateness, the events handled and whether they came in order. Not a CTest test.
//   app_bench_run_pump [SECONDS]

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Vessik/run/engine_jobs.hpp"

using namespace vessik;
using namespace vessik::app;
using Steady = std::chrono::steady_clock;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const long total = static_cast<long>(seconds * 10'000);
  EngineEventPump pump;
  long handled = 0;
  bool inOrder = true;
  double worstLateMs = 0;
  auto [stream, producer] = EngineEventStream::make();
  auto wake = pump.waker();
  pump.watch(
      std::move(stream),
      [&](const EngineEvent& event) {
        const auto& progress = event.get<EngineEvent::Kind::progress>();
        if (progress.bytesDone != handled) inOrder = false;
        ++handled;
        return true;
      },
      [&](std::exception_ptr) { app.quit(); });

  // The heartbeat: how late each 5 ms tick comes.
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  auto last = Steady::now();
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    const double late = std::chrono::duration<double, std::milli>(now - last).count() - 5.0;
    if (late > worstLateMs) worstLateMs = late;
    last = now;
  });
  heartbeat.start(5);

  std::thread feeder([producer = producer, wake, total] {
    const auto start = Steady::now();
    for (long i = 0; i < total; ++i) {
      // 10,000 a second, in bursts of 10 every millisecond.
      if (i % 10 == 0) std::this_thread::sleep_until(start + std::chrono::microseconds(i * 100));
      ProgressEvent progress;
      progress.bytesDone = i;
      producer.push(EngineEvent::progress(progress));
      wake->wake();
    }
    producer.finish();
    wake->wake();
  });
  const auto started = Steady::now();
  app.exec();
  feeder.join();
  const double took = std::chrono::duration<double>(Steady::now() - started).count();
  std::printf("events %ld of %ld, in order: %s, heartbeat worst %.1f ms late, %.1f s\n", handled,
              total, inOrder ? "yes" : "no", worstLateMs, took);
  return handled == total && inOrder ? 0 : 1;
}
