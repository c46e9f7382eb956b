/*
 * Ends each operation of AppleBrain in one shared throw, without reading the arguments or the stop
 * token, so a caller gets a BrainError and never a result.
 */
#include "assistant/on_device_brain.hpp"

namespace vessik::agent {

namespace {
// The noreturn mark tells the compiler that control doesn't come back, which is why the operations
// below can have a result type and no return statement.
[[noreturn]] void unavailable() { throw BrainError(BrainError::Code::unavailable); }
}  // namespace

AgentOutput AppleBrain::advise(const AgentFacts&, AgentTask, std::stop_token) { unavailable(); }
std::string AppleBrain::answer(const std::string&, const AgentFacts&,
                               const std::vector<std::string>&, std::stop_token) {
  unavailable();
}
BrainReply AppleBrain::readReply(const std::string&, const std::string&,
                                 const std::vector<std::string>&, const AgentFacts&,
                                 std::stop_token) {
  unavailable();
}
std::string AppleBrain::cameraName(const std::optional<std::string>&, const std::string&,
                                   const std::string&, std::stop_token) {
  unavailable();
}
std::string AppleBrain::mirrorWords(const MirrorFacts&, std::stop_token) { unavailable(); }
std::string AppleBrain::shootWords(const ShootFacts&, std::stop_token) { unavailable(); }
std::string AppleBrain::collectionName(const CollectionFacts&, std::stop_token) { unavailable(); }

}  // namespace vessik::agent
