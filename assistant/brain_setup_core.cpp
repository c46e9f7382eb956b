/*
 * Holds the set-up state with its JSON form, and talks to the local model server. installedModels
 * asks which models are there and decodes the answer with decodeTags. pullModel runs one download
 * attempt: streamed bytes go through a LineSplitter to decodePullLine, layer sizes collect in a
 * PullProgress, and the sums go to the caller's callback. It doesn't retry by itself; retryDelay
 * gives the wait between attempts. Decoders return none for malformed input, while a failed
 * download is thrown.
 */
#include "assistant/brain_setup_core.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "assistant/loopback_stream.hpp"

namespace vessik::agent::brain_setup {

// Payload fields the kind doesn't use are ignored, so two checking states are equal even if their
// completed values differ.
bool operator==(const State& a, const State& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case State::Kind::ollamaMissing:
      return a.installed == b.installed;
    case State::Kind::downloading:
    case State::Kind::retrying:
      return a.completed == b.completed && a.total == b.total;
    default:
      return true;
  }
}

std::string_view kindName(State::Kind kind) {
  switch (kind) {
    case State::Kind::ollamaMissing:
      return "ollamaMissing";
    case State::Kind::downloading:
      return "downloading";
    case State::Kind::retrying:
      return "retrying";
    case State::Kind::checking:
      return "checking";
    case State::Kind::appleReady:
      return "appleReady";
    case State::Kind::needsDownload:
      return "needsDownload";
    case State::Kind::ollamaReady:
      return "ollamaReady";
  }
  return "checking";
}

// Kinds without a payload become a bare string; the others become an object whose single key is
// the kind's name. stateFromJson accepts just these two shapes.
json::Value toJson(const State& state) {
  const std::string name(kindName(state.kind));
  json::Value payload = json::Value::object();
  switch (state.kind) {
    case State::Kind::ollamaMissing:
      payload["installed"] = state.installed;
      break;
    case State::Kind::downloading:
    case State::Kind::retrying:
      payload["completed"] = state.completed;
      payload["total"] = state.total;
      break;
    default:
      return name;
  }
  json::Value out = json::Value::object();
  out[name] = std::move(payload);
  return out;
}

std::optional<State> stateFromJson(const json::Value& value) {
  const auto kindOf = [](const std::string& name) -> std::optional<State::Kind> {
    // The loop ends at ollamaReady, so that must stay the last enumerator: a kind added after it
    // would be written by toJson but not read back.
    for (int k = 0; k <= static_cast<int>(State::Kind::ollamaReady); ++k)
      if (kindName(static_cast<State::Kind>(k)) == name) return static_cast<State::Kind>(k);
    return std::nullopt;
  };
  if (value.is_string()) {
    const auto kind = kindOf(value.get<std::string>());
    // These three need their payload, so the bare name isn't enough.
    if (!kind || *kind == State::Kind::ollamaMissing || *kind == State::Kind::downloading ||
        *kind == State::Kind::retrying)
      return std::nullopt;
    return State::of(*kind);
  }
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  const std::string name = value.begin().key();
  const json::Value& payload = value.begin().value();
  const auto kind = kindOf(name);
  if (!kind || !payload.is_object()) return std::nullopt;
  if (*kind == State::Kind::ollamaMissing) {
    if (!payload.contains("installed") || !payload["installed"].is_boolean()) return std::nullopt;
    return State::missing(payload["installed"].get<bool>());
  }
  // Kinds without a payload are refused in object form: {"checking":{}} gives none.
  if (*kind != State::Kind::downloading && *kind != State::Kind::retrying) return std::nullopt;
  if (!payload.contains("completed") || !payload["completed"].is_number_integer() ||
      !payload.contains("total") || !payload["total"].is_number_integer())
    return std::nullopt;
  State state = State::of(*kind);
  state.completed = payload["completed"].get<std::int64_t>();
  state.total = payload["total"].get<std::int64_t>();
  return state;
}

std::optional<SettledBrain> settledBrain(const State& state) {
  switch (state.kind) {
    case State::Kind::appleReady:
      return SettledBrain::apple;
    case State::Kind::ollamaReady:
    // A download under way already counts as choosing ollama, before the model is ready.
    case State::Kind::downloading:
    case State::Kind::retrying:
      return SettledBrain::ollama;
    default:
      return std::nullopt;
  }
}

