/*
 * Drives OllamaBrain over real HTTP against a FakeModelServer that runs inside the test process. A
 * test scripts a reply for a path, points a brain at server.url(), makes the call, then checks the
 * result and often the recorded requests, so replies must be set before the call. A direct call to
 * the brain reports failure by throwing BrainError or HttpError. The same failure through
 * VessikAgent comes back as an ordinary answer, with the cause as text in its rejected list. The
 * last tests go one layer further out, to shoot summaries and to the command line tool run as its
 * own process.
 */
#include "assistant/local_server_brain.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "assistant/brain_prompt.hpp"
#include "assistant/shoot_facts.hpp"
#include "assistant/vessik_agent.hpp"
#include "engine/core/json.hpp"
#include "engine/notes/file_note.hpp"
#include "tests/assistant/facts_fixture.hpp"
#include "tests/assistant/fake_model_server.hpp"
#include "tests/support/test_support.hpp"

namespace vessik::agent {
namespace {

using test::FakeModelServer;

// Turns the BrainError that f must throw into its code, so a table row can compare it. Other
// exception types are not caught here; they leave the test body and gtest reports them as a
// failure.
BrainError::Code codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const BrainError& e) {
    return e.code();
  }
  // ADD_FAILURE records the failure but does not return, so a value is still needed. A row that
  // expects unavailable fails all the same when nothing was thrown.
  ADD_FAILURE() << "no BrainError";
  return BrainError::Code::unavailable;
}

TEST(LocalServerHost, OnlyLoopbackNames) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:11434", true},
      {"http://LOCALHOST:11434", true},
      {"http://[::1]:11434", true},
      {"http://localhost:8080/", true},
      {"http://192.168.1.20:11434", false},
      {"http://example.com:11434", false},
      {"http://127.0.0.2:11434", false},
      {"http://:11434", false},
      {"not a url", false},
      {"https://127.0.0.1:11434", false},
      {"http://user@127.0.0.1:11434", false},
  };
  for (auto [url, ok] : cases) {
    if (ok) {
      EXPECT_NO_THROW(OllamaBrain{url}) << url;
    } else {
      // Building the temporary is the whole test; nothing is called on it.
      EXPECT_EQ(codeOf([&] { OllamaBrain{url}; }), BrainError::Code::notLocal) << url;
    }
  }
  EXPECT_EQ(OllamaBrain("http://localhost:8080").host().port, 8080);
  EXPECT_STREQ(BrainError(BrainError::Code::notLocal).what(),
               "a brain may only talk to this computer");
}

// In every two-name row the winner stands second, so simply taking the first model listed would
// fail. "Zeta" beats "alpha" as in byte order, where capitals come before small letters.
TEST(LocalServerModels, PickModel) {
  using V = std::vector<std::string>;
  EXPECT_EQ(OllamaBrain::pickModel(V{"mistral", "llama3.2:3b"}), "llama3.2:3b");
  // Plain byte order would give "qwen2.5" here, since it is a prefix of the other name; the tagged
  // name has to win.
  EXPECT_EQ(OllamaBrain::pickModel(V{"qwen2.5", "qwen2.5:7b"}), "qwen2.5:7b");
  EXPECT_EQ(OllamaBrain::pickModel(V{"alpha", "Zeta"}), "Zeta");
  EXPECT_EQ(OllamaBrain::pickModel(V{"tiny:1b", "base:2b"}), "base:2b");
  EXPECT_EQ(OllamaBrain::pickModel(V{"llama3.2:latest"}), "llama3.2:latest");
  // An empty list is no error at this level; resolvedModel is what turns it into noModel, as the
  // table in the next test shows.
  EXPECT_EQ(OllamaBrain::pickModel(V{}), std::nullopt);
}

