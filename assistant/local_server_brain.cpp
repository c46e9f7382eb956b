/*
 * Turns the assistant's requests into JSON chats with a language-model server on this computer and
 * reads the model's text back out of the reply. The operations build a prompt and a schema and
 * pass them through chat, which settles the model, wraps both in a request body and hands it to
 * the transport fixed in the constructor. What comes back is JSON inside JSON: chat opens the
 * server's reply, and the text in it is then parsed again for the answer. Replies of the wrong
 * shape become BrainError::unreadable, while errors thrown by the transport during a chat pass
 * through unchanged.
 */
#include "assistant/local_server_brain.hpp"

#include <algorithm>

#include "assistant/brain_answer.hpp"
#include "assistant/brain_prompt.hpp"
#include "assistant/collection_facts.hpp"
#include "assistant/mirror_facts.hpp"
#include "assistant/shoot_facts.hpp"
#include "engine/core/text.hpp"

namespace vessik::agent {

// The order is the ranking that pickModel follows. Names are compared as whole strings, so
// "llama3.2:3b" and "llama3.2" are separate entries.
const std::vector<std::string>& OllamaBrain::preferredModels() {
  static const std::vector<std::string> list{"llama3.2:3b", "llama3.2",    "qwen2.5:7b",
                                             "qwen2.5",     "llama3.1:8b", "mistral"};
  return list;
}

OllamaBrain::OllamaBrain(const std::string& host, std::optional<std::string> model,
                         Transport transport, Limits limits)
    : model_(std::move(model)), transport_(std::move(transport)), limits_(limits) {
  // An https URL is refused even for a loopback host, because the exchange underneath speaks only
  // plain HTTP.
  auto url = HttpUrl::parse(host);
  if (!url || url->host.empty() || url->scheme != "http") {
    throw BrainError(BrainError::Code::notLocal);
  }
  const std::string name = asciiLower(url->host);
  if (name != "127.0.0.1" && name != "localhost" && name != "::1") {
    throw BrainError(BrainError::Code::notLocal);
  }
  host_ = *url;
  // Calling an empty std::function throws, so the default has to be in place before the first
  // request.
  if (!transport_) transport_ = &OllamaBrain::sendRequest;
}

std::optional<std::string> OllamaBrain::pickModel(const std::vector<std::string>& installed) {
  // The loop runs over the preferences, not over the installed names, so the server's order has no
  // influence: with "mistral" and "qwen2.5" installed the result is "qwen2.5".
  for (const auto& preferred : preferredModels()) {
    if (std::find(installed.begin(), installed.end(), preferred) != installed.end()) {
      return preferred;
    }
  }
  // On an empty list min_element would return the end iterator, which must not be dereferenced
  // below.
  if (installed.empty()) return std::nullopt;
  // UTF-8 byte order is code-point order.
  return *std::min_element(installed.begin(), installed.end());
}

std::string OllamaBrain::sendRequest(const HttpRequest& request, std::stop_token stop) {
  HttpResponse response;
  try {
    response = sendLoopbackHttp(request, stop);
  } catch (const HttpError& e) {
    if (e.kind == HttpError::Kind::notLoopback) throw BrainError(BrainError::Code::notLocal);
    throw;
  }
  // Redirects end here too, since any status but 200 counts as no answer.
  if (response.status != 200) throw BrainError(BrainError::Code::unavailable);
  return std::move(response.body);
}

std::vector<std::string> OllamaBrain::installedModels(std::stop_token stop) const {
  HttpRequest request;
  request.method = "GET";
  request.url = host_.appending("api/tags");
  request.timeoutSeconds = limits_.tags;
  std::vector<std::string> names;
  // The try block covers the transport as well as the parsing, so a time-out or a refused
  // connection while listing is reported as unreadable. In chat the same failure keeps its own
  // type.
  try {
    const json::Value reply = json::parse(transport_(request, stop));
    json::Object tags(reply);
    names = tags.array<std::string>("models", [](const json::Value& v, const json::Path& p) {
      return json::Object(v, p).string("name");
    });
  } catch (const BrainError& e) {
    // A server that is not local stays not local; anything else means the list is unreadable.
    if (e.code() == BrainError::Code::notLocal) throw;
    throw BrainError(BrainError::Code::unreadable);
  } catch (const std::exception&) {
    throw BrainError(BrainError::Code::unreadable);
  }
  return names;
}

// Nothing is remembered between calls: without a configured model, each request first fetches the
// list again, under its own time limit. A model installed meanwhile is therefore considered by the
// next request.
std::string OllamaBrain::resolvedModel(std::stop_token stop) const {
  if (model_) return *model_;
  auto picked = pickModel(installedModels(stop));
  if (!picked) throw BrainError(BrainError::Code::noModel);
  return *picked;
}

void OllamaBrain::warmUp(std::stop_token stop) const {
  const std::string model = resolvedModel(stop);
  json::Value body = json::Value::object();
  body["model"] = model;
  // With no messages there is nothing to answer, so the request only loads the model.
  body["messages"] = json::Value::array();
  body["keep_alive"] = "30m";
  HttpRequest request;
  request.method = "POST";
  request.url = host_.appending("api/chat");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = json::writeCompact(body);
  request.timeoutSeconds = limits_.warmUp;
  // The reply is dropped, but whatever the transport throws still reaches the caller.
  transport_(request, stop);
}

std::string OllamaBrain::chat(const std::string& prompt, const json::Value& schema,
                              std::stop_token stop) const {
  const std::string model = resolvedModel(stop);
  json::Value body = json::Value::object();
  body["model"] = model;
  // The reply is parsed below as a single JSON value, which a streamed reply of many small objects
  // would not be.
  body["stream"] = false;
  // The schema shapes the model's answer, yet that answer still arrives as text in "content" and
  // has to be parsed separately.
  body["format"] = schema;
  body["options"] = json::Value{{"temperature", 0.2}};
  json::Value system = json::Value::object();
  system["role"] = "system";
  system["content"] = BrainPrompt::instructions();
  json::Value user = json::Value::object();
  user["role"] = "user";
  user["content"] = prompt;
  body["messages"] = json::Value::array({system, user});
  HttpRequest request;
  request.method = "POST";
  request.url = host_.appending("api/chat");
  request.headers = {{"Content-Type", "application/json"}};
  // Invalid UTF-8 in a prompt cannot be written as JSON; send it with replacement characters.
  try {
    request.body = json::writeCompact(body);
  } catch (const json::JsonError&) {
    // The message list is built again so that it holds the cleaned prompt. Only the prompt is
    // replaced, so a second write error is not caught here.
    user["content"] = replacingInvalidUtf8(prompt);
    body["messages"] = json::Value::array({system, user});
    request.body = json::writeCompact(body);
  }
  request.timeoutSeconds = limits_.chat;
  // Kept outside the try block below, so that transport errors are not mistaken for an undecodable
  // reply.
  const std::string reply = transport_(request, stop);
  try {
    const json::Value value = json::parse(reply);
    return json::Object(value).object("message").string("content");
  } catch (const json::DecodeError&) {
    throw BrainError(BrainError::Code::unreadable);
  }
}

// Tolerates words around the object. In the text Sure: {"answer":"Yes"} Done. the braces stand at
// 6 and 21, so the 16 characters from 6 on are parsed. Two separate objects in one text are taken
// together, from the first brace to the last, and fail to parse.
json::Value OllamaBrain::readJSONObject(const std::string& text) {
  const auto open = text.find('{');
  const auto close = text.rfind('}');
  // The order test matters for a text such as "} {": the length computed below would wrap around.
  if (open == std::string::npos || close == std::string::npos || open >= close) {
    throw BrainError(BrainError::Code::unreadable);
  }
  try {
    json::Value v = json::parse(std::string_view(text).substr(open, close - open + 1));
    if (!v.is_object()) throw BrainError(BrainError::Code::unreadable);
    return v;
  } catch (const json::DecodeError&) {
    throw BrainError(BrainError::Code::unreadable);
  }
}

// key has to name the property that schema asks for; otherwise even a well-formed answer ends as
// unreadable.
std::string OllamaBrain::chatText(const std::string& prompt, const json::Value& schema,
                                  const char* key, std::stop_token stop) const {
  json::Value object = readJSONObject(chat(prompt, schema, stop));
  try {
    return json::Object(object).string(key);
  } catch (const json::DecodeError&) {
    throw BrainError(BrainError::Code::unreadable);
  }
}

AgentOutput OllamaBrain::advise(const AgentFacts& facts, AgentTask task, std::stop_token stop) {
  const std::string text =
      chat(BrainPrompt::task(facts, task), BrainSchema::task(facts, task), stop);
  // The chat text goes to BrainAnswer::read as it came, without readJSONObject.
  return BrainAnswer::output(BrainAnswer::read(text));
}

std::string OllamaBrain::answer(const std::string& question, const AgentFacts& facts,
                                const std::vector<std::string>& notes, std::stop_token stop) {
  return chatText(BrainPrompt::question(question, facts, notes), BrainSchema::answer(), "answer",
                  stop);
}

BrainReply OllamaBrain::readReply(const std::string& reply, const std::string& question,
                                  const std::vector<std::string>& options, const AgentFacts&,
                                  std::stop_token stop) {
  json::Value object = readJSONObject(
      chat(BrainPrompt::reply(reply, question, options), BrainSchema::reply(), stop));
  BrainReply out;
  try {
    json::Object read(object);
    auto choice = read.optInt64("choice");
    auto text = read.optString("reply");
    // A choice of zero or below and an empty reply count as absent, so {"choice":0,"reply":"Which
    // one?"} fills only out.reply. Both fields may stay unset.
    if (choice && *choice > 0) out.choice = choice;
    if (text && !text->empty()) out.reply = text;
  } catch (const json::DecodeError&) {
    throw BrainError(BrainError::Code::unreadable);
  }
  return out;
}

std::string OllamaBrain::cameraName(const std::optional<std::string>& make,
                                    const std::string& model, const std::string& brand,
                                    std::stop_token stop) {
  return chatText(BrainPrompt::camera(make, model, brand), BrainSchema::name(), "name", stop);
}

// This and the two methods after it take the prompt from the facts object itself and share the
// "answer" schema. The system instructions still go along, because chat adds them to each request.
std::string OllamaBrain::mirrorWords(const MirrorFacts& facts, std::stop_token stop) {
  return chatText(facts.prompt(), BrainSchema::answer(), "answer", stop);
}

std::string OllamaBrain::shootWords(const ShootFacts& facts, std::stop_token stop) {
  return chatText(facts.prompt(), BrainSchema::answer(), "answer", stop);
}

std::string OllamaBrain::collectionName(const CollectionFacts& facts, std::stop_token stop) {
  return chatText(facts.prompt(), BrainSchema::answer(), "answer", stop);
}

}  // namespace vessik::agent
