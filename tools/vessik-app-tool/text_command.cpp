/*
 * Runs one word helper by name and prints its result as a JSON line. runText hands the arguments
 * to textOf, which checks how many there are, reads them into the types the helper takes and wraps
 * the answer as JSON. The exception type carries the outcome back: std::out_of_range means the
 * name is unknown and gives exit code 2 with no output, while other standard exceptions become an
 * error line and exit code 1.
 */
#include "text_command.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "Vessik/foundation/folder_layout.hpp"
#include "Vessik/run/verdict_line.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "assistant/brain_setup_core.hpp"
#include "engine/core/json.hpp"

using namespace vessik;
using namespace vessik::app;

namespace {

std::int64_t integer(const std::string& text) {
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The number must fill the whole text: "12x" stops at the x and is refused, as are an empty text
  // and a value beyond 64 bits.
  if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE)
    throw std::invalid_argument("not a whole textNumber: " + text);
  return value;
}

double textNumber(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || *end != '\0')
    throw std::invalid_argument("not a textNumber: " + text);
  return value;
}

void need(const std::vector<std::string>& args, std::size_t count) {
  // args[0] is the function's name, so a count of 2 means three entries.
  if (args.size() != count + 1)
    throw std::invalid_argument(args[0] + " takes " + std::to_string(count) + " arguments");
}

FolderLayout layoutNamed(const std::string& text) {
  if (auto layout = folderLayoutNamed(text)) return *layout;
  throw std::invalid_argument("no folder layout " + text);
}

MonthStyle styleNamed(const std::string& text) {
  if (auto style = monthStyleNamed(text)) return *style;
  throw std::invalid_argument("no month style " + text);
}

json::Value textOf(const std::vector<std::string>& args) {
  const std::string& function = args[0];
  if (function == "byteText") {
    need(args, 1);
    return byteText(integer(args[1]));
  }
  if (function == "durationText") {
    need(args, 1);
    return durationText(integer(args[1]));
  }
  if (function == "listPhrase") return listPhrase({args.begin() + 1, args.end()});
  if (function == "clipRangeText") {
    need(args, 3);
    const std::int64_t digits = integer(args[3]);
    // Tested while the value is still 64 bits wide, because the cast to int below could change a
    // larger one.
    if (digits < -1'000'000 || digits > 1'000'000) throw std::invalid_argument("too many digits");
    return clipRangeText(integer(args[1]), integer(args[2]), static_cast<int>(digits));
  }
  if (function == "shortDateText") {
    need(args, 1);
    auto date = parseIso8601(args[1]);
    if (!date) throw std::invalid_argument("not an ISO 8601 date: " + args[1]);
    return shortDateText(*date);
  }
  if (function == "speedText") {
    need(args, 2);
    ProgressEvent progress;
    progress.mbPerSecond = textNumber(args[1]);
    const std::int64_t seconds = integer(args[2]);
    // secondsLeft is filled through a cast to int, so the range is tested first.
    if (seconds < INT32_MIN || seconds > INT32_MAX)
      throw std::invalid_argument("seconds too large");
    progress.secondsLeft = static_cast<int>(seconds);
    return speedText(progress);
  }
  if (function == "folderTitle") {
    need(args, 1);
    return folderTitle(args[1]);
  }
  if (function == "verdictLine") {
    need(args, 1);
    return verdictLine(runVerdictFromJson(json::parse(args[1])));
  }
  if (function == "distinctVolumeName") {
    need(args, 2);
    auto name = distinctVolumeName(args[1], args[2]);
    // No name prints as null, which a reader can tell from an empty string.
    return name ? json::Value(*name) : json::Value();
  }
  if (function == "prefixFromName") {
    need(args, 1);
    return prefixFromName(args[1]);
  }
  if (function == "fromPattern") {
    need(args, 1);
    json::Value out = json::Value::object();
    out["layout"] = std::string(rawValue(folderLayoutFromPattern(args[1])));
    out["monthStyle"] = std::string(rawValue(monthStyleFromPattern(args[1])));
    return out;
  }
  if (function == "monthExample") {
    need(args, 1);
    return monthExample(styleNamed(args[1]));
  }
  if (function == "gigabyteFigure") {
    need(args, 1);
    return agent::brain_setup::gigabyteFigure(integer(args[1]));
  }
  if (function == "pattern") {
    need(args, 2);
    return pattern(layoutNamed(args[1]), styleNamed(args[2]));
  }
  throw std::out_of_range(function);
}

}  // namespace

int runText(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  json::Value value;
  try {
    // The handler for out_of_range comes before the one for std::exception, which would otherwise
    // take it as well.
    value = textOf(args);
  } catch (const std::out_of_range&) {
    return 2;
  } catch (const std::exception& error) {
    json::Value out = json::Value::object();
    out["error"] = args[0] + ": " + error.what();
    std::printf("%s\n", json::writeLine(out).c_str());
    return 1;
  }
  std::printf("%s\n", json::writeLine(value).c_str());
  return 0;
}