// One brain serves all the rows. The first call succeeds, so a brain that remembered that model
// name would never throw in the rows after it: the list has to be fetched on each call.
TEST(LocalServerModels, TagsRepliesAndFailures) {
  FakeModelServer server;
  OllamaBrain brain(server.url());
  server.replyOnce("/api/tags", {200, FakeModelServer::tags({"mistral", "llama3.2:3b"})});
  EXPECT_EQ(brain.resolvedModel(), "llama3.2:3b");
  EXPECT_EQ(server.requests().back().method, "GET");

  // Only a well-formed but empty list means noModel. A missing key, an entry without a name, text
  // that is not JSON and even a 404 all count as unreadable.
  const std::pair<FakeModelServer::Reply, BrainError::Code> cases[] = {
      {{200, R"({"other":[]})"}, BrainError::Code::unreadable},
      {{200, R"({"models":[{"size":1}]})"}, BrainError::Code::unreadable},
      {{200, "not json"}, BrainError::Code::unreadable},
      {{200, R"({"models":[]})"}, BrainError::Code::noModel},
      {{404, "404 page not found"}, BrainError::Code::unreadable},
      {{200, "", false, true}, BrainError::Code::unreadable},
  };
  for (const auto& [reply, code] : cases) {
    server.replyOnce("/api/tags", reply);
    EXPECT_EQ(codeOf([&] { brain.resolvedModel(); }), code) << reply.body;
  }
  // A configured model is used as it is; nothing is asked.
  const auto before = server.requests().size();
  EXPECT_EQ(OllamaBrain(server.url(), "mine").resolvedModel(), "mine");
  EXPECT_EQ(server.requests().size(), before);
}

// The inner block destroys the server before the brain connects, which leaves a port number with
// no listener behind it. Asking for the model list reports that as unreadable, not as a connection
// error.
TEST(LocalServerModels, ServerDownIsUnreadable) {
  int port = 0;
  {
    FakeModelServer gone;
    port = gone.port();
  }
  OllamaBrain brain("http://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(codeOf([&] { brain.resolvedModel(); }), BrainError::Code::unreadable);
}

// No model is configured, so one advise call makes two requests: the model list first, then the
// chat with the name picked from it.
TEST(LocalServerChat, RequestCarriesInstructionsSchemaAndOptions) {
  FakeModelServer server;
  server.reply("/api/tags", {200, FakeModelServer::tags({"llama3.2:3b"})});
  server.reply("/api/chat",
               {200, FakeModelServer::chat(R"({"whyLine":"Carrying 12 clips.","tag":"Beach"})")});
  OllamaBrain brain(server.url());
  const AgentFacts facts = test::planFacts();
  auto out = brain.advise(facts, AgentTask::plan, {});
  EXPECT_EQ(out.whyLine, "Carrying 12 clips.");
  EXPECT_EQ(out.tag, "Beach");

  const auto requests = server.requests();
  // Must be an ASSERT: with fewer requests, requests[1] below would read past the end.
  ASSERT_EQ(requests.size(), 2u);
  const auto& chat = requests[1];
  EXPECT_EQ(chat.method, "POST");
  EXPECT_EQ(chat.path, "/api/chat");
  EXPECT_NE(chat.head.find("Content-Type: application/json"), std::string::npos);
  auto body = json::parse(chat.body);
  EXPECT_EQ(body["model"], "llama3.2:3b");
  EXPECT_EQ(body["stream"], false);
  // Compares the whole object, so an added option fails the test as well as a changed temperature.
  EXPECT_EQ(body["options"], json::parse(R"({"temperature":0.2})"));
  // The expected schema and prompts come from BrainSchema and BrainPrompt themselves. The test
  // pins that they are sent unchanged and in which message, not how they are worded.
  EXPECT_EQ(body["format"], BrainSchema::task(facts, AgentTask::plan));
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["messages"][0]["content"], BrainPrompt::instructions());
  EXPECT_EQ(body["messages"][1]["content"], BrainPrompt::task(facts, AgentTask::plan));
  EXPECT_FALSE(body.contains("keep_alive"));
}

