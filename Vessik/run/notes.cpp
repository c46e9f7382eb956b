// Library notes for the run's copies: the job handed to the shared queue.
#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

// Makes a notes job from a finished run and hands it to the worker's queue. The job carries the
// verified copies, the camera names and the chosen agent, so the worker needs nothing more from
// the run model. The model keeps the same job and reads its progress through notesState(), which
// is idle while there is no job.
NotesState RunModel::notesState() const {
  return state_.notesJob ? state_.notesJob->state() : NotesState::idle();
}

void RunModel::startLibraryNotes() {
  if (state_.stage != Stage::done || !state_.summary) return;
  const NotesState::Kind now = notesState().kind;
  if (now == NotesState::Kind::queued || now == NotesState::Kind::working) return;

  std::vector<NotesCopy> copies = notesCopies(*state_.summary);
  // Only the first copy is tested, since the worker takes its result from that one. The failed job
  // is set but never queued, so it serves only to show the message.
  if (copies.empty() || (copies.front().paths.empty() && copies.front().runFiles.empty())) {
    auto job =
        std::make_shared<NotesJob>(std::vector<NotesCopy>{}, std::map<std::string, std::string>{},
                                   agent::VessikAgent(), std::nullopt);
    job->setState(NotesState::failed("There's nothing here to describe."));
    setNotesJob(std::move(job));
    return;
  }
  const agent::VessikAgent agent = chosenAgent();
  auto names =
      state_.camera ? notesCameraNames(*state_.camera) : std::map<std::string, std::string>{};
  auto job =
      std::make_shared<NotesJob>(std::move(copies), std::move(names), agent, modelName(agent));
  // The job is set before it is queued, because enqueue() can change its state to working at once.
  setNotesJob(job);
  notesWorker().enqueue(std::move(job));
}

std::vector<NotesCopy> RunModel::notesCopies(const RunSummary& summary) const {
  std::vector<NotesCopy> copies;
  for (const Destination& copy : destinations()) {
    // Copies the summary doesn't list as verified get no notes.
    if (std::find(summary.verifiedCopies.begin(), summary.verifiedCopies.end(), copy.copy) ==
        summary.verifiedCopies.end())
      continue;
    NotesCopy notes{copy.label, copy.url, {}, {}};
    for (const auto* lists : {&state_.newFiles, &state_.keptFiles})
      if (const auto found = lists->find(copy.copy);
          found != lists->end() && !found->second.empty())
        notes.runFiles.push_back(found->second.shared());
    copies.push_back(std::move(notes));
  }
  return copies;
}

// Maps the detected name to the chosen one, and is empty when both are the same.
std::map<std::string, std::string> RunModel::notesCameraNames(const CardCamera& camera) const {
  const std::string detected = camera.displayName();
  const std::string named = cameraProfile().name;
  if (detected == named) return {};
  return {{detected, named}};
}

NotesWorker& RunModel::notesWorker() const {
  return services_.notesWorker ? *services_.notesWorker : NotesWorker::shared();
}

}  // namespace vessik::app
