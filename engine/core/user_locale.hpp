#pragma once
// The user's locale for ICU. ICU reads the environment itself, but takes an empty LC_ALL (as some
// service managers and containers set it) for a locale of its own, the root one, whose dates read
// "2026 M12 14", while the C library and Qt skip the empty variable. Programs set ICU's default
// from the environment the way they read it.

#include <functional>
#include <string>

namespace vessik {

/// The ICU locale id the environment names: the first of LC_ALL, LC_MESSAGES and LANG that is set
/// and not empty (ICU's own order), without its codeset and modifier ("de_DE.UTF-8@euro" gives
/// "de_DE"); "en_US_POSIX" when none is, and for "C" and "POSIX". variable answers one variable's
/// value (null when unset).
std::string userLocaleId(const std::function<const char*(const char*)>& variable);

/// Makes userLocaleId of this process's environment ICU's default locale. Call at the start of
/// main, before any thread reads the default. Never fails.
void followUserLocale();

}  // namespace vessik
