#pragma once
// The facts of one backup run that the assistant words: counts, copies, gaps, drift, verdict and
// failures. A plain value; its JSON is one object keyed by the field names in declaration order,
// the optional fields (firstCapture, lastCapture, drift, verdict, place, planned; a copy's
// freeBytes) written only when present.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup/camera/clip_gap.hpp"
#include "engine/backup/records/run_summary.hpp"
#include "engine/core/dates.hpp"
#include "engine/core/json.hpp"

namespace vessik::agent {

struct AgentFacts {
  struct Copy {
    std::int64_t number = 0;
    std::string label;
    bool pluggedIn = false;
    std::optional<std::int64_t> freeBytes;
    bool operator==(const Copy&) const = default;
  };
  struct Drift {
    std::int64_t from = 0;     // the copy that holds the files
    std::int64_t to = 0;       // the copy that lacks them
    std::int64_t missing = 0;  // how many it lacks
    bool operator==(const Drift&) const = default;
  };

  std::string cameraName = "Camera";
  std::string cameraMake = "Camera";
  std::int64_t media = 0;
  std::int64_t wouldCopy = 0;
  std::int64_t alreadySafe = 0;
  std::int64_t helpers = 0;
  std::int64_t bytes = 0;
  std::optional<Date> firstCapture;
  std::optional<Date> lastCapture;
  std::vector<Copy> copies;  // in copy-number order
  std::vector<ClipGap> clipGaps;
  std::optional<Drift> drift;
  std::optional<RunVerdict> verdict;  // absent before the run has ended
  std::vector<FailedFile> failed;
  std::int64_t cleanStreak = 0;
  bool autopilot = false;
  bool remembered = false;
  std::vector<std::string> undated;  // paths without a capture date
  std::string footage = "clip";      // "clip", "take" or "item"
  bool phone = false;
  std::optional<std::string> place;
  /// Hand-back facts of a run that is not clear and copied fewer files than its plan found new:
  /// that plan's count, so the words can say what did not come. Absent otherwise.
  std::optional<std::int64_t> planned;

  bool operator==(const AgentFacts&) const = default;
};

/// Dates as ISO 8601 unless told otherwise.
json::Value toJson(const AgentFacts& facts, json::DateStyle style = json::DateStyle::iso8601);
json::Value toJson(const AgentFacts::Copy& copy);
json::Value toJson(const AgentFacts::Drift& drift);

/// Strict: throws json::DecodeError when a required key is missing or of the wrong kind.
AgentFacts agentFactsFromJson(const json::Value& value,
                              json::DateStyle style = json::DateStyle::iso8601,
                              const json::Path& path = {});
AgentFacts::Copy agentCopyFromJson(const json::Value& value, const json::Path& path = {});
AgentFacts::Drift agentDriftFromJson(const json::Value& value, const json::Path& path = {});

}  // namespace vessik::agent
