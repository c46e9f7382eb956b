#pragma once
// Fakes for the run model's after-run work beside the recording fakes of every service: a
// background queue run by hand, a brain whose words the test scripts, and a describer that makes
// a note for every file it is asked about.

#include <QCoreApplication>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "Vessik/run/background.hpp"
#include "Vessik/run/run_services.hpp"
#include "assistant/brain.hpp"
#include "engine/notes/library_notes_run.hpp"

namespace vessik::app::test {

/// Work waits here until the test runs it, on the test's own thread.
class ManualBackground {
 public:
  Background get() {
    return [this](std::function<void()> work) { queue_.push_back(std::move(work)); };
  }
  std::size_t waiting() const { return queue_.size(); }
  /// Runs the oldest work item, then delivers what it posted to the GUI thread.
  void runOne() {
    auto work = std::move(queue_.front());
    queue_.pop_front();
    work();
    QCoreApplication::processEvents();
  }
  /// Runs work until none is left (work may queue more).
  void runAll() {
    while (!queue_.empty()) runOne();
  }

 private:
  std::deque<std::function<void()>> queue_;
};

/// A model brain whose words the test scripts. Advice given when no script is set: a plan line
/// that passes the guard.
class ScriptedBrain : public agent::AgentBrain {
 public:
  std::function<agent::AgentOutput(const agent::AgentFacts&, agent::AgentTask)> onAdvise;
  std::function<std::string(const std::string&)> onAnswer;
  std::function<std::string()> onCameraName;
  std::function<std::string(const agent::ShootFacts&)> onShoot;
  std::atomic_int advised = 0;
  std::atomic_int answered = 0;
  std::atomic_int shootsWorded = 0;

  agent::AgentOutput advise(const agent::AgentFacts& facts, agent::AgentTask task,
                            std::stop_token) override {
    ++advised;
    if (onAdvise) return onAdvise(facts, task);
    agent::AgentOutput output;
    output.whyLine = "Ready when you are.";
    return output;
  }
  std::string answer(const std::string& question, const agent::AgentFacts&,
                     const std::vector<std::string>&, std::stop_token) override {
    ++answered;
    if (onAnswer) return onAnswer(question);
    throw agent::BrainError(agent::BrainError::Code::unavailable);
  }
  std::string cameraName(const std::optional<std::string>&, const std::string&, const std::string&,
                         std::stop_token) override {
    if (onCameraName) return onCameraName();
    throw agent::BrainError(agent::BrainError::Code::unavailable);
  }
  std::string shootWords(const agent::ShootFacts& facts, std::stop_token) override {
    ++shootsWorded;
    if (onShoot) return onShoot(facts);
    throw agent::BrainError(agent::BrainError::Code::unavailable);
  }
};

/// Notes every asked path as a photo taken at `taken` plus its index in minutes, reusing known
/// notes; records what it was asked.
class NotingDescriber : public NotesDescriber {
 public:
  Date taken{1'714'730'400.0};  // 2024-05-03T10:00:00Z
  mutable std::vector<Request> requests;
  std::function<void()> during;  // runs while describing (e.g. moves the clock)

  LibraryNotes::Outcome describe(const Request& request) const override {
    requests.push_back(request);
    LibraryNotes::Outcome outcome;
    int index = 0;
    for (const auto& path : request.paths) {
      auto known = std::find_if(request.known.begin(), request.known.end(),
                                [&](const FileNote& note) { return note.path == path; });
      if (known != request.known.end()) {
        outcome.notes.push_back(*known);
        ++outcome.reused;
        continue;
      }
      FileNote note(path, FileNote::Kind::photo, 1000, taken);
      note.taken = Date{taken.secondsSince1970 + 60.0 * index++};
      note.labels = {{"beach", 0.9}};
      outcome.notes.push_back(note);
      ++outcome.looked;
      if (request.progress)
        request.progress({outcome.looked, static_cast<int>(request.paths.size()), note.name});
    }
    if (during) during();
    std::sort(outcome.notes.begin(), outcome.notes.end(),
              [](const FileNote& a, const FileNote& b) { return a.path < b.path; });
    return outcome;
  }
};

}  // namespace vessik::app::test
