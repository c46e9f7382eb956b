#pragma once
// The error the engine throws when it refuses or abandons work: a stable code string for events
// and the application, and one fixed English sentence for the user.

#include <cstdint>
#include <exception>
#include <string>

namespace vessik {

class EngineError : public std::exception {
 public:
  enum class Case {
    sourceMissing,
    destinationOnCard,
    notWritable,
    notEnoughSpace,
    internalDiskFloor,
    noDestinations,
    stopped,
    simulatedCrash,
    sameFolder,      // two copies name one folder
    copyInsideCopy,  // a copy's folder lies inside another copy's
  };

  /// name: the source folder's path or the phone's name.
  static EngineError sourceMissing(std::string name);
  static EngineError destinationOnCard(int copy);
  static EngineError notWritable(int copy);
  static EngineError notEnoughSpace(int copy, std::int64_t needed, std::int64_t free);
  static EngineError internalDiskFloor(int copy, std::int64_t needed, std::int64_t free);
  static EngineError noDestinations();
  static EngineError stopped();
  static EngineError simulatedCrash();
  /// copy names the same folder as the earlier copy other (after resolving links).
  static EngineError sameFolder(int copy, int other);
  /// copy's folder lies inside copy other's.
  static EngineError copyInsideCopy(int copy, int other);

  /// The same error with another sentence: an error read back as another process printed it
  /// keeps that process's words.
  EngineError withMessage(std::string message) const {
    EngineError copy = *this;
    copy.message_ = std::move(message);
    return copy;
  }

  Case kind() const { return case_; }
  /// The case name, e.g. "notEnoughSpace".
  std::string code() const;
  /// The user sentence, e.g. "Copy 2 needs 5000000 bytes and has 1200 free."
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  /// Payloads; each is empty or 0 for the cases that do not carry it.
  const std::string& name() const { return name_; }
  int copy() const { return copy_; }
  /// The other copy of sameFolder and copyInsideCopy.
  int other() const { return other_; }
  std::int64_t needed() const { return needed_; }
  std::int64_t free() const { return free_; }

  /// Same case and equal payloads.
  friend bool operator==(const EngineError& a, const EngineError& b) {
    return a.case_ == b.case_ && a.name_ == b.name_ && a.copy_ == b.copy_ &&
           a.needed_ == b.needed_ && a.free_ == b.free_ && a.other_ == b.other_;
  }

 private:
  EngineError(Case kind, std::string name, int copy, std::int64_t needed, std::int64_t free,
              int other = 0);

  Case case_;
  std::string name_;
  int copy_ = 0;
  std::int64_t needed_ = 0;
  std::int64_t free_ = 0;
  int other_ = 0;
  std::string message_;
};

}  // namespace vessik