// The reply is not JSON and the call must still not throw, so warmUp cannot depend on the body.
// The request is compared whole: no stream, format or options may creep in, and keep_alive, which
// the chat request above must not carry, has to be there.
TEST(LocalServerChat, WarmUpKeepsTheModelLoaded) {
  FakeModelServer server;
  server.reply("/api/chat", {200, "anything at all"});
  OllamaBrain(server.url(), "llama3.2").warmUp();
  auto body = json::parse(server.requests().back().body);
  EXPECT_EQ(body, json::parse(R"({"model":"llama3.2","messages":[],"keep_alive":"30m"})"));
}

// A status other than success is unavailable, while a 200 whose content cannot be used is
// unreadable. This differs from the model list, where a 404 is unreadable. In "} before {" both
// braces exist, but the first "{" is at index 9 and the last "}" at index 0, so a cut between them
// would run backwards.
TEST(LocalServerChat, RepliesThatFail) {
  FakeModelServer server;
  OllamaBrain brain(server.url(), "m");
  const AgentFacts facts = test::planFacts();
  const std::pair<FakeModelServer::Reply, BrainError::Code> cases[] = {
      {{404, "nope"}, BrainError::Code::unavailable},
      {{500, "{}"}, BrainError::Code::unavailable},
      {{302, ""}, BrainError::Code::unavailable},
      {{200, "not json"}, BrainError::Code::unreadable},
      {{200, R"({"message":{"content":42}})"}, BrainError::Code::unreadable},
      {{200, FakeModelServer::chat("no braces here")}, BrainError::Code::unreadable},
      {{200, FakeModelServer::chat("} before {")}, BrainError::Code::unreadable},
      {{200, FakeModelServer::chat(R"({"answer": 3})")}, BrainError::Code::unreadable},
  };
  for (const auto& [reply, code] : cases) {
    server.replyOnce("/api/chat", reply);
    EXPECT_EQ(codeOf([&] { brain.answer("Where?", facts, {}, {}); }), code) << reply.body;
  }
  // Words around the JSON object and keys nobody asked for are tolerated; only the answer is
  // taken.
  server.replyOnce("/api/chat",
                   {200, FakeModelServer::chat(R"(Sure: {"answer":"On Drive A.","extra":1} ok)")});
  EXPECT_EQ(brain.answer("Where?", facts, {}, {}), "On Drive A.");
}

// Choices count from 1: with options A and B, 2 is valid. Zero and negative numbers mean no
// choice, and an empty reply text is read as no reply at all.
TEST(LocalServerChat, ReplyReadings) {
  FakeModelServer server;
  OllamaBrain brain(server.url(), "m");
  const std::pair<const char*, BrainReply> cases[] = {
      {R"({"choice":0,"reply":""})", {}},
      {R"({"choice":-1,"reply":"Which one?"})", {std::nullopt, "Which one?"}},
      {R"({"choice":2})", {2, std::nullopt}},
  };
  for (const auto& [content, expected] : cases) {
    server.replyOnce("/api/chat", {200, FakeModelServer::chat(content)});
    EXPECT_EQ(brain.readReply("hm", "Q?", {"A", "B"}, test::planFacts(), {}), expected) << content;
  }
}

// The body is one byte over maxResponseBytes, the smallest size that must be refused. It is all
// spaces, so an error about its content instead of its size would show up as the wrong exception.
TEST(LocalServerTransport, OversizedBodyIsRefused) {
  FakeModelServer server;
  server.reply("/api/chat", {200, std::string(maxResponseBytes + 1, ' ')});
  OllamaBrain brain(server.url(), "m");
  try {
    brain.answer("Where?", test::planFacts(), {}, {});
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind, HttpError::Kind::tooLarge);
  }
}

