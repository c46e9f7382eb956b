/*
 * Feeds lines of text to the events command and compares what it prints, line by line, with a
 * table. A line that decodes as an event comes back in one fixed form; a line that does not yields
 * an error line in its place, and the command goes on and still ends with status 0. The table is
 * sent as one input, so output line i must answer case i, and a dropped or added line would shift
 * those after it. The second test covers input with no lines at all.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.hpp"

using vessik::test::runTool;

namespace {

// getline drops the newline, keeps an empty line as an empty string, and adds nothing after a
// final newline, so "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(EventsTool, PrintsEachLineCanonicalOrItsErrorAndNeverStops) {
  const std::string notJson = "error: The given data was not valid JSON.";
  struct Case {
    std::string input;
    std::string output;
  };
  // In the canonical form payload keys come first in a fixed order, then version and event; null
  // and unknown keys are left out, slashes are escaped, and the version is 1 even when the input
  // said 2.
  const Case cases[] = {
      // Already canonical, and the same event written loosely.
      {R"({"version":1,"event":"copyDone"})", R"({"version":1,"event":"copyDone"})"},
      {R"( {"event":"copyDone","version":2,"extra":{"a":[1,2]}} )",
       R"({"version":1,"event":"copyDone"})"},
      {R"({"event":"file","check":"ok","sha256":"ab","sourcePath":"D/A.JPG","copy":1,)"
       R"("destPath":null})",
       R"({"copy":1,"sourcePath":"D\/A.JPG","sha256":"ab","check":"ok","version":1,)"
       R"("event":"file"})"},
      {R"({"event":"stopped","sourcePath":null})", R"({"version":1,"event":"stopped"})"},
      {R"({"event":"progress","bytesDone":1,"bytesTotal":2,"mbPerSecond":12.5,)"
       R"("secondsLeft":3})",
       R"({"bytesDone":1,"bytesTotal":2,"mbPerSecond":12.5,"secondsLeft":3,"version":1,)"
       R"("event":"progress"})"},
      // Truncated and not JSON at all.
      {R"({"event":"copyDo)", notJson},
      {R"({"event":"copyDone")", notJson},
      {"hello", notJson},
      {"", notJson},
      {"{\"event\":\"copyDone\"}{}", notJson},
      {"{\"event\":\"error\",\"code\":\"x\",\"message\":\"\xff\"}", notJson},
      {R"({"event":"error","code":"x","message":"\ud800"})", notJson},
      // Valid JSON that is not an event.
      {"[1,2]", "error: Expected to decode Dictionary but found Array instead."},
      {"null", "error: Expected to decode Dictionary but found null instead."},
      {R"({"version":1})", R"(error: No value associated with key "event".)"},
      {R"({"event":null})", R"(error: Expected a value for key "event" but found null instead.)"},
      {R"({"event":7})", "error: Expected to decode String but found Int instead at event."},
      {R"({"event":"Paused"})", "error: Unknown event Paused"},
      {R"({"event":"summary!"})", "error: Unknown event summary!"},
      // Wrong types and nulls inside a payload.
      {R"({"event":"retry","copy":1,"sourcePath":"A","attempt":null})",
       R"(error: Expected a value for key "attempt" but found null instead.)"},
      {R"({"event":"retry","copy":1,"sourcePath":"A","attempt":"2"})",
       "error: Expected to decode Int64 but found String instead at attempt."},
      {R"({"event":"cardCheck","countAfter":99999999999,"match":true})",
       "error: Parsed JSON number <99999999999> does not fit in Int."},
      {R"({"event":"file","copy":1,"sourcePath":"A","sha256":"","check":"nope"})",
       "error: Cannot initialize CopyCheck from invalid String value nope"},
      // A number beyond the range of a double.
      {R"({"event":"progress","bytesDone":1,"bytesTotal":2,"mbPerSecond":1e400,"secondsLeft":3})",
       notJson},
      // Nesting deeper than the JSON layer's bound is refused, even in a key the payload does not
      // read; nesting within it is read.
      {R"({"event":"copyDone","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       notJson},
      {R"({"event":"copyDone","x":)" + std::string(100, '[') + std::string(100, ']') + "}",
       R"({"version":1,"event":"copyDone"})"},
  };
  std::string input;
  // The added newline turns the empty case into a blank line, which must get its own error line.
  for (const auto& c : cases) input += c.input + "\n";
  const auto result = runTool("events", input);
  EXPECT_EQ(result.status, 0) << result.err;
  const auto lines = linesOf(result.out);
  // Stops the test on a wrong count, since the loop indexes cases by output line.
  ASSERT_EQ(lines.size(), std::size(cases)) << result.out << result.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The cut keeps the case with 200,000 brackets from flooding the failure message.
    EXPECT_EQ(lines[i], cases[i].output) << "input: " << cases[i].input.substr(0, 200);
  }
}

TEST(EventsTool, EmptyInputPrintsNothing) {
  const auto result = runTool("events", "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}
