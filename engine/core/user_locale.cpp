/*
 * Derives a locale id from environment variables and makes it ICU's default for the process.
 */
#include "engine/core/user_locale.hpp"

#include <unicode/locid.h>

#include <cstdlib>

namespace vessik {

std::string userLocaleId(const std::function<const char*(const char*)>& variable) {
  std::string name;
  for (const char* key : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = variable(key);
    if (value && *value) {
      name = value;
      break;
    }
  }
  // "C.UTF-8" becomes "C" here, so the cut must precede the test below. With neither mark present,
  // the whole name stays.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
  return name;
}

void followUserLocale() {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(userLocaleId(std::getenv).c_str()), status);
}

}  // namespace vessik
