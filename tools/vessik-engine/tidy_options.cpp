/*
 * Turns the tidy commands' option words into a TidyOptions and prints the errors that end them.
 * tidyOptions gets its pattern from tidyPattern and throws std::invalid_argument for a word it
 * does not know; printTidyError can then write that exception, like any other, as one JSON line.
 */
#include "tools/vessik-engine/tidy_options.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/backup/records/engine_error.hpp"
#include "engine/core/json.hpp"
#include "engine/core/text.hpp"
#include "engine/tidy/tidy_error.hpp"

namespace vessik::tool {

std::optional<std::string> tidyPattern(const std::string& by) {
  if (by == "date") return "{yyyy}/{yyyy}-{mm}-{month}";
  if (by == "camera") return "{camera}/{yyyy}/{yyyy}-{mm}";
  if (by == "place") return "{yyyy}/{yyyy}-{mm}/{yyyy}-{mm}-{dd} {place}";
  return std::nullopt;
}

std::filesystem::path cardHome() {
  const char* home = std::getenv("HOME");
  // A HOME that is unset, empty or relative gives way to the root, so the path is absolute:
  // "/home/u" gives "/home/u/Pictures", "u" gives "/Pictures".
  return std::filesystem::path(home && *home == '/' ? home : "/") / "Pictures";
}

TidyOptions tidyOptions(const Options& options, TidyMode mode) {
  auto pattern = tidyPattern(options.valueOr("by", ""));
  if (!pattern) throw std::invalid_argument("--by takes date, camera or place");
  TidyOptions out;
  out.pattern = *pattern;
  out.mode = mode;
  out.monthLocale = "en_US_POSIX";
  std::string undated = options.valueOr("undated", "folder");
  if (undated == "folder") {
    out.undated = TidyOptions::Undated::folder;
  } else if (undated == "fileDate") {
    out.undated = TidyOptions::Undated::fileDate;
  } else {
    throw std::invalid_argument("--undated takes folder or fileDate");
  }
  return out;
}

void printTidyError(const std::exception& error) {
  json::Value inner = json::Value::object();
  // The two types that carry a code of their own are tried before the general case.
  if (const auto* tidyError = dynamic_cast<const TidyError*>(&error)) {
    inner["code"] = tidyError->code();
    inner["message"] = tidyError->message();
  } else if (const auto* engineError = dynamic_cast<const EngineError*>(&error)) {
    inner["code"] = engineError->code();
    inner["message"] = replacingInvalidUtf8(engineError->message());
  } else {
    inner["code"] = "error";
    inner["message"] = replacingInvalidUtf8(error.what());
  }
  json::Value line = json::Value::object();
  line["streamError"] = std::move(inner);
  std::printf("%s\n", json::writeCompact(line).c_str());
  // Output to a pipe is buffered, so the flush hands a reader this last line at once.
  std::fflush(stdout);
}

}  // namespace vessik::tool
