#pragma once
// What the app's model set-up knows without a window: the readiness state, the local server's
// "api/tags" and "api/pull" exchanges, one download attempt and its retry delays.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/loopback_http.hpp"
#include "engine/core/json.hpp"

namespace vessik::agent::brain_setup {

/// Readiness of the assistant's model, or of its download.
struct State {
  enum class Kind {
    ollamaMissing,  // installed
    downloading,    // completed, total
    retrying,       // completed, total
    checking,
    appleReady,
    needsDownload,
    ollamaReady,
  };

  Kind kind = Kind::checking;
  std::int64_t completed = 0;  // downloading, retrying
  std::int64_t total = 0;      // downloading, retrying
  bool installed = false;      // ollamaMissing

  static State missing(bool installed) { return {Kind::ollamaMissing, 0, 0, installed}; }
  static State downloading(std::int64_t c, std::int64_t t) { return {Kind::downloading, c, t}; }
  static State retrying(std::int64_t c, std::int64_t t) { return {Kind::retrying, c, t}; }
  static State of(Kind kind) { return {kind}; }

  /// A download runs or waits for its next attempt.
  bool downloadOwns() const { return kind == Kind::downloading || kind == Kind::retrying; }

  /// The same case with equal payloads.
  friend bool operator==(const State& a, const State& b);
};

/// The case's name ("ollamaMissing", "checking" ...).
std::string_view kindName(State::Kind kind);
/// The enum form: "checking", {"downloading":{"completed":50,"total":400}},
/// {"ollamaMissing":{"installed":false}}.
json::Value toJson(const State& state);
/// Reads the enum form back; none for anything else (an unknown case, a missing or mistyped
/// payload value).
std::optional<State> stateFromJson(const json::Value& value);

/// The brain a state stands for when the user's choice is settled; none leaves it as it was.
enum class SettledBrain { apple, ollama };
std::optional<SettledBrain> settledBrain(const State& state);

/// The local server's default address and the model a download fetches.
inline constexpr const char* defaultServer = "http://127.0.0.1:11434";
inline constexpr const char* fetchedModel = "llama3.2:3b";

/// The names of a decoded "api/tags" reply, each once, in ascending order; none when the body
/// is not an object with "models", an array of objects each with a text "name".
std::optional<std::vector<std::string>> decodeTags(std::string_view body);

/// One line of the streamed "api/pull" reply; every key optional.
struct PullLine {
  std::optional<std::string> status;
  std::optional<std::string> digest;
  std::optional<std::int64_t> total;
  std::optional<std::int64_t> completed;
  std::optional<std::string> error;
};

/// None when the line is not a JSON object, or a key has the wrong type (sizes must be whole
/// numbers that fit 64 signed bits).
std::optional<PullLine> decodePullLine(std::string_view line);

/// A failed download attempt.
struct PullError : std::runtime_error {
  explicit PullError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

/// Per-layer progress of one attempt, summed (saturating) over its layers.
class PullProgress {
 public:
  void set(const std::string& digest, std::int64_t completed, std::int64_t total);
  std::int64_t completed() const;
  std::int64_t total() const;

 private:
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> layers_;
};

/// The wait before attempt failures + 1, after that many failed in a row: 2, 4, 8, 16, then 30 s.
double retryDelay(int failures);

/// Bytes in gigabytes (10^9) with one fraction digit in the current locale ("1.2").
std::string gigabyteFigure(std::int64_t bytes);

/// The installed models' names (see decodeTags), asking server's "api/tags" with a time-out of
/// timeoutSeconds for the whole exchange; none for any failure. The status is not read.
std::optional<std::vector<std::string>> installedModels(const HttpUrl& server,
                                                        std::stop_token stop = {},
                                                        double timeoutSeconds = 2);

/// One attempt at fetching fetchedModel: POST "api/pull" and read its progress lines, calling
/// progress with the sums after each line that names a layer and its size. Returns on "success";
/// throws PullError (refused, an "error" line, cut short) or HttpError (transport, silence for
/// idleSeconds, a stop).
void pullModel(const HttpUrl& server,
               const std::function<void(std::int64_t, std::int64_t)>& progress,
               std::stop_token stop = {}, double idleSeconds = 60);

/// The request pullModel sends.
HttpRequest pullRequest(const HttpUrl& server, double idleSeconds = 60);

}  // namespace vessik::agent::brain_setup
