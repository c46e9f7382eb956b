#pragma once
// The state of one permission, apart from the probes so that Qt-free words can read it.

#include <optional>
#include <string_view>

namespace vessik::app {

enum class AccessState { unknown, allowed, denied, onFirstCard };

std::string_view rawValue(AccessState state);
std::optional<AccessState> accessNamed(std::string_view name);

}  // namespace vessik::app