// The server accepts the request but holds the reply back, so only the brain's own limit can end
// the call.
TEST(LocalServerTransport, StalledChatFailsWithinItsLimit) {
  FakeModelServer server;
  server.reply("/api/chat", {200, FakeModelServer::chat("{}"), /*hang=*/true});
  OllamaLimits limits;
  limits.chat = 0.2;
  OllamaBrain brain(server.url(), "m", nullptr, limits);
  try {
    brain.answer("Where?", test::planFacts(), {}, {});
    ADD_FAILURE() << "no error";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind, HttpError::Kind::timedOut);
  }
  // Comes after the check, because letting the reply go earlier would give the call another way to
  // end than the clock.
  server.release();
}

TEST(LocalServerTransport, StopAbortsATransferAtOnce) {
  FakeModelServer server;
  server.reply("/api/chat", {200, FakeModelServer::chat("{}"), /*hang=*/true});
  // A limit far beyond the test's life: only the stop can end the request.
  OllamaLimits limits;
  limits.chat = 3600;
  auto brain = std::make_shared<OllamaBrain>(server.url(), "m", nullptr, limits);
  std::stop_source stop;
  AgentAnswer answer;
  // The thread writes answer and the test reads it only after join(), which is what orders the two
  // without a lock.
  std::thread asker([&] {
    answer =
        VessikAgent(brain).ask("Where do my clips go?", test::planFacts(), {}, stop.get_token());
  });
  // Waits until the request has reached the server, so the stop hits a transfer under way. Without
  // this the stop could come before anything was sent, and the test would pass without proving an
  // abort.
  server.waitForRequests(1);
  stop.request_stop();
  asker.join();
  // The agent does not pass the cancellation on as an exception: it falls back to the rules and
  // notes the reason.
  EXPECT_EQ(answer.source, AdviceSource::rules);
  EXPECT_EQ(answer.rejected, std::vector<std::string>{"brain: cancelled"});
  server.release();
}

TEST(LocalServerTransport, SeveralRequestsAtOnceThroughOneBrain) {
  FakeModelServer server;
  server.reply("/api/tags", {200, FakeModelServer::tags({"mistral"})});
  server.reply("/api/chat",
               {200, FakeModelServer::chat(R"({"receiptSummary":"Carried 12 clips."})")});
  auto agent = VessikAgent(std::make_shared<OllamaBrain>(server.url()));
  const AgentFacts facts = test::clearFacts();
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates under them.
  std::vector<AgentAdvice> results(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // i is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, i] { results[i] = agent.advise(facts, AgentTask::handBack); });
  }
  for (auto& t : threads) t.join();
  for (const auto& advice : results) {
    EXPECT_EQ(advice.output.receiptSummary, "Carried 12 clips.");
    EXPECT_EQ(advice.source, AdviceSource::model);
  }
  // Six calls with two requests each, the model list and the chat, make 12. The count also shows
  // that concurrent calls do not share one lookup.
  EXPECT_EQ(server.requests().size(), 12u);
}

// The model is named here, so the chat itself is the first request to fail. Unlike the model list,
// it keeps the connection error's own text, which the agent records after "brain: ".
TEST(LocalServerTransport, RefusedConnectionIsThePlatformError) {
  int port = 0;
  {
    FakeModelServer gone;
    port = gone.port();
  }
  OllamaBrain brain("http://127.0.0.1:" + std::to_string(port), "m");
  AgentAnswer a = VessikAgent(std::make_shared<OllamaBrain>(brain))
                      .ask("Where do my clips go?", test::planFacts(), {});
  EXPECT_EQ(a.rejected, std::vector<std::string>{"brain: Could not connect to the server."});
}

