#pragma once
// The error the tidy operations throw: a stable code and the sentence shown to the user.

#include <cstdint>
#include <exception>
#include <string>

namespace vessik {

class TidyError : public std::exception {
 public:
  enum class Case { notEnoughSpace, sourceMissing, cameraCard, nothingToUndo, stopped, otherDrive };

  static TidyError notEnoughSpace(std::int64_t needed, std::int64_t free);
  static TidyError sourceMissing();
  static TidyError cameraCard();
  static TidyError nothingToUndo();
  static TidyError stopped();
  /// Another drive stands at the folder than the one the tidy looked at or began on.
  static TidyError otherDrive();

  Case kind() const { return case_; }
  /// The case name, e.g. "notEnoughSpace".
  std::string code() const;
  /// The user sentence, e.g. "Not enough room: 2.5 GB needed, 1.2 GB free."
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  std::int64_t needed() const { return needed_; }
  std::int64_t free() const { return free_; }

  friend bool operator==(const TidyError& a, const TidyError& b) {
    return a.case_ == b.case_ && a.needed_ == b.needed_ && a.free_ == b.free_;
  }

 private:
  TidyError(Case kind, std::int64_t needed, std::int64_t free);

  Case case_;
  std::int64_t needed_ = 0;
  std::int64_t free_ = 0;
  std::string message_;
};

/// A byte count in decimal units as file sizes are shown: "512 bytes", "12 KB", "2.5 GB".
std::string fileByteCount(std::int64_t bytes);

}  // namespace vessik
