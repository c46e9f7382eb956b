#pragma once
// The brain of a language-model server on this computer (Ollama's HTTP interface): GET
// "api/tags" lists the installed models, POST "api/chat" asks one question with a JSON schema
// for the answer. Only this computer: the host must be a loopback name, the scheme plain HTTP,
// and the default transport connects only to loopback addresses (no proxy, no redirects). An
// immutable value; operations may run at once from several threads.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/brain.hpp"
#include "assistant/loopback_http.hpp"
#include "engine/core/json.hpp"

namespace vessik::agent {

/// Request limits in seconds.
struct OllamaLimits {
  double tags = 2;
  double chat = 10;
  double warmUp = 60;
};

class OllamaBrain : public AgentBrain {
 public:
  /// Sends one request and returns the reply body; throws on failure.
  using Transport = std::function<std::string(const HttpRequest&, std::stop_token)>;

  using Limits = OllamaLimits;

  static constexpr const char* defaultHost = "http://127.0.0.1:11434";
  static constexpr const char* recommendedModel = "llama3.2:3b";
  static const std::vector<std::string>& preferredModels();

  /// Throws BrainError::notLocal when the URL has no host, its host is not 127.0.0.1,
  /// localhost, ::1 or [::1] (any case), or its scheme is not plain HTTP. No transport means
  /// sendRequest.
  explicit OllamaBrain(const std::string& host = defaultHost,
                       std::optional<std::string> model = std::nullopt,
                       Transport transport = nullptr, Limits limits = OllamaLimits());

  /// The preferred model when installed, else the smallest name in code-point order; none for
  /// an empty list.
  static std::optional<std::string> pickModel(const std::vector<std::string>& installed);
  /// The default transport: status 200 gives the body; any other status BrainError::unavailable;
  /// a connection that reaches anything but loopback BrainError::notLocal; transport failures
  /// as HttpError.
  static std::string sendRequest(const HttpRequest& request, std::stop_token stop);

  /// The installed models' names, in the server's order. Throws BrainError::unreadable.
  std::vector<std::string> installedModels(std::stop_token stop = {}) const;
  /// The model for a request: the configured one, else picked from the installed ones.
  std::string resolvedModel(std::stop_token stop = {}) const;
  /// Asks the server to load the model and keep it for 30 minutes. The reply is not read.
  void warmUp(std::stop_token stop = {}) const;
  /// One chat request; the model's answer text, unchanged.
  std::string chat(const std::string& prompt, const json::Value& schema,
                   std::stop_token stop = {}) const;

  const HttpUrl& host() const { return host_; }
  const std::optional<std::string>& model() const { return model_; }

  AgentOutput advise(const AgentFacts& facts, AgentTask task, std::stop_token stop) override;
  std::string answer(const std::string& question, const AgentFacts& facts,
                     const std::vector<std::string>& notes, std::stop_token stop) override;
  BrainReply readReply(const std::string& reply, const std::string& question,
                       const std::vector<std::string>& options, const AgentFacts& facts,
                       std::stop_token stop) override;
  std::string cameraName(const std::optional<std::string>& make, const std::string& model,
                         const std::string& brand, std::stop_token stop) override;
  std::string mirrorWords(const MirrorFacts& facts, std::stop_token stop) override;
  std::string shootWords(const ShootFacts& facts, std::stop_token stop) override;
  std::string collectionName(const CollectionFacts& facts, std::stop_token stop) override;

 protected:
  /// The answer object of a chat: the text from its first "{" to its last "}" as JSON.
  /// Throws BrainError::unreadable.
  static json::Value readJSONObject(const std::string& text);
  /// A chat whose answer object holds one text under key.
  std::string chatText(const std::string& prompt, const json::Value& schema, const char* key,
                       std::stop_token stop) const;

 private:
  HttpUrl host_;
  std::optional<std::string> model_;
  Transport transport_;
  Limits limits_;
};

}  // namespace vessik::agent
