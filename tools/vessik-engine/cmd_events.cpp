// events: reads engine events as JSON objects, one per line on standard input, and prints each in
// its canonical flat form (payload keys, "version", "event"), or "error: <description>" for a line
// that does not decode. One output line per input line; always exits 0.

#include <exception>
#include <iostream>
#include <string>

#include "engine/backup/records/engine_event.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

std::string reencode(const std::string& line) {
  try {
    return json::writeCompact(toJson(engineEventFromJson(json::parse(line))));
  } catch (const std::exception& e) {
    // Decode errors, text the writer refuses (a number too large to be finite) and anything
    // else all answer this line alone: one bad line must not end the stream.
    return std::string("error: ") + e.what();
  }
}

int runEvents(const Args& args) {
  if (!args.empty()) return usageError("events");
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) std::cout << reencode(line) << '\n';
  std::cout.flush();
  return 0;
}

const bool registeredEvents = registerCommand("events", "< EVENTS.jsonl", runEvents);

}  // namespace

}  // namespace vessik::tool
