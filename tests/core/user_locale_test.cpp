/*
 * Checks how the user's locale is chosen from environment variables and then made ICU's default.
 * The choice is tested through a lookup function, without touching the real environment; only the
 * second test changes that and ICU's process-wide default.
 */
#include "engine/core/user_locale.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "engine/core/locale_text.hpp"

using namespace vessik;

namespace {

using Environment = std::map<std::string, std::string>;

// An unset variable gives a null pointer and an empty one gives "", as getenv does. The pointers
// stay valid because the map outlives the call.
std::string idOf(const Environment& environment) {
  return userLocaleId([&](const char* key) -> const char* {
    auto it = environment.find(key);
    return it == environment.end() ? nullptr : it->second.c_str();
  });
}

}  // namespace

TEST(UserLocale, TheFirstNonEmptyVariableNamesTheLocale) {
  struct Case {
    Environment environment;
    std::string id;
  };
  // LC_ALL goes before LC_MESSAGES and that before LANG, with empty ones passed over. The encoding
  // and modifier are cut off, so de_DE.UTF-8@euro gives de_DE; C, POSIX or nothing set gives
  // en_US_POSIX.
  const Case cases[] = {
      {{{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}}, "fr_FR"},
      {{{"LC_ALL", "de_DE.UTF-8@euro"}, {"LANG", "fr_FR.UTF-8"}}, "de_DE"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_GB"}}, "en_GB"},
      {{{"LC_MESSAGES", "sv_SE.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, "sv_SE"},
      {{{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, "en_US_POSIX"},
      {{{"LANG", "POSIX"}}, "en_US_POSIX"},
      {{{"LC_ALL", ""}, {"LANG", ""}}, "en_US_POSIX"},
      {{}, "en_US_POSIX"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& [key, value] : c.environment) shown += key + "=" + value + " ";
    EXPECT_EQ(idOf(c.environment), c.id) << shown;
  }
}

// ICU alone takes an empty LC_ALL for its root locale; followed, the dates read as the user's.
TEST(UserLocale, FollowingItMakesTheLocaleIcusDefault) {
  const icu::Locale before = icu::Locale::getDefault();
  const char* all = std::getenv("LC_ALL");
  // Copied because a later setenv may invalidate the pointer from getenv.
  const std::optional<std::string> oldAll = all ? std::optional<std::string>(all) : std::nullopt;
  const char* lang = std::getenv("LANG");
  const std::optional<std::string> oldLang = lang ? std::optional<std::string>(lang) : std::nullopt;
  ::setenv("LC_ALL", "", 1);
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  ::unsetenv("LC_MESSAGES");
  followUserLocale();
  EXPECT_STREQ(icu::Locale::getDefault().getName(), "fr_FR");
  // The moment is 10:15 UTC, which falls on 3 May in zones from UTC-10 to UTC+13.
  EXPECT_EQ(localDateTime(Date{1714731300.0}).substr(0, 10), "3 mai 2024");

  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(before, status);
  // If LC_ALL was unset before, it is unset again and not left empty.
  oldAll ? (void)::setenv("LC_ALL", oldAll->c_str(), 1) : (void)::unsetenv("LC_ALL");
  oldLang ? (void)::setenv("LANG", oldLang->c_str(), 1) : (void)::unsetenv("LANG");
}
