#pragma once
// Recording fakes of every service the run model takes, for the run model's tests. Calls that
// may come from worker threads are recorded under a lock; answers are set by the test.

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/run/run_model.hpp"
#include "app_test.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/backup/sources/volume_inspector.hpp"

namespace vessik::app::test {

/// Engine jobs fed by hand: every job is kept with its producer; the test pushes its events.
class FakeJobs : public EngineJobs {
 public:
  struct Job {
    enum class Kind { plan, run, fill };
    Kind kind = Kind::plan;
    RunRequest request;    // plan and run
    Destination from, to;  // fill
    std::string jobId;     // fill
    std::shared_ptr<RunControl> control;
    EngineEventStream::Producer producer;
    std::shared_ptr<PumpWaker> wake;

    void push(EngineEvent event) const {
      producer.push(std::move(event));
      wake->wake();
    }
    void finish(std::exception_ptr error = nullptr) const {
      producer.finish(error);
      wake->wake();
    }
    /// Runs the event loop until the model has handled everything pushed so far: the pump reads
    /// in short slices, and a busy machine leaves the rest to a later one.
    [[nodiscard]] bool handled() const {
      return waitUntil([this] { return !wake->queued(); });
    }
  };
  using Plan = Job;

  EngineEventStream plan(const RunRequest& request, std::shared_ptr<PumpWaker> wake) override {
    auto [stream, producer] = EngineEventStream::make();
    Job job{Job::Kind::plan, request, {}, {}, {}, nullptr, std::move(producer), std::move(wake)};
    plans.push_back(job);
    return std::move(stream);
  }
  EngineEventStream run(const RunRequest& request, std::shared_ptr<RunControl> control,
                        std::shared_ptr<PumpWaker> wake) override {
    auto [stream, producer] = EngineEventStream::make();
    runs.push_back({Job::Kind::run,
                    request,
                    {},
                    {},
                    {},
                    std::move(control),
                    std::move(producer),
                    std::move(wake)});
    return std::move(stream);
  }
  EngineEventStream fill(const Destination& from, const Destination& to, const CameraProfile&,
                         const std::string& jobId, std::int64_t,
                         std::shared_ptr<RunControl> control,
                         std::shared_ptr<PumpWaker> wake) override {
    auto [stream, producer] = EngineEventStream::make();
    fills.push_back({Job::Kind::fill, RunRequest{}, from, to, jobId, std::move(control),
                     std::move(producer), std::move(wake)});
    return std::move(stream);
  }
  std::optional<ArchiveScan> scanArchive(const Destination& destination) override {
    std::lock_guard lock(mutex);
    scanned.push_back(destination);
    return archive;
  }
  std::optional<ParityReport> parity(const Destination& a, const Destination& b) override {
    std::lock_guard lock(mutex);
    compared.push_back({a, b});
    return parityReport;
  }

  /// Comparisons and mirrors run the scripts the test sets, on the caller's thread; without a
  /// script a comparison returns comparePlan (a and b set from the call) and a mirror
  /// mirrorSummary.
  MirrorPlan compare(const Destination& a, const Destination& b, bool thorough, RunControl& control,
                     const std::function<void(const MirrorProgress&)>& progress) override {
    {
      std::lock_guard lock(mutex);
      comparisons.push_back({a, b, thorough});
    }
    if (compareScript) return compareScript(a, b, control, progress);
    MirrorPlan plan = comparePlan;
    plan.a = a;
    plan.b = b;
    return plan;
  }
  MirrorSummary mirror(const MirrorPlan& plan, const std::string& jobId, std::int64_t chunkSize,
                       RunControl& control,
                       const std::function<void(const EngineEvent&)>& events) override {
    {
      std::lock_guard lock(mutex);
      mirrors.push_back({plan, jobId, chunkSize});
    }
    if (mirrorScript) return mirrorScript(plan, control, events);
    return mirrorSummary;
  }

  struct Comparison {
    Destination a, b;
    bool thorough = false;
  };
  struct Mirror {
    MirrorPlan plan;
    std::string jobId;
    std::int64_t chunkSize = 0;
  };
  std::function<MirrorPlan(const Destination&, const Destination&, RunControl&,
                           const std::function<void(const MirrorProgress&)>&)>
      compareScript;
  std::function<MirrorSummary(const MirrorPlan&, RunControl&,
                              const std::function<void(const EngineEvent&)>&)>
      mirrorScript;
  MirrorPlan comparePlan;
  MirrorSummary mirrorSummary;
  std::vector<Comparison> comparisons;
  std::vector<Mirror> mirrors;

