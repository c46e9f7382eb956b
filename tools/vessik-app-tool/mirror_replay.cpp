/*
 * Plays recorded comparison and mirror lines as engine jobs that run on worker threads but take
 * their time from the tool. compare() and mirror() step through their lines and call reach()
 * before acting on one; reach() parks a Waiter until advanced() moves now_ or poke() asks for a
 * fresh look at the control. quietJobs() and nextDue() read that same list of waiters, which tells
 * the tool when to move the clock and how far. mutex_ guards now_, start_ and waiters_ while jobs
 * run.
 */
#include "mirror_replay.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "engine/backup/records/engine_error.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/json.hpp"
#include "run_replay.hpp"

namespace fs = std::filesystem;

namespace vessik::app::tool {

namespace {

template <class Read>
std::vector<MirrorReplayLine> readLines(const fs::path& file, Read read) {
  return readTimedLines<MirrorReplayLine>(
      file, [&](json::Value& value, MirrorReplayLine& line) { line.value = read(value); });
}

MirrorProgress progressFromJson(const json::Value& value) {
  json::Object o(value);
  return {o.string("label"), o.int64("bytesRead"), o.int64("bytesToRead"), o.integer("filesRead"),
          o.integer("filesToRead")};
}

}  // namespace

std::vector<MirrorReplayLine> readCompareReplay(const fs::path& file) {
  return readLines(file, [](const json::Value& value) -> decltype(MirrorReplayLine::value) {
    if (value.is_object() && value.contains("progress")) return progressFromJson(value["progress"]);
    if (value.is_object() && value.contains("plan")) return mirrorPlanFromJson(value["plan"]);
    throw std::invalid_argument("expected progress, plan or streamError");
  });
}

std::vector<MirrorReplayLine> readMirrorReplay(const fs::path& file) {
  return readLines(file, [](const json::Value& value) -> decltype(MirrorReplayLine::value) {
    // The copiedToA key marks the closing summary and has to be tested first, since anything else
    // goes to engineEventFromJson().
    if (value.is_object() && value.contains("copiedToA")) return mirrorSummaryFromJson(value);
    return engineEventFromJson(value);
  });
}

MirrorReplayJobs::MirrorReplayJobs(Date start, std::optional<std::vector<MirrorReplayLine>> compare,
                                   std::optional<std::vector<MirrorReplayLine>> mirror)
    : start_(start), compare_(std::move(compare)), mirror_(std::move(mirror)), now_(start) {}

MirrorReplayJobs::~MirrorReplayJobs() = default;

EngineEventStream MirrorReplayJobs::plan(const RunRequest&, std::shared_ptr<PumpWaker> wake) {
  return startWorkerThread([](const auto&) { throw std::runtime_error("not replayed"); }, wake);
}
EngineEventStream MirrorReplayJobs::run(const RunRequest&, std::shared_ptr<RunControl>,
                                        std::shared_ptr<PumpWaker> wake) {
  return startWorkerThread([](const auto&) { throw std::runtime_error("not replayed"); }, wake);
}
EngineEventStream MirrorReplayJobs::fill(const Destination&, const Destination&,
                                         const CameraProfile&, const std::string&, std::int64_t,
                                         std::shared_ptr<RunControl>,
                                         std::shared_ptr<PumpWaker> wake) {
  return startWorkerThread([](const auto&) { throw std::runtime_error("not replayed"); }, wake);
}

// A stop outranks both the clock and a pause, so a parked job can end at once. Short of a stop, a
// holding waiter ignores time and looks at the pause flag.
bool MirrorReplayJobs::ready(const Waiter& waiter) const {
  if (waiter.control->stopped()) return true;
  if (waiter.hold) return !waiter.control->flags().isPaused;
  return now_.secondsSince1970 >= waiter.due;
}

// Works out the due time afresh on each turn, since held can grow. With start_ at 100 and a line
// at 5, the line is due at 105; paused then and resumed at 112, held becomes 7, and a line at 8
// falls due at 115 instead of 108. A pause that begins and ends before the line is due adds
// nothing.
void MirrorReplayJobs::reach(double at, double& held, RunControl& control) {
  std::unique_lock lock(mutex_);
  while (true) {
    if (control.stopped()) throw EngineError::stopped();
    const double due = start_.secondsSince1970 + at + held;
    if (now_.secondsSince1970 < due) {
      Waiter waiter{due, false, &control};
      // The list holds the address of a local, so the entry must be erased before this scope ends.
      waiters_.push_back(&waiter);
      changed_.wait(lock, [&] { return ready(waiter); });
      std::erase(waiters_, &waiter);
      continue;
    }
    if (!control.flags().isPaused) return;
    // Held for a pause: the rest of the replay moves on by the time held.
    const double heldFrom = now_.secondsSince1970;
    Waiter waiter{0, true, &control};
    waiters_.push_back(&waiter);
    changed_.wait(lock, [&] { return ready(waiter); });
    std::erase(waiters_, &waiter);
    held += now_.secondsSince1970 - heldFrom;
  }
}

MirrorPlan MirrorReplayJobs::compare(const Destination& a, const Destination& b, bool,
                                     RunControl& control,
                                     const std::function<void(const MirrorProgress&)>& progress) {
  if (!compare_) throw std::runtime_error("The replay holds no comparison.");
  double held = 0;
  {
    std::lock_guard lock(mutex_);
    // Line times count from the job's start, so the time given to the constructor is replaced
    // here. mirror() resets the same start_, so the two jobs must not overlap.
    start_ = now_;
  }
  for (const MirrorReplayLine& line : *compare_) {
    reach(line.at, held, control);
    // Raised after reach(), so a recorded error strikes at its own time, and a stop before then
    // wins.
    if (line.error) std::rethrow_exception(line.error);
    if (const auto* p = std::get_if<MirrorProgress>(&line.value); p && progress) progress(*p);
    if (const auto* plan = std::get_if<MirrorPlan>(&line.value)) {
      // The drives are the ones compared, whatever the file names.
      MirrorPlan out = *plan;
      out.a = a;
      out.b = b;
      return out;
    }
  }
  throw std::runtime_error("The replay ends without a plan.");
}

MirrorSummary MirrorReplayJobs::mirror(const MirrorPlan&, const std::string&, std::int64_t,
                                       RunControl& control,
                                       const std::function<void(const EngineEvent&)>& events) {
  if (!mirror_) throw std::runtime_error("The replay holds no mirror.");
  double held = 0;
  {
    std::lock_guard lock(mutex_);
    start_ = now_;
  }
  for (const MirrorReplayLine& line : *mirror_) {
    reach(line.at, held, control);
    if (line.error) std::rethrow_exception(line.error);
    if (const auto* event = std::get_if<EngineEvent>(&line.value); event && events) events(*event);
    if (const auto* summary = std::get_if<MirrorSummary>(&line.value)) return *summary;
  }
  throw std::runtime_error("The replay ends without a summary.");
}

int MirrorReplayJobs::quietJobs() const {
  std::lock_guard lock(mutex_);
  // A waiter whose time has come stays listed until its thread wakes, so it is left out: with now_
  // at 105 and waiters due at 105 and 110, the count is 1.
  return static_cast<int>(std::count_if(waiters_.begin(), waiters_.end(),
                                        [this](const Waiter* w) { return !ready(*w); }));
}

std::optional<Date> MirrorReplayJobs::nextDue() const {
  std::lock_guard lock(mutex_);
  std::optional<Date> best;
  // Holding waiters have no time to offer, so with nothing but holds the result is empty.
  for (const Waiter* w : waiters_)
    if (!w->hold && !ready(*w) && (!best || w->due < best->secondsSince1970)) best = Date{w->due};
  return best;
}

void MirrorReplayJobs::advanced(Date now) {
  // Changing now_ under the lock keeps a worker from missing the wake-up between its check and its
  // sleep.
  std::lock_guard lock(mutex_);
  now_ = now;
  changed_.notify_all();
}

void MirrorReplayJobs::poke() {
  // The control's flags are not guarded by mutex_, so set them before calling; taking the lock
  // makes sure a worker that has just checked them is already asleep and hears the notify.
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

}  // namespace vessik::app::tool
