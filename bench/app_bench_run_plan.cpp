// The run model planning a card of 5,000 photos with the real engine of this computer, onto two
// copies, while a 5 ms heartbeat timer runs on the GUI thread. The card and the copies are three
// tmpfs drives under /mnt in a private mount namespace (needs root), so the engine sees real
// mounts and nothing outside the process changes. Prints:
//   - the heartbeat's worst lateness over a second with nothing to do (the machine's own noise);
//   - the first plan (every photo's capture date read) and ROUNDS more: plan time, the GUI
//     thread's CPU time, and the heartbeat's worst lateness while it ran;
//   - one edit of the camera's name, and 20 edits in a burst (20 ms apart): how many engine plans
//     each started and how long from the first edit to the plan's report.
// Not a CTest test.
//   app_bench_run_plan [ROUNDS]

#include <sched.h>
#include <sys/mount.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMetaProperty>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/run/run_model.hpp"
#include "engine/devices/disk_inspector.hpp"

namespace fs = std::filesystem;
using namespace vessik;
using namespace vessik::app;

namespace {

constexpr int cardFiles = 5000;
constexpr int burstEdits = 20;
constexpr int burstGapMs = 20;
const fs::path base = "/mnt";

bool mountTmpfs(const fs::path& at, const char* size) {
  fs::create_directories(at);
  const std::string options = std::string("size=") + size;
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0) return true;
  std::fprintf(stderr, "cannot mount a tmpfs on %s: %s\n", at.c_str(), std::strerror(errno));
  return false;
}

/// A private mount namespace with a tmpfs over /mnt holding the card and two copy drives. Must
/// run before any thread starts.
bool makeDrives() {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    std::fprintf(stderr, "cannot make a private mount namespace (run as root): %s\n",
                 std::strerror(errno));
    return false;
  }
  return mountTmpfs(base, "16m") && mountTmpfs(base / "card", "512m") &&
         mountTmpfs(base / "copyA", "1g") && mountTmpfs(base / "copyB", "1g");
}

/// Twelve small JPEGs, one a month of 2024, each with its capture date in Exif.
std::vector<std::string> photoBytes() {
  std::vector<std::string> photos;
  const fs::path scratch = base / "photo.jpg";
  for (int month = 1; month <= 12; ++month) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(month * 30 % 360, 200, 200));
    if (!image.save(QString::fromStdString(scratch.string()), "JPEG")) std::abort();
    auto file = Exiv2::ImageFactory::open(scratch.string());
    file->readMetadata();
    Exiv2::ExifData exif;
    char date[32];
    std::snprintf(date, sizeof date, "2024:%02d:15 10:00:00", month);
    exif["Exif.Photo.DateTimeOriginal"] = date;
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "EOS R5";
    file->setExifData(exif);
    file->writeMetadata();
    std::ifstream in(scratch, std::ios::binary);
    photos.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove(scratch);
  return photos;
}

void fillCard() {
  const std::vector<std::string> photos = photoBytes();
  for (int i = 0; i < cardFiles; ++i) {
    const fs::path folder = base / "card/DCIM" / (std::to_string(100 + i / 1000) + "CANON");
    if (i % 1000 == 0) fs::create_directories(folder);
    std::ofstream out(folder / ("IMG_" + std::to_string(1000 + i % 9000) + ".JPG"),
                      std::ios::binary);
    const std::string& bytes = photos[static_cast<std::size_t>(i % 12)];
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

/// The engine's own jobs, counting the plans the model starts.
class CountingJobs : public ForwardingJobs {
 public:
  using ForwardingJobs::ForwardingJobs;

  EngineEventStream plan(const RunRequest& request, std::shared_ptr<PumpWaker> wake) override {
    ++plans;
    return ForwardingJobs::plan(request, std::move(wake));
  }

  int plans = 0;  // GUI thread only
};

/// How late a 5 ms timer on the GUI thread comes, at worst since the last reset.
class Heartbeat {
 public:
  Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (since_.isValid()) worst_ = std::max(worst_, since_.nsecsElapsed() / 1e6 - 5.0);
      since_.restart();
    });
    timer_.start(5);
  }
  void reset() {
    worst_ = 0;
    since_.restart();
  }
  double worstMs() const { return worst_; }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  double worst_ = 0;
};

