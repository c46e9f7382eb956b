#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vessik::app::snapshot {

// One element per line ("M x y", "L x y", "Q cx cy x y", "Z"), scaled from the 120 × 160 box to
// the frame when one is given. Returns the exit code.
int printParsedPath(const std::string& text, std::optional<std::pair<double, double>> frame);

// The look re-encoded (keys hat, face, hair, outfit), or "error: <reason>" with exit code 1.
int printLook(const std::string& text);

// "name=value" per field of the motion at `seconds`; false for an unknown motion.
bool printMotion(const std::string& name, double seconds);

}  // namespace vessik::app::snapshot