  std::vector<Job> plans, runs, fills;
  std::mutex mutex;
  std::vector<Destination> scanned;
  std::vector<std::pair<Destination, Destination>> compared;
  std::optional<ArchiveScan> archive;
  std::optional<ParityReport> parityReport;
};

/// Answers from maps keyed by path; a path not in a map is mounted, internal, with no answers.
class FakeInspector : public VolumeInspector {
 public:
  bool isMounted(const std::filesystem::path& folder) const override {
    return !unmounted.count(folder.string());
  }
  std::optional<std::string> deviceID(const std::filesystem::path& path) const override {
    auto it = devices.find(path.string());
    return it == devices.end() ? std::nullopt : std::optional{it->second};
  }
  std::optional<std::int64_t> freeBytes(const std::filesystem::path& path) const override {
    auto it = free.find(path.string());
    return it == free.end() ? std::nullopt : std::optional{it->second};
  }
  bool isInternal(const std::filesystem::path& path) const override {
    return !external.count(path.string());
  }
  std::optional<std::int64_t> totalBytes(const std::filesystem::path& path) const override {
    auto it = total.find(path.string());
    return it == total.end() ? std::nullopt : std::optional{it->second};
  }
  std::set<std::string> unmounted, external;
  std::map<std::string, std::string> devices;
  std::map<std::string, std::int64_t> free, total;
};

class FakeDesktop : public Desktop {
 public:
  /// Kept whole, and as a title and body with the rest.
  void post(const Notification& note) override {
    {
      std::lock_guard lock(mutex);
      posts.push_back(note);
    }
    notify(note.title, note.body);
  }
  void notify(const std::string& title, const std::string& body) override {
    std::lock_guard lock(mutex);
    notes.push_back({title, body});
  }
  void reveal(const std::vector<std::filesystem::path>& items) override {
    std::lock_guard lock(mutex);
    revealed.push_back(items);
  }
  void open(const std::filesystem::path& item) override {
    std::lock_guard lock(mutex);
    opened.push_back(item);
  }
  std::optional<std::string> eject(const std::filesystem::path& root) override {
    std::lock_guard lock(mutex);
    ejected.push_back(root);
    return ejectError;
  }
  bool appActive() const override { return active; }
  std::optional<std::filesystem::path> chooseFolder(const std::string& prompt) override {
    prompts.push_back(prompt);
    return chosenFolder;
  }

  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> notes;
  std::vector<Notification> posts;
  std::vector<std::vector<std::filesystem::path>> revealed;
  std::vector<std::filesystem::path> opened, ejected;
  std::optional<std::string> ejectError;
  bool active = false;
  std::vector<std::string> prompts;
  std::optional<std::filesystem::path> chosenFolder;
};

class FakeAssistant : public Assistant {
 public:
  agent::VessikAgent agent() const override { return agent::VessikAgent(brain); }
  std::optional<std::string> brainName() const override {
    return brain ? std::optional<std::string>("Ollama") : std::nullopt;
  }
  void warmUp() override { ++warmUps; }