std::optional<std::vector<std::string>> decodeTags(std::string_view body) {
  try {
    const json::Value value = json::parse(body);
    json::Object reply(value);
    // The set sorts the names and drops repeats: "b", "a", "b" becomes "a", "b". One malformed
    // entry throws and turns the whole list into none.
    std::set<std::string> names;
    for (auto& name :
         reply.array<std::string>("models", [](const json::Value&model, const json::Path&path) {
           return json::Object(model, path).string("name");
         }))
      names.insert(std::move(name));
    return std::vector<std::string>(names.begin(), names.end());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<PullLine> decodePullLine(std::string_view line) {
  try {
    const json::Value value = json::parse(line);
    json::Object o(value);
    return PullLine{o.optString("status"), o.optString("digest"), o.optInt64("total"),
                    o.optInt64("completed"), o.optString("error")};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// Adds without signed overflow, which would be undefined. Overflow needs both operands to have the
// same sign, so the sign of b tells which limit to return: the maximum plus 1 stays the maximum.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  return sum;
}

}  // namespace

void PullProgress::set(const std::string& digest, std::int64_t completed, std::int64_t total) {
  // Replaces the layer's earlier figures, as a line carries its bytes so far and not an increment.
  // After a at 50 of 400, a at 120 of 400 and b at 0 of 100, the sums are 120 of 500. The total
  // grows with each new layer, so the fraction done can fall.
  layers_[digest] = {completed, total};
}

std::int64_t PullProgress::completed() const {
  std::int64_t sum = 0;
  for (const auto& [digest, layer] : layers_) sum = saturatingAdd(sum, layer.first);
  return sum;
}

std::int64_t PullProgress::total() const {
  std::int64_t sum = 0;
  for (const auto& [digest, layer] : layers_) sum = saturatingAdd(sum, layer.second);
  return sum;
}

double retryDelay(int failures) {
  double delay = 2;
  // Doubles once for each failure after the first: 4 failures give 2, 4, 8, 16. A fifth reaches
  // 32, which the return cuts to 30, and the delay test ends the loop there however high the
  // count. Counts of 0 and 1 both give 2.
  for (int i = 1; i < failures && delay < 30; ++i) delay *= 2;
  return std::min(delay, 30.0);
}

std::string gigabyteFigure(std::int64_t bytes) {
  const double gigabytes = static_cast<double>(bytes) / 1e9;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
  // Without a formatter the figure is still produced, but not through ICU's locale data.
  if (U_FAILURE(status) || !format) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", gigabytes);
    return text;
  }
  // Minimum and maximum are both 1, so 2,000,000,000 bytes shows as "2.0" and not "2".
  format->setMinimumFractionDigits(1);
  format->setMaximumFractionDigits(1);
  icu::UnicodeString text;
  format->format(gigabytes, text);
  std::string out;
  return text.toUTF8String(out);
}

std::optional<std::vector<std::string>> installedModels(const HttpUrl& server, std::stop_token stop,
                                                        double timeoutSeconds) {
  HttpRequest request;
  request.url = server.appending("api/tags");
  request.timeoutSeconds = timeoutSeconds;
  try {
    // An empty list means the server answered and has no models; none means there was no usable
    // answer. Callers need to keep the two apart.
    return decodeTags(sendLoopbackHttp(request, stop).body);
  } catch (const HttpError&) {
    return std::nullopt;
  }
}

HttpRequest pullRequest(const HttpUrl& server, double idleSeconds) {
  HttpRequest request;
  request.method = "POST";
  request.url = server.appending("api/pull");
  request.headers = {{"Content-Type", "application/json"}};
  json::Value body = json::Value::object();
  body["model"] = fetchedModel;
  body["stream"] = true;
  request.body = json::writeLine(body);
  // This limits silence, not the whole download, so a large model can take as long as it needs
  // while bytes keep coming.
  request.timeoutSeconds = idleSeconds;
  return request;
}

void pullModel(const HttpUrl& server,
               const std::function<void(std::int64_t, std::int64_t)>& progress,
               std::stop_token stop, double idleSeconds) {
  // Ends the stream early once "success" has been read.
  struct Finished {};
  // Both are local to the attempt, so a retry starts its sums and its partial line afresh.
  PullProgress table;
  LineSplitter lines;
  auto onLine = [&](std::string_view text) {
    auto line = decodePullLine(text);
    // A line that can't be decoded is skipped and the download goes on.
    if (!line) return;
    // Tested before the status, so a line with both an error and "success" counts as a failure.
    if (line->error) throw PullError(*line->error);
    if (line->status == "success") throw Finished{};
    if (line->digest && line->total) {
      // A layer without a "completed" value counts as 0 bytes done, yet its size already joins the
      // total.
      table.set(*line->digest, line->completed.value_or(0), *line->total);
      progress(table.completed(), table.total());
    }
  };
  try {
    streamLoopbackHttp(pullRequest(server, idleSeconds),
                       {[](int status) {
                          // A status other than 200 ends the attempt with this fixed text.
                          if (status != 200) throw PullError("Ollama refused the download");
                        },
                        [&](std::string_view bytes) { lines.feed(bytes, onLine); }},
                       stop);
    // Stays inside the try, because a "success" found in the last line must also end as a normal
    // return.
    lines.finish(onLine);
  } catch (const Finished&) {
    return;
  }
  // The stream ended without "success", which is a failure even if the sums say that all bytes
  // arrived.
  throw PullError("Download stopped before it finished");
}

}  // namespace vessik::agent::brain_setup