// "localhost" that leads somewhere else must be refused at the connection. Run in private network
// and mount namespaces, where /etc/hosts can say so and nothing can leave the machine.
TEST(LocalServerTransport, NameThatResolvesElsewhereIsNotLocal) {
  // The namespaces are changed in a child, so the tests that run afterwards in this process keep
  // their network and mounts. The child reports through its exit code: 0 for notLocal, 1 for no
  // error, 2 for another BrainError, 3 for any other exception, 77 when the setup is not possible.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) _exit(77);
    // Makes every mount private to the child. With shared propagation the bind mount over
    // /etc/hosts could show up in the parent's namespace too.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    char path[] = "/tmp/vessik-hosts-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) _exit(77);
    const char hosts[] = "10.9.8.7 localhost\n";
    // The minus one leaves out the string's closing zero byte.
    if (::write(fd, hosts, sizeof hosts - 1) < 0) _exit(77);
    ::close(fd);
    // Lays the temporary file over /etc/hosts for this namespace only; the real file is not
    // written to.
    if (::mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) _exit(77);
    int code = 1;
    try {
      OllamaBrain("http://localhost:11434", "m").answer("Where?", test::planFacts(), {}, {});
    } catch (const BrainError& e) {
      code = e.code() == BrainError::Code::notLocal ? 0 : 2;
    } catch (...) {
      code = 3;
    }
    ::umount("/etc/hosts");
    ::unlink(path);
    // _exit skips the exit handlers and buffers inherited from the parent, and keeps the child
    // from running on into the remaining tests.
    _exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit status to read, so that case has to fail here first.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private network namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vessik::agent

namespace vessik::agent {
namespace {

// The summary takes the same chat path as a question: the user message is facts.prompt()
// unchanged, and the schema is the one for plain answers.
TEST(LocalServerChat, DayWordsThroughTheServer) {
  FakeModelServer server;
  server.reply("/api/chat",
               {200, FakeModelServer::chat(R"({"answer":"Most of the pictures show beaches."})")});
  ShootFacts facts;
  facts.date = "June 3, 2024";
  facts.photos = 2;
  facts.labels = {{"beach", 2}};
  OllamaBrain brain(server.url(), "m");
  EXPECT_EQ(brain.shootWords(facts, {}), "Most of the pictures show beaches.");
  auto body = json::parse(server.requests().back().body);
  EXPECT_EQ(body["messages"][1]["content"], facts.prompt());
  EXPECT_EQ(body["format"], BrainSchema::answer());
}

// Runs the real tool twice over the same notes. Both photos fall on one day, so the first run
// words one day, not two.
TEST(LocalServerChat, NotesWriteWordsDaysThroughTheServer) {
  FakeModelServer server;
  server.reply("/api/tags", {200, FakeModelServer::tags({"llama3.2:3b"})});
  server.reply("/api/chat",
               {200, FakeModelServer::chat(R"({"answer":"Most of the pictures show beaches."})")});
  vessik::test::TempDir dir;
  std::string catalog;
  for (const char* name : {"a.jpg", "b.jpg"}) {
    FileNote n(name, FileNote::Kind::photo, 10, test::utc(2024, 6, 3));
    n.taken = Date{test::utc(2024, 6, 3).secondsSince1970 + 3600};
    n.labels = {{"beach", 0.9}};
    // The catalog holds one JSON object per line.
    catalog += json::writeLine(toJson(n)) + "\n";
  }
  vessik::test::writeFile(dir / "notes.jsonl", catalog);
  // The arguments travel as one shell string, so both paths are quoted in case the temporary
  // directory has characters the shell would split on.
  const std::string args = "notes-write " + vessik::test::shellQuote((dir / "drive").string()) +
                           " " + vessik::test::shellQuote((dir / "notes.jsonl").string()) +
                           " --brain " + server.url();
  std::filesystem::create_directories(dir / "drive");
  auto first = vessik::test::runTool(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(json::parse(first.out)["worded"], 1);
  const std::string summaries =
      vessik::test::readFile(dir / "drive" / "Vessik Notes" / "summaries.json");
  EXPECT_NE(summaries.find("Most of the pictures show beaches."), std::string::npos);
  EXPECT_NE(summaries.find("\"agent\""), std::string::npos);
  // Unchanged notes: the stored summary stands and the server hears nothing more.
  const auto asked = server.requests().size();
  auto second = vessik::test::runTool(args);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(json::parse(second.out)["worded"], 0);
  EXPECT_EQ(server.requests().size(), asked);
}

}  // namespace
}  // namespace vessik::agent
