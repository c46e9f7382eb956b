// The model set-up's exchanges with the local server: tags, the streamed pull, its lines and
// sums, and the streaming transport's loopback rules.

#include "assistant/brain_setup_core.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

#include "assistant/local_server_brain.hpp"
#include "assistant/loopback_stream.hpp"
#include "engine/core/json.hpp"
#include "tests/assistant/fake_model_server.hpp"

namespace vessik::agent {
namespace {

namespace bs = brain_setup;
using test::FakeModelServer;

HttpUrl urlOf(const FakeModelServer& server) { return *HttpUrl::parse(server.url()); }

// Builds one line of a pull reply without its newline. Callers add the "\n" themselves, so a test
// can put the line break in a different chunk from the line it ends. With no completed value the
// key is left out altogether rather than written as null.
std::string progressLine(const std::string& digest, std::optional<std::int64_t> completed,
                         std::int64_t total) {
  json::Value v = json::Value::object();
  v["status"] = "pulling " + digest;
  v["digest"] = digest;
  v["total"] = total;
  if (completed) v["completed"] = *completed;
  return json::writeLine(v);
}

TEST(BrainSetupTags, DecodesNamesOrNothing) {
  struct Case {
    const char* body;
    std::optional<std::vector<std::string>> names;
  };
  // Names come back sorted and without repeats. An empty list is still an answer (a server with no
  // models), while nullopt means the body was no tags reply. One entry without a string name voids
  // the whole reply.
  const Case cases[] = {
      {R"({"models":[{"name":"mistral"},{"name":"llama3.2","size":3}]})",
       std::vector<std::string>{"llama3.2", "mistral"}},
      {R"({"models":[{"name":"a"},{"name":"a"}]})", std::vector<std::string>{"a"}},
      {R"({"models":[]})", std::vector<std::string>{}},
      {R"({})", std::nullopt},
      {R"({"models":[{"size":1}]})", std::nullopt},
      {R"({"models":[{"name":5}]})", std::nullopt},
      {R"({"models":{}})", std::nullopt},
      {"404 page not found", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(bs::decodeTags(c.body), c.names) << c.body;
}

TEST(BrainSetupTags, AskTheServerAndIgnoreItsStatus) {
  FakeModelServer server;
  // The body is a good tags reply under a 404, so the names must be read from the body whatever
  // the status says.
  server.replyOnce("/api/tags", {404, FakeModelServer::tags({"phi3", "gemma2:2b"})});
  const auto names = bs::installedModels(urlOf(server));
  ASSERT_TRUE(names);
  EXPECT_EQ(OllamaBrain::pickModel(*names), "gemma2:2b");
  EXPECT_EQ(server.requests().at(0).method, "GET");

  server.replyOnce("/api/tags", {200, "not json"});
  EXPECT_FALSE(bs::installedModels(urlOf(server)));
  server.replyOnce("/api/tags", {200, std::string(maxResponseBytes + 10, ' ')});
  EXPECT_FALSE(bs::installedModels(urlOf(server)));
  // A server that never answers is no answer within the time-out.
  server.replyOnce("/api/tags", {.hang = true});
  // The fake's worker is still holding this connection here. The server's destructor releases it
  // at the end of the test, so the worker can be joined.
  EXPECT_FALSE(bs::installedModels(urlOf(server), {}, 0.2));
}

TEST(BrainSetupTags, NothingListeningIsNoAnswer) {
  int port = 0;
  {
    // Starting a server and destroying it yields a port that was free a moment ago and now has no
    // listener, so the connection is refused.
    FakeModelServer gone;
    port = gone.port();
  }
  EXPECT_FALSE(bs::installedModels(*HttpUrl::parse("http://127.0.0.1:" + std::to_string(port))));
}

TEST(BrainSetupPull, LinesDecodeOnlyWithTheirTypes) {
  // The unknown "extra" key must not spoil the line.
  const auto full = bs::decodePullLine(
      R"({"status":"pulling","digest":"sha256:a","total":100,"completed":50,"extra":[1]})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->digest, "sha256:a");
  EXPECT_EQ(full->total, 100);
  EXPECT_EQ(full->completed, 50);
  EXPECT_FALSE(full->error);
  // A null counts as an absent field, not as a wrong type.
  const auto nulls = bs::decodePullLine(R"({"status":null,"total":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->status);
  EXPECT_FALSE(nulls->total);
  // A wrong type voids the whole line instead of just its field. The two long integers are 2^64
  // and 2^63, the latter one past INT64_MAX, so they must be rejected and not wrapped or rounded.
  // The rest are a fraction, a number as status, an array, empty text and broken JSON.
  for (const char* bad :
       {R"({"total":1.5})", R"({"total":18446744073709551616})",
        R"({"completed":9223372036854775808})", R"({"status":5})", "[1]", "", "{"})
    EXPECT_FALSE(bs::decodePullLine(bad)) << bad;
}

TEST(BrainSetupPull, SumsLayersAndSaturates) {
  bs::PullProgress table;
  // Each digest holds one entry and the sums run over the entries: A at 50 of 100 and B at 0 of
  // 300 make 50 of 400.
  table.set("A", 50, 100);
  table.set("B", 0, 300);
  using Sums = std::pair<std::int64_t, std::int64_t>;
  EXPECT_EQ(Sums(table.completed(), table.total()), Sums(50, 400));
  // Setting a known digest replaces its entry. Adding instead would give 150 of 500.
  table.set("A", 100, 100);
  EXPECT_EQ(Sums(table.completed(), table.total()), Sums(100, 400));
  // Adding INT64_MAX to the 100 and 400 already there would overflow a signed integer, so both
  // sums must stop at INT64_MAX.
  table.set("C", INT64_MAX, INT64_MAX);
  EXPECT_EQ(table.total(), INT64_MAX);
  EXPECT_EQ(table.completed(), INT64_MAX);
}

TEST(BrainSetupPull, RetryDelaysDoubleUpToThirtySeconds) {
  // The fifth delay would double to 32 and is capped at 30. Failures count from 1, hence the index
  // one lower.
  const double expected[] = {2, 4, 8, 16, 30, 30, 30};
  for (int failures = 1; failures <= 7; ++failures)
    EXPECT_EQ(bs::retryDelay(failures), expected[failures - 1]) << failures;
}

TEST(BrainSetupPull, GigabyteFigureHasOneFractionDigitInTheLocale) {
  // ICU's default locale belongs to the whole process, so it is kept here and put back at the end,
  // or later tests would format in German.
  const icu::Locale before = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  // A gigabyte is 10^9 bytes here: 1,234,567,890 bytes are 1.23 GB, shown as 1.2. Whole figures
  // keep their zero digit, as in "2.0".
  EXPECT_EQ(bs::gigabyteFigure(1'234'567'890), "1.2");
  EXPECT_EQ(bs::gigabyteFigure(0), "0.0");
  EXPECT_EQ(bs::gigabyteFigure(2'000'000'000), "2.0");
  icu::Locale::setDefault(icu::Locale("de_DE"), status);
  EXPECT_EQ(bs::gigabyteFigure(1'234'567'890), "1,2");
  icu::Locale::setDefault(before, status);
}

TEST(BrainSetupPull, StateEqualityAndChoice) {
  using S = bs::State;
  EXPECT_EQ(S::downloading(1, 2), S::downloading(1, 2));
  EXPECT_NE(S::downloading(1, 2), S::retrying(1, 2));
  EXPECT_NE(S::missing(true), S::missing(false));
  // A default State is the checking one, which the later cases rely on when they write S{}.
  EXPECT_EQ(S::of(S::Kind::checking), S{});
  EXPECT_EQ(bs::settledBrain(S::of(S::Kind::appleReady)), bs::SettledBrain::apple);
  // A download under way or waiting to retry already settles on Ollama, though the model isn't
  // ready yet.
  for (const S& s : {S::of(S::Kind::ollamaReady), S::downloading(0, 0), S::retrying(1, 2)})
    EXPECT_EQ(bs::settledBrain(s), bs::SettledBrain::ollama);
  for (const S& s : {S{}, S::of(S::Kind::needsDownload), S::missing(true)})
    EXPECT_FALSE(bs::settledBrain(s));
  // A state that carries values is written as an object keyed by its kind, and one without values
  // as a bare string.
  EXPECT_EQ(json::writeLine(bs::toJson(S::downloading(50, 400))),
            R"({"downloading":{"completed":50,"total":400}})");
  EXPECT_EQ(json::writeLine(bs::toJson(S::missing(false))),
            R"({"ollamaMissing":{"installed":false}})");
  EXPECT_EQ(json::writeLine(bs::toJson(S{})), R"("checking")");
}

TEST(LineSplitter, SplitsAtEveryEndingAcrossPieces) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  };
  // Longer than the splitter's limit of 32. Cut in two pieces of 20, each half fits on its own, so
  // the limit must count what is buffered across pieces.
  const std::string big(40, 'x');
  // CR, LF and CRLF each end one line. A CR at the end of a piece leaves open whether an LF
  // follows: "a\r" then "\nb\n" is one ending and gives no empty line, while "a\r" then "\r\n" is
  // two endings and gives "a" and "".
  const Case cases[] = {
      {{"a\nb\n"}, {"a", "b"}},
      {{"a\r\nb\rc"}, {"a", "b", "c"}},
      {{"a\r", "\nb\n"}, {"a", "b"}},
      {{"a\r", "\r\n"}, {"a", ""}},
      {{"ab", "c", "d\nef"}, {"abcd", "ef"}},
      {{"last line without newline"}, {"last line without newline"}},
      // Longer than the limit: dropped, and what follows still counts.
      {{big.substr(0, 20), big.substr(20) + "\nok\n"}, {"ok"}},
      {{big + "\nok"}, {"ok"}},
  };
  for (const auto& c : cases) {
    LineSplitter splitter(32);
    std::vector<std::string> got;
    // The callback receives a view, so the text is copied to outlast the call.
    auto line = [&](std::string_view l) { got.emplace_back(l); };
    for (const auto& piece : c.pieces) splitter.feed(piece, line);
    // Hands over a last line that had no ending, such as "ef". After a final newline it must add
    // nothing.
    splitter.finish(line);
    EXPECT_EQ(got, c.lines) << c.pieces.front();
  }
}

TEST(LoopbackStream, DeliversChunksAndReportsCutsAndSilence) {
  FakeModelServer server;
  HttpRequest request;
  request.url = urlOf(server).appending("api/pull");
  request.timeoutSeconds = 5;
  std::string body;
  int status = 0;
  // The handlers capture by reference, so the same pair serves all three requests and body has to
  // be cleared in between.
  StreamHandlers handlers{[&](int s) { status = s; }, [&](std::string_view b) { body.append(b); }};

  server.replyOnce("/api/pull", {.status = 201, .chunks = {"one ", "two"}});
  streamLoopbackHttp(request, handlers);
  EXPECT_EQ(status, 201);
  EXPECT_EQ(body, "one two");

  body.clear();
  // Without the closing zero-size chunk the reply is incomplete. That is an error, yet the bytes
  // that did arrive have been delivered first.
  server.replyOnce("/api/pull", {.chunks = {"half"}, .cutShort = true});
  EXPECT_THROW(streamLoopbackHttp(request, handlers), HttpError);
  EXPECT_EQ(body, "half");

  // The head arrives at once and then nothing follows, so the time-out has to cover silence in the
  // middle of a reply as well as a slow connection.
  server.replyOnce("/api/pull", {.silentAfterHead = true});
  request.timeoutSeconds = 0.2;
  try {
    streamLoopbackHttp(request, handlers);
    ADD_FAILURE() << "silence passed";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind, HttpError::Kind::timedOut);
  }
  server.release();
}

TEST(LoopbackStream, AStopEndsItAtOnce) {
  FakeModelServer server;
  server.reply("/api/pull", {.silentAfterHead = true});
  HttpRequest request;
  request.url = urlOf(server).appending("api/pull");
  // Long enough that a prompt end can only come from the stop, not from the time-out.
  request.timeoutSeconds = 600;
  std::stop_source stop;
  int status = 0;
  // The stop is requested from inside the status callback, so the transfer is certainly under way
  // when it comes. The status checked below shows that the head was reached.
  StreamHandlers handlers{[&](int s) {
                            status = s;
                            stop.request_stop();
                          },
                          [](std::string_view) {}};
  try {
    streamLoopbackHttp(request, handlers, stop.get_token());
    ADD_FAILURE() << "not stopped";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind, HttpError::Kind::cancelled);
  }
  EXPECT_EQ(status, 200);
  server.release();
}

TEST(LoopbackStream, NeitherRedirectsNorProxies) {
  FakeModelServer server;
  FakeModelServer other;
  FakeModelServer proxy;
  // A raw reply, because the scripted kinds can't carry a Location header. It points at a second
  // live server, which would record the request if the redirect were followed.
  server.replyOnce("/api/pull", {.raw = "HTTP/1.1 302 Found\r\nLocation: " + other.url() +
                                        "/api/pull\r\nContent-Length: 0\r\n\r\n"});
  ::setenv("http_proxy", proxy.url().c_str(), 1);
  ::setenv("HTTP_PROXY", proxy.url().c_str(), 1);
  try {
    bs::pullModel(urlOf(server), [](std::int64_t, std::int64_t) {});
    ADD_FAILURE() << "a redirect was taken as a download";
  } catch (const bs::PullError& e) {
    EXPECT_EQ(e.message(), "Ollama refused the download");
  }
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  // One request at the first server and none at the others shows that neither the redirect nor the
  // proxy variables were followed.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(other.requests().empty());
  EXPECT_TRUE(proxy.requests().empty());
}

// An address beyond loopback is refused before anything is sent. In a private network namespace,
// so that nothing could leave the machine even if it were not.
TEST(LoopbackStream, AnotherAddressIsRefused) {
  // The namespace change affects the calling process, so it is made in a child. The child reports
  // through its exit code: 0 refused as not loopback, 2 another HttpError, 3 no error at all, 77
  // no namespace to be had. It leaves with _exit so that the test runner's own exit handlers don't
  // run twice.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNET) != 0) _exit(77);
    HttpRequest request;
    request.url = *HttpUrl::parse("http://10.9.8.7:11434/api/pull");
    try {
      streamLoopbackHttp(request, {});
    } catch (const HttpError& e) {
      _exit(e.kind == HttpError::Kind::notLoopback ? 0 : 2);
    }
    _exit(3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit code to read, so that is ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private network namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BrainSetupPull, OneAttemptPostsAndReadsItsLines) {
  FakeModelServer server;
  // The newline that ends B's line opens the second chunk, so lines must be joined across chunks.
  // C has no total and "not json" doesn't decode, and neither reports a sum or ends the pull. The
  // closing success line has no newline and must still count.
  server.replyOnce("/api/pull",
                   {.chunks = {progressLine("A", 50, 100) + "\n" + progressLine("B", {}, 300),
                               "\n{\"digest\":\"C\"}\nnot json\n" + progressLine("A", 100, 100) +
                                   "\r\n{\"status\":\"success\"}"}});
  std::vector<std::pair<std::int64_t, std::int64_t>> sums;
  bs::pullModel(urlOf(server), [&](std::int64_t c, std::int64_t t) { sums.emplace_back(c, t); });
  // One report for each line with a total: A at 50 of 100, then B, whose missing completed counts
  // as 0, for 50 of 400, then A again at 100, for 100 of 400.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected{
      {50, 100}, {50, 400}, {100, 400}};
  EXPECT_EQ(sums, expected);
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/pull");
  EXPECT_NE(request.head.find("Content-Type: application/json"), std::string::npos);
  // Compared as parsed values, so spacing in the request body doesn't matter.
  EXPECT_EQ(json::parse(request.body), json::parse(R"({"model":"llama3.2:3b","stream":true})"));
}

TEST(BrainSetupPull, FailedAttemptsSayWhy) {
  struct Case {
    FakeModelServer::Reply reply;
    std::string message;  // "" for a transport error
  };
  // In order: a bad status, an error line whose own text becomes the message, a stream that ends
  // properly but without success, a stream cut off, and a connection closed with no reply. The
  // last two are the transport's failures and surface as HttpError.
  const Case cases[] = {
      {{.status = 500, .body = "{}"}, "Ollama refused the download"},
      {{.chunks = {progressLine("A", 1, 2) + "\n{\"error\":\"disk full\"}\n"}}, "disk full"},
      {{.chunks = {progressLine("A", 1, 2) + "\n"}}, "Download stopped before it finished"},
      {{.chunks = {progressLine("A", 1, 2)}, .cutShort = true}, ""},
      {{.close = true}, ""},
  };
  for (const auto& c : cases) {
    FakeModelServer server;
    server.replyOnce("/api/pull", c.reply);
    try {
      bs::pullModel(urlOf(server), [](std::int64_t, std::int64_t) {});
      ADD_FAILURE() << "succeeded: " << c.message;
    } catch (const bs::PullError& e) {
      EXPECT_EQ(e.message(), c.message);
    } catch (const HttpError&) {
      // A transport error is right only for the cases with an empty message. Elsewhere this
      // comparison fails.
      EXPECT_EQ(c.message, "");
    }
  }
}

}  // namespace
}  // namespace vessik::agent
