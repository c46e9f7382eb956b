// Library notes for the run's copies: the job handed to the shared queue.
#include <span>

#include "Vessik/run/notes_worker.hpp"
#include "Vessik/run/run_model.hpp"

namespace vessik::app {

NotesState RunModel::notesState() const {
  return state_.notesJob ? state_.notesJob->state() : NotesState::idle();
}

void RunModel::startLibraryNotes() {
  if (state_.stage != Stage::done || !state_.summary) return;
  const NotesState::Kind now = notesState().kind;
  if (now == NotesState::Kind::queued || now == NotesState::Kind::working) return;

  std::vector<NotesCopy> copies = notesCopies(*state_.summary);
  if (copies.empty() || copies.front().paths.empty()) {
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
  setNotesJob(job);
  notesWorker().enqueue(std::move(job));
}

std::vector<NotesCopy> RunModel::notesCopies(const RunSummary& summary) const {
  std::vector<NotesCopy> copies;
  for (const Destination& copy : destinations()) {
    if (std::find(summary.verifiedCopies.begin(), summary.verifiedCopies.end(), copy.copy) ==
        summary.verifiedCopies.end())
      continue;
    NotesCopy notes{copy.label, copy.url, {}};
    const auto filesOf = [&copy](const std::map<int, std::vector<std::string>>& files) {
      const auto found = files.find(copy.copy);
      return found == files.end() ? std::span<const std::string>() : std::span(found->second);
    };
    const auto fresh = filesOf(state_.newFiles), kept = filesOf(state_.keptFiles);
    notes.paths.reserve(fresh.size() + kept.size());
    for (const auto files : {fresh, kept})
      for (const std::string& path : files)
        notes.paths.emplace_back(path.starts_with('/') ? std::string_view(path).substr(1) : path);
    copies.push_back(std::move(notes));
  }
  return copies;
}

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
