// The verdict and what follows it.
#include <set>

#include "Vessik/devices/drive_use.hpp"
#include "Vessik/devices/volume_watcher.hpp"
#include "Vessik/foundation/card_shelf.hpp"
#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/foundation/run_store.hpp"
#include "Vessik/foundation/setup_store.hpp"
#include "Vessik/foundation/sleep_assertion.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/run/ticket_share_data.hpp"
#include "Vessik/run/verdict_line.hpp"
#include "Vessik/runwords/desk_lines.hpp"
#include "Vessik/runwords/run_facts.hpp"
#include "Vessik/runwords/run_nouns.hpp"
#include "engine/devices/phone_source.hpp"

namespace vessik::app {

namespace {

bool isClear(const RunVerdict& verdict) {
  return std::holds_alternative<RunVerdict::ClearCard>(verdict.value);
}

bool isPartial(const RunVerdict& verdict) {
  return std::holds_alternative<RunVerdict::Partial>(verdict.value);
}

// A copy that waited for its drive whose drive is mounted now: it came back during the carry.
bool waitingDriveBack(const RunState& state, const VolumeWatcher* volumes,
                      const VolumeInspector* inspector) {
  if (!state.summary) return false;
  for (int copy : state.summary->waitingCopies) {
    if (copy < 1 || copy > static_cast<int>(state.targets.size())) continue;
    const CopyTarget& place = state.targets[static_cast<std::size_t>(copy - 1)];
    if (place.volumeUUID ? volumes && volumes->volume(*place.volumeUUID)
                         : inspector && inspector->isMounted(place.url))
      return true;
  }
  return false;
}

}  // namespace

void RunModel::finishRun(const RunSummary& summary, bool wasCatchUp, double delay) {
  later(delay, [this, summary, wasCatchUp] { finishRunNow(summary, wasCatchUp); });
}

void RunModel::finishRunNow(const RunSummary& ended, bool wasCatchUp) {
  const std::optional<RunSummary> before = state_.summary;
  const RunSummary summary = wasCatchUp && before ? caughtUpSummary(ended) : ended;
  const bool verdictChanged = wasCatchUp && before && before->verdict != summary.verdict;
  set(Field::summary, &RunState::summary, std::optional<RunSummary>{summary});
  set(Field::catchingUp, &RunState::catchingUp, std::optional<int>{});
  setStage(Stage::done);
  // A card pulled during the copy left no change to hear of after the run: it is out now.
  followCardAfterRun();
  if (services_.trace)
    services_.trace->finish(
        "carry", DemoWorker::code,
        "Engine stamped the verdict: " + verdictLine(summary.verdict) + ". No model decides this.");
  sleep().release();
  driveUse().setCarrying({});
  const bool clear = isClear(summary.verdict);
  if (state_.card && services_.shelf && (!wasCatchUp || clear))
    services_.shelf->record(state_.card->url, summary, destinations());
  if (verdictChanged) recordCaughtUp(summary);

  if (!wasCatchUp) {
    if (state_.phoneName) {
      std::optional<DoneNote> done;
      if (clear || isPartial(summary.verdict))
        done = DoneNote{summary.verdict, clock_.now(),
                        static_cast<int>(summary.verifiedCopies.size())};
      set(Field::phoneDone, &RunState::phoneDone, std::move(done));
    }
    reviewNewFiles();
    if (services_.setup && services_.setup->setup().libraryNotes) startLibraryNotes();
    recordRun(summary);
    if (clear && services_.store && !services_.store->history().vessikShareOffered) {
      set(Field::shareVessikOffered, &RunState::shareVessikOffered, true);
      RunHistory history = services_.store->history();
      history.vessikShareOffered = true;
      services_.store->setHistory(history);
    }
    set(Field::autopilotOffered, &RunState::autopilotOffered, shouldOfferAutopilot(summary));
    if (!state_.autopilotOffered && shouldSuggestSecondCopy(summary)) {
      set(Field::secondCopySuggested, &RunState::secondCopySuggested, true);
      RunHistory history = services_.store->history();
      history.secondCopyNudgeAt = static_cast<int>(history.runs.size());
      services_.store->setHistory(history);
    }
  }

  const int strikes = !clear ? 0 : summary.copied > 0 ? 2 : 1;
  if (services_.bell) services_.bell->ring(true, strikes);
  if (strikes > 0) bellAfterStamp(strikes);

  // A catch-up that changed the verdict changes the ticket too.
  if (!wasCatchUp || verdictChanged) {
    if (std::optional<TicketShareData> data = ticketShareData(); data && services_.sharing) {
      prepareShareVideo(*data);
      writeTickets(*data);
    }
  }
  notifyRunEnd(summary);
  askAdvice(AgentTask::handBack);
  askAdvice(AgentTask::escalate);
  // A waiting copy whose drive came back during the carry heard of no change after the run: it is
  // caught up now, as if the drive had come a moment later.
  if (!wasCatchUp && waitingDriveBack(state_, services_.volumes, services_.inspector.get()))
    resumeWaitingCopy(0);
  if (!state_.catchingUp) recheckParity();
}

RunSummary RunModel::caughtUpSummary(const RunSummary& fill) {
  if (!state_.catchingUp || !state_.summary) return state_.summary.value_or(fill);
  const int to = *state_.catchingUp;
  RunSummary summary = caughtUp(*state_.summary, fill, catchUpFrom_, to);
  const bool verified = std::find(summary.verifiedCopies.begin(), summary.verifiedCopies.end(),
                                  to) != summary.verifiedCopies.end();
  // The fill counted the files it went through; the copy now holds the card's as its source does.
  auto checked = state_.checked;
  const auto source = checked.find(catchUpFrom_);
  checked[to] = !verified                 ? checkedBeforeCatchUp_
                : source != checked.end() ? source->second
                                          : summary.media;
  set(Field::checked, &RunState::checked, std::move(checked));
  return summary;
}

void RunModel::recordCaughtUp(const RunSummary& summary) {
  // The phone's tile shows the result the run has now, while the phone is still plugged in.
  const auto phone = std::dynamic_pointer_cast<PhoneSource>(state_.phone);
  const bool phoneHere = state_.phoneDone || (phone && !phone->unplugged());
  if (state_.phoneName && phoneHere && (isClear(summary.verdict) || isPartial(summary.verdict)))
    set(Field::phoneDone, &RunState::phoneDone,
        std::optional<DoneNote>{DoneNote{summary.verdict,
                                         state_.phoneDone ? state_.phoneDone->at : clock_.now(),
                                         static_cast<int>(summary.verifiedCopies.size())}});
  if (services_.store) recordVerdict(*services_.store, summary);
}

std::optional<TicketShareData> RunModel::ticketShareData() const {
  TicketFacts facts;
  facts.stage = state_.stage;
  facts.summary = state_.summary;
  facts.runs = services_.store ? static_cast<int>(services_.store->history().runs.size()) : 0;
  facts.camera = cameraProfile().name;
  facts.mediaNouns = mediaNouns(state_);
  if (services_.setup) facts.look = services_.setup->look();
  facts.phoneName = state_.phoneName;
  facts.now = clock_.now();
  return ticketShareDataOf(facts);
}

void RunModel::writeTickets(const TicketShareData& data) {
  set(Field::ticketImages, &RunState::ticketImages, std::vector<std::filesystem::path>{});
  // Painted and encoded off the GUI thread: two large pictures would hold the hand back still.
  // Only the run they were made for takes them.
  background_(
      [this, relay = relay_, sharing = services_.sharing, data, token = state_.shareRunToken] {
        std::vector<std::filesystem::path> images;
        for (TicketFormat format : {TicketFormat::story, TicketFormat::square})
          if (auto image = sharing->writeTicket(data, format)) images.push_back(*image);
        relay->post([this, token, images = std::move(images)]() mutable {
          if (state_.shareRunToken == token)
            set(Field::ticketImages, &RunState::ticketImages, std::move(images));
        });
      });
}

void RunModel::prepareShareVideo(const TicketShareData& data) {
  const int token = state_.shareRunToken + 1;
  set(Field::shareRunToken, &RunState::shareRunToken, token);
  // An older run's video is of no use any more: it stops and leaves no file.
  shareVideoJob_.reset();
  shareVideoWaitsFor_ = token;
  later(4.0, [this, token, data] {
    if (shareVideoWaitsFor_ == token) shareVideoWaitsFor_.reset();
    if (state_.shareRunToken != token || !services_.sharing) return;
    // The job is made and painted off the GUI thread; its end comes back through the relay,
    // which drops it once the model is gone.
    auto job = std::make_shared<ShareVideoJob*>(nullptr);
    shareVideoJob_ = services_.sharing->startVideo(
        data, [this, relay = relay_, token, job](std::optional<std::filesystem::path> video) {
          relay->post([this, token, job, video = std::move(video)]() mutable {
            if (shareVideoJob_.get() == *job) shareVideoJob_.reset();
            if (state_.shareRunToken == token)
              set(Field::shareRunVideo, &RunState::shareRunVideo, std::move(video));
          });
        });
    *job = shareVideoJob_.get();
  });
}

void RunModel::recordRun(const RunSummary& summary) {
  if (!services_.store) return;
  RunStore& store = *services_.store;
  if (state_.camera) {
    const std::string key = modelKeyOf(*state_.camera);
    if (std::optional<CameraRecord> record = store.camera(key)) {
      record->runs += 1;
      store.rememberCamera(*record);
    }
  }
  RunRecord record;
  record.jobId = summary.jobId;
  record.date = clock_.now();
  record.camera = cameraProfile().name;
  record.media = summary.media;
  record.copied = summary.copied;
  record.alreadyPresent = summary.alreadyPresent;
  record.bytes = summary.bytes;
  record.verdict = summary.verdict;
  for (const Destination& copy : destinations()) record.copies.push_back(copy.label);
  record.cameraID = cameraID();
  record.verifiedCopies = verifiedCount(summary);
  record.bytesCopied = summary.bytesCopied;
  // The card's result the desk shows lasts past a restart (a phone's ends when it leaves).
  if (state_.card)
    record.cardRun =
        CardRun{state_.card->url.string(), state_.card->uuid, keptSummary(summary), destinations()};
  RunHistory history = store.history();
  history.runs.push_back(std::move(record));
  store.setHistory(history);
}

bool RunModel::shouldOfferAutopilot(const RunSummary& summary) const {
  if (!isClear(summary.verdict) || state_.mode != RunMode::askFirst) return false;
  if (!state_.camera || !state_.card || !services_.store) return false;
  const std::optional<std::string> id = cameraID();
  if (!id) return false;
  const PlanMatch::Kind match = planMatch(*state_.card, *state_.camera).kind;
  if (match != PlanMatch::Kind::known && match != PlanMatch::Kind::byModel) return false;
  const auto& declines = services_.store->history().autopilotDeclines;
  if (auto it = declines.find(*id); it != declines.end() && it->second >= 2) return false;
  return services_.store->cleanStreak(*id) >= 3;
}

bool RunModel::shouldSuggestSecondCopy(const RunSummary& summary) const {
  if (!isClear(summary.verdict) || destinations().size() != 1 || !services_.store) return false;
  const RunHistory& history = services_.store->history();
  if (history.copies.size() > 1 || history.secondCopyNudgeOff || history.wantsSecondCopy)
    return false;
  const int runs = static_cast<int>(history.runs.size());
  if (runs < 2) return false;
  return !history.secondCopyNudgeAt || runs >= *history.secondCopyNudgeAt + 10;
}

void RunModel::notifyRunEnd(const RunSummary& summary) {
  if (!services_.desktop || services_.desktop->appActive()) return;
  std::string title;
  if (isClear(summary.verdict))
    title = state_.phoneName ? "Backed Up" : "Clear To Format";
  else if (isPartial(summary.verdict))
    title = "1 Of 2 Copies";
  else
    title = "Not Safe Yet";
  services_.desktop->post(
      Desktop::Notification{summary.jobId, title, deskTitle(), isClear(summary.verdict)});
}

void RunModel::bellAfterStamp(int strikes) {
  later(0.35, [this, strikes] { dingBell(strikes); });
}

void RunModel::dingBell(int strikes) {
  set(Field::bellTrigger, &RunState::bellTrigger, state_.bellTrigger + 1);
  if (strikes > 1)
    later(0.18,
          [this] { set(Field::bellTrigger, &RunState::bellTrigger, state_.bellTrigger + 1); });
  set(Field::dinging, &RunState::dinging, true);
  later(1.6, [this] { set(Field::dinging, &RunState::dinging, false); });
}

void RunModel::compareCopiesAfterRun(const Destination& a, const Destination& b) {
  std::shared_ptr<EngineJobs> jobs = services_.jobs;
  if (!jobs) return;
  // A copy whose drive is away is not compared, least of all with a drive at its folder.
  auto away = [this](const Destination& copy) {
    return !onItsVolume(copy.url, copy.volume, mountedVolumes());
  };
  if (away(a) || away(b)) {
    set(Field::parityFill, &RunState::parityFill, std::optional<ParityFill>{});
    return;
  }
  // The manifests are read on a thread of its own; the answer comes back through the model's
  // relay, so only while the model lives.
  runCounted(relay_, {}, [jobs, a, b, relay = relay_, away, this] {
    std::optional<ParityReport> report = jobs->parity(a, b);
    relay->post([this, a, b, report, away] {
      if (state_.stage != Stage::done || state_.catchingUp) return;
      std::optional<ParityFill> fill;
      // A drive may have gone while the manifests were read.
      const bool counted = report && !away(a) && !away(b);
      if (counted && report->missingOnB > 0)
        fill = ParityFill{a, b, report->missingOnB, report->bytesMissingOnB};
      else if (counted && report->missingOnA > 0)
        fill = ParityFill{b, a, report->missingOnA, report->bytesMissingOnA};
      // A mirror of the app writing to the lagging drive brings it up itself.
      if (fill && driveUse().mirrorWrites(fill->to.url)) fill.reset();
      set(Field::parityFill, &RunState::parityFill, std::move(fill));
      askAdvice(AgentTask::handBack);
    });
  });
}

}  // namespace vessik::app
