// vessik-app-tool notes --job LABEL=DIR[,LABEL=DIR]... [--describe-seconds S] [--active]: one
// library-notes job per --job (its copies, every photo and clip of each folder), run by the real
// queue with the rules' words. Prints the queue's status line and each job's state whenever they
// change, and any notification; ends when the queue is empty.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Vessik/run/notes_worker.hpp"
#include "Vessik/runwords/notes_state_json.hpp"
#include "engine/core/json.hpp"
#include "engine/notes/library_notes_run.hpp"
#include "timed_describer.hpp"

namespace vessik::app {

namespace {

// Flushed at each line so a program reading through a pipe sees it when it happens, not when the
// buffer fills.
void notesPrint(const json::Value& value) {
  std::printf("%s\n", json::writeLine(value).c_str());
  std::fflush(stdout);
}

/// Prints notifications; in front only when told.
class NotesDesktop : public Desktop {
 public:
  explicit NotesDesktop(bool active) : active_(active) {}
  void notify(const std::string& title, const std::string& body) override {
    json::Value out = json::Value::object();
    out["notification"] = json::Value::object();
    out["notification"]["title"] = title;
    out["notification"]["body"] = body;
    notesPrint(out);
  }
  void reveal(const std::vector<std::filesystem::path>&) override {}
  void open(const std::filesystem::path&) override {}
  std::optional<std::string> eject(const std::filesystem::path&) override { return std::nullopt; }
  bool appActive() const override { return active_; }

 private:
  bool active_;
};

int notesUsage() {
  std::fprintf(stderr,
               "usage: vessik-app-tool notes --job LABEL=DIR[,LABEL=DIR]... [--job ...]\n"
               "                             [--describe-seconds S] [--active]\n");
  return 2;
}

// Splits at commas, then at the first '=', so a folder may hold '=' but not a comma. One bad part
// refuses the whole job. The loop runs while start <= size so that a trailing comma is caught: for
// "A=/x," start becomes 5, the size, and the empty last part returns nullopt.
std::optional<std::vector<NotesCopy>> parseJob(const std::string& text) {
  std::vector<NotesCopy> copies;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto eq = part.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == part.size()) return std::nullopt;
    NotesCopy copy;
    copy.label = part.substr(0, eq);
    copy.root = std::filesystem::absolute(part.substr(eq + 1));
    // The folder is listed here, while arguments are still being read, so files added later are
    // not in paths.
    copy.paths = LibraryNotes::mediaFiles(copy.root);
    copies.push_back(std::move(copy));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return copies;
}

}  // namespace

// Reads the arguments in full before building the worker. Returns 2 for bad ones and 0 otherwise,
// even when a job fails: that shows in its state line, not in the exit code.
int runNotesCommand(const std::vector<std::string>& args, QCoreApplication& app) {
  std::vector<std::vector<NotesCopy>> jobs;
  std::optional<double> seconds;
  bool active = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--job" && i + 1 < args.size()) {
      auto copies = parseJob(args[++i]);
      if (!copies) return notesUsage();
      jobs.push_back(std::move(*copies));
    } else if (args[i] == "--describe-seconds" && i + 1 < args.size()) {
      char* end = nullptr;
      const std::string& text = args[++i];
      seconds = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0' || *seconds < 0) return notesUsage();
    } else if (args[i] == "--active") {
      active = true;
    } else {
      return notesUsage();
    }
  }
  if (jobs.empty()) return notesUsage();

  NotesWorker::Services services;
  // Tests whether the option was given, not its size, so a value of 0 still picks the timed
  // describer.
  services.describer = seconds ? timedDescriber(*seconds) : NotesDescriber::ofThisComputer();
  services.desktop = std::make_shared<NotesDesktop>(active);
  NotesWorker worker(std::move(services));

  std::optional<std::string> shown;
  // shown starts empty and the status may be empty too, so this flag lets the first status out
  // even when it is null.
  bool first = true;
  auto printStatus = [&] {
    const auto line = worker.statusLine();
    if (!first && line == shown) return;
    first = false;
    shown = line;
    json::Value out = json::Value::object();
    out["status"] = line ? json::Value(*line) : json::Value();
    notesPrint(out);
  };
  std::vector<std::shared_ptr<NotesJob>> made;
  for (auto& copies : jobs) {
    auto job = std::make_shared<NotesJob>(std::move(copies), std::map<std::string, std::string>{},
                                          agent::VessikAgent(), std::nullopt);
    // Captures the plain pointer: a shared_ptr held by the job's own connection would keep the job
    // alive. The label of the first copy names the job in the output.
    QObject::connect(job.get(), &NotesJob::stateChanged, &app, [job = job.get(), &printStatus] {
      json::Value out = json::Value::object();
      out["job"] = job->copies.empty() ? std::string() : job->copies.front().label;
      out["state"] = notesStateJson(job->state());
      notesPrint(out);
      printStatus();
    });
    made.push_back(job);
  }
  QObject::connect(&worker, &NotesWorker::jobsChanged, &app, [&] {
    printStatus();
    if (worker.jobs().empty()) QCoreApplication::quit();
  });
  // Queued after the connections above are made, so the earliest changes are printed too.
  for (const auto& job : made) worker.enqueue(job);
  // Jobs may already be gone by now, and a quit() sent before exec() has no effect, so entering
  // the loop then would wait for good.
  if (!worker.jobs().empty()) app.exec();
  return 0;
}

}  // namespace vessik::app
