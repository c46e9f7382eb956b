// The hand back's and the refine sheet's costs on the GUI thread. Not a CTest test.
//   app_bench_tidy_hand_back
// 1. A tidy of 100,000 files into 2,000 folders handed back: the split suggestions the first
//    time, and how many times 100 reads of the hand back's words work them out again (aim: 0;
//    first time under 100 ms).
// 2. The receipt of that tidy built and written to a file (report the time).
// 3. The refine sheet over a scan of 5,000 folders: its folder rows made and the first 20
//    worked out, then 100 reads of its words (aim: rows made once).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>

#include "Vessik/tidy/tidier.hpp"

using namespace vessik;
using namespace vessik::app;
using Steady = std::chrono::steady_clock;

namespace {

double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

TidyServices services(const QTemporaryDir& store) {
  TidyServices s;
  s.sleep = std::make_shared<SleepAssertion>(QDBusConnection(QStringLiteral("no-bus")));
  s.storeFolder = store.path().toStdString();
  s.mounts =
      std::make_shared<MountRoots>(std::vector<std::filesystem::path>{}, "/proc/self/mountinfo");
  return s;
}

/// files in folders folders, each folder's files over many days.
std::shared_ptr<const TidyScan> madeScan(int files, int folders, const std::string& prefix) {
  auto scan = std::make_shared<TidyScan>();
  scan->root = "/nowhere/Photos";
  scan->folders = folders;
  scan->files.reserve(files);
  for (int i = 0; i < files; ++i) {
    TidyFile file;
    file.rel = prefix + std::to_string(i % folders) + "/IMG_" + std::to_string(i) + ".jpg";
    file.size = 1'000'000 + i;
    file.date = Date{1714731300.0 + 86400.0 * ((i / folders) % 40) + i};
    file.fileDate = *file.date;
    scan->files.push_back(std::move(file));
  }
  return scan;
}

void handBack() {
  QTemporaryDir store;
  Tidier tidier(services(store));
  TidyState state;
  state.stage = TidyStage::handBack;
  state.source = "/nowhere/Photos";
  state.sourceName = "Photos";
  auto scan = madeScan(100'000, 2'000, "Loose ");
  auto plan = std::make_shared<TidyPlan>();
  plan->source = "/nowhere/Photos";
  plan->target = "/nowhere/Photos";
  plan->mode = TidyMode::inPlace;
  plan->foldersAfter = 2'000;
  for (const TidyFile& file : scan->files) {
    const auto slash = file.rel.find('/');
    TidyMove move;
    move.from = file.rel;
    move.to = "2024/Folder " + file.rel.substr(6, slash - 6) + file.rel.substr(slash);
    plan->moves.push_back(std::move(move));
  }
  TidySummary summary;
  summary.mode = TidyMode::inPlace;
  summary.placed = 100'000;
  summary.target = "/nowhere/Photos";
  state.scan = Shared<TidyScan>(scan);
  state.plan = Shared<TidyPlan>(plan);
  state.summary = summary;
  tidier.restore(std::move(state));

  auto start = Steady::now();
  const std::size_t found = tidier.splitSuggestions().size();
  const double first = msSince(start);
  const int counted = tidier.suggestionCounts();
  start = Steady::now();
  for (int redraw = 0; redraw < 100; ++redraw) (void)tidier.handBackView();
  std::printf(
      "split suggestions of 100,000 files in 2,000 folders: %zu in %.1f ms (aim: under 100); "
      "100 reads of the hand back in %.1f ms worked them out %d more times (aim: 0)\n",
      found, first, msSince(start), tidier.suggestionCounts() - counted);

  const QString file = store.path() + "/receipt.txt";
  start = Steady::now();
  const bool saved = tidier.saveReceipt(file);
  std::printf("receipt of 100,000 moves built and written: %.1f ms (%s)\n", msSince(start),
              saved ? "saved" : "not saved");
}

void sheetRows() {
  QTemporaryDir store;
  Tidier tidier(services(store));
  TidyRefining refining;
  refining.root = "/nowhere/Photos";
  refining.scan = Shared<TidyScan>(madeScan(100'000, 5'000, "2024/Folder "));
  auto start = Steady::now();
  tidier.setRefining(refining);
  const int rows = tidier.refineRows()->count();
  // What the sheet's list reads first: the rows that fit in view.
  for (int row = 0; row < 20; ++row) (void)tidier.refineRows()->row(row);
  const double first = msSince(start);
  start = Steady::now();
  for (int redraw = 0; redraw < 100; ++redraw) (void)tidier.refineView();
  std::printf(
      "refine sheet over 5,000 folders: %d rows, the first 20 worked out, in %.1f ms; 100 reads "
      "of its words in %.1f ms, rows made %d times (aim: 1)\n",
      rows, first, msSince(start), tidier.refineRowCounts());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  handBack();
  sheetRows();
  return 0;
}