/// Reads every word the view would read each time the words change.
void readWordsOnChange(RunModel& model) {
  QObject::connect(&model, &RunModel::wordsChanged, &model, [&model] {
    const QMetaObject* meta = model.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
      (void)meta->property(i).read(&model);
  });
}

void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

/// Handles events until the model's newest plan has ended; false when it ended without a report.
bool waitForPlan(const RunModel& model) {
  while (model.state().planning) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (model.state().blockedError) {
    std::fprintf(stderr, "the plan failed: %s\n", model.state().blockedError->message.c_str());
    return false;
  }
  return model.state().report.has_value();
}

double msSince(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!makeDrives()) return 2;
  // The store and settings of this process live on the private tmpfs.
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  fillCard();

  auto jobs = std::make_shared<CountingJobs>(EngineJobs::ofThisComputer());
  DriveUse drives{[](const fs::path& p) { return p.string(); }};
  SleepAssertion awake{QDBusConnection("no bus")};
  RunModel::Services services;
  services.jobs = jobs;
  services.inspector = std::make_shared<DiskInspector>();
  services.sleep = &awake;
  services.driveUse = &drives;
  RunModel model(services);
  readWordsOnChange(model);
  MountedVolume card;
  card.url = base / "card";
  card.name = "EOS_DIGITAL";
  card.isCard = true;
  model.set(RunModel::Field::card, &RunState::card, std::optional<MountedVolume>{card});
  model.set(RunModel::Field::targets, &RunState::targets,
            std::vector<CopyTarget>{{"A", base / "copyA"}, {"B", base / "copyB"}});
  model.setCopyCount(2);
  model.setStage(Stage::plan);

  Heartbeat heartbeat;
  runFor(100);
  heartbeat.reset();
  runFor(1000);
  std::printf("idle GUI thread for 1 s: heartbeat at most %.1f ms late\n", heartbeat.worstMs());

  QElapsedTimer timer;
  double worstLate = 0;
  double worstGui = 0;
  std::vector<double> warm;
  for (int round = 0; round <= rounds; ++round) {
    heartbeat.reset();
    timer.start();
    const double cpu = threadCpuMs();
    model.startPlan(true);
    if (!waitForPlan(model)) return 1;
    const double took = msSince(timer);
    const double gui = threadCpuMs() - cpu;
    worstLate = std::max(worstLate, heartbeat.worstMs());
    if (round == 0) {
      const PlanReport& report = *model.state().report;
      std::printf(
          "first plan of %d photos onto two copies: %.0f ms (%d to copy), GUI thread busy "
          "%.1f ms; heartbeat at most %.1f ms late\n",
          cardFiles, took, report.wouldCopy, gui, heartbeat.worstMs());
    } else {
      warm.push_back(took);
      worstGui = std::max(worstGui, gui);
    }
  }
  std::sort(warm.begin(), warm.end());
  std::printf(
      "%d more plans: median %.0f ms, slowest %.0f ms, GUI thread busy at most %.1f ms a plan; "
      "heartbeat at most %.1f ms late over all plans (limit 20 ms)\n",
      rounds, warm[warm.size() / 2], warm.back(), worstGui, worstLate);

  // One edit, then a burst of edits: each starts a plan after a pause of planPauseSeconds.
  heartbeat.reset();
  int before = jobs->plans;
  timer.start();
  model.setCameraName("Canon 1");
  if (!waitForPlan(model)) return 1;
  const double one = msSince(timer);
  const int onePlans = jobs->plans - before;

  before = jobs->plans;
  timer.start();
  for (int i = 0; i < burstEdits; ++i) {
    model.setCameraName("Canon burst " + std::to_string(i));
    if (i + 1 < burstEdits) runFor(burstGapMs);
  }
  if (!waitForPlan(model)) return 1;
  const double burst = msSince(timer);
  const int burstPlans = jobs->plans - before;
  std::printf(
      "one name edit: %d engine plan, %.0f ms to the report; %d edits %d ms apart: %d engine "
      "plan(s), %.0f ms to the report (%.0f ms of it the burst itself); heartbeat at most %.1f ms "
      "late\n",
      onePlans, one, burstEdits, burstGapMs, burstPlans, burst,
      static_cast<double>((burstEdits - 1) * burstGapMs), heartbeat.worstMs());
  return burstPlans == 1 && onePlans == 1 ? 0 : 1;
}
