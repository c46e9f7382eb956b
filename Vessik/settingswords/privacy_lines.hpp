#pragma once
// The Privacy pane's row for cards and drives: its line, its control and the footnote under it.

#include <string>
#include <string_view>

#include "Vessik/onboarding/access_state.hpp"

namespace vessik::app::settings {

std::string privacyLine(AccessState cards, bool checking);

/// The row's trailing control: "Allow", the "Allowed" badge, "Open System Settings", "Check
/// again".
enum class PrivacyControl { allow, allowed, openSettings, checkAgain };
std::string_view rawValue(PrivacyControl control);
PrivacyControl privacyControl(AccessState cards);

std::string privacyFootnote(AccessState cards);

}  // namespace vessik::app::settings
