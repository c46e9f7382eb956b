#pragma once
// Diagnostics: one line on stderr per call, prefixed "Vessik: ". Never log a secret.

#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vessik {

void logLine(std::string_view message);

template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  logLine(fmt::format(format, std::forward<Args>(args)...));
}

/// Tests capture log lines (without the prefix); an empty function restores stderr.
void setLogSink(std::function<void(std::string_view)> sink);

}  // namespace vessik
