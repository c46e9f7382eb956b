/*
 * Replaces a real model in the assistant's tests. A test fills in the public fields, hands the
 * object over as the brain, then reads how many requests arrived and which notes came with the
 * latest question. Each override goes through one private step that counts, waits and throws
 * before the scripted value is returned. Apart from the counter, the fields have no lock, so
 * change them between requests, not during one.
 */
#pragma once
// A brain for tests: answers what it is told, or throws, and counts its calls.

#include <atomic>
#include <exception>
#include <functional>

#include "assistant/brain.hpp"

namespace vessik::agent::test {

class ScriptedBrain : public AgentBrain {
 public:
  AgentOutput adviceOutput;
  std::string text;
  BrainReply reading;
  std::exception_ptr error;                   // thrown by every operation when set
  std::function<void(std::stop_token)> wait;  // runs first in every operation when set
  std::atomic<int> calls{0};
  std::vector<std::string> lastNotes;

  AgentOutput advise(const AgentFacts&, AgentTask, std::stop_token stop) override {
    enter(stop);
    return adviceOutput;
  }
  std::string answer(const std::string&, const AgentFacts&, const std::vector<std::string>& notes,
                     std::stop_token stop) override {
    enter(stop);
    lastNotes = notes;
    return text;
  }
  BrainReply readReply(const std::string&, const std::string&, const std::vector<std::string>&,
                       const AgentFacts&, std::stop_token stop) override {
    enter(stop);
    return reading;
  }
  std::string cameraName(const std::optional<std::string>&, const std::string&, const std::string&,
                         std::stop_token stop) override {
    enter(stop);
    return text;
  }
  std::string mirrorWords(const MirrorFacts&, std::stop_token stop) override {
    enter(stop);
    return text;
  }
  std::string shootWords(const ShootFacts&, std::stop_token stop) override {
    enter(stop);
    return text;
  }
  std::string collectionName(const CollectionFacts&, std::stop_token stop) override {
    enter(stop);
    return text;
  }

 private:
  void enter(std::stop_token stop) {
    // Counted before the wait and the throw, so a request that hangs or fails still shows in the
    // total.
    ++calls;
    if (wait) wait(stop);
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace vessik::agent::test
