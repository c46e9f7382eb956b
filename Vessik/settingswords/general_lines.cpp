/*
 * Gives the login item's status its raw word and its explanatory line.
 */
#include "Vessik/settingswords/general_lines.hpp"

namespace vessik::app::settings {

std::string_view rawValue(LoginStatus status) {
  switch (status) {
    case LoginStatus::notRegistered:
      return "notRegistered";
    case LoginStatus::enabled:
      return "enabled";
    case LoginStatus::requiresApproval:
      return "requiresApproval";
    case LoginStatus::notFound:
      return "notFound";
  }
  return "notFound";
}

std::string loginText(LoginStatus status, bool failed) {
  // Tested before the status, so a failed change is reported even while approval is also due.
  if (failed)
    return "The system didn't make the change. Try again, or set it in System Settings › General "
           "› Login Items.";
  if (status == LoginStatus::requiresApproval)
    return "Waiting for your OK in System Settings › General › Login Items.";
  // Shared by the remaining statuses, so the line reads the same whether the item is enabled or
  // not registered.
  return "Vessik is at the front desk when your computer starts, ready for the first card.";
}

}  // namespace vessik::app::settings
