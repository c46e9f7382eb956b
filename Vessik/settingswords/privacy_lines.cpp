/*
 * Derives the Privacy row's line, control and footnote from one access state, each by its own
 * function without stored state. The caller must pass the same state to all three, or the text and
 * the button would disagree.
 */
#include "Vessik/settingswords/privacy_lines.hpp"

namespace vessik::app::settings {

std::string privacyLine(AccessState cards, bool checking) {
  switch (cards) {
    case AccessState::allowed:
      return "Vessik can read your cards and write to your drives.";
    case AccessState::denied:
      return "Turned off in System Settings, so Vessik can't read cards.";
    case AccessState::onFirstCard:
      return "Nothing's plugged in. The system asks when your first card goes in.";
    case AccessState::unknown:
      break;
  }
  // Only the unknown state gets here, so a running check never replaces an answer already known:
  // allowed keeps its line while checking is true.
  return checking ? "Checking." : "The system asks once. Vessik needs it to read cards.";
}

std::string_view rawValue(PrivacyControl control) {
  switch (control) {
    case PrivacyControl::allow:
      return "allow";
    case PrivacyControl::allowed:
      return "allowed";
    case PrivacyControl::openSettings:
      return "openSettings";
    case PrivacyControl::checkAgain:
      return "checkAgain";
  }
  return "allow";
}

PrivacyControl privacyControl(AccessState cards) {
  switch (cards) {
    case AccessState::allowed:
      return PrivacyControl::allowed;
    case AccessState::denied:
      return PrivacyControl::openSettings;
    case AccessState::onFirstCard:
      return PrivacyControl::checkAgain;
    case AccessState::unknown:
      break;
  }
  // With no answer yet, the row offers the control that starts the asking.
  return PrivacyControl::allow;
}

std::string privacyFootnote(AccessState cards) {
  // Only denied changes the footnote; the other three states share the read-only promise.
  return cards == AccessState::denied ? "Back in Vessik? I'll check again."
                                      : "Cards stay read-only. Vessik only writes to your drives.";
}

}  // namespace vessik::app::settings
