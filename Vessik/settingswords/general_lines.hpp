#pragma once
// The General pane's words: the open-at-login line by the login item's status.

#include <string>
#include <string_view>

namespace vessik::app::settings {

/// The login item's status as the desktop's autostart folder tells it.
enum class LoginStatus { notRegistered, enabled, requiresApproval, notFound };

std::string_view rawValue(LoginStatus status);

/// The line under "Open at login": the failure text after a failed flip, the waiting text while
/// approval is due, else the front-desk line.
std::string loginText(LoginStatus status, bool failed);

}  // namespace vessik::app::settings
