#pragma once
// The user's choices, kept in "setup.json".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vessik/foundation/vessik_look.hpp"
#include "engine/core/json.hpp"

namespace vessik::app {

/// Which brain the assistant uses; stored as the case name.
enum class BrainChoice { apple, ollama, rules };

std::string_view rawValue(BrainChoice value);
std::optional<BrainChoice> brainNamed(std::string_view text);

struct VessikSetup {
  bool onboarded = false;
  std::string name;
  VessikLook look;
  VessikTone tone = VessikTone::calm;
  std::vector<std::string> cameras{"gopro"};
  BrainChoice brain = BrainChoice::rules;
  bool libraryNotes = true;

  /// name without leading and trailing white space and line breaks, or "Vessik" when nothing is
  /// left.
  std::string displayName() const;

  bool operator==(const VessikSetup&) const = default;
};

/// Every key written; the pretty writer sorts them.
json::Value toJson(const VessikSetup& setup);
/// Every key optional (null counts as missing); a wrong type or a value that is no case throws
/// json::DecodeError; unknown keys are ignored.
VessikSetup vessikSetupFromJson(const json::Value& value);

}  // namespace vessik::app