  std::shared_ptr<agent::AgentBrain> brain;  // rules only when null
  int warmUps = 0;
};

class FakeNotesDescriber : public NotesDescriber {
 public:
  LibraryNotes::Outcome describe(const Request& request) const override {
    std::lock_guard lock(mutex);
    requests.push_back(request);
    if (request.progress) request.progress({0, static_cast<int>(request.paths.size()), ""});
    return outcome;
  }
  mutable std::mutex mutex;
  mutable std::vector<Request> requests;
  LibraryNotes::Outcome outcome;
};

class FakeReviewChecks : public ReviewChecks {
 public:
  std::vector<ReviewFlag> check(const std::vector<std::filesystem::path>& files,
                                const RunControl*) const override {
    std::lock_guard lock(mutex);
    checked.push_back(files);
    return flags;
  }
  std::vector<ReviewFlag> emptyFiles(const std::filesystem::path& card) const override {
    std::lock_guard lock(mutex);
    cards.push_back(card);
    return empty;
  }
  mutable std::mutex mutex;
  mutable std::vector<std::vector<std::filesystem::path>> checked;
  mutable std::vector<std::filesystem::path> cards;
  std::vector<ReviewFlag> flags, empty;
};

class FakeBell : public Bell {
 public:
  void ring(bool stamp, int strikes) override { rings.push_back({stamp, strikes}); }
  std::vector<std::pair<bool, int>> rings;
};

class FakeSharing : public Sharing {
 public:
  std::optional<std::filesystem::path> writeTicket(const TicketShareData& data,
                                                   TicketFormat format) override {
    tickets.push_back({data, format});
    if (!writes) return std::nullopt;
    return std::filesystem::path(format == TicketFormat::story ? "/tmp/story.png"
                                                               : "/tmp/square.png");
  }
  /// A video started and not yet finished; dropping it counts as stopped.
  struct Video : ShareVideoJob {
    Video(FakeSharing& owner, VideoDone done) : owner(owner), done(std::move(done)) {}
    ~Video() override {
      if (done) ++owner.videosStopped;
      std::erase(owner.running, this);
    }
    FakeSharing& owner;
    VideoDone done;
  };
  std::unique_ptr<ShareVideoJob> startVideo(const TicketShareData& data, VideoDone done) override {
    videos.push_back(data);
    auto video = std::make_unique<Video>(*this, std::move(done));
    running.push_back(video.get());
    return video;
  }
  /// Ends the oldest video still running with path, as its job's thread would; false when none
  /// runs.
  bool finishVideo(std::optional<std::filesystem::path> path = "/tmp/run.mp4") {
    if (running.empty()) return false;
    Video* video = running.front();
    running.erase(running.begin());
    auto done = std::exchange(video->done, nullptr);
    done(writes ? std::move(path) : std::nullopt);
    return true;
  }
  std::vector<std::pair<TicketShareData, TicketFormat>> tickets;
  std::vector<TicketShareData> videos;
  std::vector<Video*> running;
  int videosStopped = 0;
  bool writes = true;
};

/// Every fake at once, and the services that hand them to a model.
struct FakeServices {
  std::shared_ptr<FakeJobs> jobs = std::make_shared<FakeJobs>();
  std::shared_ptr<FakeInspector> inspector = std::make_shared<FakeInspector>();
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
  std::shared_ptr<FakeAssistant> assistant = std::make_shared<FakeAssistant>();
  std::shared_ptr<FakeNotesDescriber> notes = std::make_shared<FakeNotesDescriber>();
  std::shared_ptr<FakeReviewChecks> review = std::make_shared<FakeReviewChecks>();
  std::shared_ptr<FakeBell> bell = std::make_shared<FakeBell>();
  std::shared_ptr<FakeSharing> sharing = std::make_shared<FakeSharing>();
  ManualClock clock;

  /// The fakes, with these stores (any may be null).
  RunModel::Services services(RunStore* store = nullptr, SetupStore* setup = nullptr,
                              CardShelf* shelf = nullptr, VolumeWatcher* volumes = nullptr,
                              DemoTrace* trace = nullptr) {
    RunModel::Services s;
    s.store = store;
    s.setup = setup;
    s.shelf = shelf;
    s.volumes = volumes;
    s.trace = trace;
    s.jobs = jobs;
    s.clock = &clock;
    s.inspector = inspector;
    s.desktop = desktop;
    s.assistant = assistant;
    s.notes = notes;
    s.review = review;
    s.bell = bell;
    s.sharing = sharing;
    return s;
  }
};

// A GoPro HERO9 card, for tests whose run needs a known camera.
inline CardCamera goproHero9(const MountedVolume&) {
  CardCamera camera;
  camera.preset = CameraPreset::gopro();
  camera.model = "HERO9";
  camera.looksLikeCamera = true;
  return camera;
}

// The summary of a fill that caught copy 2 up from copy 1: it read `media` files (the drive's
// earlier cards among them), copied `copied` and checked both copies.
inline RunSummary caughtUpFill(int media, int copied) {
  RunSummary filled;
  filled.jobId = "fill-1";
  filled.requiredCopies = 2;
  filled.media = media;
  filled.copied = copied;
  filled.alreadyPresent = media - copied;
  filled.verifiedCopies = {1, 2};
  filled.verdict = RunVerdict::clearCard(2);
  return filled;
}

}  // namespace vessik::app::test
