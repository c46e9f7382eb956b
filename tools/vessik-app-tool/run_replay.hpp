#pragma once
// Engine jobs read from files for `vessik-app-tool run`: plans, runs and fills replayed as the
// engine's events on the tool's clock, an archive scan and a copy comparison answered as given.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Vessik/foundation/clock.hpp"
#include "Vessik/run/engine_jobs.hpp"
#include "engine/backup/camera/archive_scan.hpp"
#include "engine/backup/records/engine_event.hpp"
#include "engine/core/json.hpp"
#include "engine/mirror/parity_report.hpp"

namespace vessik::app::tool {

/// One line of a replay: its event or its end, and when it comes after the job started.
struct ReplayLine {
  double at = 0;
  std::optional<EngineEvent> event;
  std::exception_ptr error;  // set on a streamError line
};

/// The error a {"streamError":{"code","message",...}} line ends a stream with: the engine's error
/// of that code, or a plain error for the code "error" or none. Throws std::invalid_argument for
/// an unknown code.
std::exception_ptr replayStreamError(const json::Value& value);

/// The lines of a replay file: the JSON lines `vessik-engine plan`, `run` and `fill` print, each
/// optionally with "t" (seconds after the job started; 0 when absent). A {"streamError":{...}}
/// line ends the stream with that engine error (a plain error without a known code). Lines are
/// sorted by time, lines of one time kept in the file's order. Throws
/// std::runtime_error naming the file and line when the file cannot be read or a line is not an
/// event.
std::vector<ReplayLine> readReplay(const std::filesystem::path& file);

/// Reads a replay file line by line: blank lines skipped, each other line a JSON object with its
/// time "t" (taken out; 0 when absent) and either a "streamError" (handed on as error) or a value
/// for take. Lines come back in time order, lines of one time in the file's order. A line that
/// does not read throws with the file and line number.
template <class Line>
std::vector<Line> readTimedLines(const std::filesystem::path& file,
                                 const std::function<void(json::Value&, Line&)>& take) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<Line> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      json::Value value = json::parse(text);
      Line line;
      if (value.is_object() && value.contains("t")) {
        line.at = value["t"].get<double>();
        value.erase("t");
      }
      if (value.is_object() && value.contains("streamError"))
        line.error = replayStreamError(value["streamError"]);
      else
        take(value, line);
      lines.push_back(std::move(line));
    } catch (const std::exception& error) {
      throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " + error.what());
    }
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.at < b.at; });
  return lines;
}

/// What the replay files hold; a job without its file ends as the replay says.
struct Replays {
  std::vector<ReplayLine> plan;
  std::optional<std::vector<ReplayLine>> run, fill;
  std::optional<ArchiveScan> archive;
  std::optional<ParityReport> parity;
};

/// Every job a replay on clock, fed from the GUI thread. A run or fill replays its file from the
/// start each time one starts and follows its run control at each line as the engine does at a
/// checkpoint: paused, it tells so once and holds the rest (later lines move on by the time held);
/// stopped, it ends with the engine's stop. A run or fill with no file ends at once with "The
/// replay holds no run.".
class ReplayJobs : public EngineJobs {
 public:
  ReplayJobs(Clock& clock, Replays replays);
  ~ReplayJobs() override;

  EngineEventStream plan(const RunRequest&, std::shared_ptr<PumpWaker> wake) override;
  EngineEventStream run(const RunRequest&, std::shared_ptr<RunControl> control,
                        std::shared_ptr<PumpWaker> wake) override;
  EngineEventStream fill(const Destination&, const Destination&, const CameraProfile&,
                         const std::string&, std::int64_t, std::shared_ptr<RunControl> control,
                         std::shared_ptr<PumpWaker> wake) override;
  std::optional<ArchiveScan> scanArchive(const Destination&) override { return replays_.archive; }
  std::optional<ParityReport> parity(const Destination&, const Destination&) override {
    return replays_.parity;
  }

  /// Looks at every held or waiting job's control: a job whose pause was lifted goes on from now,
  /// a stopped one ends now. The tool calls it whenever the model has settled, before time moves.
  void followControls();

 private:
  class Feed;
  EngineEventStream start(const std::vector<ReplayLine>& lines, std::shared_ptr<RunControl> control,
                          std::shared_ptr<PumpWaker> wake);
  static EngineEventStream endedAtOnce(std::shared_ptr<PumpWaker> wake);

  Clock& clock_;
  Replays replays_;
  std::vector<std::shared_ptr<Feed>> feeds_;  // the jobs not yet ended
};

}  // namespace vessik::app::tool
