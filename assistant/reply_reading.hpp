#pragma once
// The reading of a typed reply to a question with numbered options.

#include <string>
#include <variant>

#include "assistant/agent_records.hpp"

namespace vessik::agent {

struct ReplyReading {
  struct Pick {
    int index = 0;      // counted from 0
    bool sure = false;  // false when only the model thought so
    bool operator==(const Pick&) const = default;
  };
  struct Answer {
    AgentAnswer answer;  // the reply was a question
    bool operator==(const Answer&) const = default;
  };
  struct Unclear {
    std::string text;  // the sentence to say back
    bool operator==(const Unclear&) const = default;
  };

  std::variant<Pick, Answer, Unclear> value;
  bool operator==(const ReplyReading&) const = default;

  static ReplyReading pick(int index, bool sure) { return {Pick{index, sure}}; }
  static ReplyReading answer(AgentAnswer a) { return {Answer{std::move(a)}}; }
  static ReplyReading unclear(std::string text) { return {Unclear{std::move(text)}}; }

  /// Whether a typed reply confirms a suggested option ("yes", "go ahead.", "ok do it").
  static bool meansYes(const std::string& reply);
};

namespace ReplyWords {
/// Lower case, split at every character that is not a letter or a digit, no empty pieces.
std::vector<std::string> words(const std::string& text);
/// The reply's key text: lower case, trimmed of white space, then of "." and "!".
std::string keyText(const std::string& reply);
bool isAgreement(const std::string& keyText);
bool isYesWord(const std::string& word);
bool isRefusal(const std::string& keyText);
bool startsQuestion(const std::string& keyText);
bool isFiller(const std::string& word);
}  // namespace ReplyWords

}  // namespace vessik::agent
